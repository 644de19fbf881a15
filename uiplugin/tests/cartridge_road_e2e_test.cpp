// The cartridge page of a kd printer through the real hosts: qvspooler runs
// the kd monitor and qvprinter plays the printer on USB001 (colour left,
// black right), each in its own process; the page and its wizard run in this
// process as the printer sheet shows them, so every query, the kinds told
// and the ink resets cross the monitor's pipe and reach the printer, which
// is asked afterwards what it holds.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/bidi_session.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/cursor.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"
#include "platform/window.h"
#include "platform/testing/switches.h"
#include "support/monitor_hosts.h"
#include "support/print_queue.h"
#include "support/ui_library.h"
#include "unidrv/device_sheet.h"

namespace cartridge_road_e2e_test {
namespace {

namespace dlg = qv::platform::dialogs;
namespace sp = qv::platform::spooler;
using dlg::Action;
using dlg::DialogScript;
using dlg::DialogView;
using qv::lmon::testing::Bytes;
using qv::lmon::testing::ChildProcess;
using qv::lmon::testing::eventually;
using qv::lmon::testing::inOrder;
using qv::lmon::testing::kPrinter;
using qv::lmon::testing::MonitorHosts;
using qv::ui::testing::cancelAlignmentStart;
using qv::ui::testing::occurrences;
using qv::ui::testing::storedValue;
using qv::ui::testing::UiLibrary;

// Each exchange through the monitor waits out its end of document, some
// twenty clock seconds: the hosts run faster than the monitor's own tests.
constexpr int kClockSpeed = 40;
constexpr WORD kPage = 201;
constexpr WORD kWizard = 209;
constexpr WORD kAlignmentStart = 246;
constexpr WORD kNotAttached = 267;
constexpr INT kInstallButton = 1002;
constexpr INT kAlignButton = 1003;
constexpr INT kCleanButton = 1005;
constexpr INT kLeftGauge = 1069;
constexpr INT kRightGauge = 1070;
constexpr INT kLeftList = 1043;
constexpr INT kRightList = 1049;
constexpr INT kLeftNew = 1082;
constexpr INT kRightNew = 1084;
constexpr INT kSlotRadios[] = {1082, 1083, 1084, 1085};
constexpr WORD kFullColourGauge = 231;
constexpr WORD kFullBlackGauge = 221;
constexpr COLORREF kPictureKey = RGB(0, 255, 0);

// The host's packets, byte for byte.
const Bytes kIdentityQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13};
const Bytes kStatusQuery = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
const Bytes kLeftCodeQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x01};
const Bytes kRightCodeQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x01};
// Codes 0x0100 colour, 0x0200 black; the new marks 0x0102, 0x0202 cleared.
const Bytes kKindsTold = {0xA5, 0x00, 0x17, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01,
                          0x50, 0x02, 0x00, 0x01, 0x30, 0x01, 0x02, 0x01, 0x00, 0x02, 0x02, 0x01, 0x00};
// The same as a RAW job (class 0x40), the fields slot by slot.
const Bytes kKindsJob = {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01,
                         0x50, 0x01, 0x02, 0x01, 0x00, 0x02, 0x00, 0x01, 0x30, 0x02, 0x02, 0x01, 0x00};
// Counter 0x0400 (black) zeroed, then 0x0401..0x0403 (cyan, magenta, yellow).
const Bytes kBlackReset = {0xA5, 0x00, 0x0E, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00,
                           0x01, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
const Bytes kColourReset = {0xA5, 0x00, 0x1C, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x03, 0x04, 0x01, 0x04, 0x00, 0x00, 0x00,
                            0x00, 0x04, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00};

constexpr const char16_t* kInks[] = {u"LevelK", u"LevelC", u"LevelM", u"LevelY"};

using qv::ui::testing::failOnFault;

// A dialog's last picture, RGBA rows.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  COLORREF at(LONG x, LONG y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
    return RGB(p[0], p[1], p[2]);
  }
};

std::optional<Picture> readPicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Picture p;
  p.width = image.width;
  p.height = image.height;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return p;
}

// Where a page control sits in the page's picture (frame and caption included).
struct ControlPlace {
  LONG x = 0, y = 0, width = 0, height = 0;
};

ControlPlace placeOf(const DialogView& v, INT control) {
  RECT client{};
  GetClientRect(v.window, &client);
  const LONG frameWidth = v.rect.right - v.rect.left, frameHeight = v.rect.bottom - v.rect.top;
  const LONG border = (frameWidth - client.right) / 2;
  const LONG top = frameHeight - border - client.bottom;
  const dlg::ControlView* c = v.control(control);
  if (!c) return {};
  return {border + c->rect.left, top + c->rect.top, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top};
}

