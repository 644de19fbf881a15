// Ink-low warnings: the bands recorded in the store call by call through the
// library's export, each warning's dialog on its own thread, and the dialog
// itself ending when the warning is cleared, names no warning, or orders.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/printer_store.h"
#include "models/ui_profile.h"
#include "platform/machine/dialog_host.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "support/cartridge_machine.h"
#include "support/ui_library.h"
#include "uiplugin/ink_low_warning.h"
#include "uiplugin/status_dlg_info.h"

namespace {

namespace dlg = qv::platform::dialogs;
using dlg::Action;
using dlg::DialogScript;
using dlg::DialogView;
using qv::ui::testing::CartridgeMachine;
using qv::ui::testing::kCartPrinter;
using qv::ui::testing::UiLibrary;

using InkLowCheck = BOOL (*)(LPWSTR);

using qv::ui::testing::failOnFault;

DWORD stored(const char16_t* name) {
  DWORD v = 0;
  return qv::drv::ReadPrinterValue(kCartPrinter, nullptr, name, &v) ? v : 0;
}

// Waits until the script has seen `count` dialogs end; a hung dialog fails.
std::vector<dlg::ShownDialog> awaitShown(const DialogScript& script, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (script.shown().size() < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return script.shown();
}

bool drew(const DialogView& v, const std::u16string& text, INT control) {
  for (const auto& t : v.texts)
    if (t.text == text && t.controlId == control) return true;
  return false;
}

TEST(InkLowWarning, WarnsOncePerBand) {
  struct Call {
    DWORD mask, percent, cart;
    const char16_t* title;  // null: no dialog
    const char16_t* line;
  };
  struct Case {
    const char* name;
    DWORD left, right;
    std::vector<std::pair<const char16_t*, LONG>> levels;
    DWORD alignNeed;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {"colour at 20 % warns before black at 3 %",
       3, 1, {{u"LevelC", 480000000}, {u"LevelK", 397700000}}, 0,
       {{0x400, 25, 2, u"Color Ink Low", u"25% of the Color Ink remains"},
        {0x401, 5, 1, u"Black Ink Low", u"5% of the Black Ink remains"},
        {0x401, 5, 1, nullptr, nullptr}}},
      {"black at 5 %", 3, 1, {{u"LevelK", 389500000}}, 0,
       {{0x1, 5, 1, u"Black Ink Low", u"5% of the Black Ink remains"}, {0x1, 5, 1, nullptr, nullptr}}},
      {"used above capacity", 3, 1, {{u"LevelK", 500000000}}, 0,
       {{0x1, 5, 1, u"Black Ink Low", u"5% of the Black Ink remains"}}},
      {"photo at 10 %", 3, 2, {{u"LevelPhotoM", 240300000}}, 0,
       {{0x20000, 15, 3, u"Photo Ink Low", u"15% of the Photo Ink remains"}}},
      {"awaiting alignment: recorded, not shown", 3, 1, {{u"LevelC", 480000000}}, 1,
       {{0x400, 0, 0, nullptr, nullptr}, {0x400, 0, 0, nullptr, nullptr}}},
      {"alternative colour and an empty slot", 8, 0, {{u"LevelAltC", 999999999}}, 0, {{0, 0, 0, nullptr, nullptr}}},
  };
  UiLibrary lib("qvkf");
  auto check = lib.proc<InkLowCheck>("InkLowWarningDialog");
  ASSERT_NE(check, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeMachine m;
    m.setStore(c.left, c.right);
    for (const auto& [name, value] : c.levels)
      ASSERT_TRUE(qv::drv::WritePrinterValue(kCartPrinter, nullptr, name, static_cast<DWORD>(value)));
    ASSERT_TRUE(qv::drv::WriteAlignNeed(kCartPrinter, nullptr, c.alignNeed));
    std::u16string printer = kCartPrinter;
    size_t dialogs = 0;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(i);
      const Call& call = c.calls[i];
      DialogView seen;
      DialogScript script(failOnFault());
      if (call.title) script.on(260, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::press(IDOK)});
      EXPECT_EQ(check(printer.data()), TRUE);
      EXPECT_EQ(stored(u"InkLowWarningMask"), call.mask);
      EXPECT_EQ(stored(u"InkLowWarningPercent"), call.percent);
      EXPECT_EQ(stored(u"InkLowWarningCart"), call.cart);
      if (!call.title) continue;
      ++dialogs;
      const auto shown = awaitShown(script, 1);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_FALSE(shown[0].failed);
      EXPECT_EQ(seen.caption, kCartPrinter);
      EXPECT_EQ(seen.owner, nullptr);
      EXPECT_TRUE(seen.topmost);
      EXPECT_TRUE(drew(seen, call.title, 1100));
      EXPECT_TRUE(drew(seen, call.line, 1100));
      EXPECT_FALSE(shown[0].png.empty());
    }
  }
  CartridgeMachine bare;
  std::u16string printer = kCartPrinter;
  EXPECT_EQ(check(printer.data()), FALSE) << "no cartridge types stored";
}

