// The alignment dialogs through the UI libraries loaded by name and the
// dialog dispatcher, answered by scripts: the automatic alignment notice's
// picture per model and slots, and what its buttons end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "models/ui_profile.h"
#include "platform/machine/dialog_host.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/ui_library.h"
#include "uiplugin/head_alignment.h"
#include "uiplugin/status_dlg_info.h"

namespace qv::ui {
namespace {

namespace dlg = platform::dialogs;
namespace sp = platform::spooler;
using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);

constexpr char16_t kPrinter[] = u"QV Printer";

TEST(AlignmentDialogs, NoticePictureByModelAndSlots) {
  struct Case {
    ModelId model;
    DWORD left, right;
    WORD picture;
  };
  const Case cases[] = {
      {ModelId::kf, drv::kCartColour, drv::kCartBlack, 258},
      {ModelId::kf, drv::kCartColour, drv::kCartPhoto, 259},
      {ModelId::kf, drv::kCartColour, drv::kCartNone, 270},
      {ModelId::kf, drv::kCartNone, drv::kCartBlack, 271},
      {ModelId::kd, drv::kCartColour, drv::kCartPhoto, 258},
      {ModelId::rh, drv::kCartColour, drv::kCartPhoto, 164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.model) << " " << c.left << "/" << c.right);
    const UiModelProfile profile(model(c.model), uiRules(c.model));
    EXPECT_EQ(autoAlignmentPicture(profile, c.left, c.right), c.picture);
  }
}

TEST(AlignmentDialogs, NoticeThroughTheDispatcher) {
  struct Case {
    const char* prefix;
    WORD dialog;
    INT press;
    DWORD alignNeedAfter;  // AlignNeed and UseDefaultValues were 1
  };
  const Case cases[] = {
      {"qvkf", 257, IDOK, 1},
      {"qvkd", 257, IDCANCEL, 1},
      {"qvrj", 163, IDOK, 0},
      {"qvrj", 163, IDCANCEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + " presses " + std::to_string(c.press));
    platform::ScopedMachine machine;
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = u"USB001";
    p.driver = u"QV Driver";
    ASSERT_TRUE(sp::addPrinter(p));
    ASSERT_TRUE(drv::WriteAlignNeed(kPrinter, nullptr, 1));
    ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"UseDefaultValues", 1));
    ui::testing::UiLibrary lib(c.prefix);
    auto dispatch = lib.proc<Dispatcher>("WispPopupDialog");
    ASSERT_NE(dispatch, nullptr);
    dlg::DialogScript script([](const std::string& why) { ADD_FAILURE() << why; });
    // The notice has only OK; its close box answers Cancel.
    script.on(c.dialog, {c.press == IDOK ? dlg::Action::press(IDOK) : dlg::Action::close()});
    std::u16string name = kPrinter;
    EXPECT_EQ(dispatch(3, name.data(), nullptr), c.press);
    const auto shown = script.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kPrinter);
    EXPECT_TRUE(shown[0].last.topmost) << "no owner: topmost";
    DWORD need = 9, defaults = 9;
    drv::ReadAlignNeed(kPrinter, nullptr, &need);
    drv::ReadPrinterValue(kPrinter, nullptr, u"UseDefaultValues", &defaults);
    EXPECT_EQ(need, c.alignNeedAfter);
    EXPECT_EQ(defaults, c.alignNeedAfter);
    EXPECT_EQ(dispatch(3, nullptr, nullptr), -1);
  }
}

}  // namespace
}  // namespace qv::ui