// Pixels of the gauge that differ from `bitmap` laid into the control as the
// page lays its gauges (key colour left out); *drawn counts those compared.
size_t gaugeMismatches(HMODULE library, const Picture& page, const ControlPlace& at, WORD bitmap, size_t* drawn) {
  constexpr COLORREF kUnpainted = RGB(1, 2, 3);
  HBITMAP source = static_cast<HBITMAP>(
      LoadImageW(library, MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!source) return SIZE_MAX;
  BITMAP size{};
  GetObjectW(source, sizeof size, &size);
  HDC sourceDc = CreateCompatibleDC(nullptr);
  SelectObject(sourceDc, source);
  HDC want = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateBitmap(at.width, at.height, 1, 32, nullptr);
  SelectObject(want, canvas);
  HBRUSH fill = CreateSolidBrush(kUnpainted);
  const RECT all{0, 0, at.width, at.height};
  FillRect(want, &all, fill);
  TransparentBlt(want, 0, 0, at.width, at.height, sourceDc, 0, 0, size.bmWidth, size.bmHeight, kPictureKey);
  size_t mismatches = 0;
  *drawn = 0;
  for (LONG y = 0; y < at.height; ++y)
    for (LONG x = 0; x < at.width; ++x) {
      const COLORREF w = GetPixel(want, x, y);
      if (w == kUnpainted) continue;
      ++*drawn;
      const LONG px = at.x + x, py = at.y + y;
      if (px >= static_cast<LONG>(page.width) || py >= static_cast<LONG>(page.height) || page.at(px, py) != w)
        ++mismatches;
    }
  DeleteDC(want);
  DeleteObject(canvas);
  DeleteObject(fill);
  DeleteDC(sourceDc);
  DeleteObject(source);
  return mismatches;
}

// The printer's status fields, asked once through the monitor.
std::optional<qv::drv::BidiPacket> printerFields(HMODULE library) {
  qv::drv::BidiSession session(library);
  session.InitFromName(kPrinter);
  qv::drv::BidiPacket request, reply;
  const BYTE allFields[] = {3, 0x81, 0x00, 0xFF};
  request.BuildHeader(qv::drv::kClassHost | qv::drv::kClassReplyExpected, qv::drv::kCommandAttributes, allFields);
  DWORD result = 0;
  if (session.Query(request, reply, &result) == 0) return std::nullopt;
  return reply;
}

// The kd hosts of one case, the UI library and the page its sheet gets.
class CartridgeRoad : public ::testing::Test {
 protected:
  void SetUp() override { startHosts(); }
  void TearDown() override { stopHosts(); }

  void startHosts() {
    // The page's waits and the hosts' polls run on the machine's sped-up clock.
    ASSERT_TRUE(qv::platform::clock::setSpeed(kClockSpeed));
    hosts_ = std::make_unique<MonitorHosts>("kd");
    hosts_->setClockSpeed(kClockSpeed);
    library_ = std::make_unique<UiLibrary>("qvkd");
    printer_ = hosts_->startPrinter();
    spooler_ = hosts_->startSpooler("");
    ASSERT_TRUE(hosts_->waitSpoolerReady()) << "qvspooler never became ready";
    IPrintOemUI* ui = library_->ui();
    ASSERT_NE(ui, nullptr);
    auto run = qv::unidrv::runDeviceSheet(
        [ui](PPROPSHEETUI_INFO info, LPARAM param) { return ui->DevicePropertySheets(info, param); }, kPrinter,
        nullptr, library_->module());
    ASSERT_EQ(run.pages.size(), 1u) << "the local printer's sheet gets the page";
    page_ = run.pages[0];
    ASSERT_EQ(page_.templateId, kPage);
    installCommandFiles();
  }

  // The model's maintenance command files where setup puts them.
  void installCommandFiles() {
    std::array<WCHAR, MAX_PATH + 1> dir{};
    ASSERT_TRUE(qv::drv::GetDriverFilesDir(dir.data(), static_cast<DWORD>(dir.size() * sizeof(WCHAR))));
    const std::string folder = qv::platform::utf16ToUtf8(dir.data()).value_or("");
    size_t copied = 0;
    for (const auto& e : std::filesystem::directory_iterator(QV_DRIVER_DIR)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("qvkd", 0) != 0 || e.path().extension() != ".out") continue;
      hosts_->machine().writeFile(folder + name, qv::lmon::testing::readBytes(e.path().string()));
      ++copied;
    }
    ASSERT_GT(copied, 0u);
  }
  void stopHosts() {
    for (ChildProcess* p : {spooler_.get(), printer_.get()}) {
      if (p) {
        EXPECT_EQ(MonitorHosts::terminate(*p), 0);
      }
    }
    spooler_.reset();
    printer_.reset();
    library_.reset();
    hosts_.reset();
    qv::platform::clock::setSpeed(1);
  }

  HMODULE library() const { return library_->module(); }
  Bytes received() const { return hosts_->received(); }
  // The printer's answer to a control command was "ok".
  void control(const std::string& command) { ASSERT_EQ(hosts_->control(command), "ok") << command; }

  // Used ink and both cartridges unknown to the store.
  void storeWithoutKinds() {
    ASSERT_TRUE(qv::drv::WriteCartridgeTypes(kPrinter, nullptr, 0, 0));
    const LONG used[] = {500, 500, 600, 700};
    for (size_t i = 0; i < std::size(kInks); ++i)
      ASSERT_TRUE(qv::drv::WritePrinterValue(kPrinter, nullptr, kInks[i], static_cast<DWORD>(used[i])));
    ASSERT_TRUE(qv::drv::WritePrinterValue(kPrinter, nullptr, u"InkLowWarningMask", 0x401));
    ASSERT_TRUE(qv::drv::WriteAlignNeed(kPrinter, nullptr, 0));
  }

  // Colour left, black right, both kept new; the wizard as the page's
  // own, checked as it opens and after the picks.
  std::vector<Action> pickColourAndBlack(HWND* owner) {
    return {Action::inspect([owner](const DialogView& v) {
              *owner = v.owner;
              EXPECT_EQ(v.control(kLeftList)->selection, -1);
              EXPECT_EQ(v.control(kRightList)->selection, -1);
              for (INT id : kSlotRadios) EXPECT_FALSE(v.control(id)->enabled) << id;
              EXPECT_FALSE(v.control(IDOK)->enabled);
            }),
            Action::select(kLeftList, 0), Action::select(kRightList, 0),
            Action::inspect([](const DialogView& v) {
              for (INT id : kSlotRadios) EXPECT_TRUE(v.control(id)->enabled) << id;
              EXPECT_TRUE(v.control(IDOK)->enabled);
              EXPECT_EQ(v.control(kLeftNew)->check, static_cast<UINT>(BST_CHECKED));
              EXPECT_EQ(v.control(kRightNew)->check, static_cast<UINT>(BST_CHECKED));
            }),
            Action::press(IDOK)};
  }

  // The page's Clean or Align through the cases of that button.
  void runActionCases(INT button);

  std::unique_ptr<MonitorHosts> hosts_;
  std::unique_ptr<UiLibrary> library_;
  std::unique_ptr<ChildProcess> printer_, spooler_;
  qv::unidrv::AddedPage page_;
};

