// The wizard as processes: `setup` started from the medium in D: without
// /S, a second copy beside it, and qvstoryboard's record of scripted runs:
// the log, what the helper stand-ins were asked, the window tree of every
// step, the machine afterwards and the exit code.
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

namespace wizard_e2e_test {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

constexpr DWORD kRunTimeoutMs = 120000;
constexpr auto kStoryTimeout = std::chrono::minutes(3);
const std::pair<const char*, const char*> kStandIns[] = {
    {"qxrun.so", "D:\\data\\qxrun.dll"},   {"qxutil.so", "D:\\data\\qxutil.dll"}, {"qxdiag.so", "D:\\data\\qxdiag.dll"},
    {"qxNetMan.so", "D:\\data\\qxNetMan.dll"}, {"qxpre.so", "D:\\data\\qxpre.dll"}, {"qxres.so", "D:\\qxres.dll"},
};
// The wizard frame's class, "%s Installer Program" of the medium's program name.
constexpr const char* kFrameClass = "Quorvin Printer Installer Program Installer Program";
constexpr const char* kProductKey = "Quorvin Printer Installer Program\\Install";
// The welcome page's DLG_RECT (DLG_COMMON's) and the default screen.
constexpr LONG kPageWidth = 480, kPageHeight = 320;
constexpr LONG kScreenWidth = 1024, kScreenHeight = 768;

size_t count(const std::string& text, const std::string& part) {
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

std::optional<FrameLine> frameOf(const std::string& tree) {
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

// One text replaced in the medium's configure file.
struct Edit {
  const char* from;
  const char* to;
};

// What qvstoryboard left of a run.
struct Story {
  int exit = -1;
  std::string log, helpers, machine;
  std::vector<std::string> steps;  // the window trees, in order
  size_t pictures = 0;             // the steps with their PNG
  std::vector<std::string> captions() const {
    std::vector<std::string> shown;
    for (const std::string& s : steps)
      if (auto f = frameOf(s); f && !(f->style & WS_DISABLED) && (f->style & WS_VISIBLE) &&
                               (shown.empty() || shown.back() != f->caption))
        shown.push_back(f->caption);
    return shown;
  }
};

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

  // qvstoryboard on a copy of the medium with the configure file edited,
  // under the given script.
  Story tell(const std::string& script, const std::vector<Edit>& edits = {}, const std::string& printer = "") {
    const fs::path root = machine.root();
    const fs::path medium = root / ("medium-" + std::to_string(++stories));
    fs::copy(QV_SETUP_MEDIUM, medium, fs::copy_options::recursive);
    const fs::path configure = medium / "data" / "qxinst.ssi";
    std::string text = readHost(configure.string());
    for (const Edit& e : edits) {
      const size_t at = text.find(e.from);
      EXPECT_NE(at, std::string::npos) << e.from;
      if (at != std::string::npos) text.replace(at, std::string(e.from).size(), e.to);
    }
    writeHostFile(configure, text);
    const fs::path scriptFile = root / ("story-" + std::to_string(stories) + ".txt");
    writeHostFile(scriptFile, script);
    const fs::path out = root / ("story-" + std::to_string(stories));
    std::vector<std::string> args = {"--medium", medium.string(), "--script", scriptFile.string(), "--out", out.string()};
    if (!printer.empty()) args.insert(args.end(), {"--printer", printer});
    qv::platform::testing::ChildProcess storyboard(QV_STORYBOARD, args, machine.root());
    Story s;
    s.exit = storyboard.wait(kStoryTimeout);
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
    return s;
  }

  static void writeHostFile(const fs::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  std::vector<HANDLE> running;
  int stories = 0;
};

TEST_F(WizardProcesses, SecondCopyBringsUpTheFirstAndEnds) {
  setenv("QV_DIALOG_SCRIPT", QV_SETUP_TEST_DATA "/hold_wizard.txt", 1);
  HANDLE first = start();
  ASSERT_NE(first, nullptr);
  running.push_back(first);
  ASSERT_TRUE(awaitLog(first, 0, "]  Start installation\r\n")) << log(0);

  unsetenv("QV_DIALOG_SCRIPT");
  EXPECT_EQ(finish(start()), 1u);
  const std::string second = log(1);
  EXPECT_NE(second.find("]  The installer is already running\r\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("Start installation"), std::string::npos);
  // The first copy goes on.
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(first, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

TEST_F(WizardProcesses, StoryboardRecordsEveryStepOfARun) {
  // The welcome page in the system's German, English and German again; its
  // Next opens the choice page, whose Next with the preset third radio
  // opens the last page, whose Finish ends the run.
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_install.txt"));
  EXPECT_EQ(s.exit, 0) << s.log;
  const std::string preinstaller =
      "/P D:\\Setup.dat /S D: /D C:\\Program Files\\Quorvin\\Quorvin Printer Installer Program /R "
      "Software\\Quorvin\\Quorvin Printer Installer Program\\Installing\\InstHistory /L German /A GR";
  struct Line {
    std::string text;
    size_t times;
  };
  const Line lines[] = {
      {"]  Start Section is [INSTALL_START_INFO]\r\n", 1},
      {"]  Call Pre-Installer : Command ==> " + preinstaller + "\r\n", 1},
      {"]  Start installation\r\n", 1},
      // The start section has no CMD_TYPE: the first page, by an empty name.
      {"]  Dialog section is empty!!!\r\n", 1},
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=SELECT_TYPE.MAIN-x,", 1},
      // The preset choice 2 posts the Next control's third parameter.
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.END-3,Param2=NORMAL.END-2,", 1},
      {"]  Call Command : Type = CT_APP_TERMINATE,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const Line& l : lines) EXPECT_EQ(count(s.log, l.text), l.times) << l.text << "\n" << s.log;
  EXPECT_LT(s.log.find("Call Pre-Installer"), s.log.find("Start installation"));
  // Five items and three pages made up front: the init bar stands at 70
  // when the pre-installer, its last step, runs with it as owner.
  EXPECT_NE(s.helpers.find("Preinstall|" + preinstaller + "\nPreinstall.OwnerBar|70\n"), std::string::npos)
      << s.helpers;
  EXPECT_EQ(s.captions(),
            (std::vector<std::string>{"Willkommen", "Welcome", "Willkommen", "Installationsart w\xC3\xA4hlen",
                                      "Installation abgeschlossen"}));
  // The frame: the page's size plus the fixed frame and caption, centred.
  ASSERT_FALSE(s.steps.empty());
  const auto frame = frameOf(s.steps.front());
  ASSERT_TRUE(frame) << s.steps.front();
  RECT extra{0, 0, 0, 0};
  AdjustWindowRectEx(&extra, frame->style & ~(WS_VISIBLE | WS_DISABLED), FALSE, frame->exStyle);
  const LONG width = kPageWidth + extra.right - extra.left, height = kPageHeight + extra.bottom - extra.top;
  EXPECT_EQ(frame->rect.right - frame->rect.left, width);
  EXPECT_EQ(frame->rect.bottom - frame->rect.top, height);
  EXPECT_EQ(frame->rect.left, (kScreenWidth - width) / 2);
  EXPECT_EQ(frame->rect.top, (kScreenHeight - height) / 2);
  // Nothing was installed: Finish leaves neither the Installing nor the Installed key.
  EXPECT_FALSE(s.machine.empty());
  EXPECT_EQ(s.machine.find(kProductKey), std::string::npos) << s.machine;
}

// Runs of the medium with one setting changed, each through qvstoryboard.
TEST_F(WizardProcesses, MediumVariantsRunAsTheirSettingsSay) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    const char* script;
    std::vector<std::pair<const char*, size_t>> logged;  // lines and how often
    std::optional<RECT> firstFrame;
    // Texts some step's window tree shows, e.g. the box's buttons.
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {"no preset choice takes the first parameter",
       {{"FIXED_RADIO_INIT = 2\n", ""}},
       "wait page Willkommen\npress 0\nwait page Installationsart w\xC3\xA4hlen\npress 1059\n"
       "wait page Installation abgeschlossen\npress 0\n",
       {{"]  Call Command : Type = CT_OPEN_DLG, Param1=NORMAL.END-1,Param2=NORMAL.END-2,", 1}},
       std::nullopt,
       {}},
      {"a full-screen first page puts the frame at 0,0 with the screen's size",
       {{"CAPTION = @WELCOME_CAPTION@\n", "CAPTION = @WELCOME_CAPTION@\nDLG_POS_TYPE = FULL_SCREEN\n"},
        {"CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = NULL"}},
       "wait page Willkommen\nclose\n",
       {{"]  End of installation\r\n", 1}},
       RECT{0, 0, kScreenWidth, kScreenHeight},
       {}},
      // The close box asks with the skinned box 0x36: Resume stays on the
      // page, Exit ends the run.
      {"the close box's Resume stays and its Exit ends the run",
       {{"CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = RESUME_EXIT"}},
       "wait page Willkommen\nclose\nwait box Fortf\xC3\xBChren\npress 1079\nwait page Willkommen\nclose\n"
       "wait box Schlie\xC3\x9F" "en\npress 1080\n",
       {{"]  Call Command : Type = CT_DLG_CANCEL,", 2}, {"]  End of installation\r\n", 1}},
       std::nullopt,
       {"\"Fortf\xC3\xBChren\"", "\"Schlie\xC3\x9F" "en\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Story s = tell(c.script, c.edits);
    EXPECT_EQ(s.exit, 0) << s.log;
    for (const auto& [line, times] : c.logged) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
    EXPECT_EQ(count(s.log, "]  Start installation\r\n"), 1u);
    EXPECT_EQ(s.machine.find(kProductKey), std::string::npos) << s.machine;
    ASSERT_FALSE(s.steps.empty());
    if (c.firstFrame) {
      const auto frame = frameOf(s.steps.front());
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->rect.left, c.firstFrame->left);
      EXPECT_EQ(frame->rect.top, c.firstFrame->top);
      EXPECT_EQ(frame->rect.right, c.firstFrame->right);
      EXPECT_EQ(frame->rect.bottom, c.firstFrame->bottom);
    }
    for (const char* text : c.shown) {
      bool seen = false;
      for (const std::string& step : s.steps) seen |= step.find(text) != std::string::npos;
      EXPECT_TRUE(seen) << text;
    }
  }
}

// The welcome page's Next leads into the interactive install.
const Edit kInteractiveInstall = {"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = NORMAL.DESTINATION"};

TEST_F(WizardProcesses, InteractiveInstallGoesThroughEveryPageIntoTheMachine) {
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt"), {kInteractiveInstall});
  EXPECT_EQ(s.exit, 0) << s.log;
  EXPECT_EQ(s.captions(), (std::vector<std::string>{"Willkommen", "Destination Folder", "Copying Files", "Installing",
                                                    "Setup Complete"}));
  const std::pair<std::string, size_t> lines[] = {
      {"]  Change Destination directory ==> C:\\Quorvin Software\r\n", 1},
      {" Installation ==> Success\r\n", 2},
      {"]  Call Command : Type = CT_INSTALL_UPDATE,", 1},
      {"]  Call Command : Type = CT_PRINT_TEST_PAGE, Param1=Quorvin KD,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
  EXPECT_EQ(count(s.helpers, "MyInstall|"), 2u) << s.helpers;
  EXPECT_NE(s.helpers.find("PrintTestPage|Quorvin KD"), std::string::npos) << s.helpers;
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD", "Quorvin Software"})
    EXPECT_NE(s.machine.find(held), std::string::npos) << held << "\n" << s.machine;
}

// The second interactive install: the language combo, the item selection
// and the install page with its progress bar and result list.
TEST_F(WizardProcesses, InteractiveInstallChoosesLanguageAndItemsAndShowsTheProgress) {
  const Story s = tell(readHost(QV_SETUP_TEST_DATA "/story_interactive_custom.txt"),
                       {{"CMD_PARAM1 = SELECT_TYPE.MAIN-x", "CMD_PARAM1 = CUSTOM.RUN"},
                        {"[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL.RUN",
                         "[NEXT.TO_INSTALL]\nCMD_TYPE = CT_OPEN_DLG\nCMD_PARAM1 = INSTALL1.RUN"}});
  EXPECT_EQ(s.exit, 0) << s.log;
  // German chosen in the combo rebuilds the pages in German. These are the
  // pages the script waits for; the copy and install pages in between show
  // as long as their work takes.
  const std::vector<std::string> captions = s.captions();
  ASSERT_GE(captions.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(captions.begin(), captions.begin() + 4),
            (std::vector<std::string>{"Willkommen", "Welcome", "Choose the components", "Komponenten w\xC3\xA4hlen"}));
  EXPECT_EQ(captions.back(), "Setup Complete");
  const std::pair<std::string, size_t> lines[] = {
      {"]  Call Command : Type = CT_CHANGE_LANG, Param1=0X0407,", 1},
      {"]  User Manual item is checked!!\r\n", 2},
      {"]  Status Monitor item is checked!!\r\n", 0},
      {" Installation ==> Success\r\n", 2},
      {"]  Call Command : Type = CT_OPEN_DLG, Param1=INSTALL1.RUN,", 1},
      {"]  Call Command : Type = CT_INSTALL_UPDATE,", 1},
      {"]  End of installation\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(s.log, line), times) << line << "\n" << s.log;
  // The monitor unchecked, the manual checked: what reached the installer.
  const std::pair<const char*, size_t> installed[] = {
      {"Items\\PRINTER_KD|", 1}, {"Items\\STATUS_MONITOR|", 0}, {"Items\\USER_MANUAL|", 1}};
  for (const auto& [item, times] : installed) EXPECT_EQ(count(s.helpers, item), times) << item << "\n" << s.helpers;
  EXPECT_EQ(s.pictures, s.steps.size());
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD"})
    EXPECT_NE(s.machine.find(held), std::string::npos) << held << "\n" << s.machine;
}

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

TEST_F(InteractiveRuns, AnInteractiveUninstallLeavesTheMachineAsBeforeTheInstall) {
  // The uninstall takes the driver and its files, not what the system had.
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addSystemLeftovers(machine));
  const std::string before = qv::setup::testing::dumpWithoutTemp();
  ASSERT_EQ(runScripted("", readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt")), 0u) << log(0);
  const std::string installed = qv::setup::testing::dumpWithoutTemp();
  for (const char* held : {"Quorvin Printer Installer Program\\Installed", "Quorvin KD", "Quorvin Software"})
    EXPECT_NE(installed.find(held), std::string::npos) << held << "\n" << installed;
  EXPECT_EQ(count(log(0), "]  Change Destination directory ==> C:\\Quorvin Software\r\n"), 1u) << log(0);

  // The uninstall's install page hands each installed item over, then the finish page's End.
  ASSERT_EQ(runScripted("/U", "wait page Setup Complete\npress 1019\n"), 0u) << log(1);
  EXPECT_EQ(count(log(1), " Uninstallation ==> Success\r\n"), 2u) << log(1);
  EXPECT_EQ(count(log(1), "]  Call Command : Type = CT_DELETE_ALL,"), 1u) << log(1);
  EXPECT_EQ(qv::setup::testing::dumpDifference(before, qv::setup::testing::dumpWithoutTemp()), "");
}

// The installer library makes the printer under its driver's name; the
// install's end gives it the item's name and share and makes it the default.
TEST_F(InteractiveRuns, TheInstalledPrinterTakesTheItemsNameShareAndDefault) {
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addOtherPrinter(machine));
  ASSERT_TRUE(SetDefaultPrinterA(qv::setup::testing::kOtherPrinter));
  edit("D:\\Setup.dat", "DEVICE_INSTALL = 0", "DEVICE_INSTALL = 0x1");
  edit("D:\\Setup.dat", "DEFAULT_PRINTER = 1\n", "DEFAULT_PRINTER = 1\nSHARE_PRINTER = 1\nSHARE_NAME = kdshare\n");
  ASSERT_EQ(runScripted("", readHost(QV_SETUP_TEST_DATA "/story_interactive_install.txt")), 0u) << log(0);

  DWORD needed = 0, printers = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &printers);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &printers));
  std::vector<std::string> names;
  const PRINTER_INFO_2A* kd = nullptr;
  for (DWORD i = 0; i < printers; ++i) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()) + i;
    names.push_back(p->pPrinterName);
    if (std::string(p->pPrinterName) == "Quorvin KD") kd = p;
  }
  EXPECT_EQ(names, (std::vector<std::string>{qv::setup::testing::kOtherPrinter, "Quorvin KD"}));
  ASSERT_NE(kd, nullptr);
  EXPECT_STREQ(kd->pDriverName, "Quorvin KD Series");
  EXPECT_STREQ(kd->pShareName, "kdshare");
  EXPECT_EQ(kd->Attributes & (PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT),
            PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_DEFAULT);
  const std::pair<std::string, size_t> lines[] = {
      {"]  Share Quorvin KD Series Printer with kdshare share name successfully!\r\n", 1},
      {"]  Set Quorvin KD Series Printer name as Quorvin KD successfully!\r\n", 1},
      {"]  Set Default Printer (Quorvin KD Series) Success\r\n", 1},
      {"]  Set Default Printer (Quorvin KD) Success\r\n", 1},
  };
  for (const auto& [line, times] : lines) EXPECT_EQ(count(log(0), line), times) << line << "\n" << log(0);
  size_t announced = 0;
  for (const auto& b : qv::platform::user32::broadcasts()) announced += b.message == WM_WININICHANGE && b.text == "Windows";
  EXPECT_EQ(announced, 2u);
}

// Two named pipes among the status monitor's files hold the copy thread in
// its read until the test writes them, each only once a box of the page's
// Cancel is gone: the second Cancel comes while files are still left to
// copy, whatever the speed of the threads.
TEST_F(InteractiveRuns, ExitInTheMiddleOfTheCopyRemovesTheCopiesAndLeavesNeitherKey) {
  // The system's own folders stand before the run, as on any machine.
  ASSERT_NO_FATAL_FAILURE(qv::setup::testing::addSystemLeftovers(machine));
  const std::string before = qv::setup::testing::dumpWithoutTemp();
  std::vector<std::string> holds;
  for (const char* name : {"hold1.dat", "hold2.dat"}) {
    holds.push_back(machine.hostPath(std::string("D:\\data\\Monitor\\files\\") + name));
    ASSERT_EQ(::mkfifo(holds.back().c_str(), 0600), 0) << holds.back();
  }
  const std::string file = machine.root() + "/script-copy.txt";
  writeHostFile(file, readHost(QV_SETUP_TEST_DATA "/story_copy_exit.txt"));
  setenv("QV_DIALOG_SCRIPT", file.c_str(), 1);
  setenv("QV_SCRIPT_LOG", "C:\\WINDOWS\\Temp\\Setup.exe.log", 1);
  HANDLE process = start();
  ASSERT_NE(process, nullptr);
  running.push_back(process);
  unsetenv("QV_SCRIPT_LOG");
  // Each held file goes through once the box its Cancel opened is gone.
  unsigned next = 1;
  for (size_t k = 0; k < holds.size(); ++k) {
    SCOPED_TRACE(holds[k]);
    ASSERT_TRUE(awaitShownThenGone(process, "\"Fortf\xC3\xBChren\"", &next)) << log(0);
    release(process, holds[k]);
  }
  running.pop_back();
  EXPECT_EQ(finish(process), 0u);
  const std::string run = log(0);
  EXPECT_EQ(count(run, "]  Call Command : Type = CT_APP_TERMINATE,"), 1u) << run;
  EXPECT_EQ(count(run, "]  End of installation\r\n"), 1u) << run;
  EXPECT_EQ(count(run, "Installation ==>"), 0u) << run;
  // Every copy undone, neither the Installing nor the Installed key left
  // (the pipes, which a dump would wait on, gone first).
  for (const std::string& hold : holds) fs::remove(hold);
  EXPECT_EQ(qv::setup::testing::dumpDifference(before, qv::setup::testing::dumpWithoutTemp()), "");
  // Exit turned the page's Cancel off; it was on until then.
  bool on = false, off = false;
  for (const auto& entry : fs::directory_iterator(machine.root() + "/dialogs")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string tree = readHost(entry.path().string());
    on |= tree.find("id=1028 style=0x50010000 exstyle=0x00000000 rect=380,284,460,308 \"Cancel\"") != std::string::npos;
    off |= tree.find("id=1028 style=0x58010000 exstyle=0x00000000 rect=380,284,460,308 [disabled] \"Cancel\"") !=
           std::string::npos;
  }
  EXPECT_TRUE(on);
  EXPECT_TRUE(off);
}

}  // namespace wizard_e2e_test
