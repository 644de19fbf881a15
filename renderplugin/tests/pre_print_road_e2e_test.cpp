// The checks before a document on the real road: qvprint renders through
// the framework host, whose rendering library asks the kd printer through
// the monitor's pipe that qvspooler serves for the port, down to qvprinter.
// Each test has its own machine; the printer and the spooler are started
// here, on a faster clock, and stopped by their ids; qvprint's dialogs
// answer from a script file, its message boxes from a list.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "models/model.h"
#include "platform/dialogs.h"
#include "platform/machine/port_kinds.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "support/child_process.h"
#include "support/clock_speed.h"
#include "support/monitor_hosts.h"
#include "support/spool_job.h"
#include "unidrv/model_printer.h"

namespace qv::render::road {
namespace {

namespace sp = platform::spooler;
namespace fs = std::filesystem;
using lmon::testing::Bytes;
using lmon::testing::inOrder;
using platform::testing::ChildProcess;
using namespace std::chrono_literals;

constexpr char16_t kPrinter[] = u"QV kd";
constexpr char16_t kPort[] = u"USB001";
constexpr unsigned kCoverOpenDialog = 264;
constexpr unsigned kNotAttachedDialog = 267;
constexpr unsigned kSetupPrompt = 244;
constexpr unsigned kIdentifyWizard = 249;

const Bytes kStatusQuery{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
const Bytes kCoverQuery{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11};

// One line of the dialog host's log: a dialog that ended, and how.
struct Ended {
  unsigned id;
  std::string caption;
  long result;
  bool operator==(const Ended&) const = default;
};

std::string hex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    out += b;
  }
  return out;
}

std::string text(const std::string& path) {
  const Bytes b = lmon::testing::readBytes(path);
  return {b.begin(), b.end()};
}

class PrePrintRoad : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  // The hosts' clock, ten times real speed, is also this process's (they
  // inherit it): a wait here reads the clock they run on.
  const platform::testing::ScopedClockSpeed fast{10};
  std::unique_ptr<ChildProcess> printer, spooler;
  std::string image;

  const std::string& root() const { return machine.root(); }

  void SetUp() override {
    ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1);
    std::string error;
    ASSERT_TRUE(unidrv::ensureModelPrinter(model(ModelId::kd), kPrinter, QV_DRIVER_DIR, &error)) << error;
    // The spooler opens the port with the model's monitor only for a
    // printer that exists, bidirectional, when it starts.
    ASSERT_TRUE(sp::setDriverMonitorModule(u"QV kd Series", u"qvkdlmon.dll"));
    ASSERT_TRUE(sp::setPrinterAttributes(kPrinter, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, 0));
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, drv::kCartColour, drv::kCartBlack));
    image = spooler::testing::writeRampImage(root());
  }

  void TearDown() override {
    // The spooler ends before the printer it talks to.
    for (auto* p : {&spooler, &printer})
      if (*p) {
        ::kill((*p)->pid(), SIGTERM);
        EXPECT_EQ((*p)->wait(60s), 0);
        p->reset();
      }
  }

  // qvprinter with its state set by control commands, then qvspooler.
  void startHosts(const std::vector<std::string>& controls) {
    printer = std::make_unique<ChildProcess>(
        QV_QVPRINTER,
        std::vector<std::string>{"--model", "kd", "--port", "USB001", "--quality", "draft", "--paper", "a6", "--keep-received"},
        root());
    ASSERT_TRUE(lmon::testing::eventually([] { return fs::exists(*sp::printerReadyPath(kPort)); }));
    for (const std::string& c : controls) control(c);
    spooler = std::make_unique<ChildProcess>(QV_QVSPOOLER, std::vector<std::string>{}, root());
    ASSERT_TRUE(lmon::testing::eventually([] { return fs::exists(*sp::spoolerReadyPath()); }));
  }

  void control(const std::string& command) {
    ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", command}, root());
    const std::string line = ctl.readLine(10s).value_or("");
    EXPECT_EQ(ctl.wait(10s), 0) << command << ": " << line;
  }

  struct Printed {
    int exit = -1;
    std::string said;  // standard output and error
  };
  // qvprint's default road on one page; its dialogs answered by `script`,
  // its message boxes by `boxAnswers` (ids, comma-separated).
  Printed print(const std::string& script, const std::string& boxAnswers = "") {
    const std::string scriptPath = root() + "/dialogs.script";
    std::ofstream(scriptPath) << script;
    std::vector<std::string> env{"QV_DRIVER_DIR=" QV_DRIVER_DIR, "QV_DIALOG_SCRIPT=" + scriptPath,
                                 "QV_DIALOG_RECORD=" + root() + "/boxes.log"};
    if (!boxAnswers.empty()) env.push_back("QV_DIALOG_ANSWERS=" + boxAnswers);
    const std::string out = root() + "/qvprint.out";
    ChildProcess p("/bin/sh", {"-c", "exec \"$0\" \"$@\" >\"" + out + "\" 2>&1", QV_QVPRINT, "--model", "kd", "--quality",
                               "draft", "--paper", "a6", image},
                   root(), env);
    Printed r;
    // A silent printer holds the check for minutes of the clock.
    r.exit = p.wait(120s, 1'200'000);
    r.said = text(out);
    return r;
  }

  std::vector<Ended> dialogs() const {
    std::vector<Ended> out;
    std::istringstream in(text(root() + "/dialogs/dialogs.log"));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
      if (f.size() >= 5) out.push_back({static_cast<unsigned>(std::stoul(f[2])), f[3], std::stol(f[4])});
    }
    return out;
  }

  // A picture of that dialog was kept: it is or was on the screen.
  bool shown(unsigned dialogId) const {
    std::error_code ec;
    const std::string suffix = "-" + std::to_string(dialogId) + ".png";
    for (const auto& e : fs::directory_iterator(root() + "/dialogs", ec))
      if (e.path().filename().string().ends_with(suffix)) return true;
    return false;
  }

  std::string boxes() const { return text(root() + "/boxes.log"); }
  Bytes received() const { return lmon::testing::readBytes(*sp::printedFolder(kPort) + "/received.bin"); }
  std::string verdict(int n) const { return text(*sp::printedFolder(kPort) + "/job-" + std::to_string(n) + ".done"); }

  static DWORD value(const char16_t* name) {
    DWORD v = 0xDEAD;
    drv::ReadPrinterValue(kPrinter, nullptr, name, &v);
    return v;
  }
  static DWORD binary(const char16_t* name) {
    DWORD v = 0xDEAD;
    drv::ReadPrinterBinary(kPrinter, nullptr, name, &v);
    return v;
  }
  static std::optional<DWORD> jobStatus(DWORD id) {
    auto job = drv::GetJobInfo2(kPrinter, nullptr, id);
    return job ? std::optional<DWORD>(job->Status) : std::nullopt;
  }
  // A job another application is still writing: the spooler leaves it.
  static DWORD waitingJob(const char16_t* document) {
    sp::JobSpec j;
    j.document = document;
    j.status = JOB_STATUS_SPOOLING;
    return sp::addJob(kPrinter, j).value_or(0);
  }
};

