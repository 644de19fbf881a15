// The monitor in the real hosts: qvspooler loads qvkdlmon.so over its port
// monitor and runs a queued job into qvprinter; another process reaches the
// printer through the monitor's pipe between jobs. Each host runs in the
// test's private machine, on a faster clock, and is stopped by its id.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/child_process.h"
#include "support/spool_job.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::platform::testing::ChildProcess;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const std::vector<std::string> kFastClock = {"QV_CLOCK_SPEED=10"};

Bytes readFile(const std::string& path) { return qv::spooler::testing::readBytes(path); }

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 90s) {
  return qv::spooler::testing::waitFor(done, limit);
}


struct Call {
  std::string entry;
  unsigned long bytes = 0;
};

class MonitorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec printer;
    printer.name = u"Test Printer";
    printer.port = u"USB001";
    printer.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(sp::addPrinter(printer));
    const std::string img = qv::spooler::testing::writeRampImage(machine.root());
    streamPath = machine.root() + "/ramp.prn";
    ChildProcess qvprint(QV_QVPRINT, {"--direct", "--model", "kd", "--quality", "draft", img, "-o", streamPath},
                         machine.root());
    ASSERT_EQ(qvprint.wait(120s), 0);
    stream = readFile(streamPath);
    printed = *sp::printedFolder(u"USB001");
  }

  void queueJob() { ASSERT_TRUE(qv::spooler::testing::queueSpoolJob(u"Test Printer", stream)); }

  std::unique_ptr<ChildProcess> startPrinter() {
    auto p = std::make_unique<ChildProcess>(
        QV_QVPRINTER, std::vector<std::string>{"--model", "kd", "--port", "USB001", "--quality", "draft"},
        machine.root(), kFastClock);
    const std::string ready = *sp::printerReadyPath(u"USB001");
    EXPECT_TRUE(waitFor([&] { return fs::exists(ready); })) << "qvprinter never became ready";
    return p;
  }

  std::unique_ptr<ChildProcess> startSpooler(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--monitor", QV_KD_MONITOR, "--trace", tracePath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ChildProcess>(QV_QVSPOOLER, args, machine.root(), kFastClock);
  }

  std::vector<Call> trace() {
    std::vector<Call> calls;
    std::ifstream in(tracePath());
    for (std::string l; std::getline(in, l);) {
      std::istringstream s(l);
      Call c;
      std::string port;
      s >> c.entry >> port >> c.bytes;
      calls.push_back(c);
    }
    return calls;
  }
  std::string tracePath() { return machine.root() + "/trace.txt"; }

  qv::platform::ScopedMachine machine;
  std::string streamPath, printed;
  Bytes stream;
};

int terminate(ChildProcess& p) {
  ::kill(p.pid(), SIGTERM);
  return p.wait(60s);
}

// The job is framed by the start and report commands and the end query,
// end packet and ping; its bytes reach the printer once, in pieces of at
// most 4096 bytes.
TEST_F(MonitorE2e, JobThroughTheMonitorReachesThePrinterWhole) {
  queueJob();
  auto printer = startPrinter();
  auto spooler = startSpooler({"--once"});
  EXPECT_EQ(spooler->wait(180s), 0);
  const std::string base = printed + "/job-1";
  ASSERT_TRUE(waitFor([&] { return fs::exists(base + ".done"); }));
  EXPECT_TRUE(readFile(base + ".prn") == stream) << "the printer's stream differs from the job";

  std::vector<unsigned long> writes;
  for (const Call& c : trace())
    if (c.entry == "WritePort") writes.push_back(c.bytes);
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes[0], 8u) << "start command";
  EXPECT_EQ(writes[1], 9u) << "report command";
  for (unsigned long w : writes) EXPECT_LE(w, 4096u);
  EXPECT_EQ(writes.back(), 11u) << "ping";
  EXPECT_EQ(terminate(*printer), 0);
}

// Between jobs a plug-in's exchange gets the printer's own reply.
TEST_F(MonitorE2e, ExchangeBetweenJobsFromAnotherProcess) {
  auto printer = startPrinter();
  auto spooler = startSpooler();
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::spoolerReadyPath()); }));
  qv::drv::BidiSession session(nullptr);
  session.InitFromName(u"Test Printer");
  const Bytes start = {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
  qv::drv::BidiPacket request, reply;
  request.Parse(start.data(), start.size());
  DWORD result = 0;
  EXPECT_TRUE(session.Transact(request, reply, &result));
  EXPECT_EQ(result, 1006u);
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply.bytes()[3], 0x00);
  EXPECT_EQ(reply.bytes()[4], 0xE0);
  EXPECT_EQ(terminate(*spooler), 0);
  EXPECT_EQ(terminate(*printer), 0);
}

}  // namespace
