// CreateProcessW: the rundll32 stand-in and the registered browser as host
// processes, the start journal and the children this process can wait for.
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string_view>
#include <thread>

#include "platform/machine/ascii.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/machine/clock.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/machine/wide.h"
#include "platform/machine/wide_case.h"
#include "kernel32/process_handle.h"

extern char** environ;

namespace qv::platform::process {
namespace {

// The registered browser: HKEY_CLASSES_ROOT\.htm names a class whose open
// command starts it; each value is read whole up to this many characters.
constexpr DWORD kMaxClassesValueChars = 260;
constexpr char16_t kPageExtension[] = u".htm";
constexpr char16_t kOpenCommand[] = u"\\shell\\open\\command";
constexpr int kSignalExitBase = 128;
// Where the build put the stand-in; never looked up by name.
constexpr char kRundllHost[] = QV_RUNDLL32_HOST;
constexpr std::string_view kRundllNames[] = {"rundll32", "rundll32.exe"};

std::mutex childrenMutex;
std::map<pid_t, std::shared_ptr<ProcessState>>& children() {
  static std::map<pid_t, std::shared_ptr<ProcessState>> m;
  return m;
}

void reapLater(pid_t pid, std::shared_ptr<ProcessState> state) {
  std::thread([pid, state] {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    std::lock_guard l(state->m);
    state->done = true;
    if (r == pid && WIFEXITED(status))
      state->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    else if (r == pid && WIFSIGNALED(status))
      state->exitCode = static_cast<DWORD>(kSignalExitBase + WTERMSIG(status));
    else
      state->exitCode = 1;
    state->ended.notify_all();
  }).detach();
}

// The first word of a command line by the Windows rules: quoted or up to a blank.
std::u16string_view firstWord(std::u16string_view line) {
  size_t i = line.find_first_not_of(u" \t");
  if (i == std::u16string_view::npos) return {};
  if (line[i] == u'"') {
    const size_t end = line.find(u'"', i + 1);
    return line.substr(i + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - i - 1);
  }
  const size_t end = line.find_first_of(u" \t", i);
  return line.substr(i, end == std::u16string_view::npos ? std::u16string_view::npos : end - i);
}

bool isRundll(std::u16string_view program) {
  const auto utf8 = utf16ToUtf8(program);
  if (!utf8) return false;
  for (std::string_view name : kRundllNames)
    if (ascii::equalsIgnoreCase(*utf8, name)) return true;
  return false;
}

std::vector<uint8_t> bytes(std::u16string_view s) {
  std::vector<uint8_t> out;
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

std::u16string text(const std::vector<uint8_t>& b) {
  std::u16string out;
  for (size_t i = 0; i + 1 < b.size(); i += 2) out += static_cast<char16_t>(b[i] | b[i + 1] << 8);
  return out;
}

// Arguments as one blob: each followed by a NUL (none can hold one).
std::vector<uint8_t> joined(const std::vector<std::string>& arguments) {
  std::vector<uint8_t> out;
  for (const std::string& a : arguments) {
    out.insert(out.end(), a.begin(), a.end());
    out.push_back(0);
  }
  return out;
}

std::vector<std::string> split(const std::vector<uint8_t>& b) {
  std::vector<std::string> out;
  std::string current;
  for (uint8_t c : b) {
    if (c != 0) {
      current.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back(std::move(current));
    current.clear();
  }
  return out;
}

bool journal(const Started& s) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
           auto st = t.prepare(
               "INSERT INTO process_starts(command_line, flags, show, pid, program, arguments) VALUES(?, ?, ?, ?, ?, ?)");
           st.bind(1, bytes(s.commandLine)).bind(2, int64_t{s.creationFlags}).bind(3, int64_t{s.showCommand});
           st.bind(4, s.processId);
           st.bind(5, std::vector<uint8_t>(s.program.begin(), s.program.end())).bind(6, joined(s.arguments));
           st.run();
           return ERROR_SUCCESS;
         }) == ERROR_SUCCESS;
}

// The default value of a classes key; nothing when it is missing, not text or too long.
std::optional<std::u16string> classesDefault(const std::u16string& key) {
  HKEY open = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &open) != ERROR_SUCCESS) return std::nullopt;
  std::u16string value(kMaxClassesValueChars + 1, u'\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(value.size() * sizeof(WCHAR));
  const LONG rc = RegQueryValueExW(open, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
  RegCloseKey(open);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  value.resize(size / sizeof(WCHAR));
  while (!value.empty() && value.back() == u'\0') value.pop_back();
  if (value.empty()) return std::nullopt;
  return value;
}

// The program that HKEY_CLASSES_ROOT registers to open web pages, as its
// open command names it; empty when none is registered.
std::u16string registeredBrowser() {
  const auto pageClass = classesDefault(kPageExtension);
  if (!pageClass) return {};
  const auto command = classesDefault(*pageClass + kOpenCommand);
  return command ? std::u16string(firstWord(*command)) : std::u16string();
}

bool isRegisteredBrowser(std::u16string_view program) {
  if (program.empty()) return false;
  const std::u16string browser = registeredBrowser();
  return !browser.empty() && wide::equalsIgnoreCase(program, browser);
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

DWORD ProcessHandle::wait(DWORD milliseconds) {
  std::unique_lock l(state->m);
  if (milliseconds == INFINITE) {
    state->ended.wait(l, [&] { return state->done; });
  } else {
    clock::PeerWait peer(pid);
    const clock::Timeout end(milliseconds);
    while (!state->done) {
      if (end.expired()) return WAIT_TIMEOUT;
      state->ended.wait_for(l, peer.slice(end));
      peer.look();
    }
  }
  return WAIT_OBJECT_0;
}

std::shared_ptr<ProcessHandle> adopt(pid_t pid) {
  auto process = std::make_shared<ProcessHandle>();
  process->pid = pid;
  process->state = std::make_shared<ProcessState>();
  {
    std::lock_guard l(childrenMutex);
    children()[pid] = process->state;
  }
  reapLater(pid, process->state);
  return process;
}

std::vector<Started> started() {
  std::vector<Started> out;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT command_line, flags, show, pid, program, arguments FROM process_starts ORDER BY id");
    while (s.step()) {
      const std::vector<uint8_t> program = s.blob(4);
      out.push_back({text(s.blob(0)), static_cast<DWORD>(s.integer(1)), static_cast<WORD>(s.integer(2)),
                     s.integer(3), std::string(program.begin(), program.end()), split(s.blob(5))});
    }
    return ERROR_SUCCESS;
  });
  return out;
}

