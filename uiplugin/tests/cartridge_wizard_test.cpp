// The cartridge wizard and the first-print setup prompt, through the UI
// libraries loaded by name and answered by scripts; the printer's side is
// the stand-in of the monitor's pipe, whose requests are compared byte for
// byte. Models no library has (a left slot that takes black) run with a
// test profile over kf's resources.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/pipe_client.h"
#include "drvcommon/printer_store.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/cursor.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/registry.h"
#include "platform/testing/switches.h"
#include "support/scripted_pipe_server.h"
#include "support/ui_library.h"
#include "uiplugin/cartridge_wizard.h"
#include "uiplugin/status_dlg_info.h"

namespace {

namespace dlg = qv::platform::dialogs;
namespace drv = qv::drv;
using dlg::Action;
using dlg::DialogScript;
using dlg::DialogView;
using drv::testing::Bytes;
using drv::testing::pipeReply;
using drv::testing::ScriptedPipeServer;
using qv::ui::testing::UiLibrary;
using qv::ui::testing::cancelAlignmentStart;

using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
using VendorSetup = void (*)(HWND, HINSTANCE, LPSTR, INT);

constexpr char16_t kPrinter[] = u"QV Printer";
constexpr char16_t kPort[] = u"USB001";

constexpr INT kLeftList = 1043;
constexpr INT kRightList = 1049;
constexpr INT kLeftNew = 1082;
constexpr INT kLeftUsed = 1083;
constexpr INT kRightNew = 1084;
constexpr INT kRightUsed = 1085;

constexpr BYTE kColourCode = 0x50;
constexpr BYTE kBlackCode = 0x30;
constexpr BYTE kEmptyCode = 0x20;

using qv::ui::testing::failOnFault;

Bytes packet(std::initializer_list<BYTE> bytes) { return Bytes(bytes); }

// The monitor's answers. A full status reply carries the two cartridge
// codes; a one-attribute reply has no field count.
Bytes fullStatus(BYTE first, BYTE second) {
  return pipeReply(drv::PIPE_OK_DATA, {0xA5, 0x00, 0x0F, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x02,  //
                                       0x01, 0x01, 0x01, first, 0x02, 0x01, 0x01, second});
}
Bytes oneField(WORD field, BYTE value) {
  return pipeReply(drv::PIPE_OK_DATA, {0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, static_cast<BYTE>(field >> 8),
                                       static_cast<BYTE>(field), 0x01, value});
}
Bytes setAnswer() { return pipeReply(drv::PIPE_OK_DATA, {0xA5, 0x00, 0x07, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x00}); }

const Bytes kFullQuery = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
const Bytes kQueryFirst = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x01};
const Bytes kQuerySecond = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x01};
const Bytes kQueryStatus = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};

// The packet of a pipe request: after the request code, the reply room and
// the terminated printer name.
Bytes packetOf(const Bytes& request) {
  const size_t head = 8 + 2 * (std::char_traits<char16_t>::length(kPrinter) + 1);
  return request.size() > head ? Bytes(request.begin() + static_cast<ptrdiff_t>(head), request.end()) : Bytes{};
}

std::vector<Bytes> packetsOf(const std::vector<Bytes>& requests) {
  std::vector<Bytes> out;
  for (const Bytes& r : requests) out.push_back(packetOf(r));
  return out;
}

