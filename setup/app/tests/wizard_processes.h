// The wizard as processes, for the end-to-end tests: `setup` started from
// the medium in D: without /S, and qvstoryboard's record of scripted runs:
// the log, what the helper stand-ins were asked, the window tree of every
// step, the machine afterwards and the exit code.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/testing/switches.h"
#include "platform/machine/test_machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "support/child_process.h"
#include "support/setup_machine.h"

namespace wizard_processes {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

constexpr DWORD kRunTimeoutMs = 120000;
constexpr auto kStoryTimeout = std::chrono::minutes(3);
inline constexpr std::pair<const char*, const char*> kStandIns[] = {
    {"qxrun.so", "D:\\data\\qxrun.dll"},   {"qxutil.so", "D:\\data\\qxutil.dll"}, {"qxdiag.so", "D:\\data\\qxdiag.dll"},
    {"qxNetMan.so", "D:\\data\\qxNetMan.dll"}, {"qxpre.so", "D:\\data\\qxpre.dll"}, {"qxres.so", "D:\\qxres.dll"},
};
// The wizard frame's class, "%s Installer Program" of the medium's program name.
constexpr const char* kFrameClass = "Quorvin Printer Installer Program Installer Program";
constexpr const char* kProductKey = "Quorvin Printer Installer Program\\Install";

inline size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The frame of one step's window tree: its rectangle and caption.
struct FrameLine {
  RECT rect{};
  std::string caption;
  DWORD style = 0, exStyle = 0;
};

inline std::optional<FrameLine> frameOf(const std::string& tree) {
  const std::string head = std::string(kFrameClass) + " id=";
  for (size_t at = tree.find(head); at != std::string::npos; at = tree.find(head, at + 1)) {
    if (at != 0 && tree[at - 1] != '\n') continue;
    const std::string line = tree.substr(at, tree.find('\n', at) - at);
    FrameLine f;
    unsigned style = 0, exStyle = 0;
    const size_t s = line.find(" style=");
    if (std::sscanf(line.c_str() + s, " style=0x%x exstyle=0x%x rect=%d,%d,%d,%d", &style, &exStyle, &f.rect.left,
                    &f.rect.top, &f.rect.right, &f.rect.bottom) != 6)
      return std::nullopt;
    f.style = style;
    f.exStyle = exStyle;
    const size_t quote = line.find(" \"");
    if (quote != std::string::npos && line.back() == '"') f.caption = line.substr(quote + 2, line.size() - quote - 3);
    return f;
  }
  return std::nullopt;
}

// One text replaced in a file of the medium (a path below its folder), its
// configure file unless another is named.
struct Edit {
  const char* from;
  const char* to;
  const char* file = "data/qxinst.ssi";
};

inline void writeHostFile(const fs::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The test medium copied into the folder `to`, with the edits made.
inline void copyEditedMedium(const fs::path& to, const std::vector<Edit>& edits) {
  fs::copy(QV_SETUP_MEDIUM, to, fs::copy_options::recursive);
  for (const Edit& e : edits) {
    const fs::path file = to / e.file;
    std::string text = readHost(file.string());
    const size_t at = text.find(e.from);
    EXPECT_NE(at, std::string::npos) << e.file << ": " << e.from;
    if (at == std::string::npos) continue;
    text.replace(at, std::string(e.from).size(), e.to);
    writeHostFile(file, text);
  }
}

// What qvstoryboard left of a run.
struct Story {
  int exit = -1;
  std::string log, helpers, machine;
  std::vector<std::string> steps;      // the window trees, in order
  size_t pictures = 0;                 // the steps with their PNG
  std::vector<std::string> snapshots;  // the script's snapshots of the machine, in order
  std::vector<std::string> captions() const {
    std::vector<std::string> shown;
    for (const std::string& s : steps)
      if (auto f = frameOf(s); f && !(f->style & WS_DISABLED) && (f->style & WS_VISIBLE) &&
                               (shown.empty() || shown.back() != f->caption))
        shown.push_back(f->caption);
    return shown;
  }
};

// What qvstoryboard left in its output folder, its exit code apart.
inline Story readStory(const fs::path& out) {
  Story s;
  s.log = readHost((out / "setup.log").string());
  s.helpers = readHost((out / "helpers.txt").string());
  s.machine = readHost((out / "machine.txt").string());
  for (unsigned n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "step-%03u.txt", n);
    if (!fs::exists(out / "steps" / name)) break;
    s.steps.push_back(readHost((out / "steps" / name).string()));
    fs::path picture = out / "steps" / name;
    picture.replace_extension(".png");
    if (fs::exists(picture) && fs::file_size(picture) > 0) ++s.pictures;
  }
  for (unsigned n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03u.txt", n);
    if (!fs::exists(out / "steps" / name)) break;
    s.snapshots.push_back(readHost((out / "steps" / name).string()));
  }
  return s;
}

class WizardProcesses : public ::testing::Test {
 protected:
  ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:", u"USB001"});
    qv::setup::testing::shareBaseLocaleWithChildren();
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    for (const auto& [file, where] : kStandIns) copyHost(std::string(QV_SETUP_FAKES) + "/" + file, where);
    copyHost(QV_SETUP_PROGRAM, "D:\\Setup.exe");
  }

  void TearDown() override {
    // Every process a case started ends with it, by its id.
    for (HANDLE p : running) {
      ::kill(static_cast<pid_t>(GetProcessId(p)), SIGTERM);
      WaitForSingleObject(p, kRunTimeoutMs);
      CloseHandle(p);
    }
    unsetenv("QV_DIALOG_SCRIPT");
  }

