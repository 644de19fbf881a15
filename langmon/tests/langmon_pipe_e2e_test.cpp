// Another process reaches the printer through the monitor's pipe while
// qvspooler owns the port: an exchange is refused while a job streams, a
// file is sent as a document of its own, and stopping the spooler in the
// middle of that file closes the port cleanly. This test program is the
// other process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drvcommon/bidi_session.h"
#include "drvcommon/pipe_client.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "support/monitor_hosts.h"

namespace qv::lmon::testing {
namespace {

using namespace std::chrono_literals;

const Bytes kStartCommand{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01};
const Bytes kReportOn{0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
const Bytes kSendFileQuery{0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00};
// Where the driver's files are; only a file there may be sent.
constexpr char kDriverFiles[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
// Bytes per second of the printer's clock: slow enough that a job or file is
// still on its way when the test acts.
constexpr char kSlow[] = "1000";

// The printer has taken some print data and not yet all of it.
bool midDocument(MonitorHosts& hosts) {
  const std::string s = hosts.control("status");
  return s.find(" printing") != std::string::npos && s.rfind("ok bytes 0 ", 0) != 0;
}

std::u16string sendableFile(MonitorHosts& hosts, const Bytes& contents) {
  hosts.machine().writeFile(std::string(kDriverFiles) + "job.cmd", contents);
  const std::string dir(kDriverFiles);
  return std::u16string(dir.begin(), dir.end()) + u"job.cmd";
}

// The helper asking the pipe acting as the user `uid` (the platform's notion
// of its caller, which the spooler takes from a process of its own user or
// the system): its line.
std::string askAs(uid_t uid, const std::string& root, const std::vector<std::string>& args) {
  std::vector<std::string> words{QV_MACHINE_HELPER, "as-user", std::to_string(uid)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string machine = "QV_MACHINE=" + root;
  char* envp[] = {machine.data(), nullptr};
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execve(argv[0], argv.data(), envp);
    ::_exit(4);
  }
  ::close(out[1]);
  std::string line;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "helper ended " + std::to_string(status);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// A client's end of the port's pipe; INVALID_HANDLE_VALUE when it cannot connect.
HANDLE connectToPipe() {
  qv::drv::PipeName name;
  if (!name.Build(kPort)) return INVALID_HANDLE_VALUE;
  return CreateFileW(name.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Request 1002 for a file of the driver folder, in hex.
std::string sendFileRequest(const std::string& file) {
  std::string hex = "ea030000";
  auto put = [&](std::u16string_view text) {
    char b[5];
    for (char16_t c : text) {
      std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, c >> 8);
      hex += b;
    }
    hex += "0000";
  };
  put(kPrinter);
  const std::string path = kDriverFiles + file;
  put(std::u16string(path.begin(), path.end()));
  return hex;
}

// The pipe admits the spooler's user and the machine's owner, nobody else,
// also when the machine's folders let others reach its socket. The other
// users are the platform's: a second user the helper acts as. Run as root,
// the machine is given to a second user of its own, so its owner is not the
// spooler's user; run as anyone else, the test's user owns it.
TEST(MonitorPipe, ServesTheSpoolersUserAndTheMachinesOwnerOnly) {
  const uid_t self = ::geteuid();
  const uid_t owner = self == 0 ? 65533 : self;
  const uid_t stranger = self == 65534 ? 65532 : 65534;
  MonitorHosts hosts("kd");
  if (owner != self) {
    ASSERT_EQ(::chown(hosts.root().c_str(), owner, owner), 0);
  }
  auto printer = hosts.startPrinter();
  auto spooler = hosts.startSpooler("");
  ASSERT_TRUE(hosts.waitSpoolerReady());
  // The folders' guard opened, as an operator might: only the pipe's own stands.
  namespace fs = std::filesystem;
  ASSERT_EQ(::chmod(hosts.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((hosts.root() + "/run").c_str(), 0755), 0);
  for (const auto& entry : fs::directory_iterator(hosts.root() + "/run"))
    if (entry.is_socket()) ::chmod(entry.path().c_str(), 0666);

  qv::drv::PipeName name;
  ASSERT_TRUE(name.Build(kPort));
  const std::string pipe(name.pipe.begin(), name.pipe.end());
  const std::string fetchNothing = "ec03000000000000";  // 1004 with no room: {1006, 0}
  EXPECT_EQ(askAs(stranger, hosts.root(), {"pipe-call-hex", pipe, fetchNothing}), "error 5");
  EXPECT_EQ(askAs(owner, hosts.root(), {"pipe-call-hex", pipe, fetchNothing}), "ee03000000000000");
  qv::drv::BidiSession session(nullptr);
  session.InitFromName(kPrinter);
  qv::drv::BidiPacket request, reply;
  request.Parse(kStartCommand.data(), kStartCommand.size());
  DWORD result = 0;
  session.Transact(request, reply, &result);
  EXPECT_EQ(result, qv::drv::PIPE_OK_DATA) << "the spooler's own user";
  // A file is sent only when the asking user may read it: one its mode lets
  // nobody read is refused, then, readable to all, sent.
  const std::string kept = hosts.machine().writeFile(std::string(kDriverFiles) + "kept.cmd", std::string("\x1B\x2A"));
  ASSERT_EQ(::chmod(kept.c_str(), 0000), 0);
  EXPECT_EQ(askAs(owner, hosts.root(), {"pipe-call-hex", pipe, sendFileRequest("kept.cmd")}), "f203000000000000");
  ASSERT_EQ(::chmod(kept.c_str(), 0644), 0);
  EXPECT_EQ(askAs(owner, hosts.root(), {"pipe-call-hex", pipe, sendFileRequest("kept.cmd")}), "ef03000000000000");
  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

// A client that takes the pipe's one instance and sends nothing loses it
// after the server's read time: the next client is served.
TEST(MonitorPipe, AClientHoldingThePipeSilentlyBlocksNobody) {
  MonitorHosts hosts("kd");
  auto printer = hosts.startPrinter();
  auto spooler = hosts.startSpooler("");
  ASSERT_TRUE(hosts.waitSpoolerReady());
  HANDLE holder = connectToPipe();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  qv::drv::BidiSession session(nullptr);
  session.InitFromName(kPrinter);
  qv::drv::BidiPacket request, reply;
  request.Parse(kStartCommand.data(), kStartCommand.size());
  DWORD result = 0;
  session.Transact(request, reply, &result);
  EXPECT_EQ(result, qv::drv::PIPE_OK_DATA);
  CloseHandle(holder);
  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

TEST(MonitorPipe, AnExchangeWhileAJobStreamsIsBusy) {
  MonitorHosts hosts("kd");
  hosts.queueJob();
  auto printer = hosts.startPrinter({"--trickle", kSlow});
  auto spooler = hosts.startSpooler("");
  ASSERT_TRUE(eventually([&] { return midDocument(hosts); }));

  qv::drv::BidiSession session(nullptr);
  session.InitFromName(kPrinter);
  qv::drv::BidiPacket request, reply;
  request.Parse(kStartCommand.data(), kStartCommand.size());
  DWORD result = 0;
  EXPECT_FALSE(session.Transact(request, reply, &result));
  EXPECT_EQ(result, qv::drv::PIPE_BUSY);
  EXPECT_EQ(hosts.control("trickle 0"), "ok");

  ASSERT_TRUE(eventually([&] { return hosts.finished(1); }));
  EXPECT_EQ(hosts.verdict(1), "complete 1 pages\n");
  EXPECT_TRUE(hosts.printedJob(1) == hosts.stream()) << "the exchange reached the job's data";
  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

TEST(MonitorPipe, ASentFileIsADocumentWithItsOwnCommands) {
  MonitorHosts hosts("kd");
  const Bytes& file = hosts.stream();
  const std::u16string path = sendableFile(hosts, file);
  auto printer = hosts.startPrinter();
  auto spooler = hosts.startSpooler("");
  ASSERT_TRUE(hosts.waitSpoolerReady());

  qv::drv::BidiSession session(nullptr);
  session.InitFromName(kPrinter);
  EXPECT_TRUE(session.SendFile(path.c_str())) << "the monitor answers 1007";

  ASSERT_TRUE(eventually([&] { return hosts.finished(1); }));
  EXPECT_EQ(hosts.verdict(1), "complete 1 pages\n");
  EXPECT_TRUE(hosts.printedJob(1) == file) << "the file arrived otherwise than once, in order";
  const Bytes head(file.begin(), file.begin() + 64);
  EXPECT_TRUE(inOrder(hosts.received(), {kStartCommand, kReportOn, kSendFileQuery, head}));
  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

TEST(MonitorPipe, StoppingTheSpoolerDuringAFileSendClosesThePortLast) {
  MonitorHosts hosts("kd");
  const std::u16string path = sendableFile(hosts, hosts.stream());
  auto printer = hosts.startPrinter({"--trickle", kSlow});
  auto spooler = hosts.startSpooler("");
  ASSERT_TRUE(hosts.waitSpoolerReady());
  qv::drv::BidiSession session(nullptr);
  session.InitFromName(kPrinter);
  ASSERT_TRUE(session.SendFile(path.c_str()));
  ASSERT_TRUE(eventually([&] { return midDocument(hosts); }));

  EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
  const std::vector<std::string> calls = hosts.portCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "ClosePort USB001 0 0 1 0") << "a port call came after ClosePort";
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("ClosePort", 0) == 0; }),
            1);
  ASSERT_TRUE(eventually([&] { return hosts.finished(1); }));
  EXPECT_EQ(hosts.verdict(1), "cancelled\n") << "the printer drops the unfinished file";
  EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
}

// A raw write that would leave the printer inside a document (no
// end-of-document unit) is refused and reaches nothing; one that leaves the
// printer where a command is due goes through. Either way the next job
// prints once and whole as the printer's next document.
TEST(MonitorPipe, ARawWriteLeavesNoDocumentOpenForTheNextJob) {
  const Bytes kEnd{0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  Bytes closed(100, 0x41);
  closed.insert(closed.end(), kEnd.begin(), kEnd.end());
  struct Case {
    const char* name;
    Bytes data;
    std::string reply;  // in hex
    int jobDocument;    // the printer's document the job becomes
  };
  const Case cases[] = {
      {"100 bytes without the end", Bytes(100, 0x41), "f203000000000000", 1},
      {"a packet", kStartCommand, "ef03000008000000", 1},
      {"a document with its end", closed, "ef0300006c000000", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorHosts hosts("kd");
    auto printer = hosts.startPrinter();
    auto spooler = hosts.startSpooler("");
    ASSERT_TRUE(hosts.waitSpoolerReady());
    HANDLE pipe = connectToPipe();
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    Bytes request{0xE9, 0x03, 0x00, 0x00};
    for (char16_t ch : std::u16string_view(kPrinter)) request.insert(request.end(), {uint8_t(ch), uint8_t(ch >> 8)});
    request.insert(request.end(), {0, 0});
    request.insert(request.end(), c.data.begin(), c.data.end());
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &n, nullptr));
    Bytes reply(64);
    DWORD got = 0;
    while (ReadFile(pipe, reply.data() + got, static_cast<DWORD>(reply.size()) - got, &n, nullptr) && n) got += n;
    CloseHandle(pipe);
    std::string hex;
    for (DWORD i = 0; i < got; ++i) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", reply[i]);
      hex += b;
    }
    EXPECT_EQ(hex, c.reply);

    hosts.queueJob();
    ASSERT_TRUE(eventually([&] { return hosts.jobsQueued() == 0 && hosts.finished(c.jobDocument); }))
        << hosts.control("status");
    EXPECT_EQ(hosts.verdict(c.jobDocument), "complete 1 pages\n");
    EXPECT_TRUE(hosts.printedJob(c.jobDocument) == hosts.stream()) << "the job was not printed whole";
    EXPECT_FALSE(hosts.finished(c.jobDocument + 1)) << "a document more";
    EXPECT_EQ(MonitorHosts::terminate(*spooler), 0);
    EXPECT_EQ(MonitorHosts::terminate(*printer), 0);
  }
}

}  // namespace
}  // namespace qv::lmon::testing
