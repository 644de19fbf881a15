// A queued job through the real hosts: qvspooler runs it through a
// pass-through monitor and the port monitor into qvprinter, which keeps the
// stream and draws its pages. Each host runs in the test's private machine
// and is stopped by its id.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/lasterror.h"
#include "platform/pipes.h"
#include "platform/machine/port_kinds.h"
#include "platform/port_monitor.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "support/child_process.h"
#include "support/received_packets.h"
#include "support/spool_job.h"

namespace qv::spooler {
namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

Bytes readFile(const std::string& path) { return qv::spooler::testing::readBytes(path); }

std::string readText(const std::string& path) {
  const Bytes b = readFile(path);
  return std::string(b.begin(), b.end());
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  return qv::spooler::testing::waitFor(done, limit);
}


// Sends SIGTERM and waits for the exit code.
int terminate(ChildProcess& p) {
  ::kill(p.pid(), SIGTERM);
  return p.wait(30s);
}

class SpoolE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec printer;
    printer.name = u"Test Printer";
    printer.port = u"USB001";
    ASSERT_TRUE(sp::addPrinter(printer));
    // The job: the core's own stream of a small page on kd (qvprint's direct
    // road), with its preview.
    const std::string img = qv::spooler::testing::writeRampImage(machine.root());
    streamPath = machine.root() + "/ramp.prn";
    previewPath = machine.root() + "/ramp.png";
    ChildProcess qvprint(QV_QVPRINT, {"--direct", "--model", "kd", "--quality", "draft", img, "-o", streamPath, "--preview",
                                      previewPath},
                         machine.root());
    ASSERT_EQ(qvprint.wait(120s), 0);
    stream = readFile(streamPath);
    ASSERT_GT(stream.size(), 65536u);
    printed = *sp::printedFolder(u"USB001");
  }

  DWORD queueJob() {
    const std::optional<DWORD> id = qv::spooler::testing::queueSpoolJob(u"Test Printer", stream);
    EXPECT_TRUE(id);
    return id.value_or(0);
  }

  std::unique_ptr<ChildProcess> startPrinter(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--model", "kd", "--port", "USB001", "--quality", "draft", "--draw"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<ChildProcess>(QV_QVPRINTER, args, machine.root());
    const std::string ready = *sp::printerReadyPath(u"USB001");
    EXPECT_TRUE(waitFor([&] { return fs::exists(ready); })) << "qvprinter never became ready";
    return p;
  }

  std::unique_ptr<ChildProcess> startSpooler(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--monitor", QV_TEST_MONITOR, "--trace", tracePath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(QV_QVSPOOLER, args, machine.root());
  }

  std::string printerControl(const std::string& command) {
    ChildProcess ctl(QV_QVPRINTER, {"--port", "USB001", "ctl", command}, machine.root());
    const std::string line = ctl.readLine(10s).value_or("");
    EXPECT_EQ(ctl.wait(10s), 0) << command << ": " << line;
    return line;
  }

  std::vector<std::string> trace() {
    std::vector<std::string> lines;
    std::ifstream in(tracePath());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string tracePath() { return machine.root() + "/trace.txt"; }

  // The printer's copy of the job equals the stream; its page equals qvprint's preview.
  void expectPrintedWhole(int job) {
    const std::string base = printed + "/job-" + std::to_string(job);
    ASSERT_TRUE(waitFor([&] { return fs::exists(base + ".done"); })) << "job " << job << " never finished";
    EXPECT_EQ(readText(base + ".done"), "complete 1 pages\n");
    EXPECT_TRUE(readFile(base + ".prn") == stream) << "the printer's stream differs from the job";
    EXPECT_TRUE(readFile(base + "-page-1.png") == readFile(previewPath)) << "the page differs from the preview";
  }

  uint32_t jobsQueued() {
    std::u16string name = u"Test Printer";
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD needed = 0, returned = 0;
    EnumJobsW(h, 0, 100, 2, nullptr, 0, &needed, &returned);
    std::vector<uint8_t> b(needed + sizeof(JOB_INFO_2W));
    EXPECT_TRUE(EnumJobsW(h, 0, 100, 2, b.data(), static_cast<DWORD>(b.size()), &needed, &returned));
    lastStatus = returned ? reinterpret_cast<JOB_INFO_2W*>(b.data())->Status : 0;
    ClosePrinter(h);
    return returned;
  }

  // The printer's finished copies equal to the job's stream.
  int completeCopies() {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(printed, ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() < 5 || name.compare(name.size() - 5, 5, ".done") != 0) continue;
      const std::string base = e.path().string().substr(0, e.path().string().size() - 5);
      if (readText(e.path().string()) == "complete 1 pages\n" && readFile(base + ".prn") == stream) ++n;
    }
    return n;
  }

  std::string machineIntegrity() { return qv::spooler::testing::machineIntegrity(machine.root()); }

  qv::platform::ScopedMachine machine;
  std::string streamPath, previewPath, printed;
  Bytes stream;
  DWORD lastStatus = 0;
};