// Keeps a picture of every change of every dialog shown while it lives, in
// the build tree, for a person to look at.
class Snapshots {
 public:
  explicit Snapshots(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QV_SNAPSHOT_DIR) / name;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    auto count = std::make_shared<int>(0);
    dlg::setObserver([dir, count](const DialogView& v, const std::vector<uint8_t>& png) {
      std::ofstream out(dir / (std::to_string(++*count) + "-" + std::to_string(v.dialogId) + ".png"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    });
  }
  ~Snapshots() { dlg::setObserver({}); }
  Snapshots(const Snapshots&) = delete;
  Snapshots& operator=(const Snapshots&) = delete;
};

// The bytes of every job queued on the printer, in queue order.
std::vector<Bytes> spooledJobs() {
  std::vector<Bytes> out;
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return out;
  DWORD needed = 0;
  DWORD count = 0;
  EnumJobsW(printer, 0, 64, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> infos(needed);
  if (needed && EnumJobsW(printer, 0, 64, 2, infos.data(), needed, &needed, &count)) {
    for (DWORD k = 0; k < count; ++k)
      out.push_back(qv::platform::spooler::readSpoolFile(reinterpret_cast<const JOB_INFO_2W*>(infos.data())[k].JobId)
                        .value_or(Bytes{}));
  }
  ClosePrinter(printer);
  return out;
}

class CartridgeWizard : public ::testing::Test {
 protected:
  void SetUp() override { qv::ui::testing::useBuiltDrivers(); }

  void addPrinter(bool bidi, DWORD left = 0, DWORD right = 0) {
    ASSERT_TRUE(qv::platform::spooler::addPort(kPort));
    qv::platform::spooler::PrinterSpec spec;
    spec.name = kPrinter;
    spec.port = kPort;
    spec.driver = u"QV Inkjet";
    spec.attributes = PRINTER_ATTRIBUTE_LOCAL | (bidi ? PRINTER_ATTRIBUTE_ENABLE_BIDI : 0);
    ASSERT_TRUE(qv::platform::spooler::addPrinter(spec));
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, left, right));
  }
  // Every total used, so resets show.
  void useInk() {
    const auto& rules = drv::cartridgeRulesFamilyA();  // a superset of the other family's names
    std::vector<LONG> levels(rules.inkLevelNames.size(), 1000);
    ASSERT_TRUE(drv::WriteInkLevels(rules, kPrinter, nullptr, levels.data()));
    ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"InkLowWarningMask", 0x401));
  }
  // A value of the store, numbers and 4-byte binaries alike; 0xDEAD when absent.
  static DWORD stored(LPCWSTR name) {
    DWORD v = 0xDEAD;
    if (!drv::ReadPrinterValue(kPrinter, nullptr, name, &v)) drv::ReadPrinterBinary(kPrinter, nullptr, name, &v);
    return v;
  }
  static std::u16string text(HMODULE module, UINT id) {
    std::array<WCHAR, 300> t{};
    const INT n = LoadStringW(module, id, t.data(), static_cast<INT>(t.size()));
    return std::u16string(t.data(), n > 0 ? static_cast<size_t>(n) : 0);
  }
  static INT wispPopup(const UiLibrary& lib, DWORD type) {
    auto popup = lib.proc<Dispatcher>("WispPopupDialog");
    EXPECT_NE(popup, nullptr);
    std::u16string name = kPrinter;
    return popup ? popup(type, name.data(), nullptr) : -2;
  }

  qv::platform::ScopedMachine machine_;
};

// The lists each model's slots offer, by the library's names.
TEST_F(CartridgeWizard, ListsOfKindsPerModelAndSlot) {
  struct Case {
    std::string prefix;
    std::vector<UINT> left;  // name strings
    std::vector<UINT> right;
  };
  const Case cases[] = {{"qvkf", {11, 23}, {13, 15, 23}}, {"qvkd", {11, 23}, {13, 23}}};
  addPrinter(false, drv::kCartColour, drv::kCartBlack);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    UiLibrary lib(c.prefix);
    auto names = [&](const std::vector<UINT>& ids) {
      std::vector<std::u16string> out;
      for (UINT id : ids) out.push_back(text(lib.module(), id));
      return out;
    };
    DialogScript script(failOnFault());
    script.on(209, {Action::inspect([&](const DialogView& v) {
                      ASSERT_NE(v.control(kLeftList), nullptr);
                      EXPECT_EQ(v.control(kLeftList)->items, names(c.left));
                      EXPECT_EQ(v.control(kRightList)->items, names(c.right));
                      EXPECT_EQ(v.caption, kPrinter);
                      EXPECT_TRUE(v.topmost) << "without owner";
                      EXPECT_EQ(v.control(kLeftNew)->check, BST_CHECKED);
                      EXPECT_EQ(v.control(kRightNew)->check, BST_CHECKED);
                    }),
                    Action::press(IDCANCEL)});
    EXPECT_EQ(wispPopup(lib, 0), TRUE);
    EXPECT_EQ(script.remaining(), 0u);
  }
}