TEST_F(CartridgeRoad, InstallChangeTellsThePrinterAndRepaintsFullGauges) {
  storeWithoutKinds();
  // Used counters in the printer, which the resets must zero.
  for (int counter = 1024; counter <= 1027; ++counter) control("set " + std::to_string(counter) + " 12345");

  HWND pageWindow = nullptr, wizardOwner = nullptr, alignmentOwner = nullptr;
  DialogView pageAfter;
  ControlPlace leftGauge, rightGauge;
  DWORD needAtAlignment = 9;
  DialogScript script(failOnFault());
  script.on(kPage, {Action::inspect([&](const DialogView& v) { pageWindow = v.window; }), Action::press(kInstallButton),
                    Action::inspect([&](const DialogView& v) {
                      pageAfter = v;
                      leftGauge = placeOf(v, kLeftGauge);
                      rightGauge = placeOf(v, kRightGauge);
                    }),
                    Action::close()});
  script.on(kWizard, pickColourAndBlack(&wizardOwner));
  script.on(kAlignmentStart, cancelAlignmentStart(kPrinter, &needAtAlignment, &alignmentOwner));
  EXPECT_EQ(qv::unidrv::showDevicePage(page_), IDCANCEL);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(wizardOwner, pageWindow);
  EXPECT_EQ(alignmentOwner, pageWindow);

  const Bytes got = received();
  EXPECT_TRUE(inOrder(got, {kIdentityQuery, kStatusQuery, kStatusQuery, kLeftCodeQuery, kRightCodeQuery, kKindsTold,
                            kBlackReset, kColourReset}));
  EXPECT_EQ(occurrences(got, kStatusQuery), 2u) << "one status query per pick";
  EXPECT_EQ(occurrences(got, kLeftCodeQuery), 1u);
  EXPECT_EQ(occurrences(got, kRightCodeQuery), 1u);
  EXPECT_EQ(occurrences(got, kKindsTold), 1u);

  DWORD left = 9, right = 9;
  ASSERT_TRUE(qv::drv::ReadCartridgeTypes(kPrinter, nullptr, &left, &right));
  EXPECT_EQ(left, 3u);
  EXPECT_EQ(right, 1u);
  EXPECT_EQ(needAtAlignment, 1u);
  for (const char16_t* ink : kInks) EXPECT_EQ(storedValue(kPrinter, ink), 0u);
  EXPECT_EQ(storedValue(kPrinter, u"InkLowWarningMask"), 0u);

  // The page drawn after the wizard shows both cartridges full.
  const auto shown = script.shown();
  const auto page = std::find_if(shown.begin(), shown.end(), [](const auto& d) { return d.dialogId == kPage; });
  ASSERT_NE(page, shown.end());
  const std::optional<Picture> picture = readPicture(page->png);
  ASSERT_TRUE(picture) << page->png;
  for (const auto& [place, bitmap] : {std::pair{leftGauge, kFullColourGauge}, std::pair{rightGauge, kFullBlackGauge}}) {
    SCOPED_TRACE(bitmap);
    size_t drawn = 0;
    EXPECT_EQ(gaugeMismatches(library(), *picture, place, bitmap, &drawn), 0u);
    EXPECT_GT(drawn, 0u);
  }

  // The printer keeps the kinds it was told and its counters start again.
  const auto fields = printerFields(library());
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->GetFieldValue(0x0100, 0), 0x50u);
  EXPECT_EQ(fields->GetFieldValue(0x0200, 0), 0x30u);
  for (WORD counter = 0x0400; counter <= 0x0403; ++counter)
    EXPECT_EQ(fields->GetFieldValue(counter, qv::drv::kNoFieldValue), 0u) << counter;
}

