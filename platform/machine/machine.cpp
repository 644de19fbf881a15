// The machine root: chosen once from the environment, or set by tests.
#include "machine/machine.h"
#include "machine/test_hooks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// The root is made private to the user; a folder that was there already is
// taken as it is, never re-moded: it may be one others share (a temporary
// folder), whose files are theirs. A program pointed at one where others
// may make or replace files refuses to start, naming it, since the
// machine's store and sockets would be theirs to replace; a test that
// chooses its root itself is trusted. Its drive is there from the start so
// that files written at the top of C: have a parent.
void createMachineDirectories(const std::string& root, bool refuseShared) {
  std::error_code ec;
  std::filesystem::path p(root);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (::mkdir(root.c_str(), kPrivateDirMode) != 0) {
    struct stat st {};
    if (errno != EEXIST || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (refuseShared && (st.st_mode & 022) != 0) {
      std::fprintf(stderr,
                   "%s: the machine folder %s lets other users write in it (mode %04o); QV_MACHINE must name a folder "
                   "only its user can write in, or one that does not exist yet\n",
                   program_invocation_short_name, root.c_str(), static_cast<unsigned>(st.st_mode & 07777));
      std::fflush(stdout);
      ::_exit(1);
    }
  }
  ::mkdir((root + "/drive_c").c_str(), kPrivateDirMode);
}

const std::string& adoptRoot(std::string root, bool refuseShared) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  createMachineDirectories(root, refuseShared);
  const std::string& kept = chosenRoots().emplace_back(std::move(root));
  currentRoot.store(&kept);
  return kept;
}

}  // namespace

const std::string& machineRoot() {
  if (const std::string* r = currentRoot.load()) return *r;
  std::lock_guard lock(rootMutex());
  if (const std::string* r = currentRoot.load()) return *r;
  return adoptRoot(defaultRoot(), true);
}

void setMachineRoot(const std::string& root) {
  std::lock_guard lock(rootMutex());
  adoptRoot(root, false);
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