// Which slot the printer's first code names follows the left slot's caps.
TEST_F(CartridgeWizard, DetectedTypesFollowTheLeftSlotsCaps) {
  struct Case {
    qv::ModelId model;
    DWORD first, second;
    qv::ui::SlotTypes want;
  };
  const Case cases[] = {
      {qv::ModelId::kd, kColourCode, kBlackCode, {drv::kCartColour, drv::kCartBlack}},
      {qv::ModelId::kf, kColourCode, 0x70, {drv::kCartColour, drv::kCartPhoto}},
      {qv::ModelId::rh, kColourCode, kBlackCode, {drv::kCartBlack, drv::kCartColour}},
      {qv::ModelId::rh, kEmptyCode, 0x99, {7, drv::kCartNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.model));
    qv::ui::UiModelProfile profile(qv::model(c.model), qv::uiRules(c.model));
    const qv::ui::SlotTypes got = qv::ui::SetDetectedTypes(profile, c.first, c.second);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.right, c.want.right);
  }
}

// The run on a bidirectional kd: detection at each pick, the
// printer's own view at "Continue >", the store, the kinds told and the
// counters of both new cartridges reset, black (right) first.
TEST_F(CartridgeWizard, BidirectionalKdRunTellsThePrinterAndResetsTheCounters) {
  addPrinter(true);
  useInk();
  UiLibrary lib("qvkd");
  ScriptedPipeServer server(kPort, {fullStatus(kColourCode, kBlackCode), fullStatus(kColourCode, kBlackCode),
                                    oneField(0x0101, kColourCode), oneField(0x0201, kBlackCode), setAnswer(),
                                    setAnswer(), setAnswer()});
  const size_t waits = qv::platform::cursor::waitCursorsShown();
  Snapshots pictures("wizard-kd-bidirectional");
  dlg::ScriptedAnswers noBoxes({}, [](const dlg::ShownBox& b) {
    ADD_FAILURE() << "box: " << qv::platform::utf16ToUtf8(b.text).value_or("?");
  });
  DialogScript script(failOnFault());
  script.on(209, {Action::inspect([](const DialogView& v) {
                    EXPECT_EQ(v.control(kLeftList)->selection, -1);
                    EXPECT_EQ(v.control(kRightList)->selection, -1);
                    for (INT id : {kLeftNew, kLeftUsed, kRightNew, kRightUsed, IDOK})
                      EXPECT_FALSE(v.control(id)->enabled) << id;
                  }),
                  Action::select(kLeftList, 0), Action::select(kRightList, 0),
                  Action::inspect([](const DialogView& v) {
                    for (INT id : {kLeftNew, kLeftUsed, kRightNew, kRightUsed, IDOK})
                      EXPECT_TRUE(v.control(id)->enabled) << id;
                  }),
                  Action::press(IDOK)});
  DWORD needAtAlignment = 9;
  script.on(246, cancelAlignmentStart(kPrinter, &needAtAlignment));
  auto show = lib.proc<BOOL (*)(HWND, LPCWSTR)>("ShowInstallWizard");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show(nullptr, kPrinter), TRUE);
  ASSERT_EQ(script.shown().size(), 2u) << "the wizard, then the alignment start";
  EXPECT_EQ(script.shown()[0].result, IDOK);
  EXPECT_GE(qv::platform::cursor::waitCursorsShown(), waits + 3) << "each exchange under the wait cursor";

  const std::vector<Bytes> want = {
      kFullQuery, kFullQuery, kQueryFirst, kQuerySecond,
      packet({0xA5, 0x00, 0x17, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x50, 0x02,
              0x00, 0x01, 0x30, 0x01, 0x02, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00}),
      packet({0xA5, 0x00, 0x0E, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}),
      packet({0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00,
              0x04, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00})};
  EXPECT_EQ(packetsOf(server.requests(want.size())), want);
  EXPECT_EQ(stored(u"CartLeft"), 3u);
  EXPECT_EQ(stored(u"CartRight"), 1u);
  EXPECT_EQ(needAtAlignment, 1u);
  EXPECT_EQ(stored(u"InkLowWarningMask"), 0u);
  for (LPCWSTR ink : {u"LevelK", u"LevelC", u"LevelM", u"LevelY"}) EXPECT_EQ(stored(ink), 0u);
  for (LPCWSTR ink : {u"LevelPhotoK", u"LevelK2", u"LevelAltC"}) EXPECT_EQ(stored(ink), 1000u);
}