TEST_F(CartridgeRoad, WithoutTheBidirectionalLinkTheKindsGoAsARawJob) {
  storeWithoutKinds();
  ASSERT_TRUE(sp::setPrinterAttributes(kPrinter, 0, PRINTER_ATTRIBUTE_ENABLE_BIDI));
  HWND wizardOwner = nullptr;
  DWORD needAtAlignment = 9;
  DialogScript script(failOnFault());
  script.on(kPage, {Action::press(kInstallButton), Action::close()});
  script.on(kWizard, pickColourAndBlack(&wizardOwner));
  script.on(kAlignmentStart, cancelAlignmentStart(kPrinter, &needAtAlignment));
  EXPECT_EQ(qv::unidrv::showDevicePage(page_), IDCANCEL);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(needAtAlignment, 1u);
  ASSERT_TRUE(eventually([&] { return occurrences(received(), kKindsJob) > 0 && hosts_->jobsQueued() == 0; }))
      << "the kinds' job never reached the printer";
  const Bytes got = received();
  EXPECT_EQ(occurrences(got, kKindsJob), 1u);
  EXPECT_EQ(occurrences(got, kIdentityQuery) + occurrences(got, kStatusQuery), 0u) << "nothing asked of the printer";
  for (const char16_t* ink : kInks) EXPECT_EQ(storedValue(kPrinter, ink), 0u);
}

// Clean and Align ask who the printer is and whether a cartridge changed.
struct ActionCase {
  const char* name;
  INT button;
  std::vector<std::string> printer;  // control commands before the click
  std::optional<WORD> dialog;        // cancelled when it opens
  DWORD alignNeed;
  bool cleaned;
};
const ActionCase kActionCases[] = {
    {"clean, nothing changed: the pens serviced", kCleanButton, {}, std::nullopt, 0, true},
    {"align, nothing changed: the alignment start", kAlignButton, {}, kAlignmentStart, 0, false},
    {"clean after a cartridge change: the wizard first", kCleanButton, {"cartridges 0x50 0x30"}, kWizard, 1, false},
    {"align after a cartridge change: the wizard first", kAlignButton, {"cartridges 0x50 0x30"}, kWizard, 1, false},
    {"align after the right cartridge changed alone", kAlignButton, {"set 516 1"}, kWizard, 1, false},
    {"clean on a foreign printer", kCleanButton, {"set 19 0x01020304"}, kNotAttached, 0, false},
    {"align on a foreign printer", kAlignButton, {"set 19 0x01020304"}, kNotAttached, 0, false},
};

