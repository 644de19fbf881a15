// Head alignment through the real hosts: the UI library in this process
// opens the start dialog as outside tools do, the page goes as a RAW job
// through qvspooler and the kf monitor, or through the monitor's pipe, to
// qvprinter, which prints it to PNG and keeps the values it is sent. The
// dialogs are answered by scripts; every host is stopped by its id.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "image_reader.h"
#include "models/ui_profile.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/dialog_resources.h"
#include "platform/modules.h"
#include "platform/machine/port_kinds.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"
#include "support/monitor_hosts.h"
#include "support/print_queue.h"
#include "support/spool_job.h"
#include "support/ui_library.h"
#include "uiplugin/maintenance_jobs.h"
#include "uiplugin/status_dlg_info.h"

namespace qv::ui {
namespace {

namespace dlg = qv::platform::dialogs;
namespace fs = std::filesystem;
using qv::lmon::testing::Bytes;
using qv::lmon::testing::ChildProcess;
using qv::lmon::testing::eventually;
using qv::lmon::testing::inOrder;
using qv::lmon::testing::MonitorHosts;
using qv::lmon::testing::kPrinter;
using namespace std::chrono_literals;

using qv::ui::testing::kHead;
using qv::ui::testing::kTail;
const Bytes kRawValues = {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x03, 0x00, 0x01,
                          0x0E, 0x03, 0x01, 0x01, 0x05, 0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B};
const Bytes kIdQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13};
const Bytes kStateQuery = {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};
const Bytes kSendFileQuery = {0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00};
const Bytes kBidiValues = {0xA5, 0x00, 0x23, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x07, 0x03, 0x00, 0x01,
                           0x0E, 0x03, 0x01, 0x01, 0x05, 0x03, 0x02, 0x01, 0x08, 0x03, 0x03, 0x01, 0x0B,
                           0x03, 0x04, 0x01, 0x08, 0x03, 0x05, 0x01, 0x0B, 0x03, 0x82, 0x01, 0x00};
// What the printer keeps after 14, 5, 8, 11 (0x0302/0x0304 and 0x0303/0x0305 name one value).
const std::vector<std::string> kKeptValues = {"768=14", "769=5", "770=8", "771=11", "772=8", "773=11"};
// A queued job of the user's: a document with nothing to print.
const Bytes kUserJob = {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01, 0xA5, 0x00, 0x06, 0x40,
                        0x05, 0x01, 0x00, 0x00, 0x01};

constexpr double kClockSpeed = 20;
// The alignment page of four values: a row of marks per value, numbers beneath.
constexpr size_t kPageBands = 2 * 4;
constexpr INT kValueFields[] = {1009, 1017, 1019, 1021};
constexpr INT kValueGroups[] = {1035, 1036, 1037, 1038, 1039, 1040};

using testing::cat;
using testing::occurrences;
using testing::QueuedJob;
using testing::queuedJobs;

DWORD stored(std::u16string_view name) { return testing::storedValue(kPrinter, name); }

// Bands of lines with ink, top to bottom, in a printed page.
size_t inkedBands(const std::string& png) {
  auto image = qv::qvprint::openImageFile(png);
  if (!image) return 0;
  size_t bands = 0;
  bool inBand = false;
  std::vector<uint8_t> row(size_t{(*image)->width()} * 3);
  for (uint32_t y = 0; y < (*image)->height() && (*image)->readRow(row.data()); ++y) {
    const bool inked = std::any_of(row.begin(), row.end(), [](uint8_t b) { return b < 0xC0; });
    bands += inked && !inBand;
    inBand = inked;
  }
  return bands;
}

// An image as RGB rows, RGBA pixels (red in the lowest byte) as the
// resource decoder gives them.
platform::rc::Image readPng(const std::string& png) {
  platform::rc::Image out;
  auto image = qv::qvprint::openImageFile(png);
  if (!image) return out;
  out.width = (*image)->width();
  out.height = (*image)->height();
  std::vector<uint8_t> row(size_t{out.width} * 3);
  for (uint32_t y = 0; y < out.height && (*image)->readRow(row.data()); ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      out.pixels.push_back(row[3 * x] | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16);
  return out;
}

platform::rc::Image libraryBitmap(HMODULE module, WORD id) {
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
  if (!r) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
  std::string why;
  return platform::rc::decodeDib({bytes, SizeofResource(module, r)}, &why).value_or(platform::rc::Image{});
}

// Whether the picture was drawn into the screen whole, its pure green left out.
bool drawnIn(const platform::rc::Image& screen, const platform::rc::Image& picture) {
  constexpr uint32_t kRgb = 0x00FFFFFF, kKey = 0x0000FF00;
  auto matchesAt = [&](uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < picture.height; ++y)
      for (uint32_t x = 0; x < picture.width; ++x) {
        const uint32_t p = picture.pixels[size_t{y} * picture.width + x] & kRgb;
        if (p != kKey && p != (screen.pixels[size_t{top + y} * screen.width + left + x] & kRgb)) return false;
      }
    return true;
  };
  if (picture.width == 0 || picture.width > screen.width || picture.height > screen.height) return false;
  // Only places where its first drawn pixel lies are tried.
  const auto first = std::find_if(picture.pixels.begin(), picture.pixels.end(),
                                  [&](uint32_t p) { return (p & kRgb) != kKey; });
  if (first == picture.pixels.end()) return false;
  const size_t at = static_cast<size_t>(first - picture.pixels.begin());
  const uint32_t fx = static_cast<uint32_t>(at % picture.width), fy = static_cast<uint32_t>(at / picture.width);
  for (uint32_t top = 0; top + picture.height <= screen.height; ++top)
    for (uint32_t left = 0; left + picture.width <= screen.width; ++left)
      if ((screen.pixels[size_t{top + fy} * screen.width + left + fx] & kRgb) == (*first & kRgb) &&
          matchesAt(left, top))
        return true;
  return false;
}

class AlignmentE2e : public ::testing::Test {
 protected:
  // A kf printer with colour and black cartridges, the values 10, 10, 10, 10
  // stored, an alignment pending, the model's generated command files
  // installed and qvprinter listening (with `printerOptions`); the spooler
  // comes later.
  void start(DWORD attributes, const std::vector<std::string>& printerOptions = {}) {
    ASSERT_TRUE(qv::platform::clock::setSpeed(kClockSpeed));
    hosts_ = std::make_unique<MonitorHosts>("kf", "", attributes);
    library_.emplace("qvkf");
    ui_.emplace(model(ModelId::kf), uiRules(ModelId::kf));
    ui_->handle = library_->module();
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, drv::kCartColour, drv::kCartBlack));
    const LONG values[drv::kMaxAlignValues] = {10, 10, 10, 10, 0, 0};
    ASSERT_TRUE(drv::WriteAlignValues(ui_->profile, kPrinter, nullptr, values));
    ASSERT_TRUE(drv::WriteAlignNeed(kPrinter, nullptr, 1));
    ASSERT_TRUE(drv::WriteAlignUpdated(kPrinter, nullptr, 1));
    ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"UseDefaultValues", 1));
    for (std::u16string_view file : {kAlignCmykFile, kAutoAlignFile}) installed_[file] = install(file);
    // The files are made for a plain sheet at normal quality.
    std::vector<std::string> options{"--quality", "normal"};
    options.insert(options.end(), printerOptions.begin(), printerOptions.end());
    printer_ = hosts_->startPrinter(options);
  }
  void startSpooler() {
    spooler_ = hosts_->startSpooler("");
    ASSERT_TRUE(hosts_->waitSpoolerReady()) << "qvspooler never became ready";
  }
  void TearDown() override {
    for (ChildProcess* p : {spooler_.get(), printer_.get()}) {
      if (p) {
        EXPECT_EQ(MonitorHosts::terminate(*p), 0);
      }
    }
    qv::platform::clock::setSpeed(1);
  }

  // The generated file, where setup puts the driver's files; its bytes.
  Bytes install(std::u16string_view file) {
    std::array<WCHAR, kCommandPathChars> path{};
    EXPECT_TRUE(commandFilePath(*ui_, file, path.data()));
    const std::string name = qv::platform::utf16ToUtf8(ui_->profile.GetOEMPrefix()).value_or("") +
                             qv::platform::utf16ToUtf8(file).value_or("");
    const Bytes bytes = qv::spooler::testing::readBytes(std::string(QV_DRIVER_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    hosts_->machine().writeFile(qv::platform::utf16ToUtf8(path.data()).value_or(""), bytes);
    return bytes;
  }

  // The start dialog as outside tools open it: the dispatcher's type 1.
  INT openAlignment() {
    using Dispatcher = INT (*)(DWORD, LPVOID, StatusDlgInfo*);
    const auto dispatch = library_->proc<Dispatcher>("WispPopupDialog");
    std::u16string name(kPrinter);
    return dispatch ? dispatch(1, name.data(), nullptr) : -2;
  }

  std::string printerAttributes() { return hosts_->control("attributes"); }
  static std::string printedPage(int job) {
    return *platform::spooler::printedFolder(qv::lmon::testing::kPort) + "/job-" + std::to_string(job) + "-page-1.png";
  }

  // Two jobs of the user's, paused as the pre-print check leaves them.
  void pauseTwoJobs() {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(kPrinter, kUserJob));
    ASSERT_TRUE(drv::PauseResumeJobs(kPrinter, drv::kPauseJobs));
  }

  std::unique_ptr<MonitorHosts> hosts_;
  std::optional<testing::UiLibrary> library_;
  std::optional<UiModule> ui_;
  std::unique_ptr<ChildProcess> printer_, spooler_;
  std::map<std::u16string_view, Bytes> installed_;
};