  void copyHost(const std::string& host, const char* windowsPath) {
    const std::string at = machine.writeFile(windowsPath, "");
    fs::copy_file(host, at, fs::copy_options::overwrite_existing);
    fs::permissions(at, fs::perms::owner_exec, fs::perm_options::add);
  }

  HANDLE start(const char* parameters = "") {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = "D:\\Setup.exe";
    info.lpParameters = parameters;
    EXPECT_TRUE(ShellExecuteExA(&info)) << GetLastError();
    return info.hProcess;
  }

  DWORD finish(HANDLE process) {
    EXPECT_EQ(WaitForSingleObject(process, kRunTimeoutMs), WAIT_OBJECT_0);
    DWORD code = 0xFFFF;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }

  // The log of the n-th run (Setup.exe.log, then Setup.exe0.log ...).
  std::string log(int n) const {
    const std::string name = n == 0 ? "Setup.exe.log" : "Setup.exe" + std::to_string(n - 1) + ".log";
    return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\" + name));
  }

  // Waits for a line a running process writes to its log; false once the
  // process ended without it.
  bool awaitLog(HANDLE process, int n, const std::string& line) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMs);
    while (log(n).find(line) == std::string::npos) {
      if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return log(n).find(line) != std::string::npos;
      if (std::chrono::steady_clock::now() > until) return false;
    }
    return true;
  }

  // qvstoryboard on a copy of the medium with the edits, under the given
  // script, with qvstoryboard's further options (--args, --machine) if any.
  Story tell(const std::string& script, const std::vector<Edit>& edits = {}, const std::string& printer = "",
             const std::vector<std::string>& options = {}) {
    const fs::path root = machine.root();
    const fs::path medium = root / ("medium-" + std::to_string(++stories));
    copyEditedMedium(medium, edits);
    const fs::path scriptFile = root / ("story-" + std::to_string(stories) + ".txt");
    writeHostFile(scriptFile, script);
    const fs::path out = root / ("story-" + std::to_string(stories));
    std::vector<std::string> args = {"--medium", medium.string(), "--script", scriptFile.string(), "--out", out.string()};
    if (!printer.empty()) args.insert(args.end(), {"--printer", printer});
    args.insert(args.end(), options.begin(), options.end());
    qv::platform::testing::ChildProcess storyboard(QV_STORYBOARD, args, machine.root());
    const int exit = storyboard.wait(kStoryTimeout);
    Story s = readStory(out);
    s.exit = exit;
    return s;
  }

  std::vector<HANDLE> running;
  int stories = 0;
};

// The welcome page's Next leads into the interactive install.
inline constexpr Edit kInteractiveInstall = {"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = NORMAL.DESTINATION"};

class InteractiveRuns : public WizardProcesses {
 protected:
  void SetUp() override {
    WizardProcesses::SetUp();
    copyHost(std::string(QV_SETUP_FAKES) + "/qxDelAll", "D:\\data\\qxDelAll.exe");
    edit("D:\\data\\qxinst.ssi", kInteractiveInstall.from, kInteractiveInstall.to);
    edit("D:\\data\\qxinst.ssi", "CMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = NORMAL.MAINTENANCE-uninstall",
         "CMD_TYPE = CT_COMMAND\nCMD_PARAM1 = INTERACTIVE_UNINSTALL");
    // Printers are the installer library's work here; a shortcut the
    // uninstall keeps would stay behind.
    edit("D:\\Setup.dat", "DEVICE_INSTALL = 0x1", "DEVICE_INSTALL = 0");
    edit("D:\\Setup.dat", "SHORTCUT.MANUAL\n", "");
  }
  void edit(const char* file, const std::string& from, const std::string& to) {
    std::string content = readHost(machine.hostPath(file));
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    machine.writeFile(file, content);
  }
  // Runs D:\Setup.exe with the parameters under the script to its end.
  DWORD runScripted(const char* parameters, const std::string& script) {
    const std::string file = machine.root() + "/script-" + std::to_string(++scripts) + ".txt";
    writeHostFile(file, script);
    setenv("QV_DIALOG_SCRIPT", file.c_str(), 1);
    setenv("QV_SCRIPT_LOG", "C:\\WINDOWS\\Temp\\Setup.exe.log", 1);
    const DWORD code = finish(start(parameters));
    unsetenv("QV_SCRIPT_LOG");
    return code;
  }
  // Waits until a recorded step shows the text and a later one no longer
  // does (*next: the first step not looked at yet); false once the process
  // ended first.
  bool awaitShownThenGone(HANDLE process, const std::string& text, unsigned* next) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMs);
    bool shown = false;
    for (;;) {
      char name[32];
      std::snprintf(name, sizeof name, "/dialogs/step-%03u.txt", *next);
      const std::string step = machine.root() + name;
      if (fs::exists(step)) {
        ++*next;
        const bool has = readHost(step).find(text) != std::string::npos;
        if (shown && !has) return true;
        shown |= has;
        continue;
      }
      if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0 || std::chrono::steady_clock::now() > until) return false;
    }
  }
  // Writes a held file's content into its pipe once the copy reads it; a
  // copy stopped before it never does, and the process ends.
  static void release(HANDLE process, const std::string& pipe) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMs);
    int fd = -1;
    while ((fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      ASSERT_EQ(errno, ENXIO) << pipe;
      if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) return;
      ASSERT_LT(std::chrono::steady_clock::now(), until) << pipe << " neither read nor the run ended";
    }
    const std::string content = "held file\r\n";
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  int scripts = 0;
};

}  // namespace wizard_processes
