// qvstoryboard: runs the setup program's wizard on a fresh machine and keeps
// a picture and a window tree of every step.
//
//   qvstoryboard --medium DIR [--script FILE] [--printer MODEL:PORT]
//                [--machine ROOT] [--hold] [--args TEXT] --out DIR
//
// The machine is the setup tests' base machine (Windows XP, German system
// language, a CD-ROM drive D:) with the medium's files in D:, the helper
// stand-ins in D:\data and the program as D:\Setup.exe; it is made in a
// folder of its own and removed at the end, or made in ROOT (a folder the
// caller made and removes) with --machine; a ROOT that a run used before is
// taken as that run left it, to run the program again on what it installed
// (a reinstall, an uninstall). The program runs as
// a process of its own, started from the medium with the switches of --args
// (none without it), under
// the script (the dialog host's script syntax: wait page, wait box, wait
// text, wait log, press, click, hover, key, close, type, snapshot), or the terminal
// when none is given. With --printer a simulated printer of the model waits
// on the port with its cable out, for the script's "plug PORT"; it is
// stopped when the program has ended, or with --hold once this tool is told
// to end (SIGTERM or SIGINT): after the run it writes "held" on its output
// and keeps the machine and the printer, so that the caller can print on
// what the program installed. DIR then holds steps/ (what the dialog host
// recorded of every step, and the script's snapshots of the machine),
// setup.log (this run's log), helpers.txt (what the helper stand-ins were
// asked in this run), machine.txt (the machine after the run) and exit.txt (the program's exit code, also this tool's).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handles.h"
#include "platform/machine/machine_dump.h"
#include "platform/machine/port_kinds.h"
#include "platform/machine/wide.h"
#include "platform/machine/test_machine.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "support/setup_machine.h"

namespace fs = std::filesystem;

