// Named pipes over Unix-domain stream sockets in the machine's run/ folder.
//
// The server owns "pipe-<name>.lock" (an exclusive flock for its life, so two
// servers cannot share a name) and listens on the socket "pipe-<name>". A
// thread of the server accepts each connecting socket, reads its request
// (pipe_wire.h), and grants the one instance only while the pipe listens,
// after checking the peer's user (SO_PEERCRED) against the descriptor.
#include "platform/pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "machine/handle_table.h"
#include "platform/machine/clock.h"
#include "kernel32/pipe_client.h"
#include "kernel32/pipe_wire.h"
#include "platform/lasterror.h"
#include "machine/run_folder.h"
#include "advapi32/security_descriptor.h"
#include "machine/wide_text.h"

namespace qv::platform::pipes {
namespace {

namespace sec = security;
using Clock = std::chrono::steady_clock;

constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
constexpr DWORD kDefaultTimeOutMs = 50;
constexpr int kBacklog = 16;
constexpr int kHandshakeMs = 2000;
constexpr auto kBusyRetry = std::chrono::milliseconds(10);
constexpr DWORD kOpenModeFlags = 0x80000000 /* write-through */ | 0x00080000 /* first instance */ | WRITE_DAC |
                                 WRITE_OWNER;
constexpr DWORD kPipeRejectRemote = 0x8;

// A socket closed when its last user lets go, so a read in progress never
// finds its descriptor reused by another file.
struct Socket {
  int fd;
  explicit Socket(int f) : fd(f) {}
  ~Socket() { ::close(fd); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
};

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), path.size());
  return a;
}

// The part after "\\.\pipe\", folded; nothing for a name that is not a pipe's.
std::optional<std::u16string> pipeKey(LPCWSTR name) {
  if (!name) return std::nullopt;
  const size_t n = wide::boundedLength(name, kPipePrefix.size() + pipewire::kMaxNameChars);
  if (n > kPipePrefix.size() + pipewire::kMaxNameChars) return std::nullopt;
  const std::u16string_view s(name, n);
  if (s.size() <= kPipePrefix.size() || !wide::equalsIgnoreCase(s.substr(0, kPipePrefix.size()), kPipePrefix))
    return std::nullopt;
  return wide::folded(s.substr(kPipePrefix.size()));
}

