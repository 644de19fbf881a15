// FindWindow across the processes of the machine.
//
// Each process lists its top-level windows in the machine's store and, once
// it has one, listens on a socket of the run/ folder ("windows-<pid>") for
// what other processes send them. A request and its answer:
//
//   offset  size  field (little-endian)
//   0       1     kind: 0 send, 1 post
//   1       7     zero
//   8       8     the window's handle in its own process
//   16      4     message
//   20      4     zero
//   24      8     wParam
//   32      8     lParam
//   answer: 8     the result (0 when refused)
//
// Only messages that carry no pointer cross; the listener checks again
// what its peer sends, and answers only peers of the same user.
#include <dirent.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "machine/wide_text.h"
#include "machine/machine_db.h"
#include "machine/run_folder.h"
#include "platform/lasterror.h"
#include "platform/machine/ascii.h"
#include "platform/machine/wide.h"
#include "platform/machine/window_socket.h"
#include "platform/process.h"
#include "platform/window.h"
#include "user32/socket_io.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr uintptr_t kForeignBit = uintptr_t{1} << 62;
constexpr size_t kRequestBytes = 40;
constexpr size_t kAnswerBytes = 8;
constexpr size_t kMaxSocketPath = 100;
constexpr int kAnswerWaitMs = 30000;

struct ForeignRef {
  long pid = 0;
  uint64_t handle = 0;
};

struct Foreign {
  std::mutex m;
  std::vector<ForeignRef> refs;
  bool listening = false;
};

Foreign& foreign() {
  static Foreign f;
  return f;
}

bool pointerFree(UINT message) {
  return message == WM_NULL || message == WM_CLOSE || message == WM_SHOWWINDOW || message == WM_ENABLE ||
         message == WM_SYSCOMMAND || (message >= WM_USER && message <= 0xBFFF);
}

std::optional<std::string> socketPath(long pid) {
  auto folder = run::folder();
  if (!folder) return std::nullopt;
  const std::u16string name = wide::ascii(std::to_string(pid));
  return run::path(*folder, "windows-", name, "", kMaxSocketPath);
}

bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool readAll(int fd, uint8_t* p, size_t n) { return readWhole(fd, p, n, kAnswerWaitMs); }
bool writeAll(int fd, const uint8_t* p, size_t n) { return writeWhole(fd, p, n); }

void serve(int client) {
  ucred peer{};
  socklen_t length = sizeof peer;
  uint8_t request[kRequestBytes];
  uint8_t answer[kAnswerBytes] = {};
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() ||
      !readAll(client, request, sizeof request)) {
    ::close(client);
    return;
  }
  const bool post = request[0] == 1;
  const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(get64(request + 8)));
  const UINT message = static_cast<UINT>(get64(request + 16) & 0xFFFFFFFFu);
  const auto wParam = static_cast<WPARAM>(get64(request + 24));
  const auto lParam = static_cast<LPARAM>(get64(request + 32));
  bool published = false;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    published = w && !(w->style & WS_CHILD);
  }
  const bool deliverable = published && pointerFree(message);
  if (post) {
    // Answered before the post: the message may end this process (a quit),
    // and the poster must still hear that it was taken.
    put64(answer, deliverable ? 1 : 0);
    writeAll(client, answer, sizeof answer);
    ::close(client);
    if (deliverable) PostMessageW(window, message, wParam, lParam);
    return;
  }
  const LRESULT result = deliverable ? SendMessageW(window, message, wParam, lParam) : 0;
  put64(answer, static_cast<uint64_t>(result));
  writeAll(client, answer, sizeof answer);
  ::close(client);
}

// The socket this process made, for its removal from a signal handler:
// plain bytes set before the removal can run, published by the pid.
char gOwnSocket[PATH_MAX];
std::atomic<pid_t> gOwnSocketPid{0};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeSocketAndResignal(int signal) {
  qv::platform::removeWindowSocket();
  // Ends the process the way the signal would have without us.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The signals a program leaves to their default end the process, and the
// socket with it; a program's own handlers are left alone.
void removeOnEndingSignals() {
  for (const int s : kEndingSignals) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = &removeSocketAndResignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

void removeAtExit() { qv::platform::removeWindowSocket(); }

// The sockets of processes that ended without removing theirs (killed);
// one whose process lives, or may (another user's), stays.
void removeDeadProcessesSockets(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  constexpr std::string_view kPrefix = "windows-";
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.substr(0, kPrefix.size()) != kPrefix || name.size() == kPrefix.size() ||
        name.size() > kPrefix.size() + 9)
      continue;
    long pid = 0;
    bool digits = true;
    for (const char c : name.substr(kPrefix.size())) {
      digits = digits && c >= '0' && c <= '9';
      pid = pid * 10 + (c - '0');
    }
    if (!digits || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

void listen() {
  auto path = socketPath(static_cast<long>(::getpid()));
  auto folder = run::folder();
  if (!path || !folder || path->size() >= sizeof gOwnSocket) return;
  removeDeadProcessesSockets(*folder);
  std::memcpy(gOwnSocket, path->c_str(), path->size() + 1);
  gOwnSocketPid.store(::getpid());
  static const bool registered = (std::atexit(removeAtExit), true);
  (void)registered;
  removeOnEndingSignals();
  if (!serveEachClient(*path, serve)) gOwnSocketPid.store(0);
}

std::string utf8Of(const std::u16string& s) { return utf16ToUtf8(s).value_or(""); }

bool sameClass(const std::string& a, const std::string& b) { return ascii::toLower(a) == ascii::toLower(b); }

}  // namespace

bool isForeign(HWND handle) { return (reinterpret_cast<uintptr_t>(handle) & kForeignBit) != 0; }

void publish(HWND window, const std::u16string& className, const std::u16string& title, bool) {
  {
    std::lock_guard l(foreign().m);
    if (!foreign().listening) {
      foreign().listening = true;
      listen();
    }
  }
  const std::string cls = utf8Of(className), text = utf8Of(title);
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT OR REPLACE INTO top_windows(pid, handle, class, title) VALUES(?, ?, ?, ?)");
    s.bind(1, static_cast<int64_t>(::getpid())).bind(2, static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)));
    s.bind(3, cls).bind(4, text);
    s.run();
    return ERROR_SUCCESS;
  });
}