using qv::ui::testing::failOnFault;

std::vector<dlg::Action> typeValues() {
  const std::u16string values[] = {u"14", u"5", u"8", u"11"};
  std::vector<dlg::Action> actions;
  for (size_t k = 0; k < std::size(values); ++k) actions.push_back(dlg::Action::type(kValueFields[k], values[k]));
  actions.push_back(dlg::Action::press(IDOK));
  return actions;
}

size_t groupsShown(const dlg::DialogView& v) {
  return static_cast<size_t>(std::count_if(std::begin(kValueGroups), std::end(kValueGroups),
                                           [&](INT id) { return v.control(id) && v.control(id)->visible; }));
}

TEST_F(AlignmentE2e, ManualAsRawJobsPrintsThePageFirstAndThePrinterKeepsTheValues) {
  start(PRINTER_ATTRIBUTE_LOCAL);
  // A job already waiting: the alignment page goes before it.
  ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(kPrinter, kUserJob));
  const Bytes pageJob = cat({kHead, installed_[kAlignCmykFile], kTail});

  dlg::DialogScript script(failOnFault());
  dlg::DialogView startView, valuesView;
  std::vector<QueuedJob> queued;
  script.on(246, {dlg::Action::inspect([&](const dlg::DialogView& v) { startView = v; }), dlg::Action::press(IDOK)});
  auto values = typeValues();
  values.insert(values.begin(), dlg::Action::inspect([&](const dlg::DialogView& v) {
    valuesView = v;
    queued = queuedJobs(kPrinter);
    // The user fetches the page from the printer before typing.
    startSpooler();
    EXPECT_TRUE(eventually([&] { return hosts_->finished(1) && hosts_->jobsQueued() == 0; }));
  }));
  script.on(200, values);
  EXPECT_EQ(openAlignment(), IDOK);
  EXPECT_EQ(script.remaining(), 0u);

  ASSERT_NE(startView.control(1096), nullptr);
  EXPECT_FALSE(startView.control(1096)->visible) << "no bidirectional link: no choice";
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].document, u"Inkjet Download");
  EXPECT_EQ(queued[0].priority, 99u);
  EXPECT_EQ(queued[0].copies, 1);
  EXPECT_EQ(queued[1].document, u"ramp") << "the waiting job comes second";

  // The page reached the printer whole and first, and printed as the alignment page.
  EXPECT_TRUE(inOrder(hosts_->received(), {pageJob, kUserJob}));
  EXPECT_EQ(occurrences(hosts_->received(), pageJob), 1u);
  EXPECT_EQ(hosts_->verdict(1), "complete 1 pages\n");
  const std::string page = printedPage(1);
  EXPECT_EQ(inkedBands(page), kPageBands) << page;

  EXPECT_EQ(valuesView.caption, kPrinter);
  EXPECT_EQ(groupsShown(valuesView), 4u);
  for (INT box : {1035, 1036, 1037, 1038})
    EXPECT_TRUE(valuesView.control(box) && valuesView.control(box)->visible) << "groups A to D: " << box;
  ASSERT_NE(valuesView.control(1009), nullptr);
  EXPECT_EQ(valuesView.control(1009)->text, u"10");

  const std::vector<DWORD> typed{stored(u"AlignCMYK_0"), stored(u"AlignCMYK_1"), stored(u"AlignCMYK_2"),
                                 stored(u"AlignCMYK_3"), stored(u"AlignCMYK_4")};
  EXPECT_EQ(typed, (std::vector<DWORD>{14, 5, 8, 11, 99})) << "four values stored, no fifth";
  EXPECT_EQ(stored(u"AlignNeed"), 0u);
  EXPECT_EQ(stored(u"UseDefaultValues"), 0u);

  // The values' own job, exactly these bytes, after the page.
  ASSERT_TRUE(eventually([&] { return occurrences(hosts_->received(), kRawValues) > 0 && hosts_->jobsQueued() == 0; }));
  EXPECT_TRUE(inOrder(hosts_->received(), {pageJob, kRawValues}));
  EXPECT_EQ(occurrences(hosts_->received(), kRawValues), 1u);
  const std::string attributes = printerAttributes();
  for (const std::string& v : kKeptValues) EXPECT_NE(attributes.find(" " + v + " "), std::string::npos) << attributes;
}