std::optional<std::string> socketPath(const std::u16string& key) {
  auto dir = run::folder();
  if (!dir) return std::nullopt;
  std::string p = run::path(*dir, "pipe-", key, "", sizeof(sockaddr_un::sun_path) - 1);
  if (p.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return p;
}

bool sendAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes within `ms`.
bool recvAll(int fd, void* data, size_t size, int ms) {
  auto* p = static_cast<uint8_t*>(data);
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd pf{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&pf, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool streamRead(int fd, void* buffer, DWORD toRead, DWORD* read, DWORD* error) {
  *read = 0;
  if (toRead == 0) return true;
  while (true) {
    const ssize_t n = ::recv(fd, buffer, toRead, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = ERROR_BROKEN_PIPE;
      return false;
    }
    *read = static_cast<DWORD>(n);
    return true;
  }
}

bool streamWrite(int fd, const void* buffer, DWORD toWrite, DWORD* written, DWORD* error) {
  *written = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (*written < toWrite) {
    const ssize_t n = ::send(fd, p + *written, toWrite - *written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = ERROR_NO_DATA;
      return false;
    }
    *written += static_cast<DWORD>(n);
  }
  return true;
}

struct ClientEnd : handles::Stream {
  std::shared_ptr<Socket> socket;
  bool read(void* b, DWORD n, DWORD* got, DWORD* e) override { return streamRead(socket->fd, b, n, got, e); }
  bool write(const void* b, DWORD n, DWORD* put, DWORD* e) override {
    return streamWrite(socket->fd, b, n, put, e);
  }
};

enum class State { listening, connected, disconnected };

struct Server : handles::Stream {
  std::u16string key;
  std::string path;
  int lockFd = -1;
  int listenFd = -1;
  int wakeFds[2] = {-1, -1};
  DWORD defaultTimeOut = kDefaultTimeOutMs;
  std::optional<sec::Descriptor> sd;
  std::thread acceptor;

  std::mutex m;
  std::condition_variable changed;
  State state = State::listening;
  bool closed = false;
  std::shared_ptr<Socket> client;
  pid_t clientPid = 0;
  sec::Caller clientCaller;

  ~Server() override {
    shutdownServer();
    if (lockFd >= 0) ::close(lockFd);
  }

  void closing() override { shutdownServer(); }

  void shutdownServer() {
    {
      std::lock_guard lock(m);
      if (closed) return;
      closed = true;
      if (client) ::shutdown(client->fd, SHUT_RDWR);
      client.reset();
    }
    changed.notify_all();
    if (wakeFds[1] >= 0) {
      const char b = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &b, 1);
    }
    if (acceptor.joinable()) acceptor.join();
    if (listenFd >= 0) {
      ::unlink(path.c_str());
      ::close(listenFd);
      listenFd = -1;
    }
    for (int& fd : wakeFds)
      if (fd >= 0) ::close(fd), fd = -1;
  }

  std::shared_ptr<Socket> connectedSocket(DWORD* error) {
    std::lock_guard lock(m);
    if (state != State::connected || !client) {
      *error = ERROR_PIPE_NOT_CONNECTED;
      return nullptr;
    }
    return client;
  }

  bool read(void* b, DWORD n, DWORD* got, DWORD* e) override {
    *got = 0;
    auto s = connectedSocket(e);
    return s && streamRead(s->fd, b, n, got, e);
  }
  bool write(const void* b, DWORD n, DWORD* put, DWORD* e) override {
    *put = 0;
    auto s = connectedSocket(e);
    return s && streamWrite(s->fd, b, n, put, e);
  }

  void answer(int fd, pipewire::Verdict v) {
    uint8_t a[pipewire::kAnswerBytes] = {static_cast<uint8_t>(v)};
    for (int i = 0; i < 4; ++i) a[1 + i] = static_cast<uint8_t>(defaultTimeOut >> (8 * i));
    sendAll(fd, a, sizeof a);
  }

  // One connecting socket: read its request, then grant, refuse or answer a probe.
  void admit(int fd) {
    auto sock = std::make_shared<Socket>(fd);
    std::vector<uint8_t> req(pipewire::kRequestHead);
    if (!recvAll(fd, req.data(), req.size(), kHandshakeMs)) return;
    auto size = pipewire::requestSize(req.data());
    if (!size) return;
    req.resize(*size);
    if (!recvAll(fd, req.data() + pipewire::kRequestHead, *size - pipewire::kRequestHead, kHandshakeMs)) return;
    auto r = pipewire::decodeRequest(req);
    if (!r) return;
    if (r->name != key) return answer(fd, pipewire::Verdict::wrongName);
    std::unique_lock lock(m);
    if (closed) return;
    const bool free = state == State::listening;
    if (r->kind == pipewire::Kind::probe) return answer(fd, free ? pipewire::Verdict::granted : pipewire::Verdict::busy);
    if (!free) return answer(fd, pipewire::Verdict::busy);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return;
    // The client's word is taken only to lower its rights; its word on
    // whom it acts for only from the system or this server's own user, who
    // could act as anyone it names here anyway.
    const bool mayActAs = cred.uid == 0 || cred.uid == ::geteuid();
    const sec::Caller caller = r->actsAs && mayActAs ? sec::callerFor(*r->actsAs, true) : sec::callerFor(cred.uid, r->plain);
    if (!sec::accessAllowed(sd, caller, r->access, sec::kFileMapping)) return answer(fd, pipewire::Verdict::denied);
    answer(fd, pipewire::Verdict::granted);
    client = std::move(sock);
    clientPid = cred.pid;
    clientCaller = caller;
    state = State::connected;
    lock.unlock();
    changed.notify_all();
  }

  void acceptLoop() {
    while (true) {
      pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[1].revents) return;
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      try {
        admit(fd);
      } catch (const std::bad_alloc&) {
        // the socket closes with its holder; the client sees a refusal
      }
    }
  }
};

bool validServerModes(DWORD openMode, DWORD pipeMode, DWORD maxInstances) {
  const DWORD access = openMode & PIPE_ACCESS_DUPLEX;
  if (access == 0 || (openMode & ~(PIPE_ACCESS_DUPLEX | kOpenModeFlags))) return false;
  if ((pipeMode & ~kPipeRejectRemote) != (PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT)) return false;
  return maxInstances == 1;
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

struct Connection {
  std::shared_ptr<Socket> socket;
  pipewire::Verdict verdict;
  DWORD defaultTimeOut;
};

// Connects and asks; nothing when no server listens on the name.
std::optional<Connection> ask(const std::u16string& key, const std::string& path, pipewire::Kind kind, DWORD access) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  auto sock = std::make_shared<Socket>(fd);
  sockaddr_un a = addressOf(path);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  pipewire::Request r{kind, access, sec::actsAsPlainUser(), sec::actsAsUser(), key};
  const auto bytes = pipewire::encode(r);
  uint8_t answer[pipewire::kAnswerBytes];
  // A server that says nothing is as good as busy.
  if (!sendAll(fd, bytes.data(), bytes.size()) || !recvAll(fd, answer, sizeof answer, kHandshakeMs))
    return Connection{nullptr, pipewire::Verdict::busy, kDefaultTimeOutMs};
  const DWORD timeout = answer[1] | (answer[2] << 8) | (answer[3] << 16) | (static_cast<DWORD>(answer[4]) << 24);
  if (answer[0] > static_cast<uint8_t>(pipewire::Verdict::wrongName)) return std::nullopt;
  return Connection{std::move(sock), static_cast<pipewire::Verdict>(answer[0]), timeout};
}

}  // namespace