TEST_F(SpoolE2eTest, QueuedJobReachesThePrinterWholeAndLeavesTheQueue) {
  queueJob();
  auto printer = startPrinter();
  auto spooler = startSpooler({"--once"});
  EXPECT_EQ(spooler->wait(120s), 0);
  expectPrintedWhole(1);
  EXPECT_EQ(jobsQueued(), 0u);

  const std::vector<std::string> t = trace();
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t.front(), "OpenPort USB001 0 0 1 0");
  EXPECT_EQ(t[1], "StartDocPort USB001 0 0 1 0");
  EXPECT_EQ(t[2], "spooler:StartDocPort USB001 0 0 1 0");
  EXPECT_EQ(t[t.size() - 3], "EndDocPort USB001 0 0 1 0");
  EXPECT_EQ(t[t.size() - 2], "spooler:EndDocPort USB001 0 0 1 0");
  EXPECT_EQ(t.back(), "ClosePort USB001 0 0 1 0");
  uint64_t written = 0;
  for (const std::string& line : t) {
    unsigned bytes = 0, done = 0;
    if (std::sscanf(line.c_str(), "WritePort USB001 %u %u", &bytes, &done) == 2) written += done;
  }
  EXPECT_EQ(written, stream.size());
  EXPECT_EQ(terminate(*printer), 0);
  EXPECT_FALSE(fs::exists(*sp::printerReadyPath(u"USB001")));
}

// A printer added after the host started has no open port until someone
// reads its printer data "Load Language Monitor"; that read returns once
// the port is open, and the printer's waiting job then prints.
TEST_F(SpoolE2eTest, ReadingLoadLanguageMonitorOpensTheNewPrintersPort) {
  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); })) << "qvspooler never became ready";
  ASSERT_TRUE(sp::addPort(u"USB002"));
  sp::PrinterSpec second;
  second.name = u"Second Printer";
  second.port = u"USB002";
  ASSERT_TRUE(sp::addPrinter(second));
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB002", "--quality", "draft"}, machine.root());
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB002")); }));
  ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(u"Second Printer", stream));
  const auto opened = [&] {
    const std::vector<std::string> t = trace();
    return std::find(t.begin(), t.end(), "OpenPort USB002 0 0 1 0") != t.end();
  };
  EXPECT_FALSE(opened());

  std::u16string name = second.name, value = u"Load Language Monitor";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0, needed = 0;
  BYTE data[4] = {};
  EXPECT_EQ(GetPrinterDataW(h, value.data(), &type, data, sizeof data, &needed), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
  EXPECT_TRUE(opened()) << "the read returned before the port was open";

  const std::string done = *sp::printedFolder(u"USB002") + "/job-1.done";
  ASSERT_TRUE(waitFor([&] { return fs::exists(done); })) << "the second printer's job never printed";
  EXPECT_EQ(readText(done), "complete 1 pages\n");
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(printer), 0);
}

// A printer whose driver was given a language monitor after the running
// host opened its port (qvprint does so to a printer qvunidrv made without
// one) has its port opened again through that monitor once its printer data
// "Load Language Monitor" is read: the monitor's pipe serves the port then,
// and the printer's job goes through it.
TEST_F(SpoolE2eTest, APrintersNewMonitorReachesTheRunningHost) {
  ASSERT_TRUE(sp::addPort(u"USB002"));
  ASSERT_TRUE(sp::addDriver({u"Kd Driver", u"qvkdui.dll"}));
  sp::PrinterSpec kd;
  kd.name = u"Kd Printer";
  kd.port = u"USB002";
  kd.driver = u"Kd Driver";
  ASSERT_TRUE(sp::addPrinter(kd));
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB002", "--quality", "draft"}, machine.root());
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB002")); }));
  ChildProcess spooler(QV_QVSPOOLER, {"--trace", tracePath()}, machine.root());
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); })) << "qvspooler never became ready";
  const std::u16string pipe = u"\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB002";
  const auto opens = [&] {
    const std::vector<std::string> t = trace();
    return std::count_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("OpenPort USB002 ", 0) == 0; });
  };
  EXPECT_EQ(opens(), 1);
  EXPECT_FALSE(WaitNamedPipeW(pipe.c_str(), 0)) << "a port without a monitor has its pipe";

  ASSERT_TRUE(sp::setDriverMonitorModule(u"Kd Driver", u"qvkdlmon.dll"));
  std::u16string name = kd.name, value = u"Load Language Monitor";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0, needed = 0;
  BYTE data[4] = {};
  GetPrinterDataW(h, value.data(), &type, data, sizeof data, &needed);
  ClosePrinter(h);

  const std::vector<std::string> t = trace();
  EXPECT_NE(std::find_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("ClosePort USB002 ", 0) == 0; }),
            t.end())
      << "the port opened without the monitor was not closed";
  EXPECT_EQ(opens(), 2) << "the port was not opened again";
  EXPECT_TRUE(WaitNamedPipeW(pipe.c_str(), 0) || GetLastError() == ERROR_SEM_TIMEOUT)
      << "the new monitor serves no pipe for the port";

  ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(u"Kd Printer", stream));
  const std::string done = *sp::printedFolder(u"USB002") + "/job-1.done";
  ASSERT_TRUE(waitFor([&] { return fs::exists(done); })) << "the printer's job never printed";
  EXPECT_EQ(readText(done), "complete 1 pages\n");
  EXPECT_EQ(terminate(spooler), 0);
  EXPECT_EQ(terminate(printer), 0);
}

