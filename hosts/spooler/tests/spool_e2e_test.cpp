// A queued job through the real hosts: qvspooler runs it through a
// pass-through monitor and the port monitor into qvprinter, which keeps the
// stream and draws its pages. Each host runs in the test's private machine
// and is stopped by its id.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_kinds.h"
#include "platform/spool_files.h"
#include "platform/spooler.h"
#include "platform/test_machine.h"
#include "support/child_process.h"

namespace qv::spooler {
namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
  const Bytes b = readFile(path);
  return std::string(b.begin(), b.end());
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A colour ramp small enough to print fast, big enough to leave dots.
std::string writeImage(const std::string& dir) {
  const std::string path = dir + "/ramp.ppm";
  std::ofstream out(path, std::ios::binary);
  constexpr int kWidth = 48, kHeight = 32;
  out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) out << char(x * 5) << char(y * 7) << char(255 - x * 5);
  return path;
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
    // The job: qvprint's stream of a small page on kd, with its preview.
    const std::string img = writeImage(machine.root());
    streamPath = machine.root() + "/ramp.prn";
    previewPath = machine.root() + "/ramp.png";
    ChildProcess qvprint(QV_QVPRINT, {"--model", "kd", "--quality", "draft", img, "-o", streamPath, "--preview",
                                      previewPath},
                         machine.root());
    ASSERT_EQ(qvprint.wait(120s), 0);
    stream = readFile(streamPath);
    ASSERT_GT(stream.size(), 65536u);
    printed = *sp::printedFolder(u"USB001");
  }

  DWORD queueJob() {
    sp::JobSpec spec;
    spec.document = u"ramp";
    spec.status = JOB_STATUS_SPOOLING;
    const std::optional<DWORD> id = sp::addJob(u"Test Printer", spec);
    EXPECT_TRUE(id);
    EXPECT_TRUE(sp::appendSpoolData(*id, stream.data(), stream.size()));
    EXPECT_TRUE(sp::completeSpoolJob(*id));
    return *id;
  }

  std::unique_ptr<ChildProcess> startPrinter(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--model", "kd", "--port", "USB001", "--quality", "draft"};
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
  EXPECT_EQ(t[t.size() - 2], "EndDocPort USB001 0 0 1 0");
  EXPECT_EQ(t.back(), "ClosePort USB001 0 0 1 0");
  EXPECT_EQ(terminate(*printer), 0);
  EXPECT_FALSE(fs::exists(*sp::printerReadyPath(u"USB001")));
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

}  // namespace
}  // namespace qv::spooler
