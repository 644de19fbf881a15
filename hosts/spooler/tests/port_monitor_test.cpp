// The port monitor's entries over each port kind, with the test as the far
// end: a listening socket for the simulated printer, a pseudo-terminal for a
// device node, a file.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/lasterror.h"
#include "platform/machine/clock.h"
#include "platform/machine/port_kinds.h"
#include "platform/port_monitor.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "portmon/port_monitor.h"
#include "support/spool_job.h"

namespace qv::spooler {
namespace {

namespace sp = qv::platform::spooler;
using Bytes = std::vector<uint8_t>;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(std::exchange(o.fd_, -1));
    return *this;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Fd listenAt(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  ::unlink(path.c_str());
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::listen(fd.get(), 2), 0);
  return fd;
}

// Reads what arrives within `ms`, up to `want` bytes.
Bytes readSome(int fd, size_t want, int ms = 2000) {
  Bytes out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (out.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) != 1) continue;
    uint8_t buf[4096];
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, want - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

class PortMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sp::addPort(u"USB001"));
    ASSERT_TRUE(sp::addPort(u"FILE:"));
    ASSERT_TRUE(sp::addPort(u"COM1:"));
  }
  HANDLE open(const std::u16string& name, COMMTIMEOUTS t = {0, 0, 0, 0, 0}) {
    std::u16string n = name;
    HANDLE h = nullptr;
    EXPECT_TRUE(table().pfnOpenPort(pm.handle(), n.data(), &h)) << GetLastError();
    EXPECT_TRUE(table().pfnSetPortTimeOuts(h, &t, 0));
    return h;
  }
  BOOL start(HANDLE h) {
    std::u16string doc = u"doc", type = u"RAW", printer = u"P";
    DOC_INFO_1W info{doc.data(), nullptr, type.data()};
    return table().pfnStartDocPort(h, printer.data(), 7, 1, reinterpret_cast<LPBYTE>(&info));
  }
  BOOL write(HANDLE h, const Bytes& b, DWORD* written) {
    return table().pfnWritePort(h, const_cast<uint8_t*>(b.data()), static_cast<DWORD>(b.size()), written);
  }
  MONITOR2& table() { return *pm.table(); }
  std::string socketPath() { return *sp::printerSocketPath(u"usb001"); }

  qv::platform::ScopedMachine machine;
  PortMonitor pm;
};

TEST_F(PortMonitorTest, SimulatedPrinterPortCarriesBytesBothWays) {
  Fd listener = listenAt(socketPath());
  HANDLE h = open(u"USB001", {0, 0, 50, 0, 0});
  ASSERT_TRUE(start(h));
  Fd peer(::accept(listener.get(), nullptr, nullptr));
  const Bytes job{0x1B, 0x2A, 0x80, 0x00, 0xA5, 0x00};
  DWORD written = 0;
  ASSERT_TRUE(write(h, job, &written));
  EXPECT_EQ(written, job.size());
  EXPECT_EQ(readSome(peer.get(), job.size()), job);

  uint8_t buf[16];
  DWORD got = 99;
  EXPECT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u) << "nothing came within the read time-out";
  ASSERT_EQ(::write(peer.get(), "\xA5\x00\x02", 3), 3);
  EXPECT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_EQ(Bytes(buf, buf + got), Bytes({0xA5, 0x00, 0x02}));

  // The connection outlives the document: the next one goes the same way.
  EXPECT_TRUE(table().pfnEndDocPort(h));
  ASSERT_TRUE(start(h));
  ASSERT_TRUE(write(h, job, &written));
  EXPECT_EQ(readSome(peer.get(), job.size()), job);
  EXPECT_TRUE(table().pfnClosePort(h));
}