std::optional<DWORD> waitForChild(int64_t processId, DWORD milliseconds) {
  std::shared_ptr<ProcessState> state;
  {
    std::lock_guard l(childrenMutex);
    const auto it = children().find(static_cast<pid_t>(processId));
    if (it == children().end()) return std::nullopt;
    state = it->second;
  }
  ProcessHandle h;
  h.state = state;
  if (h.wait(milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  std::lock_guard l(state->m);
  return state->exitCode;
}

std::shared_ptr<ProcessHandle> startMachineChild(const MachineChild& child, int& error) {
  std::vector<std::string> env;
  auto isOwn = [&](std::string_view v) {
    if (v.rfind("QV_MACHINE=", 0) == 0) return true;
    for (const auto& [name, value] : child.env)
      if (v.size() > name.size() && v.rfind(name, 0) == 0 && v[name.size()] == '=') return true;
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!isOwn(*e)) env.emplace_back(*e);
  env.push_back("QV_MACHINE=" + machineRoot());
  for (const auto& [name, value] : child.env) env.push_back(name + "=" + value);
  std::vector<std::string> args = child.args;
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!child.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
  if (child.discardOutput) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (child.newProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return nullptr;
  return adopt(pid);
}

}  // namespace qv::platform::process

namespace {

namespace qp = qv::platform;

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, void*, void*, BOOL, DWORD creationFlags, LPVOID,
                    LPCWSTR, STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation) {
  namespace proc = qp::process;
  if (!commandLine || !startupInfo || startupInfo->cb != sizeof(STARTUPINFOW) || !processInformation)
    return proc::fail(ERROR_INVALID_PARAMETER);
  *processInformation = {};
  try {
    const std::u16string_view line(commandLine);
    const std::u16string_view program = applicationName ? std::u16string_view(applicationName) : proc::firstWord(line);
    const auto utf8 = qp::utf16ToUtf8(line);
    const auto programUtf8 = qp::utf16ToUtf8(program);
    if (!utf8 || !programUtf8) return proc::fail(ERROR_NO_UNICODE_TRANSLATION);
    // The stand-in gets its line through the environment; the browser gets
    // its arguments split by the Windows rules, with no shell in between.
    std::vector<std::string> args;
    if (proc::isRundll(program)) {
      args.push_back(proc::kRundllHost);
    } else if (proc::isRegisteredBrowser(program)) {
      // Only by a full path: nothing is searched for, not even in the current folder.
      const auto host = qp::toHostPath(*programUtf8);
      if (!host) return proc::fail(ERROR_PATH_NOT_FOUND);
      if (host->empty() || host->front() != '/') return proc::fail(ERROR_FILE_NOT_FOUND);
      args = qp::shell::splitCommandLine(*utf8);
      if (args.empty()) return proc::fail(ERROR_FILE_NOT_FOUND);
      args.erase(args.begin());  // its own name, replaced by its path
      args.insert(args.begin(), *host);
    } else {
      return proc::fail(ERROR_FILE_NOT_FOUND);
    }
    const WORD show = (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : static_cast<WORD>(SW_SHOWNORMAL);
    proc::MachineChild child;
    child.args = args;
    child.env = {{"QV_COMMAND_LINE", *utf8}, {"QV_SHOW_COMMAND", std::to_string(show)}};
    child.newProcessGroup = (creationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
    int r = 0;
    auto process = proc::startMachineChild(child, r);
    if (!process) return proc::fail(r == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    const pid_t pid = process->pid;
    proc::journal({std::u16string(line), creationFlags, show, pid, args.front(), {args.begin() + 1, args.end()}});
    processInformation->hProcess = qp::handles::add(process);
    processInformation->hThread = qp::handles::add(process);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    if (!processInformation->hProcess || !processInformation->hThread) return proc::fail(ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return proc::fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}