// A fresh store on a printer that asks for the host's values, with its cover
// open: the values go first, the cover is asked about until it is closed,
// and the printer's alignment need then gives the document way to the
// vendor setup.
TEST_F(PrePrintRoad, FreshStoreSendsHostValuesWaitsForTheCoverAndStartsTheSetup) {
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"UseDefaultValues", 1));
  const DWORD stored[] = {5, 5, 10, 10};
  for (DWORD i = 0; i < 4; ++i)
    ASSERT_TRUE(drv::WritePrinterBinary(kPrinter, nullptr, drv::alignValueName(drv::kComboCMYK, i).c_str(), stored[i]));
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"LevelK", 0x0102));
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"LevelC", 3));
  const DWORD other1 = waitingJob(u"waiting one"), other2 = waitingJob(u"waiting two");
  ASSERT_TRUE(other1 && other2);
  // Colour left, black right, field 20 = 1 are the printer's own; the cover
  // is closed by hand once it was reported open to one question.
  startHosts({"cover-open 1", "set 1282 2"});

  // The vendor setup's wizard, in the child, stays open until stopped here.
  const Printed run = print("264 press 1\n264 press 1\n244 press 1\n249 wait 3600000\n");

  EXPECT_NE(run.exit, 0) << "the document gives way to the setup: " << run.said;
  EXPECT_NE(run.said.find("DrvStartDoc refused the document"), std::string::npos) << run.said;
  const Bytes got = received();
  const std::vector<Bytes> sent{
      kStatusQuery,
      {0xA5, 0x00, 0x17, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x03, 0x00, 0x01, 0x05,
       0x03, 0x01, 0x01, 0x05, 0x03, 0x04, 0x01, 0x0A, 0x03, 0x05, 0x01, 0x0A},
      {0xA5, 0x00, 0x23, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x04, 0x04, 0x00, 0x04, 0x00, 0x00, 0x01, 0x02,
       0x04, 0x01, 0x04, 0x00, 0x00, 0x00, 0x03, 0x04, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x04,
       0x00, 0x00, 0x00, 0x00},
      {0xA5, 0x00, 0x0F, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x02, 0x01, 0x00, 0x01, 0x50, 0x02, 0x00, 0x01, 0x30},
      {0xA5, 0x00, 0x0B, 0x50, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x00, 0x14, 0x01, 0x00},
      kStatusQuery,
      kCoverQuery,
      kCoverQuery,
  };
  EXPECT_TRUE(inOrder(got, sent)) << "the printer did not receive the check's packets in order: " << hex(got)
                                  << "\nqvprint said: " << run.said;

  const std::vector<Ended> ended = dialogs();
  const std::vector<Ended> want{{kCoverOpenDialog, "QV kd", IDOK}, {kCoverOpenDialog, "QV kd", IDOK},
                                {kSetupPrompt, "QV kd", IDOK}};
  ASSERT_GE(ended.size(), want.size());
  EXPECT_EQ(std::vector<Ended>(ended.begin(), ended.begin() + 3), want);

  EXPECT_EQ(value(u"UseDefaultValues"), 0u);
  EXPECT_EQ(binary(u"AlignNeed"), 1u);
  EXPECT_EQ(value(u"PrinterStatus"), 0u);
  EXPECT_EQ(value(u"CartPhyFirst"), 0x50u);
  EXPECT_EQ(value(u"CartPhySecond"), 0x30u);
  EXPECT_EQ(value(u"MediaSensed"), 2u);
  EXPECT_EQ(value(u"InputTray"), 1u) << "the printer reports its tray";
  // The printer took the host's values and reports them back.
  for (DWORD i = 0; i < 4; ++i)
    EXPECT_EQ(binary(drv::alignValueName(drv::kComboCMYK, i).c_str()), stored[i]) << i;
  EXPECT_EQ(value(u"LevelK"), 0x0102u);
  EXPECT_EQ(value(u"LevelC"), 3u);

  // The document's job is gone, the others wait for the setup.
  for (DWORD id : {other1, other2}) {
    const std::optional<DWORD> s = jobStatus(id);
    ASSERT_TRUE(s) << id;
    EXPECT_EQ(*s & JOB_STATUS_PAUSED, JOB_STATUS_PAUSED) << id;
  }
  const auto started = platform::process::started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].commandLine, u"rundll32 qvkdui.dll, OEMStartVendorSetup \"QV kd\"");
  EXPECT_EQ(started[0].creationFlags, 0x28u);
  EXPECT_EQ(started[0].showCommand, 8u);
  // The setup runs on in its own process: stopped here, by its id.
  const pid_t setup = static_cast<pid_t>(started[0].processId);
  ASSERT_GT(setup, 0);
  EXPECT_TRUE(lmon::testing::eventually([&] { return shown(kIdentifyWizard); })) << "the vendor setup showed no wizard";
  ::kill(setup, SIGTERM);
  EXPECT_TRUE(lmon::testing::eventually([&] { return ::kill(setup, 0) != 0; }));
}

