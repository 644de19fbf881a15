// Named pipes within one process: names, the single instance, waiting for
// it, connection states and the run folder's privacy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/pipes.h"
#include "platform/security.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

constexpr const char16_t* kName = u"\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001";
constexpr const char16_t* kOtherCase = u"\\\\.\\PIPE\\DALTROP INKJET PRINTER PIPE usb001";
constexpr DWORD kByteMode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT;

HANDLE serve(const char16_t* name = kName, LPSECURITY_ATTRIBUTES sa = nullptr) {
  return CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, kByteMode, 1, 4096, 4096, 200, sa);
}

HANDLE connect(const char16_t* name = kOtherCase) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
                     nullptr);
}

std::string readSome(HANDLE h) {
  char buf[64];
  DWORD got = 0;
  if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) return "error " + std::to_string(GetLastError());
  return std::string(buf, got);
}

bool send(HANDLE h, const std::string& s) {
  DWORD put = 0;
  return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
}

class Pipes : public ::testing::Test {
 protected:
  ScopedMachine machine;
};

TEST_F(Pipes, RefusesNamesAndModesItDoesNotServe) {
  struct Case {
    const char* what;
    std::u16string name;
    DWORD openMode, pipeMode, instances, error;
  };
  const Case kCases[] = {
      {"not a pipe", u"C:\\pipe\\x", PIPE_ACCESS_DUPLEX, kByteMode, 1, ERROR_INVALID_NAME},
      {"no name", u"\\\\.\\pipe\\", PIPE_ACCESS_DUPLEX, kByteMode, 1, ERROR_INVALID_NAME},
      {"name too long", u"\\\\.\\pipe\\" + std::u16string(257, u'p'), PIPE_ACCESS_DUPLEX, kByteMode, 1,
       ERROR_INVALID_NAME},
      {"message mode", kName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1,
       ERROR_INVALID_PARAMETER},
      {"overlapped", kName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, kByteMode, 1, ERROR_INVALID_PARAMETER},
      {"two instances", kName, PIPE_ACCESS_DUPLEX, kByteMode, 2, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CreateNamedPipeW(c.name.c_str(), c.openMode, c.pipeMode, c.instances, 0, 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The longest name there is still works, hashed into a socket path.
  const std::u16string longest = u"\\\\.\\pipe\\" + std::u16string(256, u'\u00e9');
  HANDLE h = serve(longest.c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE c = connect(longest.c_str());
  EXPECT_NE(c, INVALID_HANDLE_VALUE);
  CloseHandle(c);
  CloseHandle(h);
}

TEST_F(Pipes, NoServerMeansNotFoundAtOnce) {
  EXPECT_EQ(connect(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WaitNamedPipeW(kName, NMPWAIT_WAIT_FOREVER));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE h = serve();
  CloseHandle(h);
  EXPECT_EQ(connect(), INVALID_HANDLE_VALUE) << "the server's close takes the name away";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Pipes, OneServerPerNameWhateverTheCase) {
  HANDLE h = serve();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(serve(kOtherCase), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  CloseHandle(h);
  h = serve(kOtherCase);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "free again once closed";
  CloseHandle(h);
}

TEST_F(Pipes, OneClientAtATimeAndWaitingHasADeadline) {
  HANDLE server = serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE first = connect();  // a new pipe listens from the start
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(connect(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  EXPECT_FALSE(WaitNamedPipeW(kName, 30));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  EXPECT_FALSE(WaitNamedPipeW(kName, NMPWAIT_USE_DEFAULT_WAIT)) << "the server's 200 ms pass";
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);

  ASSERT_TRUE(send(first, "ping"));
  EXPECT_EQ(readSome(server), "ping");
  ASSERT_TRUE(send(server, "pong"));
  EXPECT_EQ(readSome(first), "pong");
  EXPECT_TRUE(DisconnectNamedPipe(server));
  EXPECT_EQ(readSome(first), "error " + std::to_string(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(send(first, "more"));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  EXPECT_EQ(readSome(server), "error " + std::to_string(ERROR_PIPE_NOT_CONNECTED));
  CloseHandle(first);
  // Busy until the server waits again.
  EXPECT_EQ(connect(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  std::atomic<bool> connected{false};
  std::thread again([&] { connected = ConnectNamedPipe(server, nullptr); });
  EXPECT_TRUE(WaitNamedPipeW(kName, 5000));
  HANDLE second = connect();
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  again.join();
  EXPECT_TRUE(connected);
  CloseHandle(second);
  CloseHandle(server);
}

TEST_F(Pipes, ClientBeforeTheWaitIsReportedConnected) {
  HANDLE server = serve();
  HANDLE client = connect();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  ASSERT_TRUE(send(client, "early"));
  EXPECT_EQ(readSome(server), "early");
  CloseHandle(client);
  EXPECT_EQ(readSome(server), "error " + std::to_string(ERROR_BROKEN_PIPE)) << "the client went away";
  CloseHandle(server);
}

TEST_F(Pipes, ClosingTheServerEndsAWaitForAClient) {
  HANDLE server = serve();
  ASSERT_TRUE(DisconnectNamedPipe(server));
  std::atomic<int> result{-1};
  std::atomic<DWORD> error{0};
  std::thread t([&] {
    result = ConnectNamedPipe(server, nullptr);
    error = GetLastError();
  });
  while (!WaitNamedPipeW(kName, 10)) {
  }
  CloseHandle(server);
  t.join();
  EXPECT_EQ(result.load(), FALSE);
  EXPECT_EQ(error.load(), ERROR_INVALID_HANDLE);
}

TEST_F(Pipes, DescriptorDecidesWhoMayConnectAndServerKnowsWho) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;BA)(A;;GA;;;SY)(A;;GR;;;BU)",
                                                                   SDDL_REVISION_1, &sd, nullptr));
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  HANDLE server = serve(kName, &sa);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  security::actAsPlainUser(true);
  EXPECT_EQ(connect(), INVALID_HANDLE_VALUE) << "users may read only";
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE reader = CreateFileW(kName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  security::actAsPlainUser(false);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  security::Caller who;
  ASSERT_TRUE(pipes::clientCaller(server, &who));
  EXPECT_FALSE(who.administrator);
  EXPECT_EQ(who.uid, security::currentCaller().uid);
  ULONG pid = 0;
  ASSERT_TRUE(GetNamedPipeClientProcessId(server, &pid));
  EXPECT_EQ(pid, static_cast<ULONG>(::getpid()));
  CloseHandle(reader);
  CloseHandle(server);
  LocalFree(sd);
}

// A read whose time has run out still takes what had come: a zero
// time-out with a request waiting reads it, and only an empty pipe times out.
TEST_F(Pipes, AReadWithinNoTimeTakesWhatHadCome) {
  HANDLE server = serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = connect();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  char buf[16] = {};
  DWORD got = 0;
  EXPECT_FALSE(pipes::readWithin(server, buf, sizeof buf, &got, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
  ASSERT_TRUE(send(client, "status"));
  // The bytes are in the server's socket once the write returns.
  ASSERT_TRUE(pipes::readWithin(server, buf, sizeof buf, &got, 0));
  EXPECT_EQ(std::string(buf, got), "status");
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(Pipes, SocketsLiveInAPrivateRunFolder) {
  HANDLE server = serve();
  struct stat st{};
  ASSERT_EQ(::stat((machine.root() + "/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  CloseHandle(server);
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace qv::platform