// The spooler's own look at a port whose printer went away inside a
// document: it sees the loss, reaches the printer only once it listens
// again (still inside the document), and knows when the port's reader has
// read on the new connection.
TEST_F(PortMonitorTest, APrinterThatWentAwayIsReachedAgainInsideTheDocument) {
  Fd listener = listenAt(socketPath());
  HANDLE h = open(u"USB001", {0, 0, 50, 0, 0});
  ASSERT_TRUE(start(h));
  Fd peer(::accept(listener.get(), nullptr, nullptr));
  uint8_t buf[16];
  DWORD got = 0, written = 0;
  EXPECT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_FALSE(pm.printerGone(h));
  EXPECT_TRUE(pm.readSinceReached(h));

  peer.reset();
  listener.reset();
  ::unlink(socketPath().c_str());
  EXPECT_FALSE(write(h, Bytes(64, 1), &written));
  EXPECT_TRUE(pm.printerGone(h));
  EXPECT_FALSE(pm.reachAgain(h)) << "nothing listens";

  listener = listenAt(socketPath());
  EXPECT_TRUE(pm.reachAgain(h));
  EXPECT_FALSE(pm.printerGone(h));
  EXPECT_FALSE(pm.readSinceReached(h)) << "the reader has not read on the new connection yet";
  peer = Fd(::accept(listener.get(), nullptr, nullptr));
  EXPECT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_TRUE(pm.readSinceReached(h));
  const Bytes job{0x1B, 0x2A, 0x80};
  ASSERT_TRUE(write(h, job, &written)) << "the document goes on over the new connection";
  EXPECT_EQ(readSome(peer.get(), job.size()), job);
  EXPECT_TRUE(pm.reachAgain(h)) << "a connection that stands is kept";
  EXPECT_TRUE(table().pfnClosePort(h));
  EXPECT_FALSE(pm.reachAgain(h)) << "a closed port";
}