bool isPipeName(LPCWSTR name) {
  if (!name) return false;
  const size_t n = wide::boundedLength(name, kPipePrefix.size());
  return n >= kPipePrefix.size() && wide::equalsIgnoreCase(std::u16string_view(name, kPipePrefix.size()), kPipePrefix);
}

HANDLE openClient(LPCWSTR name, DWORD desiredAccess) {
  try {
    auto key = pipeKey(name);
    if (!key) return fail(ERROR_INVALID_NAME);
    auto path = socketPath(*key);
    if (!path) return fail(ERROR_PATH_NOT_FOUND);
    auto c = ask(*key, *path, pipewire::Kind::connect, desiredAccess);
    if (!c || c->verdict == pipewire::Verdict::wrongName) return fail(ERROR_FILE_NOT_FOUND);
    if (c->verdict == pipewire::Verdict::busy) return fail(ERROR_PIPE_BUSY);
    if (c->verdict == pipewire::Verdict::denied) return fail(ERROR_ACCESS_DENIED);
    auto end = std::make_shared<ClientEnd>();
    end->socket = std::move(c->socket);
    HANDLE h = handles::add(end);
    if (!h) return fail(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

bool clientCaller(HANDLE pipe, security::Caller* caller) {
  auto s = handles::get<Server>(pipe);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(s->m);
  if (s->state != State::connected) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  if (caller) *caller = s->clientCaller;
  return true;
}


bool readWithin(HANDLE pipe, void* buffer, DWORD toRead, DWORD* read, DWORD timeoutMs) {
  if (!read) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *read = 0;
  auto s = handles::get<Server>(pipe);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD error = 0;
  auto sock = s->connectedSocket(&error);
  if (!sock) {
    SetLastError(error);
    return false;
  }
  pid_t client = 0;
  {
    std::lock_guard lock(s->m);
    client = s->clientPid;
  }
  clock::PeerWait peer(client);
  const clock::Timeout end(timeoutMs);
  while (true) {
    // Polled even when the time has run out: what came meanwhile is read,
    // whether the time-out was zero or this thread had no processor.
    const bool last = end.expired();
    pollfd pf{sock->fd, POLLIN, 0};
    const int ready = ::poll(&pf, 1, last ? 0 : peer.pollMilliseconds(end));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) break;
    if (ready < 0 || last) {
      SetLastError(ERROR_SEM_TIMEOUT);
      return false;
    }
    peer.look();
  }
  if (!streamRead(sock->fd, buffer, toRead, read, &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace qv::platform::pipes

namespace pipes = qv::platform::pipes;

HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD, DWORD,
                        DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES security) {
  using namespace qv::platform;
  try {
    auto key = pipes::pipeKey(name);
    if (!key) return pipes::fail(ERROR_INVALID_NAME);
    if (!pipes::validServerModes(openMode, pipeMode, maxInstances)) return pipes::fail(ERROR_INVALID_PARAMETER);
    auto s = std::make_shared<pipes::Server>();
    if (security && security->lpSecurityDescriptor) {
      s->sd = security::decodeCallerBlock(security->lpSecurityDescriptor);
      if (!s->sd) return pipes::fail(ERROR_INVALID_SECURITY_DESCR);
    }
    auto path = pipes::socketPath(*key);
    if (!path) return pipes::fail(ERROR_PATH_NOT_FOUND);
    s->key = *key;
    s->path = *path;
    s->defaultTimeOut = defaultTimeOut ? defaultTimeOut : pipes::kDefaultTimeOutMs;
    s->lockFd = ::open((*path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (s->lockFd < 0) return pipes::fail(ERROR_ACCESS_DENIED);
    if (::flock(s->lockFd, LOCK_EX | LOCK_NB) != 0) return pipes::fail(ERROR_PIPE_BUSY);
    // A socket left by a server that died is in the way; we own the name now.
    ::unlink(path->c_str());
    s->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a = pipes::addressOf(*path);
    if (s->listenFd < 0 || ::bind(s->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(s->listenFd, pipes::kBacklog) != 0 || ::pipe2(s->wakeFds, O_CLOEXEC) != 0)
      return pipes::fail(ERROR_ACCESS_DENIED);
    ::chmod(path->c_str(), 0600);
    s->acceptor = std::thread([raw = s.get()] { raw->acceptLoop(); });
    HANDLE h = handles::add(s);
    if (!h) return pipes::fail(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return h;
  } catch (const std::bad_alloc&) {
    return pipes::fail(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::system_error&) {
    return pipes::fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped) {
  using namespace qv::platform;
  auto s = handles::get<pipes::Server>(pipe);
  if (!s || overlapped) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::unique_lock lock(s->m);
  if (s->state == pipes::State::connected) {
    SetLastError(ERROR_PIPE_CONNECTED);
    return FALSE;
  }
  s->state = pipes::State::listening;
  s->changed.wait(lock, [&] { return s->closed || s->state == pipes::State::connected; });
  if (s->closed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  using namespace qv::platform;
  auto s = handles::get<pipes::Server>(pipe);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(s->m);
  if (s->client) ::shutdown(s->client->fd, SHUT_RDWR);
  s->client.reset();
  s->state = pipes::State::disconnected;
  return TRUE;
}

BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout) {
  using namespace qv::platform;
  try {
    auto key = pipes::pipeKey(name);
    if (!key) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    auto path = pipes::socketPath(*key);
    if (!path) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    std::optional<clock::Timeout> end;
    if (timeout != NMPWAIT_WAIT_FOREVER && timeout != NMPWAIT_USE_DEFAULT_WAIT) end.emplace(timeout);
    while (true) {
      auto c = pipes::ask(*key, *path, pipewire::Kind::probe, 0);
      if (!c || c->verdict == pipewire::Verdict::wrongName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
      }
      if (c->verdict == pipewire::Verdict::granted) return TRUE;
      if (!end && timeout == NMPWAIT_USE_DEFAULT_WAIT) end.emplace(c->defaultTimeOut);
      if (end && end->expired()) {
        SetLastError(ERROR_SEM_TIMEOUT);
        return FALSE;
      }
      std::this_thread::sleep_for(pipes::kBusyRetry);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG clientProcessId) {
  using namespace qv::platform;
  auto s = handles::get<pipes::Server>(pipe);
  if (!s || !clientProcessId) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(s->m);
  if (s->state != pipes::State::connected) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return FALSE;
  }
  *clientProcessId = static_cast<ULONG>(s->clientPid);
  return TRUE;
}