// qvunidrv adding its model's printer while a spooler runs has the spooler
// open the new printer's port, so that the job it queued there prints.
TEST_F(SpoolE2eTest, AJobScriptOnAPrinterItAddsPrintsThroughTheRunningSpooler) {
  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); })) << "qvspooler never became ready";
  // USB001 is the test printer's, of no model: the kd printer gets USB002.
  ChildProcess printer(QV_QVPRINTER, {"--model", "kd", "--port", "USB002"}, machine.root());
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB002")); }));
  const std::string script = machine.root() + "/page.txt";
  {
    std::ofstream out(script);
    out << "page 600 300 ffffff rect 0 0 300 150 ff0000\n";
  }
  ChildProcess unidrv(QV_QVUNIDRV, {"--model", "kd", script}, machine.root());
  const std::string said = unidrv.readLine(120s).value_or("");
  ASSERT_EQ(unidrv.wait(120s), 0) << said;
  EXPECT_EQ(said.rfind("job 1 \"job script\" on printer \"QV kd\": 1 page", 0), 0u) << said;

  const std::string done = *sp::printedFolder(u"USB002") + "/job-1.done";
  ASSERT_TRUE(waitFor([&] { return fs::exists(done); })) << "the new printer's job never printed";
  EXPECT_EQ(readText(done), "complete 1 pages\n");
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(printer), 0);
}

// A job deleted while qvunidrv still spools it stops the script at the
// page that found it gone, saying so, and leaves no spool file behind.
TEST_F(SpoolE2eTest, AJobScriptWhoseJobIsDeletedWhileItSpoolsStops) {
  const std::string script = machine.root() + "/pages.txt";
  {
    std::ofstream out(script);
    for (int i = 0; i < 5000; ++i) out << "page 10 10 808080\n";
  }
  ChildProcess unidrv("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&1", QV_QVUNIDRV, "--model", "kd", script},
                      machine.root());
  std::u16string name = u"QV kd";
  DWORD spooling = 0;
  ASSERT_TRUE(waitFor([&] {
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return false;
    JOB_INFO_2W jobs[4];
    DWORD needed = 0, returned = 0;
    if (EnumJobsW(h, 0, 4, 2, reinterpret_cast<LPBYTE>(jobs), sizeof jobs, &needed, &returned) && returned == 1 &&
        (jobs[0].Status & JOB_STATUS_SPOOLING))
      spooling = jobs[0].JobId;
    ClosePrinter(h);
    return spooling != 0;
  })) << "the script's job never spooled";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_TRUE(SetJobW(h, spooling, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(h);

  const std::string said = unidrv.readLine(60s).value_or("");
  EXPECT_EQ(unidrv.wait(60s), 1) << said;
  const std::string tail = ": the page failed: the job was deleted from the queue while it spooled";
  EXPECT_EQ(said.rfind("qvunidrv: line ", 0), 0u) << said;
  EXPECT_TRUE(said.size() > tail.size() && said.compare(said.size() - tail.size(), tail.size(), tail) == 0) << said;
  EXPECT_FALSE(fs::exists(*sp::spoolFilePath(spooling)));
}

// A printer whose name is no ANSI text is served and listed as any other:
// its job prints, and qvadmin names it and its job.
TEST_F(SpoolE2eTest, APrinterNamedOutsideTheCodePagePrintsAndIsListed) {
  const std::u16string name = u"B\u00fcro \u65e5\u672c";
  const std::string utf8 = "B\xc3\xbcro \xe6\x97\xa5\xe6\x9c\xac";
  sp::PrinterSpec spec;
  spec.name = name;
  spec.port = u"USB001";
  ASSERT_TRUE(sp::addPrinter(spec));
  const std::optional<DWORD> id = qv::spooler::testing::queueSpoolJob(name.c_str(), stream);
  ASSERT_TRUE(id);
  auto listing = [&](std::vector<std::string> args) {
    ChildProcess admin(QV_QVADMIN, args, machine.root());
    std::string out;
    while (const std::optional<std::string> line = admin.readLine(30s)) out += *line + "\n";
    EXPECT_EQ(admin.wait(30s), 0) << out;
    return out;
  };
  const std::string jobs = listing({"jobs"});
  EXPECT_NE(jobs.find(std::to_string(*id) + "     " + utf8), std::string::npos) << jobs;
  EXPECT_NE(listing({"printers"}).find(utf8), std::string::npos);

  auto printer = startPrinter();
  EXPECT_EQ(startSpooler({"--once"})->wait(120s), 0);
  expectPrintedWhole(1);
  EXPECT_EQ(listing({"jobs", utf8}).find(std::to_string(*id) + " "), std::string::npos) << "the job stayed queued";
  EXPECT_EQ(terminate(*printer), 0);
}

TEST_F(SpoolE2eTest, PaperOutHoldsTheJobUntilPaperIsLoaded) {
  constexpr uint64_t kPaperOutAt = 70000;
  queueJob();
  auto printer = startPrinter({"--at", std::to_string(kPaperOutAt), "paper-out"});
  auto spooler = startSpooler();
  const std::string held = "ok bytes " + std::to_string(kPaperOutAt) + " printing paper-out";
  ASSERT_TRUE(waitFor([&] { return printerControl("status") == held; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(printerControl("status"), held) << "no byte passes while the paper is out";
  EXPECT_EQ(jobsQueued(), 1u);
  EXPECT_TRUE(lastStatus & JOB_STATUS_PRINTING);

  EXPECT_EQ(printerControl("load-paper"), "ok");
  expectPrintedWhole(1);
  ASSERT_TRUE(waitFor([&] { return jobsQueued() == 0; }));

  // SIGTERM closes the port and ends the spooler.
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(trace().back(), "ClosePort USB001 0 0 1 0");
  EXPECT_FALSE(fs::exists(*sp::spoolerReadyPath()));
  EXPECT_EQ(terminate(*printer), 0);
}

TEST_F(SpoolE2eTest, ADeletedJobStopsBetweenWrites) {
  const DWORD id = queueJob();
  // A slow printer: the job takes seconds, each write a little of it.
  auto printer = startPrinter({"--trickle", "20000"});
  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return printerControl("status") != "ok bytes 0 idle"; }));
  std::u16string name = u"Test Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(h);
  ASSERT_TRUE(waitFor([&] { return jobsQueued() == 0; })) << "the spooler removes the deleted job when it stops";
  const std::vector<std::string> t = trace();
  EXPECT_NE(std::find(t.begin(), t.end(), "spooler:EndDocPort USB001 0 0 1 0"), t.end());
  uint64_t offered = 0;
  for (const std::string& line : t) {
    unsigned bytes = 0, done = 0;
    if (std::sscanf(line.c_str(), "spooler:WritePort USB001 %u %u", &bytes, &done) == 2) offered += done;
  }
  EXPECT_LT(offered, stream.size()) << "the rest of the job is not written";
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
}

TEST_F(SpoolE2eTest, AJobWhosePrinterIsGoneWaitsInErrorForARestart) {
  const DWORD id = queueJob();
  auto spooler = startSpooler({"--once"});
  EXPECT_EQ(spooler->wait(60s), 0);
  ASSERT_EQ(jobsQueued(), 1u);
  EXPECT_EQ(lastStatus & (JOB_STATUS_ERROR | JOB_STATUS_PRINTING), JOB_STATUS_ERROR);
  const std::vector<std::string> t = trace();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1], "StartDocPort USB001 0 0 0 2");

  // Restarted with the printer back, it prints.
  auto printer = startPrinter();
  std::u16string name = u"Test Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_RESTART));
  ClosePrinter(h);
  auto again = startSpooler({"--once"});
  EXPECT_EQ(again->wait(120s), 0);
  expectPrintedWhole(1);
  EXPECT_EQ(terminate(*printer), 0);
}