void withdraw(HWND window) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("DELETE FROM top_windows WHERE pid = ? AND handle = ?");
    s.bind(1, static_cast<int64_t>(::getpid())).bind(2, static_cast<int64_t>(reinterpret_cast<uintptr_t>(window)));
    s.run();
    return ERROR_SUCCESS;
  });
}

namespace {

std::optional<ForeignRef> refOf(HWND handle) {
  const uintptr_t index = reinterpret_cast<uintptr_t>(handle) & ~kForeignBit;
  std::lock_guard l(foreign().m);
  if (index >= foreign().refs.size()) return std::nullopt;
  return foreign().refs[index];
}

HWND foreignHandle(const ForeignRef& r) {
  std::lock_guard l(foreign().m);
  auto& refs = foreign().refs;
  for (size_t i = 0; i < refs.size(); ++i)
    if (refs[i].pid == r.pid && refs[i].handle == r.handle) return reinterpret_cast<HWND>(kForeignBit | i);
  refs.push_back(r);
  return reinterpret_cast<HWND>(kForeignBit | (refs.size() - 1));
}

bool listed(const ForeignRef& r) {
  bool found = false;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT 1 FROM top_windows WHERE pid = ? AND handle = ?");
    s.bind(1, static_cast<int64_t>(r.pid)).bind(2, static_cast<int64_t>(r.handle));
    found = s.step();
    return ERROR_SUCCESS;
  });
  return found;
}

}  // namespace

bool foreignAlive(HWND window) {
  auto r = refOf(window);
  return r && alive(r->pid) && listed(*r);
}

LRESULT sendForeign(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post) {
  if (!pointerFree(message)) {
    SetLastError(ERROR_INVALID_MESSAGE);
    return 0;
  }
  auto r = refOf(window);
  auto path = r ? socketPath(r->pid) : std::nullopt;
  if (!r || !path || !alive(r->pid)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path->c_str(), path->size() + 1);
  uint8_t request[kRequestBytes] = {};
  request[0] = post ? 1 : 0;
  put64(request + 8, r->handle);
  put64(request + 16, message);
  put64(request + 24, static_cast<uint64_t>(wParam));
  put64(request + 32, static_cast<uint64_t>(lParam));
  uint8_t answer[kAnswerBytes] = {};
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  writeAll(fd, request, sizeof request) && readAll(fd, answer, sizeof answer);
  ::close(fd);
  if (!ok) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<LRESULT>(get64(answer));
}

}  // namespace qv::platform::win

namespace qv::platform {

void removeWindowSocket() noexcept {
  if (win::gOwnSocketPid.load() == ::getpid()) ::unlink(win::gOwnSocket);
}

}  // namespace qv::platform

namespace win = qv::platform::win;

namespace {

HWND findWindow(const std::optional<std::u16string>& className, const std::optional<std::u16string>& title) {
  auto matches = [&](const std::u16string& cls, const std::u16string& text) {
    if (className && !win::sameClass(win::utf8Of(*className), win::utf8Of(cls))) return false;
    return !title || *title == text;
  };
  {
    std::lock_guard l(win::lock());
    auto all = win::topLevelWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (win::Window* w = win::find(*it); w && !w->destroying && matches(w->className, w->text)) return *it;
  }
  struct Row {
    long pid;
    uint64_t handle;
    std::string cls, title;
  };
  std::vector<Row> rows;
  qv::platform::db::transact(false, [&](qv::platform::db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT pid, handle, class, title FROM top_windows WHERE pid != ? ORDER BY rowid DESC");
    s.bind(1, static_cast<int64_t>(::getpid()));
    while (s.step()) rows.push_back({static_cast<long>(s.integer(0)), static_cast<uint64_t>(s.integer(1)), s.text(2), s.text(3)});
    return ERROR_SUCCESS;
  });
  for (const Row& r : rows) {
    if (!matches(qv::platform::utf8ToUtf16(r.cls), qv::platform::utf8ToUtf16(r.title))) continue;
    if (!win::alive(r.pid)) {
      // A process that ended without withdrawing its windows.
      qv::platform::db::transact(true, [&](qv::platform::db::Transaction& t) -> DWORD {
        auto s = t.prepare("DELETE FROM top_windows WHERE pid = ?");
        s.bind(1, static_cast<int64_t>(r.pid));
        s.run();
        return ERROR_SUCCESS;
      });
      continue;
    }
    return win::foreignHandle({r.pid, r.handle});
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

std::optional<std::u16string> searchNameOf(LPCSTR s) {
  if (!s) return std::nullopt;
  size_t n = 0;
  while (n < 1024 && s[n]) ++n;
  return qv::platform::ansi::widen(std::string_view(s, n));
}

std::optional<std::u16string> searchNameOf(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(s, qv::platform::wide::boundedLength(s, 1023));
}

}  // namespace

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  if (className && (reinterpret_cast<uintptr_t>(className) >> 16) == 0) className = nullptr;
  return findWindow(searchNameOf(className), searchNameOf(windowName));
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  if (className && (reinterpret_cast<uintptr_t>(className) >> 16) == 0) className = nullptr;
  return findWindow(searchNameOf(className), searchNameOf(windowName));
}