// The dialog for what the store holds, on the test's thread.
class InkLowDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.setStore(3, 1, {{u"InkLowWarningMask", 1}, {u"InkLowWarningPercent", 5}, {u"InkLowWarningCart", 1}});
    ui_.handle = lib_.module();
  }
  UiLibrary lib_{"qvkf"};
  CartridgeMachine m_;
  qv::ui::UiModule ui_{qv::model(qv::ModelId::kf), qv::uiRules(qv::ModelId::kf)};
};

TEST_F(InkLowDialog, EndsWhenTheWarningIsClearedOrNamesNone) {
  struct Case {
    const char* name;
    const char16_t* value;
    DWORD bad;
    DWORD good;
  };
  const Case cases[] = {
      {"mask cleared", u"InkLowWarningMask", 0, 1},
      {"cart outside 1..3", u"InkLowWarningCart", 4, 1},
      {"percent not a band's", u"InkLowWarningPercent", 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qv::drv::WritePrinterValue(kCartPrinter, nullptr, c.value, c.bad));
    DialogScript script(failOnFault());
    script.on(260, {Action::waitClosed(60000)});
    EXPECT_EQ(qv::ui::showInkLowDialog(ui_, kCartPrinter), IDOK);
    ASSERT_TRUE(qv::drv::WritePrinterValue(kCartPrinter, nullptr, c.value, c.good));
  }
  // Cleared while it is open: the next repaint ends it.
  DialogScript script(failOnFault());
  script.on(260, {Action::inspect([](const DialogView& v) {
                    qv::drv::WritePrinterValue(kCartPrinter, nullptr, u"InkLowWarningMask", 0);
                    InvalidateRect(v.window, nullptr, TRUE);
                  }),
                  Action::waitClosed(60000)});
  EXPECT_EQ(qv::ui::showInkLowDialog(ui_, kCartPrinter), IDOK);
}

TEST_F(InkLowDialog, OrderSuppliesEndsThenOrders) {
  m_.writeVendorIni("ORDER_URL=https://shop.example/ink\n");
  m_.registerBrowser(u"\"C:\\Browser\\browser.exe\" \"%1\"");
  DialogScript script(failOnFault());
  script.on(260, {Action::inspect([](const DialogView&) { EXPECT_TRUE(qv::platform::process::started().empty()); }),
                  Action::press(1004)});
  EXPECT_EQ(qv::ui::showInkLowDialog(ui_, kCartPrinter), 1004);
  m_.awaitLaunchesEnded();
  const auto started = qv::platform::process::started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].arguments, std::vector<std::string>{"https://shop.example/ink"});
}

// Type 6 of the dispatcher is the same dialog for the stored warning, run on
// the caller's thread; without a printer name nothing is shown.
TEST_F(InkLowDialog, DispatcherShowsTheStoredWarningOnTheCallersThread) {
  using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
  auto dispatch = lib_.proc<Dispatcher>("WispPopupDialog");
  ASSERT_NE(dispatch, nullptr);
  std::u16string printer = kCartPrinter;
  DialogView seen;
  DWORD dialogThread = 0;
  DialogScript script(failOnFault());
  script.on(260, {Action::inspect([&](const DialogView& v) {
                    seen = v;
                    dialogThread = GetCurrentThreadId();
                  }),
                  Action::press(IDOK)});
  EXPECT_EQ(dispatch(6, printer.data(), nullptr), IDOK);
  ASSERT_EQ(script.shown().size(), 1u);
  EXPECT_EQ(dialogThread, GetCurrentThreadId());
  EXPECT_EQ(seen.caption, kCartPrinter);
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_TRUE(seen.topmost);
  EXPECT_TRUE(drew(seen, u"Black Ink Low", 1100));
  EXPECT_TRUE(drew(seen, u"5% of the Black Ink remains", 1100));

  DialogScript none(failOnFault());
  EXPECT_EQ(dispatch(6, nullptr, nullptr), -1);
  EXPECT_TRUE(none.shown().empty());
}

}  // namespace