using qv::spooler::testing::kEndPacket;
using qv::spooler::testing::kEndQuery;
using qv::spooler::testing::kJobEndQuery;
using qv::spooler::testing::kPing;
using qv::spooler::testing::kReportOn;
using qv::spooler::testing::kStartCommand;
using qv::spooler::testing::Received;

Received cut(const Bytes& bytes) { return qv::spooler::testing::cutReceived(bytes); }

struct MonitorCase {
  const char* model;
  const char* port;
  DWORD maxPortWrite;
};

// The model's own language monitor between the spooler host and the printer.
class MonitorE2eTest : public ::testing::TestWithParam<MonitorCase> {
 protected:
  void SetUp() override { ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1); }
  qv::platform::ScopedMachine machine;
};

TEST_P(MonitorE2eTest, JobGoesThroughTheModelsMonitorInItsPackets) {
  const MonitorCase& c = GetParam();
  const std::string m = c.model;
  const std::u16string port = qv::platform::utf8ToUtf16(c.port);
  sp::DriverSpec driver;
  driver.name = u"QV driver";
  driver.uiModule = qv::platform::utf8ToUtf16("qv" + m + "ui.dll");
  driver.monitorModule = qv::platform::utf8ToUtf16("qv" + m + "lmon.dll");
  ASSERT_TRUE(sp::addDriver(driver));
  ASSERT_TRUE(sp::addPort(port));
  sp::PrinterSpec printer;
  printer.name = u"QV printer";
  printer.port = port;
  printer.driver = driver.name;
  printer.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(printer));

  const std::string img = qv::spooler::testing::writeRampImage(machine.root());
  const std::string streamPath = machine.root() + "/job.prn", previewPath = machine.root() + "/job.png";
  ChildProcess qvprint(QV_QVPRINT, {"--direct", "--model", m, "--quality", "draft", img, "-o", streamPath, "--preview", previewPath},
                       machine.root());
  ASSERT_EQ(qvprint.wait(120s), 0);
  const Bytes stream = readFile(streamPath);
  sp::JobSpec spec;
  spec.document = u"ramp";
  spec.status = JOB_STATUS_SPOOLING;
  const DWORD id = *sp::addJob(u"QV printer", spec);
  ASSERT_TRUE(sp::appendSpoolData(id, stream.data(), stream.size()));
  ASSERT_TRUE(sp::completeSpoolJob(id));

  // Seconds of the monitor's waits pass in a twentieth of the time.
  const std::vector<std::string> fast{"QV_CLOCK_SPEED=20"};
  ChildProcess printerHost(QV_QVPRINTER, {"--model", m, "--port", c.port, "--quality", "draft", "--draw", "--keep-received"},
                           machine.root(),
                           fast);
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(port)); }));
  const std::string tracePath = machine.root() + "/trace.txt";
  ChildProcess spooler(QV_QVSPOOLER, {"--once", "--trace", tracePath}, machine.root(), fast);
  EXPECT_EQ(spooler.wait(120s), 0);

  const std::string printed = *sp::printedFolder(port);
  ASSERT_TRUE(waitFor([&] { return fs::exists(printed + "/job-1.done"); }));
  EXPECT_EQ(readText(printed + "/job-1.done"), "complete 1 pages\n");
  EXPECT_TRUE(readFile(printed + "/job-1-page-1.png") == readFile(previewPath)) << "the page differs from the preview";

  // The printer got: start and report commands, the job's bytes once and in
  // order, the end query, job-end queries, the end packet, the ping.
  const Received r = cut(readFile(printed + "/received.bin"));
  EXPECT_TRUE(r.document == stream) << "the job's bytes arrived otherwise";
  ASSERT_GE(r.packets.size(), 7u);
  EXPECT_EQ(r.packets[0], kStartCommand);
  EXPECT_EQ(r.packets[1], kReportOn);
  EXPECT_EQ(r.packets[2], Bytes{}) << "the document";
  EXPECT_EQ(r.packets[3], kEndQuery);
  size_t at = 4;
  while (at < r.packets.size() && r.packets[at] == kJobEndQuery) ++at;
  EXPECT_GT(at, 4u) << "no job-end query";
  ASSERT_EQ(r.packets.size(), at + 2);
  EXPECT_EQ(r.packets[at], kEndPacket);
  EXPECT_EQ(r.packets[at + 1], kPing);

  // Port writes of the job: at most maxPortWrite bytes, at most four pieces
  // of the job per WritePort of the spooler.
  std::ifstream in(tracePath);
  size_t piecesSinceSpoolerWrite = 0;
  for (std::string line; std::getline(in, line);) {
    unsigned bytes = 0, done = 0;
    char portName[32];
    if (std::sscanf(line.c_str(), "WritePort %31s %u %u", portName, &bytes, &done) == 3) {
      EXPECT_LE(bytes, c.maxPortWrite) << line;
      if (bytes > kPing.size()) ++piecesSinceSpoolerWrite;
    } else if (line.rfind("spooler:WritePort", 0) == 0) {
      EXPECT_LE(piecesSinceSpoolerWrite, 4 * (4096 / c.maxPortWrite)) << line;
      piecesSinceSpoolerWrite = 0;
    }
  }
  ::kill(printerHost.pid(), SIGTERM);
  EXPECT_EQ(printerHost.wait(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, MonitorE2eTest,
                         ::testing::Values(MonitorCase{"kd", "USB001", 4096}, MonitorCase{"kd", "LPT1:", 256},
                                           MonitorCase{"kf", "USB001", 4096}),
                         [](const auto& info) {
                           return std::string(info.param.model) + (info.param.port[0] == 'L' ? "_lpt" : "_usb");
                         });


// A job for a printer without a bidirectional channel carries the start
// packets before the stream and the end packet and the 64 KiB eject buffer
// after it: each job is one document of the printer, and nothing more.
TEST_F(SpoolE2eTest, JobsEndingInTheEjectBufferPrintOneDocumentEach) {
  const Bytes kStartPackets{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01,
                            0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
  const Bytes kEndPacket{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
  const Bytes kEject{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  Bytes job = kStartPackets;
  job.insert(job.end(), stream.begin(), stream.end());
  job.insert(job.end(), kEndPacket.begin(), kEndPacket.end());
  job.resize(job.size() + 65536 - kEject.size(), 0);
  job.insert(job.end(), kEject.begin(), kEject.end());
  ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(u"Test Printer", job));
  ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(u"Test Printer", job));
  auto printer = startPrinter();
  auto spooler = startSpooler({"--once"});
  EXPECT_EQ(spooler->wait(120s), 0);
  expectPrintedWhole(1);
  expectPrintedWhole(2);
  EXPECT_EQ(jobsQueued(), 0u);
  EXPECT_EQ(terminate(*printer), 0);
  EXPECT_FALSE(fs::exists(printed + "/job-3.prn")) << "the eject buffer opened a document of its own";
}

// One printer per port and one spooler per machine: a second refuses
// (exit 1) and the first keeps serving; a plan the printer cannot run is
// refused before it listens.
TEST_F(SpoolE2eTest, ASecondPrinterOrSpoolerRefusesAndTheFirstGoesOn) {
  auto printer = startPrinter();
  ChildProcess second(QV_QVPRINTER, {"--model", "kd", "--port", "USB001"}, machine.root());
  EXPECT_EQ(second.wait(30s), 1);
  ChildProcess planned(QV_QVPRINTER, {"--model", "kd", "--port", "USB002", "--at", "100", "explode"}, machine.root());
  EXPECT_EQ(planned.wait(30s), 2);
  auto spooler = startSpooler();
  const std::string ready = *sp::spoolerReadyPath();
  ASSERT_TRUE(waitFor([&] { return fs::exists(ready); })) << "qvspooler never became ready";
  ChildProcess again(QV_QVSPOOLER, {"--once"}, machine.root());
  EXPECT_EQ(again.wait(30s), 1);
  queueJob();
  expectPrintedWhole(1);
  EXPECT_TRUE(waitFor([&] { return jobsQueued() == 0; }));
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
}

// A stream socket connected to `path`, or -1.
int connectTo(const std::string& path, bool nonBlocking = false) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  path.copy(addr.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `line` to the socket and reads what comes back until the socket
// ends: "refused" when it ends with nothing, else what came ("no end" when
// it never ends, "cannot connect" ...).
std::string sendsAndHears(const std::string& path, const std::string& line) {
  constexpr int kGuardMs = 30000;
  const int fd = connectTo(path);
  if (fd < 0) return "cannot connect";
  [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string said;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  ssize_t n = 0;
  while (::poll(&p, 1, kGuardMs) == 1 && (n = ::recv(fd, buf, sizeof buf, 0)) > 0) said.append(buf, n);
  ::close(fd);
  // Closed with the sender's bytes unread, the socket ends in a reset.
  if (n != 0 && !(n < 0 && errno == ECONNRESET)) said += "no end";
  return said.empty() ? "refused" : said;
}

// Others at the printer's sockets: a process of another user is refused on
// both, even with the folders opened to all (the other user is a second
// user a printer serves instead of its own, so that this test, of whatever
// user it runs as, is the stranger to it); while a job prints, a second
// connection of the spooler's user waits instead of cutting the job off,
// and a control client dripping its line or twenty silent ones hold back
// neither the data nor the next control line.
TEST_F(SpoolE2eTest, ThePrinterServesItsSpoolerWhateverElseConnects) {
  queueJob();
  const std::string data = *sp::printerSocketPath(u"USB001"), control = *sp::printerControlSocketPath(u"USB001");
  {
    const uid_t secondUser = ::geteuid() == 65534 ? 65532 : 65534;
    auto served = startPrinter({"--keep-received", "--serve-user", std::to_string(secondUser)});
    for (fs::path open = fs::path(data).parent_path(); open.string().size() >= machine.root().size();
         open = open.parent_path())
      ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    for (const std::string& socket : {data, control}) ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    EXPECT_EQ(sendsAndHears(control, "paper-out\n"), "refused");
    EXPECT_EQ(sendsAndHears(data, "stranger's bytes"), "refused");
    EXPECT_EQ(terminate(*served), 0);
    const std::vector<uint8_t> took = readFile(printed + "/received.bin");
    EXPECT_EQ(std::string(took.begin(), took.end()).find("stranger"), std::string::npos)
        << "the printer took a stranger's bytes";
  }
  auto printer = startPrinter({"--trickle", "20000", "--keep-received"});
  EXPECT_EQ(printerControl("status"), "ok bytes 0 idle");

  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return printerControl("status") != "ok bytes 0 idle"; }));
  const int second = connectTo(data);
  EXPECT_GE(second, 0);
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i)
    if (const int fd = connectTo(control, true); fd >= 0) silent.push_back(fd);
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    int fd = -1;
    while (dripping) {
      if (fd < 0) fd = connectTo(control, true);
      if (fd >= 0 && ::send(fd, "s", 1, MSG_NOSIGNAL) != 1) {
        ::close(fd);
        fd = -1;
      }
      std::this_thread::sleep_for(100ms);
    }
    if (fd >= 0) ::close(fd);
  });
  EXPECT_EQ(printerControl("trickle 0"), "ok");
  expectPrintedWhole(1);
  EXPECT_TRUE(waitFor([&] { return jobsQueued() == 0; }));
  dripping = false;
  drip.join();
  for (int fd : silent) ::close(fd);
  if (second >= 0) ::close(second);
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
  EXPECT_TRUE(readFile(printed + "/received.bin") == stream) << "the printer took bytes other than the job's";
}