// The ways the check ends without the first-use prompt, a case a test.
struct EndCase {
  const char* name;
  std::vector<std::string> controls;  // the printer's state
  bool postInstallDialogs;
  std::string boxAnswers;
  bool printed;
  bool cancelled;  // by the user: DrvStartDoc leaves last error 0
  std::vector<Ended> dialogs;
  std::string boxes;  // caption, text, type and answer of each box
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

const std::string kNoCommunication =
    "QV kd\tCommunication Not Available\nThe printer cannot communicate with the computer.\t5\t";

const EndCase kEndCases[] = {
    {"SilentUntilRetry", {"silent 1", "set 20 0"}, false, "4", true, false, {}, kNoCommunication + "4\n"},
    {"SilentThenCancel", {"silent"}, false, "2", false, true, {}, kNoCommunication + "2\n"},
    {"ForeignModel", {"set 19 0x01020304"}, false, "", false, false, {{kNotAttachedDialog, "QV kd", IDCANCEL}}, ""},
    {"NoPromptAfterInstall", {}, true, "", true, false, {}, ""},
};

class PrePrintRoadEnds : public PrePrintRoad, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PrePrintRoadEnds, AsThePrinterAndTheUserDecide) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(drv::WritePrinterValue(kPrinter, nullptr, u"UseDefaultValues", 0));
  ASSERT_TRUE(drv::WriteAlignNeed(kPrinter, nullptr, c.postInstallDialogs ? 1 : 0));
  machine.writeFile("C:\\WINDOWS\\system32\\qvkdPLC.INI",
                    std::string("[Options]\nPostInstallDialogs=") + (c.postInstallDialogs ? "1" : "0") + "\n");
  startHosts(c.controls);

  const Printed run = print("267 press 2\n", c.boxAnswers);

  EXPECT_EQ(run.exit == 0, c.printed) << run.said;
  if (c.printed) {
    EXPECT_EQ(verdict(1), "complete 1 pages\n");
  } else {
    EXPECT_NE(run.said.find(c.cancelled ? "DrvStartDoc refused the document (last error 0: "
                                        : "DrvStartDoc refused the document"),
              std::string::npos)
        << run.said;
    EXPECT_FALSE(fs::exists(*sp::printedFolder(kPort) + "/job-1.prn")) << "the refused job reached the printer";
  }
  EXPECT_EQ(dialogs(), c.dialogs);
  EXPECT_EQ(boxes(), c.boxes);
  EXPECT_TRUE(inOrder(received(), {kStatusQuery})) << "the check never reached the printer";
  EXPECT_TRUE(platform::process::started().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrePrintRoadEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qv::render::road