namespace {

// The helper stand-ins a medium's data folder holds, as built.
constexpr std::pair<const char*, const char*> kStandIns[] = {
    {"qxrun.so", "D:\\data\\qxrun.dll"},     {"qxutil.so", "D:\\data\\qxutil.dll"},
    {"qxdiag.so", "D:\\data\\qxdiag.dll"},   {"qxNetMan.so", "D:\\data\\qxNetMan.dll"},
    {"qxpre.so", "D:\\data\\qxpre.dll"},     {"qxres.so", "D:\\qxres.dll"},
    {"Setip.so", "D:\\data\\Setip.dll"},     {"qxDelAll", "D:\\data\\qxDelAll.exe"},
};
constexpr const char* kTemp = "C:\\WINDOWS\\Temp\\";
constexpr int kUsageError = 2;
constexpr int kRunError = 3;

extern "C" char** environ;

// How long a printer may take to say it is ready.
constexpr auto kPrinterReadyWait = std::chrono::seconds(60);

struct Options {
  std::string medium;
  std::string script;
  std::string out;
  std::string printerModel;
  std::string printerPort;
  std::string machine;
  std::string arguments;
  bool hold = false;
  std::string program = QV_SETUP_PROGRAM;
  std::string fakes = QV_SETUP_FAKES;
};

constexpr const char* kUsage =
    "usage: qvstoryboard --medium DIR [--script FILE] [--printer MODEL:PORT] [--machine ROOT] [--hold]\n"
    "                    [--args TEXT] --out DIR\n";

int usage(const char* why) {
  std::fprintf(stderr, "qvstoryboard: %s\n%s", why, kUsage);
  return kUsageError;
}

int help() {
  std::printf("%s", kUsage);
  std::printf(
      "Runs setup from a medium on a fresh machine under a script: a PNG and a window tree\n"
      "per step, the run's log, what the helper stand-ins were asked and the machine dump.\n"
      "  --medium DIR          the medium setup starts from\n"
      "  --script FILE         answers for the dialogs, one a line\n"
      "  --printer MODEL:PORT  a simulated printer of MODEL on PORT, unplugged until the script plugs it in\n"
      "  --machine ROOT        runs again on the machine an earlier story left there\n"
      "  --hold                keeps the machine and its printer until told to end\n"
      "  --args TEXT           setup's switches (setup --help lists them)\n"
      "  --out DIR             where the story goes\n"
      "  --help                this text\n");
  return 0;
}

// A simulated printer of the machine, unplugged until the script plugs it
// in; stopped by its id when the object goes.
class UnpluggedPrinter {
 public:
  bool start(const Options& o, const std::string& machineRoot) {
    const auto ready = qv::platform::spooler::printerReadyPath(qv::platform::utf8ToUtf16(o.printerPort));
    if (!ready) return false;
    std::vector<std::string> args = {QV_QVPRINTER, "--model", o.printerModel, "--port", o.printerPort, "--unplugged"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The printer works on the story's machine.
    std::vector<std::string> environment = {"QV_MACHINE=" + machineRoot};
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("QV_MACHINE=", 0) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // The printer goes with the storyboard, however that ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::execve(QV_QVPRINTER, argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ < 0) return false;
    const auto until = std::chrono::steady_clock::now() + kPrinterReadyWait;
    while (!fs::exists(*ready)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      ::usleep(2000);
    }
    return true;
  }
  ~UnpluggedPrinter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Written by the signal handler, read by the held main thread.
int endPipe[2] = {-1, -1};

void askedToEnd(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(endPipe[1], &c, 1);
}

// Says "held" and waits until SIGTERM or SIGINT arrives, on whichever thread.
bool holdUntilAskedToEnd() {
  if (::pipe2(endPipe, O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = &askedToEnd;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) return false;
  std::printf("held\n");
  std::fflush(stdout);
  pollfd p{endPipe[0], POLLIN, 0};
  while (::poll(&p, 1, -1) < 0)
    if (errno != EINTR) return false;
  return true;
}

// The log the program's next run writes: the first of Setup.exe.log,
// Setup.exe0.log ... that is not there yet. A machine that ran the program
// before holds the earlier runs' logs, which are not this run's.
std::string nextLog(qv::platform::ScopedMachine& machine) {
  for (int n = -1;; ++n) {
    const std::string name =
        std::string(kTemp) + "Setup.exe" + (n < 0 ? std::string() : std::to_string(n)) + ".log";
    if (!fs::exists(machine.hostPath(name))) return name;
  }
}

bool copyHost(qv::platform::ScopedMachine& machine, const std::string& host, const char* windowsPath) {
  std::error_code e;
  const std::string at = machine.writeFile(windowsPath, "");
  fs::copy_file(host, at, fs::copy_options::overwrite_existing, e);
  if (e) {
    std::fprintf(stderr, "qvstoryboard: cannot copy %s: %s\n", host.c_str(), e.message().c_str());
    return false;
  }
  fs::permissions(at, fs::perms::owner_exec, fs::perm_options::add, e);
  return true;
}

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

int run(const Options& o) {
  std::error_code e;
  fs::create_directories(fs::path(o.out) / "steps", e);
  if (e) {
    std::fprintf(stderr, "qvstoryboard: cannot make %s: %s\n", o.out.c_str(), e.message().c_str());
    return kRunError;
  }
  const std::string out = fs::absolute(o.out).string();
  std::optional<qv::platform::ScopedMachine> made;
  if (o.machine.empty())
    made.emplace();
  else
    made.emplace(o.machine);
  qv::platform::ScopedMachine& machine = *made;
  qv::setup::testing::prepareBaseMachine({u"LPT1:", u"USB001", u"FILE:"});
  qv::setup::testing::shareBaseLocaleWithChildren();
  qv::setup::testing::copyMedium(machine, o.medium);
  for (const auto& [file, where] : kStandIns)
    if (!copyHost(machine, o.fakes + "/" + file, where)) return kRunError;
  if (!copyHost(machine, o.program, "D:\\Setup.exe")) return kRunError;
  UnpluggedPrinter printer;
  if (!o.printerPort.empty() && !printer.start(o, machine.root())) {
    std::fprintf(stderr, "qvstoryboard: no printer %s came up on %s\n", o.printerModel.c_str(), o.printerPort.c_str());
    return kRunError;
  }

  // The program's dialog host reads these; an empty script leaves it to the terminal.
  if (!o.script.empty()) setenv("QV_DIALOG_SCRIPT", fs::absolute(o.script).c_str(), 1);
  setenv("QV_DIALOG_DIR", (out + "/steps").c_str(), 1);
  // What the stand-ins were asked in earlier runs on the machine is not this run's.
  const fs::path journal = fs::path(machine.root()) / "helper_journal.txt";
  const uintmax_t journalBefore = fs::exists(journal) ? fs::file_size(journal) : 0;
  // A script's "wait log" lines read the program's log.
  const std::string log = nextLog(machine);
  setenv("QV_SCRIPT_LOG", log.c_str(), 1);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "D:\\Setup.exe";
  info.lpParameters = o.arguments.c_str();
  if (!ShellExecuteExA(&info) || !info.hProcess) {
    std::fprintf(stderr, "qvstoryboard: cannot start the setup program (error %u)\n",
                 static_cast<unsigned>(GetLastError()));
    return kRunError;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = kRunError;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);

  bool written = true;
  if (fs::exists(machine.hostPath(log)))
    fs::copy_file(machine.hostPath(log), fs::path(out) / "setup.log", fs::copy_options::overwrite_existing, e);
  written = written && !e;
  if (fs::exists(journal)) {
    std::ifstream in(journal, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(journalBefore));
    std::ostringstream asked;
    asked << in.rdbuf();
    written = written && writeText(fs::path(out) / "helpers.txt", asked.str());
  }
  qv::platform::testing::DumpOptions dump;
  dump.skipFolders = {qv::platform::testing::kTempFolder};
  written = written && writeText(fs::path(out) / "machine.txt", qv::platform::testing::dumpMachine(dump));
  written = written && writeText(fs::path(out) / "exit.txt", std::to_string(code) + "\n");
  if (!written) {
    std::fprintf(stderr, "qvstoryboard: cannot write the results into %s\n", out.c_str());
    return kRunError;
  }
  if (o.hold && !holdUntilAskedToEnd()) {
    std::fprintf(stderr, "qvstoryboard: cannot hold the machine: %s\n", std::strerror(errno));
    return kRunError;
  }
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help") return help();
    if (a == "--hold") {
      o.hold = true;
      continue;
    }
    if (i + 1 >= argc) return usage(("missing the value of " + std::string(a)).c_str());
    const char* value = argv[++i];
    if (a == "--medium")
      o.medium = value;
    else if (a == "--script")
      o.script = value;
    else if (a == "--out")
      o.out = value;
    else if (a == "--machine")
      o.machine = value;
    else if (a == "--args")
      o.arguments = value;
    else if (a == "--printer") {
      const std::string_view given = value;
      const size_t colon = given.find(':');
      if (colon == std::string_view::npos || colon == 0 || colon + 1 == given.size())
        return usage("--printer wants MODEL:PORT");
      o.printerModel = given.substr(0, colon);
      o.printerPort = given.substr(colon + 1);
    }
    else
      return usage(("unknown option " + std::string(a)).c_str());
  }
  if (o.medium.empty() || o.out.empty()) return usage("--medium and --out are needed");
  if (!fs::is_directory(o.medium)) return usage(("no medium folder " + o.medium).c_str());
  if (!fs::exists(fs::path(o.medium) / "Setup.dat")) return usage(("no Setup.dat in " + o.medium).c_str());
  if (!o.script.empty() && !fs::is_regular_file(o.script)) return usage(("no script file " + o.script).c_str());
  if (!o.machine.empty() && !fs::is_directory(o.machine)) return usage(("no machine folder " + o.machine).c_str());
  return run(o);
}
