// The cartridge page: gauges chosen from the store, names from the vendor
// ini or the library, button states, the printer asked first over the
// monitor's pipe (a scripted server), and supplies ordered through the
// registered browser. The page is shown as the sheet shows it, through the
// library loaded by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cartridge_ink.h"
#include "drvcommon/bidi_packet.h"
#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "platform/modules.h"
#include "models/ui_profile.h"
#include "order_supplies.h"
#include "platform/cursor.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/testing/switches.h"
#include "support/cartridge_machine.h"
#include "support/scripted_pipe_server.h"
#include "support/ui_library.h"
#include "unidrv/device_sheet.h"

namespace {

namespace dlg = qv::platform::dialogs;
using dlg::Action;
using dlg::DialogScript;
using dlg::DialogView;
using qv::drv::testing::Bytes;
using qv::drv::testing::pipeReply;
using qv::drv::testing::ScriptedPipeServer;
using qv::ui::testing::CartridgeMachine;
using qv::ui::testing::kCartPrinter;
using qv::ui::testing::cancelAlignmentStart;
using qv::ui::testing::UiLibrary;

using qv::ui::testing::failOnFault;

TEST(CartridgeGauges, FollowTheStore) {
  struct Case {
    const char* name;
    qv::ModelId model;
    DWORD left, right;
    std::vector<std::pair<const char16_t*, LONG>> levels;
    bool leftSlot;
    std::optional<WORD> bitmap;  // nothing: the store cannot be read
  };
  const Case cases[] = {
      {"colour half used", qv::ModelId::kf, 3, 1, {{u"LevelC", 300000000}, {u"LevelM", 1}}, true, 227},
      {"black unused", qv::ModelId::kf, 3, 1, {}, false, 221},
      {"black used above capacity", qv::ModelId::kf, 3, 1, {{u"LevelK", 500000000}}, false, 213},
      {"used past 2^31 reads as unsigned", qv::ModelId::kf, 3, 1, {{u"LevelK", -1}}, false, 213},
      {"photo unused", qv::ModelId::kf, 3, 2, {}, false, 241},
      {"photo without capacity", qv::ModelId::kd, 3, 2, {}, false, 232},
      {"alternative colour", qv::ModelId::kf, 8, 1, {}, true, 232},
      {"no cartridge", qv::ModelId::kf, 0, 1, {}, true, 0},
      {"unknown type", qv::ModelId::kf, 42, 1, {}, true, 0},
      {"family B colour half used", qv::ModelId::rh, 1, 3, {{u"LevelY", 200765500}}, false, 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeMachine m;
    m.setStore(c.left, c.right);
    for (const auto& [name, value] : c.levels)
      ASSERT_TRUE(qv::drv::WritePrinterValue(kCartPrinter, nullptr, name, static_cast<DWORD>(value)));
    qv::ui::UiModule ui(qv::model(c.model), qv::uiRules(c.model));
    const auto gauge = qv::ui::chooseGauge(ui, kCartPrinter, c.leftSlot);
    ASSERT_TRUE(gauge.has_value());
    EXPECT_EQ(gauge->bitmap, *c.bitmap);
  }
  CartridgeMachine bare;
  qv::ui::UiModule ui(qv::model(qv::ModelId::kf), qv::uiRules(qv::ModelId::kf));
  EXPECT_FALSE(qv::ui::chooseGauge(ui, kCartPrinter, true).has_value()) << "no cartridge types stored: blank";
}

TEST(OrderSupplies, CommandLines) {
  struct Case {
    const char16_t* command;
    const char16_t* address;
    std::optional<std::u16string> line;
  };
  const Case cases[] = {
      {u"\"C:\\B\\b.exe\" \"%1\"", u"http://shop.example/ink", u"\"C:\\B\\b.exe\"  http://shop.example/ink"},
      {u"\"C:\\B\\b.exe\" -new \"%1\" -x", u"https://s.example/a?b=1", u"\"C:\\B\\b.exe\" -new  https://s.example/a?b=1"},
      {u"C:\\B\\b.exe -url %1", u"HTTP://S.EXAMPLE", u"C:\\B\\b.exe -url  HTTP://S.EXAMPLE"},
      {u"C:\\B\\b.exe", u"http://s.example/", u"C:\\B\\b.exe http://s.example/"},
      {u"C:\\B\\b.exe %1", u"http://s.example/\" --evil", std::nullopt},
      {u"C:\\B\\b.exe %1", u"http://s.example/a b", std::nullopt},
      {u"C:\\B\\b.exe %1", u"http://s.example/\ta", std::nullopt},
      {u"C:\\B\\b.exe %1", u"file:///etc/passwd", std::nullopt},
      {u"C:\\B\\b.exe %1", u"--help", std::nullopt},
      {u"C:\\B\\b.exe %1", u"http://", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    EXPECT_EQ(qv::ui::orderCommandLine(c.command, c.address), c.line);
  }
}

// The browser runs as a process of its own, without a shell: its program,
// then its arguments with the address as one of them, in a new process
// group with normal priority and its window shown.
TEST(OrderSupplies, OpensTheVendorAddressInTheBrowser) {
  struct Case {
    const char* name;
    std::string ini;
    std::u16string command;
    std::vector<std::string> arguments;  // empty: nothing started
  };
  const Case cases[] = {
      {"address", "ORDER_URL=https://shop.example/ink?m=kf&a=1;b\n",
       u"\"C:\\Browser\\browser.exe\" -new \"%1\"", {"-new", "https://shop.example/ink?m=kf&a=1;b"}},
      {"localised address, program named in another case", "[Strings.0409]\nORDER_URL=http://shop.example/$(id)\n",
       u"c:\\browser\\BROWSER.EXE %1", {"http://shop.example/$(id)"}},
      {"no address", "CART_BLK=Black\n", u"\"C:\\Browser\\browser.exe\" \"%1\"", {}},
      {"address with a quote", "ORDER_URL=https://shop.example/\" -evil\n",
       u"\"C:\\Browser\\browser.exe\" \"%1\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeMachine m;
    m.writeVendorIni(c.ini);
    m.registerBrowser(c.command);
    qv::ui::OrderSupplies(kCartPrinter);
    m.awaitLaunchesEnded();
    const auto started = qv::platform::process::started();
    ASSERT_EQ(started.size(), c.arguments.empty() ? 0u : 1u);
    if (c.arguments.empty()) continue;
    EXPECT_EQ(started[0].program, m.browserHost());
    EXPECT_EQ(started[0].arguments, c.arguments);
    EXPECT_EQ(started[0].creationFlags, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS);
    EXPECT_EQ(started[0].showCommand, SW_SHOWNORMAL);
    // What the browser itself saw: each argument whole, and a group of its own.
    std::vector<std::string> seen = c.arguments;
    const std::string pid = std::to_string(started[0].processId);
    seen.push_back("group " + pid + " of " + pid);
    EXPECT_EQ(m.browserRecord(), seen);
  }
}

// The page the library adds to a local printer's sheet.
qv::unidrv::AddedPage addedPage(UiLibrary& lib, const std::u16string& printer) {
  IPrintOemUI* ui = lib.ui();
  auto run = qv::unidrv::runDeviceSheet(
      [ui](PPROPSHEETUI_INFO info, LPARAM param) { return ui->DevicePropertySheets(info, param); }, printer, nullptr,
      lib.module());
  if (run.pages.size() != 1) {
    ADD_FAILURE() << "the local printer's sheet got " << run.pages.size() << " pages";
    return {};
  }
  return run.pages[0];
}

bool enabled(const DialogView& v, INT id) {
  const dlg::ControlView* c = v.control(id);
  return c && c->enabled;
}
std::u16string textOf(const DialogView& v, INT id) {
  const dlg::ControlView* c = v.control(id);
  return c ? c->text : u"(none)";
}

TEST(CartridgePage, ButtonsAndNames) {
  struct Case {
    const char* name;
    std::u16string port;
    bool browser;
    std::string ini;
    bool install, align, clean, order;
    std::u16string left, right;
  };
  const Case cases[] = {
      {"local, ini names", u"USB001", true, "CART_STD=Vendor Colour\nCART_BLK=Vendor Black\n", true, true, true, true,
       u"Vendor Colour", u"Vendor Black"},
      {"shared port", u"\\\\server\\qv", true, "", false, false, true, true, u"Colour Cartridge", u"Black Cartridge"},
      {"no browser", u"USB001", false, "", true, true, true, false, u"Colour Cartridge", u"Black Cartridge"},
  };
  UiLibrary lib("qvkf");
  // Only a local printer's sheet gets the page; the others open it directly.
  qv::unidrv::AddedPage page;
  {
    CartridgeMachine local;
    page = addedPage(lib, kCartPrinter);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeMachine m(c.port);
    m.setStore(3, 1);
    m.writeVendorIni(c.ini);
    if (c.browser) m.registerBrowser(u"\"C:\\Browser\\browser.exe\" \"%1\"");
    DialogView seen;
    DialogScript script(failOnFault());
    script.on(201, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::close()});
    EXPECT_EQ(qv::unidrv::showDevicePage(page), IDCANCEL);
    EXPECT_EQ(enabled(seen, 1002), c.install);
    EXPECT_EQ(enabled(seen, 1003), c.align);
    EXPECT_EQ(enabled(seen, 1005), c.clean);
    EXPECT_EQ(enabled(seen, 1004), c.order);
    EXPECT_EQ(textOf(seen, 1066), c.left);
    EXPECT_EQ(textOf(seen, 1068), c.right);
    EXPECT_EQ(textOf(seen, 1069), kCartPrinter) << "the page keeps the printer's name";
    const auto shown = script.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].png.empty());
  }

  // A model without feature switches carries the page under its own number.
  UiLibrary rh("qvrh");
  CartridgeMachine m;
  m.setStore(1, 3);
  const qv::unidrv::AddedPage rhPage = addedPage(rh, kCartPrinter);
  EXPECT_EQ(rhPage.templateId, 102);
  DialogView seen;
  DialogScript script(failOnFault());
  script.on(102, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::close()});
  EXPECT_EQ(qv::unidrv::showDevicePage(rhPage), IDCANCEL);
  EXPECT_EQ(textOf(seen, 1066), u"Black Cartridge");
  EXPECT_EQ(textOf(seen, 1068), u"Colour Cartridge");
}

