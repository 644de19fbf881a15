// ScopedMachine: kept in the platform library so every module's tests share it.
#include "platform/machine/test_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sstream>
#include <signal.h>
#include <unistd.h>

extern char** environ;

#include "machine/machine.h"
#include "machine/test_hooks.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

// What /proc/<pid>/stat tells of a process whose environment reads empty.
struct ProcessStat {
  char state = '?';
  unsigned long flags = 0;
  unsigned long envStart = 0, envEnd = 0;
};

std::optional<ProcessStat> statOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold anything, parentheses too.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> f;
  for (std::string word; fields >> word;) f.push_back(word);
  // From the state (the third field) on: flags is the ninth, the
  // environment's bounds the fiftieth and fifty-first.
  constexpr size_t kFlags = 6, kEnvStart = 47, kEnvEnd = 48;
  if (f.size() <= kEnvEnd) return std::nullopt;
  ProcessStat s;
  s.state = f[0][0];
  s.flags = std::stoul(f[kFlags]);
  s.envStart = std::stoul(f[kEnvStart]);
  s.envEnd = std::stoul(f[kEnvEnd]);
  return s;
}

// Whether process `pid` runs on the machine at `root`: its environment
// names it. A process id used again by an unrelated process does not.
// While a process execs, its environment reads empty (the memory it was
// opened on is gone, or the new one has none yet), so an empty read is
// taken only once the process is gone, a kernel thread, or settled with
// an environment that is empty indeed.
bool runsOnMachine(pid_t pid, const std::string& root) {
  constexpr unsigned long kKernelThread = 0x00200000;
  // Only against a kernel that never settles; an exec ends in far fewer.
  constexpr int kMostReads = 100000;
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  std::string env;
  for (int read = 0; read < kMostReads; ++read) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    env.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!env.empty()) break;
    const std::optional<ProcessStat> s = statOf(pid);
    if (!s || s->state == 'Z' || s->state == 'X' || (s->flags & kKernelThread) ||
        (s->envEnd != 0 && s->envStart == s->envEnd))
      return false;
    ::sched_yield();
  }
  const std::string entry = "QV_MACHINE=" + root;
  for (size_t at = 0; at < env.size();) {
    const size_t end = std::min(env.find('\0', at), env.size());
    if (env.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Stops every process that still runs on the machine when it goes: a
// test that failed before it stopped what it (or a helper of it) started
// would leave them running on a machine that is gone. Found by their
// environment, not the machine's store, which may already be gone when a
// static machine ends with the program.
void stopMachineProcesses(const std::string& root) {
  std::error_code ec;
  const pid_t self = ::getpid();
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    if (pid != self && runsOnMachine(pid, root)) ::kill(pid, SIGKILL);
  }
}

}  // namespace

namespace {

// A new folder for a machine under TMPDIR, or "" when none can be made.
std::string newRootFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvmachine-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

ScopedMachine::ScopedMachine() : previous_(machineRootIfChosen()) {
  root_ = newRootFolder();
  if (root_.empty()) {
    std::perror("ScopedMachine: mkdtemp");
    std::abort();
  }
  setMachineRoot(root_);
}

std::shared_ptr<const std::string> makeMachineRoot() {
  const std::string root = newRootFolder();
  if (root.empty()) return nullptr;
  return std::shared_ptr<const std::string>(new std::string(root), [](const std::string* gone) {
    stopMachineProcesses(*gone);
    std::error_code ec;
    fs::remove_all(*gone, ec);
    delete gone;
  });
}

ScopedMachine::ScopedMachine(const std::string& callersRoot)
    : root_(callersRoot), previous_(machineRootIfChosen()), removeRoot_(false) {
  setMachineRoot(root_);
}

namespace {

std::vector<std::string> environmentNow() {
  std::vector<std::string> all;
  for (char** e = environ; e && *e; ++e) all.emplace_back(*e);
  return all;
}

// Variables a test set or removed go back; the others are left alone.
void restoreEnvironment(const std::vector<std::string>& saved) {
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (const std::string& entry : environmentNow()) {
    const std::string name = nameOf(entry);
    const bool kept = std::any_of(saved.begin(), saved.end(), [&](const std::string& s) { return nameOf(s) == name; });
    if (!kept) ::unsetenv(name.c_str());
  }
  for (const std::string& entry : saved) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq);
    const char* now = std::getenv(name.c_str());
    if (!now || entry.compare(eq + 1, std::string::npos, now) != 0) ::setenv(name.c_str(), entry.c_str() + eq + 1, 1);
  }
}

}  // namespace

ScopedMachine::ProcessState::ProcessState() : environment(environmentNow()) {
  const hooks::TestHooks& h = hooks::testHooks();
  if (h.processPaths) paths = h.processPaths();
}

// Before the root goes back: the desktop that ends is this machine's, and a
// window withdraws from the machine it was shown on.
void ScopedMachine::restoreProcess() const {
  const hooks::TestHooks& h = hooks::testHooks();
  if (h.endDesktop) h.endDesktop();
  if (h.restoreProcessPaths) h.restoreProcessPaths(process_.paths);
  restoreEnvironment(process_.environment);
}

ScopedMachine::~ScopedMachine() {
  if (removeRoot_) stopMachineProcesses(root_);
  restoreProcess();
  if (previous_)
    setMachineRoot(*previous_);
  else
    hooks::testHooks().forgetMachineRoot();
  std::error_code ec;
  if (removeRoot_) fs::remove_all(root_, ec);
}

std::string ScopedMachine::hostPath(std::string_view windowsPath) const {
  return toHostPath(windowsPath).value_or(std::string());
}

std::string ScopedMachine::writeFile(std::string_view windowsPath, std::string_view contents) const {
  std::string host = hostPath(windowsPath);
  if (host.empty()) return host;
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  std::ofstream f(host, std::ios::binary | std::ios::trunc);
  f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return host;
}

std::string ScopedMachine::writeFile(std::string_view windowsPath, const std::vector<uint8_t>& contents) const {
  return writeFile(windowsPath,
                   std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string ScopedMachine::writeArgumentRecorder(std::string_view windowsPath, std::string_view record) const {
  const std::string script = "#!/bin/sh\n"
                             "group=$(cut -d' ' -f5 /proc/$$/stat)\n"
                             "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"group $group of $$\"; }"
                             " > \"$QV_MACHINE/" + std::string(record) + "\"\n";
  std::string host = writeFile(windowsPath, script);
  std::error_code ec;
  if (!host.empty()) fs::permissions(host, fs::perms::owner_all, ec);
  return host;
}

std::vector<std::string> ScopedMachine::readLines(std::string_view file) const {
  std::ifstream in(root_ + "/" + std::string(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ScopedMachine::setClassesDefault(const std::u16string& key, const std::u16string& value) const {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(value.c_str());
  const LONG rc = RegSetValueExW(k, nullptr, 0, REG_SZ, bytes, static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

}  // namespace qv::platform