// Choices the wizard refuses or lets through without a question, on the
// bidirectional models: each row picks, then looks and presses.
TEST_F(CartridgeWizard, ChoicesCheckedAgainstThePrinter) {
  struct Case {
    const char* name;
    std::string prefix;
    std::vector<Bytes> replies;
    std::vector<Action> picks;  // then the view is checked
    bool rightRadios;           // enabled after the picks
    bool pressContinue;
    std::vector<UINT> boxes;    // message texts shown, in order
    INT result;                 // of the dialog; Cancel pressed when the dialog stays
    bool continueAfter;         // "Continue >" enabled once refused
  };
  const Case cases[] = {
      {"kf: No Cartridge right with black detected needs no answer",
       "qvkf",
       {fullStatus(kColourCode, kBlackCode), oneField(0x0101, kColourCode), oneField(0x0201, kBlackCode), setAnswer(),
        setAnswer()},
       {Action::select(kLeftList, 0), Action::select(kRightList, 2)},
       false,
       true,
       {},
       IDOK,
       true},
      {"kd: the same with index 1",
       "qvkd",
       {fullStatus(kColourCode, kBlackCode), oneField(0x0101, kColourCode), oneField(0x0201, kBlackCode), setAnswer(),
        setAnswer()},
       {Action::select(kLeftList, 0), Action::select(kRightList, 1)},
       false,
       true,
       {},
       IDOK,
       true},
      {"kd: both slots reported empty at Continue",
       "qvkd",
       {fullStatus(kColourCode, kBlackCode), fullStatus(kColourCode, kBlackCode), oneField(0x0101, kEmptyCode),
        oneField(0x0201, kEmptyCode)},
       {Action::select(kLeftList, 0), Action::select(kRightList, 0)},
       true,
       true,
       {77},
       IDCANCEL,
       false},
      {"kf: a photo pick where black sits",
       "qvkf",
       {fullStatus(kColourCode, kBlackCode), fullStatus(kColourCode, kBlackCode)},
       {Action::select(kLeftList, 0), Action::select(kRightList, 1)},
       false,
       false,
       {77},
       IDCANCEL,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::platform::ScopedMachine machine;
    addPrinter(true);
    UiLibrary lib(c.prefix);
    ScriptedPipeServer server(kPort, c.replies);
    dlg::ScriptedAnswers answers(std::vector<INT>(c.boxes.size(), IDOK),
                                 [](const dlg::ShownBox&) { ADD_FAILURE() << "unexpected box"; });
    std::vector<Action> actions = c.picks;
    actions.push_back(Action::inspect([&](const DialogView& v) {
      EXPECT_EQ(v.control(kRightNew)->enabled, c.rightRadios);
      EXPECT_EQ(v.control(kRightUsed)->enabled, c.rightRadios);
    }));
    if (c.pressContinue) actions.push_back(Action::press(IDOK));
    if (c.result != IDOK) {
      actions.push_back(Action::inspect([&](const DialogView& v) { EXPECT_EQ(v.control(IDOK)->enabled, c.continueAfter); }));
      actions.push_back(Action::press(IDCANCEL));
    }
    DialogScript script(failOnFault());
    script.on(209, actions);
    if (c.result == IDOK) script.on(246, cancelAlignmentStart(kPrinter, nullptr));
    EXPECT_EQ(wispPopup(lib, 0), TRUE);
    ASSERT_EQ(script.shown().size(), c.result == IDOK ? 2u : 1u);
    EXPECT_EQ(script.shown()[0].result, c.result);
    const auto boxes = answers.shown();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_EQ(boxes[k].text, text(lib.module(), c.boxes[k]));
      EXPECT_TRUE(boxes[k].hadOwner);
    }
    if (c.result == IDOK) {
      EXPECT_EQ(stored(u"CartLeft"), drv::kCartColour);
      EXPECT_EQ(stored(u"CartRight"), drv::kCartNone);
    }
  }
}

