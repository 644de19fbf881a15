// The simulated printer reads a cleaning file: it logs the service of both
// pens of a black and colour combination, and the sheet's paper moves.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/port_kinds.h"
#include "platform/machine/test_machine.h"
#include "support/child_process.h"
#include "support/spool_job.h"

namespace {

namespace fs = std::filesystem;
namespace sp = qv::platform::spooler;
using namespace std::chrono_literals;
using qv::platform::testing::ChildProcess;
using qv::spooler::testing::readBytes;
using qv::spooler::testing::waitFor;

bool sendToSocket(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  for (size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    ok = n > 0;
    at += ok ? static_cast<size_t>(n) : 0;
  }
  ::close(fd);
  return ok;
}

TEST(MaintenanceFilesE2E, ThePrinterLogsBothPensServicedForTheFourInkCleaning) {
  qv::platform::ScopedMachine machine;
  ChildProcess printer(QV_QVPRINTER, {"--model", "kf", "--port", "USB001"}, machine.root(), {"QV_CLOCK_SPEED=20"});
  ASSERT_TRUE(waitFor([&] { return fs::exists(*sp::printerReadyPath(u"USB001")); }, 60s));
  const std::vector<uint8_t> file = readBytes(std::string(QV_DRIVER_DIR) + "/qvkfcln4.out");
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(sendToSocket(*sp::printerSocketPath(u"USB001"), file));
  const std::string job = *sp::printedFolder(u"USB001") + "/job-1";
  ASSERT_TRUE(waitFor([&] { return fs::exists(job + ".done"); }, 60s));
  const std::vector<uint8_t> done = readBytes(job + ".done");
  EXPECT_EQ(std::string(done.begin(), done.end()), "complete 1 pages\n");
  const std::vector<uint8_t> logBytes = readBytes(job + ".log");
  const std::string log(logBytes.begin(), logBytes.end());
  const size_t service = log.find("service: ");
  ASSERT_NE(service, std::string::npos) << log;
  const std::string line = log.substr(service, log.find('\n', service) - service);
  EXPECT_NE(line.find("colour "), std::string::npos) << line;
  EXPECT_NE(line.find("black "), std::string::npos) << line;
  EXPECT_NE(log.find("paper position "), std::string::npos) << log;
  ::kill(printer.pid(), SIGTERM);
  EXPECT_EQ(printer.wait(30s), 0);
}

}  // namespace
