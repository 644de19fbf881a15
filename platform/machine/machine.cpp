// The machine root: chosen once from the environment, or set by tests.
#include "machine/machine.h"
#include "machine/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::platform {
namespace {

constexpr mode_t kPrivateDirMode = 0700;

std::mutex& rootMutex() {
  static std::mutex m;
  return m;
}

// Every root ever chosen stays alive, so a reference handed out by
// machineRoot() never dangles when a test switches roots on another thread.
std::deque<std::string>& chosenRoots() {
  static std::deque<std::string> roots;
  return roots;
}

std::atomic<const std::string*> currentRoot{nullptr};

std::string homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string defaultRoot() {
  if (const char* m = std::getenv("QV_MACHINE"); m && *m) return m;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is absolute.
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeDirectory() + "/.local/share";
  return base + "/qvdriver/machine";
}

// The root is private to the user, also when the user made it beforehand
// with a laxer mode (the folders inside are reached only through it); its
// drive is there from the start so that files written at the top of C:
// have a parent.
void createMachineDirectories(const std::string& root) {
  std::error_code ec;
  std::filesystem::path p(root);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (::mkdir(root.c_str(), kPrivateDirMode) != 0) {
    struct stat st {};
    if (errno != EEXIST || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (st.st_uid == ::getuid() && (st.st_mode & 077) != 0) ::chmod(root.c_str(), st.st_mode & 07700);
  }
  ::mkdir((root + "/drive_c").c_str(), kPrivateDirMode);
}

const std::string& adoptRoot(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  createMachineDirectories(root);
  const std::string& kept = chosenRoots().emplace_back(std::move(root));
  currentRoot.store(&kept);
  return kept;
}

}  // namespace

const std::string& machineRoot() {
  if (const std::string* r = currentRoot.load()) return *r;
  std::lock_guard lock(rootMutex());
  if (const std::string* r = currentRoot.load()) return *r;
  return adoptRoot(defaultRoot());
}

void setMachineRoot(const std::string& root) {
  std::lock_guard lock(rootMutex());
  adoptRoot(root);
}

std::optional<std::string> machineRootIfChosen() {
  if (const std::string* r = currentRoot.load()) return *r;
  return std::nullopt;
}

const std::string* chosenMachineRoot() { return currentRoot.load(); }

namespace {

void forgetMachineRoot() {
  std::lock_guard lock(rootMutex());
  currentRoot.store(nullptr);
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().forgetMachineRoot = &forgetMachineRoot, true);

}  // namespace
}  // namespace qv::platform