// A left slot that takes black (no library has one) lets the user choose
// two black cartridges: refused with "Invalid Cartridge Combination".
TEST_F(CartridgeWizard, TwoBlackCartridgesAreRefused) {
  addPrinter(false, drv::kCartBlack, drv::kCartBlack);
  UiLibrary lib("qvkf");
  qv::UiRules rules = qv::uiRules(qv::ModelId::kf);
  rules.leftSlotCaps |= 1u << drv::kCartBlack;
  rules.featureMask &= ~qv::features({qv::FEATURE_CART_DETECT});
  qv::ui::UiModule ui(qv::model(qv::ModelId::kf), rules);
  ui.handle = lib.module();
  dlg::ScriptedAnswers answers({IDOK});
  DialogScript script(failOnFault());
  script.on(209, {Action::inspect([](const DialogView& v) {
                    EXPECT_EQ(v.control(kLeftList)->selection, 1) << "black, after colour";
                    EXPECT_EQ(v.control(kRightList)->selection, 0);
                  }),
                  Action::press(IDOK), Action::press(IDCANCEL)});
  EXPECT_EQ(qv::ui::showCartridgeWizard(ui, qv::ui::WizardKind::install, nullptr, kPrinter), TRUE);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, text(lib.module(), 40));
  EXPECT_EQ(answers.shown()[0].caption, text(lib.module(), 40));
  EXPECT_EQ(stored(u"AlignNeed"), 0xDEADu) << "nothing stored";
}

// Without the bidirectional attribute the stored kinds stand in for the
// printer's report, and a used cartridge keeps its counters. The family
// without feature switches starts with the stored kinds chosen.
TEST_F(CartridgeWizard, WithoutBidirectionalLinkTheStoreDecides) {
  struct Case {
    std::string prefix;
    WORD dialog;
    DWORD storedLeft, storedRight;
    std::vector<Action> picks;  // the left cartridge is marked used
    LPCWSTR newInk;             // of the new cartridge: reset
    LPCWSTR usedInk;            // of the used one: kept
    Bytes job;                  // the kinds, as the one RAW job
  };
  const Case cases[] = {
      {"qvkd", 209, drv::kCartColour, drv::kCartBlack, {Action::select(kLeftList, 0), Action::select(kRightList, 0)},
       u"LevelK", u"LevelC",
       {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x50, 0x01, 0x02, 0x01, 0x00,
        0x02, 0x00, 0x01, 0x30, 0x02, 0x02, 0x01, 0x00}},
      {"qvrh", 113, drv::kCartBlack, drv::kCartColour, {}, u"LevelC", u"LevelK",
       {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x30, 0x01, 0x02, 0x01, 0x00,
        0x02, 0x00, 0x01, 0x50, 0x02, 0x02, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    qv::platform::ScopedMachine machine;
    addPrinter(false, c.storedLeft, c.storedRight);
    useInk();
    UiLibrary lib(c.prefix);
    std::vector<Action> actions = c.picks;
    actions.push_back(Action::check(kLeftUsed));
    actions.push_back(Action::press(IDOK));
    DialogScript script(failOnFault());
    script.on(c.dialog, actions);
    DWORD needAtAlignment = 9;
    script.on(c.dialog == 209 ? 246 : 152, cancelAlignmentStart(kPrinter, &needAtAlignment));
    EXPECT_EQ(wispPopup(lib, 0), TRUE);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].result, IDOK);
    EXPECT_EQ(stored(u"CartLeft"), c.storedLeft);
    EXPECT_EQ(stored(u"CartRight"), c.storedRight);
    EXPECT_EQ(needAtAlignment, 1u);
    EXPECT_EQ(stored(c.newInk), 0u);
    EXPECT_EQ(stored(c.usedInk), 1000u);
    EXPECT_EQ(stored(u"InkLowWarningMask"), 0u);
    EXPECT_EQ(spooledJobs(), std::vector<Bytes>{c.job});
  }
}