// A reply to an attribute query with the given sub-signature and fields.
Bytes attributeReply(BYTE lastSignatureByte, const std::vector<qv::drv::BidiField>& fields) {
  qv::drv::BidiPacket p;
  const BYTE signature[] = {3, 0x81, 0x00, lastSignatureByte};
  p.BuildHeader(qv::drv::kClassHost, qv::drv::kCommandAttributes, signature);
  p.AppendFields(fields.data(), fields.size());
  const auto bytes = p.bytes();
  return pipeReply(qv::drv::PIPE_OK_DATA, Bytes(bytes.begin(), bytes.end()));
}

bool endsWith(const Bytes& request, const Bytes& packet) {
  return request.size() >= packet.size() && std::equal(packet.rbegin(), packet.rend(), request.rbegin());
}

TEST(CartridgePage, AsksThePrinterFirst) {
  const DWORD ours = qv::uiRules(qv::ModelId::kf).deviceId;
  const Bytes installQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13};
  const Bytes statusQuery = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
  using Field = qv::drv::BidiField;
  struct Case {
    const char* name;
    INT button;
    std::vector<Bytes> replies;
    std::vector<std::pair<WORD, INT>> dialogs;  // dialog and the button pressed in it
    std::vector<std::pair<UINT, INT>> boxes;    // box text (string id) and its answer
    size_t requests;
    DWORD alignNeed;
  };
  const Case cases[] = {
      {"install while busy", 1002, {pipeReply(qv::drv::PIPE_BUSY)}, {}, {{52, IDOK}}, 1, 0},
      {"no communication: Continue asks again, Cancel ends",
       1002,
       {pipeReply(qv::drv::PIPE_NO_COMM), pipeReply(qv::drv::PIPE_NO_COMM)},
       {{268, IDOK}, {268, IDCANCEL}},
       {},
       2,
       0},
      {"no monitor: loaded and asked once more",
       1002,
       {pipeReply(qv::drv::PIPE_ABSENT), pipeReply(qv::drv::PIPE_ABSENT)},
       {{267, IDCANCEL}},
       {},
       2,
       0},
      {"install on a foreign printer", 1002, {attributeReply(0x02, {Field::number(0x13, 4, ours + 7)})},
       {{267, IDCANCEL}}, {}, 1, 0},
      {"clean with a changed cartridge: the wizard first", 1005,
       {attributeReply(0xFF, {Field::number(0x13, 4, ours), Field::number(0x0104, 1, 1)})}, {{209, IDCANCEL}}, {}, 1, 1},
      {"clean, nothing changed: the cleaning goes on (no file installed here)", 1005,
       {attributeReply(0xFF, {Field::number(0x13, 4, ours), Field::number(0x0204, 1, 0)})}, {}, {{6, IDCANCEL}}, 3,
       0},
      {"align while busy: Retry asks again", 1003,
       {pipeReply(qv::drv::PIPE_BUSY), pipeReply(qv::drv::PIPE_BUSY)}, {},
       {{52, IDOK}, {8, IDRETRY}, {52, IDOK}, {8, IDCANCEL}}, 2, 0},
      {"align failed", 1003, {pipeReply(qv::drv::PIPE_FAILED)}, {}, {{8, IDOK}}, 1, 0},
  };
  UiLibrary lib("qvkf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CartridgeMachine m(u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    m.setStore(3, 1);
    ASSERT_TRUE(qv::drv::WriteAlignNeed(kCartPrinter, nullptr, 0));
    const qv::unidrv::AddedPage page = addedPage(lib, kCartPrinter);
    ScriptedPipeServer monitor(u"USB001", c.replies);
    ASSERT_TRUE(monitor.listening());
    std::vector<INT> answers;
    for (const auto& b : c.boxes) answers.push_back(b.second);
    dlg::ScriptedAnswers boxes(answers, [](const dlg::ShownBox& b) { ADD_FAILURE() << "unexpected box: " << b.text.size() << " characters"; });
    DialogScript script(failOnFault());
    script.on(201, {Action::press(c.button), Action::close()});
    for (const auto& [dialog, button] : c.dialogs) script.on(dialog, {Action::press(button)});
    const size_t waits = qv::platform::cursor::waitCursorsShown();
    EXPECT_EQ(qv::unidrv::showDevicePage(page), IDCANCEL);

    const auto requests = monitor.requests(c.requests);
    ASSERT_EQ(requests.size(), c.requests);
    // The page's own queries; a cleaning that goes on follows with its state query and file.
    const size_t pageQueries = c.button == 1005 ? 1 : requests.size();
    EXPECT_GE(qv::platform::cursor::waitCursorsShown(), waits + pageQueries) << "each query under the wait cursor";
    EXPECT_FALSE(qv::platform::cursor::waitCursorShowing()) << "and the cursor restored";
    for (size_t i = 0; i < pageQueries; ++i)
      EXPECT_TRUE(endsWith(requests[i], c.button == 1002 ? installQuery : statusQuery));
    const auto shownBoxes = boxes.shown();
    ASSERT_EQ(shownBoxes.size(), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      std::array<WCHAR, 128> text{};
      LoadStringW(lib.module(), c.boxes[i].first, text.data(), static_cast<INT>(text.size()));
      EXPECT_EQ(shownBoxes[i].text, std::u16string(text.data()));
      EXPECT_TRUE(shownBoxes[i].hadOwner);
    }
    EXPECT_EQ(script.remaining(), 0u);
    DWORD need = 9;
    ASSERT_TRUE(qv::drv::ReadAlignNeed(kCartPrinter, nullptr, &need));
    EXPECT_EQ(need, c.alignNeed);
  }
}

}  // namespace