TEST_F(AlignmentE2e, ManualThroughTheMonitorSendsThePageByPipeAndLetsThePausedJobsGo) {
  start(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  pauseTwoJobs();
  startSpooler();
  const Bytes& page = installed_[kAlignCmykFile];

  dlg::DialogScript script(failOnFault());
  dlg::DialogView startView, valuesView;
  size_t queuedAtValues = 0;
  script.on(246, {dlg::Action::inspect([&](const dlg::DialogView& v) { startView = v; }),
                  dlg::Action::check(1096, BST_UNCHECKED), dlg::Action::press(IDOK)});
  auto values = typeValues();
  values.insert(values.begin(), dlg::Action::inspect([&](const dlg::DialogView& v) {
    valuesView = v;
    queuedAtValues = hosts_->jobsQueued();
    // The page is printed before the user reads it.
    EXPECT_TRUE(eventually([&] { return hosts_->finished(1); }));
  }));
  script.on(200, values);
  EXPECT_EQ(openAlignment(), IDOK);
  EXPECT_EQ(script.remaining(), 0u);

  ASSERT_NE(startView.control(1096), nullptr);
  EXPECT_TRUE(startView.control(1096)->visible);
  EXPECT_EQ(startView.control(1096)->check, BST_CHECKED) << "the printer's own alignment is offered first";
  EXPECT_EQ(queuedAtValues, 2u) << "the paused jobs wait for the alignment";
  EXPECT_EQ(groupsShown(valuesView), 4u);
  EXPECT_EQ(hosts_->verdict(1), "complete 1 pages\n");
  EXPECT_EQ(inkedBands(printedPage(1)), kPageBands);

  // The paused jobs go on and print after the values.
  ASSERT_TRUE(eventually([&] { return hosts_->jobsQueued() == 0; }));
  ASSERT_TRUE(eventually([&] { return occurrences(hosts_->received(), kUserJob) == 2; }));
  const Bytes got = hosts_->received();
  EXPECT_TRUE(inOrder(got, {kIdQuery, kStateQuery, kSendFileQuery, page, kBidiValues, kUserJob, kUserJob}));
  EXPECT_EQ(occurrences(got, page), 1u);
  EXPECT_EQ(occurrences(got, kBidiValues), 1u);
  EXPECT_EQ(occurrences(got, kHead), 0u) << "no RAW job on the monitor's route";
  std::array<LONG, drv::kMaxAlignValues> kept{};
  drv::ReadAlignValues(ui_->profile, kPrinter, nullptr, kept.data());
  EXPECT_EQ((std::vector<LONG>(kept.begin(), kept.begin() + 4)), (std::vector<LONG>{14, 5, 8, 11}));
  EXPECT_EQ(stored(u"AlignNeed"), 0u);
  EXPECT_EQ(stored(u"UseDefaultValues"), 0u);
  const std::string attributes = printerAttributes();
  for (const std::string& v : kKeptValues) EXPECT_NE(attributes.find(" " + v + " "), std::string::npos) << attributes;
  EXPECT_NE(attributes.find(" 898=0"), std::string::npos) << attributes;
}

// A user who knows the numbers presses OK while the monitor still sends the
// page: the printer cannot take the values now, so they wait in the store
// for the next job's check instead of being lost.
TEST_F(AlignmentE2e, ValuesTypedWhileThePageStillStreamsWaitForTheNextJob) {
  // The printer's clock takes 100 bytes a second until told otherwise.
  start(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, {"--trickle", "100"});
  startSpooler();
  dlg::DialogScript script(failOnFault());
  script.on(246, {dlg::Action::check(1096, BST_UNCHECKED), dlg::Action::press(IDOK)});
  script.on(200, typeValues());
  EXPECT_EQ(openAlignment(), IDOK);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(hosts_->finished(1)) << "the page was still on its way";

  std::array<LONG, drv::kMaxAlignValues> kept{};
  drv::ReadAlignValues(ui_->profile, kPrinter, nullptr, kept.data());
  EXPECT_EQ((std::vector<LONG>(kept.begin(), kept.begin() + 4)), (std::vector<LONG>{14, 5, 8, 11}));
  EXPECT_EQ(stored(u"AlignNeed"), 0u);
  EXPECT_EQ(stored(u"UseDefaultValues"), 1u) << "the printer has not had the values";

  EXPECT_EQ(hosts_->control("trickle 0"), "ok");
  ASSERT_TRUE(eventually([&] { return hosts_->finished(1); }));
  EXPECT_EQ(occurrences(hosts_->received(), kBidiValues), 0u);
  EXPECT_NE(printerAttributes().find(" 768=10 "), std::string::npos);
}

TEST_F(AlignmentE2e, AutomaticThroughTheMonitorSendsItsFileAndShowsTheNotice) {
  start(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  pauseTwoJobs();
  startSpooler();
  const Bytes& file = installed_[kAutoAlignFile];

  dlg::DialogScript script(failOnFault());
  script.on(246, {dlg::Action::press(IDOK)});  // automatic, as offered
  script.on(257, {dlg::Action::press(IDOK)});
  EXPECT_EQ(openAlignment(), IDOK);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(stored(u"AlignUpdated"), 0u);
  EXPECT_EQ(stored(u"AlignNeed"), 0u);
  EXPECT_EQ(stored(u"UseDefaultValues"), 0u);

  // The paused jobs go on once the file was sent.
  ASSERT_TRUE(eventually([&] { return hosts_->finished(1) && hosts_->jobsQueued() == 0; }));
  ASSERT_TRUE(eventually([&] { return occurrences(hosts_->received(), kUserJob) == 2; }));
  EXPECT_TRUE(inOrder(hosts_->received(), {kIdQuery, kStateQuery, kSendFileQuery, file, kUserJob, kUserJob}));
  EXPECT_EQ(hosts_->verdict(1), "complete 1 pages\n");

  // The notice as recorded: the printer's name, OK, and the picture of
  // colour and black cartridges.
  const auto shown = script.shown();
  const auto notice =
      std::find_if(shown.begin(), shown.end(), [](const dlg::ShownDialog& d) { return d.dialogId == 257; });
  ASSERT_NE(notice, shown.end());
  EXPECT_EQ(notice->caption, kPrinter);
  EXPECT_EQ(notice->result, IDOK);
  const auto ended = hosts_->endedDialogs();
  EXPECT_TRUE(std::any_of(ended.begin(), ended.end(), [](const qv::lmon::testing::EndedDialog& d) {
    return d.id == 257 && d.result == IDOK && fs::exists(d.png);
  })) << "the dialog log keeps the notice";
  const platform::rc::Image screen = readPng(notice->png);
  ASSERT_GT(screen.width, 0u) << notice->png;
  EXPECT_TRUE(drawnIn(screen, libraryBitmap(library_->module(), 258)));
  for (WORD other : {259, 270, 271}) EXPECT_FALSE(drawnIn(screen, libraryBitmap(library_->module(), other))) << other;
}

}  // namespace
}  // namespace qv::ui