// The vendor setup takes the printer between the last two quotes; without
// them it does nothing. kf waits five clock seconds first.
TEST_F(CartridgeWizard, VendorSetupOpensTheIdentificationWizard) {
  addPrinter(false, drv::kCartColour, drv::kCartBlack);
  struct Case {
    std::string prefix;
    std::string line;
    bool shows;
    DWORD waitMs;
  };
  const Case cases[] = {{"qvkd", "qvkdui.dll, OEMStartVendorSetup \"QV Printer\"", true, 0},
                        {"qvkf", "qvkfui.dll, OEMStartVendorSetup \"QV Printer\"", true, 5000},
                        {"qvkd", "qvkdui.dll, OEMStartVendorSetup QV Printer", false, 0},
                        {"qvkd", "qvkdui.dll, OEMStartVendorSetup \"No Such Printer\"", false, 0}};
  ASSERT_TRUE(qv::platform::clock::setSpeed(1000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UiLibrary lib(c.prefix);
    auto setup = lib.proc<VendorSetup>("OEMStartVendorSetup");
    ASSERT_NE(setup, nullptr);
    DialogScript script(failOnFault());
    if (c.shows)
      script.on(249, {Action::inspect([](const DialogView& v) {
                        EXPECT_EQ(v.owner, nullptr);
                        EXPECT_TRUE(v.topmost);
                        EXPECT_EQ(v.caption, kPrinter);
                      }),
                      Action::press(IDCANCEL)});
    std::string line = c.line;
    const DWORD start = GetTickCount();
    setup(nullptr, nullptr, line.data(), 1);
    EXPECT_GE(GetTickCount() - start, c.waitMs);
    EXPECT_EQ(script.shown().size(), c.shows ? 1u : 0u);
  }
  qv::platform::clock::setSpeed(1);
}

TEST(VendorSetupLine, PrinterBetweenTheLastTwoQuotes) {
  EXPECT_EQ(qv::ui::vendorSetupPrinter("x \"a\" \"QV kd\""), u"QV kd");
  EXPECT_EQ(qv::ui::vendorSetupPrinter("x \"QV kd\" tail"), u"QV kd");
  EXPECT_EQ(qv::ui::vendorSetupPrinter("x QV kd\""), std::nullopt);
  EXPECT_EQ(qv::ui::vendorSetupPrinter("x \"\""), std::nullopt);
}

// The setup prompt: "Yes" kept → IDOK, "No" → IDCANCEL; on a bidirectional
// printer the state check runs either way, and a cover the user leaves
// open marks the printer's state.
TEST_F(CartridgeWizard, SetupPromptAnswersAndChecksThePrinter) {
  struct Case {
    const char* name;
    bool bidi;
    bool sayNo;
    std::vector<Bytes> replies;
    bool coverDialog;
    INT want;
    DWORD printerState;
  };
  const Case cases[] = {
      {"yes, ready printer", true, false, {oneField(0x0011, 0)}, false, IDOK, 0xDEAD},
      {"no, check still run", true, true, {oneField(0x0011, 0)}, false, IDCANCEL, 0xDEAD},
      {"yes, cover left open", true, false, {oneField(0x0011, 4)}, true, IDOK, 1},
      {"no link: no check", false, false, {}, false, IDOK, 0xDEAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::platform::ScopedMachine machine;
    addPrinter(c.bidi);
    UiLibrary lib("qvkd");
    Snapshots pictures(std::string("setup-prompt-") + (c.sayNo ? "no" : "yes") + (c.coverDialog ? "-cover" : ""));
    ScriptedPipeServer server(kPort, c.replies);
    DialogScript script(failOnFault());
    std::vector<Action> prompt = {Action::inspect([](const DialogView& v) {
      EXPECT_EQ(v.control(1080)->check, BST_CHECKED);
      EXPECT_EQ(v.caption, kPrinter);
    })};
    if (c.sayNo) prompt.push_back(Action::check(1081));
    prompt.push_back(Action::press(IDOK));
    script.on(244, prompt);
    if (c.coverDialog) script.on(264, {Action::press(IDCANCEL)});
    auto preInstall = lib.proc<INT (*)(LPCWSTR)>("PreInstall");
    ASSERT_NE(preInstall, nullptr);
    EXPECT_EQ(preInstall(kPrinter), c.want);
    EXPECT_EQ(packetsOf(server.requests(c.replies.size())), std::vector<Bytes>(c.replies.size(), kQueryStatus));
    EXPECT_EQ(stored(u"PrinterState"), c.printerState);
    EXPECT_EQ(script.remaining(), 0u);
  }
}

// The dispatcher's types for the wizard and the prompt: a wizard answers
// whether it could be shown, the prompt its answer.
TEST_F(CartridgeWizard, DispatcherOpensWizardsAndPrompt) {
  addPrinter(false, drv::kCartColour, drv::kCartBlack);
  struct Case {
    std::string prefix;
    DWORD type;
    WORD dialog;
    INT result;
  };
  const Case cases[] = {{"qvkd", 0, 209, TRUE}, {"qvkd", 7, 244, IDCANCEL}, {"qvkd", 10, 249, TRUE},
                        {"qvrh", 0, 113, TRUE}, {"qvrh", 7, 150, IDCANCEL}, {"qvrh", 10, 155, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + " type " + std::to_string(c.type));
    UiLibrary lib(c.prefix);
    DialogScript script(failOnFault());
    script.on(c.dialog, {Action::close()});
    EXPECT_EQ(wispPopup(lib, c.type), c.result);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].result, IDCANCEL);
    EXPECT_FALSE(script.shown()[0].png.empty());
  }
}