// The fixture's hosts serve the button's first case; each further one gets its own.
void CartridgeRoad::runActionCases(INT button) {
  bool first = true;
  for (const ActionCase& c : kActionCases) {
    if (c.button != button) continue;
    SCOPED_TRACE(c.name);
    if (!first) {
      stopHosts();
      startHosts();
      ASSERT_FALSE(HasFatalFailure());
    }
    first = false;
    ASSERT_TRUE(qv::drv::WriteCartridgeTypes(kPrinter, nullptr, 3, 1));
    ASSERT_TRUE(qv::drv::WriteAlignNeed(kPrinter, nullptr, 0));
    for (const std::string& command : c.printer) control(command);
    DialogScript script(failOnFault());
    script.on(kPage, {Action::press(c.button), Action::close()});
    if (c.dialog) script.on(*c.dialog, {Action::press(IDCANCEL)});
    const size_t waitCursors = qv::platform::cursor::waitCursorsShown();
    EXPECT_EQ(qv::unidrv::showDevicePage(page_), IDCANCEL);
    EXPECT_GT(qv::platform::cursor::waitCursorsShown(), waitCursors) << "the exchange shows the wait cursor";
    EXPECT_EQ(script.remaining(), 0u);
    DWORD need = 9;
    ASSERT_TRUE(qv::drv::ReadAlignNeed(kPrinter, nullptr, &need));
    EXPECT_EQ(need, c.alignNeed);
    EXPECT_EQ(occurrences(received(), kStatusQuery), 1u);
    if (!c.cleaned) {
      EXPECT_FALSE(hosts_->finished(1)) << "nothing printed";
      continue;
    }
    ASSERT_TRUE(eventually([&] { return hosts_->finished(1); })) << "the cleaning never reached the printer";
    const std::string log = [&] {
      const Bytes b = qv::lmon::testing::readBytes(*sp::printedFolder(qv::lmon::testing::kPort) + "/job-1.log");
      return std::string(b.begin(), b.end());
    }();
    const size_t service = log.find("service: ");
    ASSERT_NE(service, std::string::npos) << log;
    const std::string line = log.substr(service, log.find('\n', service) - service);
    EXPECT_NE(line.find("colour "), std::string::npos) << line;
    EXPECT_NE(line.find("black "), std::string::npos) << line;
  }
}

TEST_F(CartridgeRoad, CleanAsksThePrinterFirst) { runActionCases(kCleanButton); }
TEST_F(CartridgeRoad, AlignAsksThePrinterFirst) { runActionCases(kAlignButton); }

}  // namespace
}  // namespace cartridge_road_e2e_test

namespace cartridge_road_e2e_test {
namespace {

// qvsheet, as a person opens a printer's device sheet: only a local printer
// on a local port gets the page, which it then shows.
TEST(CartridgePageSheet, OnlyALocalPrinterOnALocalPortGetsThePage) {
  MonitorHosts hosts("kd");
  ASSERT_TRUE(sp::addPort(u"\\\\server\\qv"));
  sp::PrinterSpec remote;
  remote.name = u"QV remote";
  remote.port = qv::lmon::testing::kPort;
  remote.driver = u"QV driver";
  remote.serverName = u"\\\\server";
  ASSERT_TRUE(sp::addPrinter(remote));
  sp::PrinterSpec shared = remote;
  shared.name = u"QV shared port";
  shared.port = u"\\\\server\\qv";
  shared.serverName.clear();
  ASSERT_TRUE(sp::addPrinter(shared));
  const std::string script = hosts.root() + "/sheet.script";
  std::ofstream(script) << "201 close\n";
  struct Case {
    std::string printer;
    bool page;
  };
  const Case cases[] = {{"QV printer", true}, {"QV remote", false}, {"QV shared port", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    ChildProcess sheet(QV_QVSHEET, {"--ui", "qvkdui.dll", "--device-sheet", c.printer}, hosts.root(),
                       {"QV_DIALOG_SCRIPT=" + script});
    std::string output;
    while (const auto line = sheet.readLine()) output += *line + "\n";
    EXPECT_EQ(sheet.wait(), 0) << output;
    EXPECT_EQ(output.find("page added: template 201") != std::string::npos, c.page) << output;
    EXPECT_EQ(output.find("page 201 closed: result 2") != std::string::npos, c.page) << output;
    EXPECT_EQ(output.find("no page added") != std::string::npos, !c.page) << output;
  }
  const auto shown = hosts.endedDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, kPage);
}

}  // namespace
}  // namespace cartridge_road_e2e_test