// A client of the spooler's user that connects to the printer's data socket
// before the spooler (a fresh printer, or a spooler started again) and
// then sends nothing, or a little and then nothing, gives its place up to
// the spooler once it waits: every job prints whole.
TEST_F(SpoolE2eTest, AnIdleClientOfThePrinterHoldsNoJobBack) {
  const struct {
    const char* name;
    bool printedBefore;  // a job printed and its spooler ended before the client came
    Bytes says;          // what the client sends before it falls silent
  } kCases[] = {
      {"silent client of a fresh printer", false, {}},
      {"silent client after a spooler ended", true, {}},
      {"client that asked the status and fell silent", true, {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF}},
  };
  const std::string data = *sp::printerSocketPath(u"USB001");
  auto printer = startPrinter();
  int job = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.printedBefore) {
      queueJob();
      auto spooler = startSpooler({"--once"});
      EXPECT_EQ(spooler->wait(120s), 0);
      expectPrintedWhole(++job);
    }
    const int client = connectTo(data);
    ASSERT_GE(client, 0);
    if (!c.says.empty()) {
      EXPECT_EQ(::send(client, c.says.data(), c.says.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.says.size()));
    }
    // The client is ahead of the spooler in the printer's queue of connections.
    queueJob();
    auto spooler = startSpooler({"--once"});
    EXPECT_EQ(spooler->wait(120s), 0) << "the spooler never reached the printer";
    expectPrintedWhole(++job);
    ::close(client);
  }
  EXPECT_EQ(jobsQueued(), 0u);
  EXPECT_EQ(terminate(*printer), 0);
}