// Two wizards open at once in one process, on two printers with stores of
// their own: each keeps its own printer, kinds and new-cartridge answers.
// The first marks its left cartridge used after the second opened; the
// second then continues with both of its cartridges new.
TEST_F(CartridgeWizard, TwoOpenWizardsKeepTheirOwnChoices) {
  constexpr char16_t kFirst[] = u"QV First";
  constexpr char16_t kSecond[] = u"QV Second";
  const auto& rules = drv::cartridgeRulesFamilyA();  // a superset of the other family's names
  for (const char16_t* name : {kFirst, kSecond}) {
    const std::u16string port = name == kFirst ? u"USB001" : u"USB002";
    ASSERT_TRUE(qv::platform::spooler::addPort(port));
    qv::platform::spooler::PrinterSpec spec;
    spec.name = name;
    spec.port = port;
    spec.driver = u"QV Inkjet";
    spec.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ASSERT_TRUE(qv::platform::spooler::addPrinter(spec));
    const std::u16string store = u"QV Inkjet " + port;
    ASSERT_TRUE(qv::platform::spooler::setPrinterData(
        name, u"OriginalFriendlyName", REG_SZ,
        std::vector<BYTE>(reinterpret_cast<const BYTE*>(store.data()),
                          reinterpret_cast<const BYTE*>(store.data() + store.size()))));
    ASSERT_TRUE(drv::WriteCartridgeTypes(name, nullptr, drv::kCartBlack, drv::kCartColour));
    std::vector<LONG> levels(rules.inkLevelNames.size(), 1000);
    ASSERT_TRUE(drv::WriteInkLevels(rules, name, nullptr, levels.data()));
  }
  UiLibrary lib("qvrh");
  qv::ui::UiModule ui(qv::model(qv::ModelId::rh), qv::uiRules(qv::ModelId::rh));
  ui.handle = lib.module();

  std::promise<void> firstOpen, secondOpen, firstDone;
  std::shared_future<void> firstOpenSeen = firstOpen.get_future().share(),
                           secondOpenSeen = secondOpen.get_future().share(),
                           firstDoneSeen = firstDone.get_future().share();
  DialogScript script(failOnFault());
  // Install wizard (113) on the first printer, identification (155) on the second.
  script.on(113, {Action::inspect([&](const DialogView& v) {
                    EXPECT_EQ(v.caption, kFirst);
                    firstOpen.set_value();
                    secondOpenSeen.wait();
                  }),
                  Action::check(kLeftUsed), Action::press(IDOK)});
  script.on(155, {Action::inspect([&](const DialogView& v) {
                    EXPECT_EQ(v.caption, kSecond);
                    secondOpen.set_value();
                    firstDoneSeen.wait();
                  }),
                  Action::press(IDOK)});
  script.on(152, {Action::press(IDCANCEL), Action::press(IDCANCEL)});

  std::thread first([&] {
    EXPECT_EQ(qv::ui::showCartridgeWizard(ui, qv::ui::WizardKind::install, nullptr, kFirst), TRUE);
    firstDone.set_value();
  });
  firstOpenSeen.wait();
  EXPECT_EQ(qv::ui::showCartridgeWizard(ui, qv::ui::WizardKind::identify, nullptr, kSecond), TRUE);
  first.join();

  for (const char16_t* name : {kFirst, kSecond}) {
    DWORD left = 0, right = 0;
    EXPECT_TRUE(drv::ReadCartridgeTypes(name, nullptr, &left, &right));
    EXPECT_EQ(left, drv::kCartBlack);
    EXPECT_EQ(right, drv::kCartColour);
  }
  auto level = [](LPCWSTR printer, LPCWSTR name) {
    DWORD v = 0xDEAD;
    drv::ReadPrinterValue(printer, nullptr, name, &v);
    return v;
  };
  EXPECT_EQ(level(kFirst, u"LevelK"), 1000u) << "the first printer's black was marked used";
  EXPECT_EQ(level(kFirst, u"LevelC"), 0u);
  EXPECT_EQ(level(kSecond, u"LevelK"), 0u) << "the second printer's cartridges are both new";
  EXPECT_EQ(level(kSecond, u"LevelC"), 0u);
}

}  // namespace