// The road through the page on a bidirectional kd: Install/Change
// asks the printer who it is, then the wizard (owned by the page) detects
// the cartridges at each pick and again at "Continue >", stores the kinds,
// tells the printer and resets the counters of both new cartridges.
TEST(CartridgePage, InstallChangeLeadsThroughTheWizard) {
  using Field = qv::drv::BidiField;
  UiLibrary lib("qvkd");
  CartridgeMachine m(u"USB001", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  m.setStore(0, 0, {{u"LevelK", 500}, {u"LevelC", 500}, {u"LevelM", 600}, {u"LevelY", 700}});
  ASSERT_TRUE(qv::drv::WritePrinterValue(kCartPrinter, nullptr, u"InkLowWarningMask", 0x401));
  const qv::unidrv::AddedPage page = addedPage(lib, kCartPrinter);
  const auto cartridges = attributeReply(0xFF, {Field::number(0x0101, 1, 0x50), Field::number(0x0201, 1, 0x30)});
  const Bytes setAnswer = pipeReply(qv::drv::PIPE_OK_DATA, {0xA5, 0x00, 0x07, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x00});
  auto single = [](WORD field, BYTE value) {
    return pipeReply(qv::drv::PIPE_OK_DATA, {0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, static_cast<BYTE>(field >> 8),
                                             static_cast<BYTE>(field), 0x01, value});
  };
  // A one-attribute reply carries no field count.
  const DWORD id = qv::uiRules(qv::ModelId::kd).deviceId;
  const Bytes identity = pipeReply(qv::drv::PIPE_OK_DATA, {0xA5, 0x00, 0x0C, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x04,
                                                           static_cast<BYTE>(id >> 24), static_cast<BYTE>(id >> 16),
                                                           static_cast<BYTE>(id >> 8), static_cast<BYTE>(id)});
  ScriptedPipeServer monitor(u"USB001", {identity,
                                         cartridges, cartridges, single(0x0101, 0x50), single(0x0201, 0x30), setAnswer,
                                         setAnswer, setAnswer});
  HWND pageWindow = nullptr;
  DialogScript script(failOnFault());
  script.on(201, {Action::inspect([&](const DialogView& v) { pageWindow = v.window; }), Action::press(1002),
                  Action::close()});
  script.on(209, {Action::inspect([&](const DialogView& v) {
                    EXPECT_EQ(v.owner, pageWindow);
                    EXPECT_EQ(v.control(1043)->selection, -1);
                    EXPECT_EQ(v.control(1049)->selection, -1);
                    for (INT id : {1082, 1083, 1084, 1085, IDOK}) EXPECT_FALSE(v.control(id)->enabled) << id;
                  }),
                  Action::select(1043, 0), Action::select(1049, 0), Action::press(IDOK)});
  DWORD needAtAlignment = 9;
  HWND alignmentOwner = nullptr;
  script.on(246, cancelAlignmentStart(kCartPrinter, &needAtAlignment, &alignmentOwner));
  EXPECT_EQ(qv::unidrv::showDevicePage(page), IDCANCEL);
  EXPECT_EQ(alignmentOwner, pageWindow);
  EXPECT_EQ(script.remaining(), 0u);

  const std::vector<Bytes> want = {
      {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13},
      {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF},
      {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF},
      {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x01},
      {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x01},
      {0xA5, 0x00, 0x17, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x50, 0x02,
       0x00, 0x01, 0x30, 0x01, 0x02, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00},
      {0xA5, 0x00, 0x0E, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00},
      {0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00,
       0x04, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}};
  const auto requests = monitor.requests(want.size());
  ASSERT_EQ(requests.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(endsWith(requests[i], want[i])) << "request " << i;
  DWORD left = 0, right = 0, need = 0, mask = 9;
  ASSERT_TRUE(qv::drv::ReadCartridgeTypes(kCartPrinter, nullptr, &left, &right));
  ASSERT_TRUE(qv::drv::ReadAlignNeed(kCartPrinter, nullptr, &need));
  ASSERT_TRUE(qv::drv::ReadPrinterValue(kCartPrinter, nullptr, u"InkLowWarningMask", &mask));
  EXPECT_EQ(left, 3u);
  EXPECT_EQ(right, 1u);
  EXPECT_EQ(needAtAlignment, 1u);
  EXPECT_EQ(need, 0u) << "the alignment start's Cancel ends it";
  EXPECT_EQ(mask, 0u);
  for (const char16_t* ink : {u"LevelK", u"LevelC", u"LevelM", u"LevelY"}) {
    DWORD level = 9;
    ASSERT_TRUE(qv::drv::ReadPrinterValue(kCartPrinter, nullptr, ink, &level));
    EXPECT_EQ(level, 0u);
  }
}