// The printer's receive log is one job long, also kept past its job: after
// two jobs it holds the second one's document, once, and the first one's
// files stay.
TEST_F(SpoolE2eTest, ReceiveLogHoldsTheCurrentJobOnly) {
  queueJob();
  queueJob();
  auto printer = startPrinter({"--keep-received"});
  auto spooler = startSpooler({"--once"});
  EXPECT_EQ(spooler->wait(120s), 0);
  expectPrintedWhole(1);
  expectPrintedWhole(2);
  const Received r = cut(readFile(printed + "/received.bin"));
  EXPECT_EQ(std::count(r.packets.begin(), r.packets.end(), Bytes{}), 1) << "documents in the log";
  EXPECT_TRUE(r.document == stream) << "the log's document is not the last job's";
  EXPECT_EQ(terminate(*printer), 0);
}

// The printer's receive log goes with its job, its job-N files stay: once
// the job printed, and, for a job the printer could not decode, kept while
// the job stays in the queue, once it is cancelled. The log holds the job's
// packets (none through this monitor); its document's print data is in
// job-N.prn alone.
TEST_F(SpoolE2eTest, TheReceiveLogGoesWithItsJob) {
  const std::string log = printed + "/received.bin";
  auto holdsAJob = [&] {
    if (!fs::exists(log)) return false;
    EXPECT_TRUE(cut(readFile(log)).document.empty()) << "the log holds a document beside its job-N.prn";
    return true;
  };
  queueJob();
  auto printer = startPrinter();
  EXPECT_EQ(startSpooler({"--once"})->wait(120s), 0);
  expectPrintedWhole(1);
  EXPECT_EQ(jobsQueued(), 0u);
  EXPECT_FALSE(holdsAJob()) << "the printed job's bytes stayed";

  const Bytes notAStream{'n', 'o', ' ', 's', 't', 'r', 'e', 'a', 'm', 0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  const std::optional<DWORD> bad = qv::spooler::testing::queueSpoolJob(u"Test Printer", notAStream);
  ASSERT_TRUE(bad);
  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return jobsQueued() == 1 && (lastStatus & JOB_STATUS_ERROR); }, 120s));
  EXPECT_TRUE(holdsAJob()) << "the bytes of a job still queued went";
  ChildProcess cancel(QV_QVADMIN, {"cancel", std::to_string(*bad)}, machine.root());
  EXPECT_EQ(cancel.wait(30s), 0);
  EXPECT_TRUE(waitFor([&] { return !holdsAJob(); }, 120s)) << "the cancelled job's bytes stayed";
  EXPECT_TRUE(readFile(printed + "/job-2.prn") == notAStream);
  EXPECT_EQ(readText(printed + "/job-1.done"), "complete 1 pages\n");
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
}