TEST_F(PortMonitorTest, FailuresCarryTheirCodes) {
  DWORD written = 0;
  uint8_t buf[16];
  DWORD got = 0;
  {
    SCOPED_TRACE("no printer listens");
    HANDLE h = open(u"USB001");
    EXPECT_FALSE(start(h));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(write(h, {1}, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "no document open";
    table().pfnClosePort(h);
  }
  Fd listener = listenAt(socketPath());
  {
    SCOPED_TRACE("the printer goes away");
    HANDLE h = open(u"USB001");
    ASSERT_TRUE(start(h));
    Fd(::accept(listener.get(), nullptr, nullptr)).reset();
    EXPECT_FALSE(write(h, Bytes(64, 1), &written));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(table().pfnReadPort(h, buf, sizeof buf, &got));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A new start connects again.
    ASSERT_TRUE(start(h));
    Fd peer(::accept(listener.get(), nullptr, nullptr));
    EXPECT_TRUE(write(h, {5}, &written));
    table().pfnClosePort(h);
  }
  {
    SCOPED_TRACE("the printer stops taking data");
    HANDLE h = open(u"USB001", {0, 0, 0, 0, 200});
    ASSERT_TRUE(start(h));
    Fd peer(::accept(listener.get(), nullptr, nullptr));
    const Bytes big(4 << 20, 0x55);
    EXPECT_FALSE(write(h, big, &written));
    EXPECT_EQ(GetLastError(), ERROR_OUT_OF_PAPER);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    // Like a real cable, the port holds less than a cancelled job's flush
    // (64 blocks of 2048 bytes), so such a flush always meets the stop.
    constexpr size_t kFlushBytes = 64 * 2048;
    size_t taken = written;
    const Bytes block(2048, 0);
    while (taken <= kFlushBytes && write(h, block, &written)) taken += written;
    EXPECT_EQ(GetLastError(), ERROR_OUT_OF_PAPER);
    EXPECT_LT(taken, kFlushBytes) << "the port took a whole flush the printer never read";
    table().pfnClosePort(h);
  }
  {
    SCOPED_TRACE("unknown port and closed handle");
    std::u16string name = u"LPT9:";
    HANDLE h = nullptr;
    EXPECT_FALSE(table().pfnOpenPort(pm.handle(), name.data(), &h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE closed = open(u"USB001");
    table().pfnClosePort(closed);
    EXPECT_FALSE(start(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(table().pfnClosePort(closed));
    EXPECT_FALSE(table().pfnOpenPort(nullptr, name.data(), &h)) << "a foreign monitor handle";
  }
}

// The spooler asks the printer for a drawn document's verdict again as soon
// as a file comes in the printer's folder: with the clock slowed a
// thousandfold, a wait that missed the file would hold for minutes.
TEST_F(PortMonitorTest, TheVerdictIsAskedAgainWhenThePrintersFileComes) {
  Fd control = listenAt(*sp::printerControlSocketPath(u"USB001"));
  HANDLE h = open(u"USB001");
  const std::string folder = *sp::printedFolder(u"USB001");
  std::vector<std::string> asked;
  // The printer: still drawing at the first question, its file in place
  // right after that answer, done from then on.
  std::thread printer([&] {
    for (bool drawn = false;;) {
      Fd c(::accept(control.get(), nullptr, nullptr));
      char line[64];
      const ssize_t n = ::read(c.get(), line, sizeof line);
      if (c.get() < 0 || n <= 0) return;
      asked.emplace_back(line, static_cast<size_t>(n));
      const std::string reply = drawn ? "ok complete 1 pages\n" : "ok pending\n";
      ASSERT_EQ(::write(c.get(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      c.reset();
      if (drawn) return;
      drawn = true;
      std::ofstream(folder + "/job-7.done") << "complete 1 pages\n";
    }
  });
  struct SlowClock {
    SlowClock() { qv::platform::clock::setSpeed(0.001); }
    ~SlowClock() { qv::platform::clock::setSpeed(1.0); }
  };
  std::optional<std::string> verdict;
  std::atomic<bool> done{false};
  {
    SlowClock slow;
    std::thread spooler([&] {
      verdict = pm.printerVerdict(h, 7, [] { return true; });
      done = true;
    });
    EXPECT_TRUE(testing::waitFor([&] { return done.load(); }, std::chrono::seconds(30)))
        << "the verdict waited for its next look";
    spooler.join();
  }
  printer.join();
  EXPECT_TRUE(table().pfnClosePort(h));
  EXPECT_EQ(verdict, "complete 1 pages");
  EXPECT_EQ(asked, std::vector<std::string>({"verdict 7\n", "verdict 7\n"}));
}

TEST_F(PortMonitorTest, ClosePortWakesReadsAndWrites) {
  Fd listener = listenAt(socketPath());
  HANDLE h = open(u"USB001", {0, 0, 600000, 0, 0});
  ASSERT_TRUE(start(h));
  Fd peer(::accept(listener.get(), nullptr, nullptr));
  BOOL readResult = TRUE, writeResult = TRUE;
  DWORD written = 0;
  std::thread reader([&] {
    uint8_t buf[16];
    DWORD got = 0;
    readResult = table().pfnReadPort(h, buf, sizeof buf, &got);
  });
  std::thread writer([&] { writeResult = write(h, Bytes(8 << 20, 1), &written); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(table().pfnClosePort(h));
  reader.join();
  writer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_FALSE(readResult);
  EXPECT_FALSE(writeResult);
}

TEST_F(PortMonitorTest, FilePortWritesOneFilePerDocumentAndReadsNothing) {
  ASSERT_TRUE(sp::setPortKind(u"FILE:", sp::PortKind::File, "C:\\out.prn"));
  HANDLE h = open(u"FILE:", {0, 0, 10, 0, 0});
  DWORD written = 0;
  for (const Bytes& doc : {Bytes{1, 2, 3, 4}, Bytes{9}}) {
    ASSERT_TRUE(start(h));
    ASSERT_TRUE(write(h, doc, &written));
    ASSERT_TRUE(table().pfnEndDocPort(h));
    std::ifstream in(machine.hostPath("C:\\out.prn"), std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), doc);
  }
  uint8_t buf[16];
  DWORD got = 5;
  EXPECT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);
  table().pfnClosePort(h);
  EXPECT_FALSE(sp::setPortKind(u"FILE:", sp::PortKind::File, "")) << "a file port needs its file";
  EXPECT_FALSE(sp::setPortKind(u"NUL:", sp::PortKind::File, "C:\\x")) << "no such port";
}

TEST_F(PortMonitorTest, DevicePortIsARawTerminalLine) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  Fd m(master), s(slave);
  ASSERT_TRUE(sp::setPortKind(u"COM1:", sp::PortKind::Device, name));
  HANDLE h = open(u"COM1:", {0, 0, 500, 0, 0});
  ASSERT_TRUE(start(h));
  const Bytes bytes{'\n', 0x00, 0xA5, 0x1B, '\r', 0x7F};
  DWORD written = 0;
  ASSERT_TRUE(write(h, bytes, &written));
  EXPECT_EQ(readSome(m.get(), bytes.size()), bytes) << "no translation of line ends";
  ASSERT_EQ(::write(m.get(), "\xA5\n", 2), 2);
  uint8_t buf[16];
  DWORD got = 0;
  ASSERT_TRUE(table().pfnReadPort(h, buf, sizeof buf, &got));
  EXPECT_EQ(Bytes(buf, buf + got), Bytes({0xA5, '\n'}));
  table().pfnClosePort(h);
}

TEST_F(PortMonitorTest, TestsDropEntriesFailStartsAndReadTheTrace) {
  EXPECT_TRUE(pm.dropEntry("ReadPort"));
  EXPECT_EQ(table().pfnReadPort, nullptr);
  EXPECT_FALSE(pm.dropEntry("Print"));
  Fd listener = listenAt(socketPath());
  pm.failStarts(2, ERROR_INVALID_HANDLE);
  HANDLE h = open(u"USB001");
  EXPECT_FALSE(start(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(start(h));
  EXPECT_TRUE(start(h));
  Fd peer(::accept(listener.get(), nullptr, nullptr));
  DWORD written = 0;
  write(h, Bytes(10, 0), &written);
  table().pfnEndDocPort(h);
  table().pfnClosePort(h);
  // Calls on the closed handle show too, so a caller that goes on after
  // ClosePort is seen.
  write(h, Bytes(10, 0), &written);
  table().pfnClosePort(h);
  std::vector<std::string> lines;
  for (const PortCall& c : pm.trace()) lines.push_back(formatPortCall(c));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "OpenPort USB001 0 0 1 0", "SetPortTimeOuts USB001 0 0 1 0", "StartDocPort USB001 0 0 0 6",
                       "StartDocPort USB001 0 0 0 6", "StartDocPort USB001 0 0 1 0", "WritePort USB001 10 10 1 0",
                       "EndDocPort USB001 0 0 1 0", "ClosePort USB001 0 0 1 0", "WritePort USB001 0 0 0 6",
                       "ClosePort USB001 0 0 0 6"}));
}

TEST_F(PortMonitorTest, TraceKeepsOnlyTheLatestCalls) {
  const size_t extra = 5;
  for (size_t i = 0; i < kMaxTracedCalls + extra; ++i)
    pm.record({"WritePort", u"USB001", static_cast<DWORD>(i), static_cast<DWORD>(i), TRUE, 0});
  const std::vector<PortCall> t = pm.trace();
  ASSERT_EQ(t.size(), kMaxTracedCalls);
  EXPECT_EQ(t.front().bytes, extra);
  EXPECT_EQ(t.back().bytes, kMaxTracedCalls + extra - 1);
  pm.clearTrace();
  EXPECT_TRUE(pm.trace().empty());
}

}  // namespace
}  // namespace qv::spooler