// The document's print data is stored once, in job-N.prn: the receive log
// holds the packets around it, and everything only when asked to keep it.
TEST_F(SpoolE2eTest, TheReceiveLogLeavesTheDocumentToItsCopyUnlessKeepingEverything) {
  const Bytes document{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm', 0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  Bytes job = kEndPacket;
  job.insert(job.end(), document.begin(), document.end());
  job.insert(job.end(), kEndPacket.begin(), kEndPacket.end());
  Bytes packets = kEndPacket;
  packets.insert(packets.end(), kEndPacket.begin(), kEndPacket.end());
  struct Case {
    bool keep;
    const Bytes* log;
  };
  for (const Case c : {Case{false, &packets}, Case{true, &job}}) {
    SCOPED_TRACE(c.keep ? "--keep-received" : "by default");
    std::error_code ec;
    fs::remove_all(printed, ec);
    fs::create_directories(printed, ec);
    auto printer = startPrinter(c.keep ? std::vector<std::string>{"--keep-received"} : std::vector<std::string>{});
    const std::optional<DWORD> id = qv::spooler::testing::queueSpoolJob(u"Test Printer", job);
    ASSERT_TRUE(id);
    auto spooler = startSpooler();
    // Undecodable, the job stays queued, and its bytes in the log.
    ASSERT_TRUE(waitFor([&] { return jobsQueued() == 1 && (lastStatus & JOB_STATUS_ERROR); }, 120s));
    EXPECT_TRUE(readFile(printed + "/job-1.prn") == document);
    EXPECT_TRUE(readFile(printed + "/received.bin") == *c.log);
    EXPECT_EQ(terminate(*spooler), 0);
    EXPECT_EQ(terminate(*printer), 0);
    ChildProcess cancel(QV_QVADMIN, {"cancel", std::to_string(*id)}, machine.root());
    EXPECT_EQ(cancel.wait(30s), 0);
  }
}

// A job the printer cannot read stays in the queue in error, the queue
// saying why, instead of leaving it as if printed; the next job prints.
TEST_F(SpoolE2eTest, AJobThePrinterCannotDecodeStaysInTheQueueSayingSo) {
  // Bytes that open a document and end it with no stream between.
  const Bytes notAStream{'n', 'o', ' ', 's', 't', 'r', 'e', 'a', 'm', 0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  const std::optional<DWORD> bad = qv::spooler::testing::queueSpoolJob(u"Test Printer", notAStream);
  ASSERT_TRUE(bad);
  auto printer = startPrinter();
  EXPECT_EQ(startSpooler({"--once"})->wait(120s), 0);
  EXPECT_EQ(readText(printed + "/job-1.done").rfind("undecodable: ", 0), 0u) << readText(printed + "/job-1.done");
  ASSERT_EQ(jobsQueued(), 1u);
  EXPECT_TRUE(lastStatus & JOB_STATUS_ERROR) << lastStatus;
  ChildProcess admin(QV_QVADMIN, {"jobs"}, machine.root());
  std::string listing;
  while (const std::optional<std::string> line = admin.readLine(30s)) listing += *line + "\n";
  EXPECT_EQ(admin.wait(30s), 0);
  EXPECT_NE(listing.find(std::to_string(*bad) + " "), std::string::npos) << listing;
  EXPECT_NE(listing.find("error (the printer could not decode it (byte "), std::string::npos) << listing;

  // The next run prints the next job and says why it leaves this one.
  queueJob();
  const std::string said = machine.root() + "/once.err";
  ChildProcess once("/bin/sh",
                    {"-c", "exec \"$0\" \"$@\" 2>\"" + said + "\"", QV_QVSPOOLER, "--monitor", QV_TEST_MONITOR,
                     "--once"},
                    machine.root());
  EXPECT_EQ(once.wait(120s), 0);
  expectPrintedWhole(2);
  EXPECT_EQ(jobsQueued(), 1u) << "the undecodable job left the queue";
  EXPECT_NE(readText(said).find("qvspooler: job " + std::to_string(*bad) +
                                " of printer Test Printer is skipped: it failed: the printer could not decode it (byte "),
            std::string::npos)
      << readText(said);
  EXPECT_EQ(terminate(*printer), 0);
}

// A failed job printed again goes without the words of its failure: while
// it prints the queue no longer says why it failed.
TEST_F(SpoolE2eTest, ARestartedJobPrintsWithoutTheWordsOfItsFailure) {
  const DWORD id = queueJob();
  const std::string ready = *sp::printerReadyPath(u"USB001");
  {
    // The stream is kd's; an rj printer cannot read it.
    ChildProcess wrong(QV_QVPRINTER, {"--model", "rj", "--port", "USB001"}, machine.root());
    ASSERT_TRUE(waitFor([&] { return fs::exists(ready); }));
    EXPECT_EQ(startSpooler({"--once"})->wait(120s), 0);
    EXPECT_EQ(terminate(wrong), 0);
  }
  std::u16string name = u"Test Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  auto statusText = [&] {
    DWORD needed = 0;
    GetJobW(h, id, 1, nullptr, 0, &needed);
    std::vector<uint8_t> b(std::max<DWORD>(needed, sizeof(JOB_INFO_1W)));
    if (!GetJobW(h, id, 1, b.data(), static_cast<DWORD>(b.size()), &needed)) return std::string("(gone)");
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(b.data());
    return info->pStatus ? qv::platform::utf16ToUtf8(info->pStatus).value_or("?") : std::string();
  };
  ASSERT_EQ(jobsQueued(), 1u);
  EXPECT_TRUE(lastStatus & JOB_STATUS_ERROR);
  EXPECT_EQ(statusText().rfind("the printer could not decode it (", 0), 0u) << statusText();

  constexpr uint64_t kPaperOutAt = 70000;
  auto printer = startPrinter({"--at", std::to_string(kPaperOutAt), "paper-out"});
  auto spooler = startSpooler();
  ChildProcess restart(QV_QVADMIN, {"restart", std::to_string(id)}, machine.root());
  EXPECT_EQ(restart.wait(30s), 0);
  ASSERT_TRUE(waitFor([&] { return printerControl("status") == "ok bytes 70000 printing paper-out"; }));
  ASSERT_EQ(jobsQueued(), 1u);
  EXPECT_EQ(lastStatus & (JOB_STATUS_PRINTING | JOB_STATUS_ERROR), DWORD{JOB_STATUS_PRINTING});
  EXPECT_EQ(statusText(), "");
  ClosePrinter(h);

  EXPECT_EQ(printerControl("load-paper"), "ok");
  ASSERT_TRUE(waitFor([&] { return jobsQueued() == 0; }));
  EXPECT_TRUE(waitFor([&] { return completeCopies() == 1; })) << "never printed whole";
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
}

// A host killed (SIGKILL) while its job is held at the printer by paper out,
// then started again: the job is taken up from its start and printed once
// and whole, and leaves the queue. The copy the dead host began stays
// unfinished at the printer.
TEST_F(SpoolE2eTest, AHostKilledMidJobLeavesTheJobToTheNextOne) {
  enum class Killed { spooler, printer };
  struct Case {
    const char* name;
    Killed killed;
  };
  constexpr uint64_t kPaperOutAt = 70000;
  const std::string held = "ok bytes " + std::to_string(kPaperOutAt) + " printing paper-out";
  for (const Case& c : {Case{"spooler", Killed::spooler}, Case{"printer", Killed::printer}}) {
    SCOPED_TRACE(c.name);
    const int before = completeCopies();
    const DWORD id = queueJob();
    auto printer = startPrinter({"--at", std::to_string(kPaperOutAt), "paper-out"});
    auto spooler = startSpooler();
    ASSERT_TRUE(waitFor([&] { return printerControl("status") == held; }));
    ASSERT_EQ(jobsQueued(), 1u);
    ASSERT_TRUE(lastStatus & JOB_STATUS_PRINTING);

    if (c.killed == Killed::spooler) {
      spooler->kill();
      EXPECT_EQ(printerControl("load-paper"), "ok");
      spooler = startSpooler();
    } else {
      printer->kill();
      printer = startPrinter();
    }
    ASSERT_TRUE(waitFor([&] { return jobsQueued() == 0; })) << "job " << id << " stays with status " << lastStatus;
    EXPECT_TRUE(waitFor([&] { return completeCopies() > before; })) << "never printed whole";
    EXPECT_EQ(terminate(*spooler), 0);
    EXPECT_EQ(terminate(*printer), 0);
    EXPECT_EQ(completeCopies(), before + 1) << "printed once";
    EXPECT_EQ(machineIntegrity(), "ok");
  }
}

}  // namespace
}  // namespace qv::spooler
