#include "spooler_road.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <thread>

#include "drvcommon/pipe_client.h"
#include "interrupt_cleanup.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/folder_watch.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/pipes.h"
#include "platform/machine/port_kinds.h"
#include "platform/port_monitor.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/spool_files.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "unidrv/model_printer.h"

extern char** environ;

namespace qv::qvprint {
namespace {

namespace fs = std::filesystem;
namespace sp = platform::spooler;
namespace dlg = platform::dialogs;
using platform::FolderWatch;
using namespace std::chrono_literals;

// The waits below end when the file they wait for comes; what has no file
// to wait for (a host that ended, a job's status) is looked at this often.
constexpr auto kLookAgain = 250ms;
// How long a host may take to say it is ready, and the printer to start the
// document after the job left the queue (its bytes are then on its socket).
constexpr auto kReadyLimit = 30s;
constexpr auto kDocumentLimit = 30s;

std::string narrow(std::u16string_view s) { return platform::utf16ToUtf8(s).value_or("?"); }

// The hosts are built beside qvprint; a copy of qvprint elsewhere finds them
// in the build tree.
std::string hostProgram(const std::string& name) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_regular_file(self.parent_path() / name, ec)) return (self.parent_path() / name).string();
  return std::string(QV_DEFAULT_HOST_DIR) + "/" + name;
}

std::optional<pid_t> pidInFile(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A host process qvprint started: stopped by its pid (SIGTERM, then reaped)
// when the object goes, also when the run is interrupted.
class StartedHost {
 public:
  // With `sharesTerminal`, a host started from a terminal reads it, so the
  // dialogs it raises for the job are asked where the person is.
  static Expected<std::unique_ptr<StartedHost>> start(const std::string& program, const std::vector<std::string>& args,
                                                      bool sharesTerminal) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output may carry qvprint's own stream.
    if (!sharesTerminal || !::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int e = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) return Error{"cannot start " + program + ": " + std::strerror(e)};
    return std::unique_ptr<StartedHost>(new StartedHost(pid, program));
  }
  ~StartedHost() {
    if (!exited()) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pid_t pid() const { return pid_; }
  bool exited() {
    if (exited_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }
  const std::string& program() const { return program_; }

 private:
  StartedHost(pid_t pid, std::string program) : pid_(pid), program_(std::move(program)), stop_(pid) {}
  pid_t pid_;
  std::string program_;
  StopOnInterrupt stop_;
  bool exited_ = false;
};

struct PrinterInfo {
  std::u16string port;
  std::u16string driver;
  DWORD attributes = 0;
};

Expected<PrinterInfo> printerInfo(const std::u16string& printer) {
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return Error{"cannot open printer " + narrow(printer)};
  std::vector<uint8_t> info;
  PrinterInfo out;
  if (qv::platform::readPrinterRecord(h, info)) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (p->pPortName != nullptr) out.port = p->pPortName;
    if (p->pDriverName != nullptr) out.driver = p->pDriverName;
    out.attributes = p->Attributes;
  }
  ClosePrinter(h);
  return out;
}

// The job's status, or nothing once it has left the queue; its status
// text into *text when asked.
std::optional<DWORD> jobStatus(const std::u16string& printer, DWORD jobId, std::string* text = nullptr) {
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return std::nullopt;
  // The record grows when the spooler gives the job its status text between
  // the size asked and the copy: it is asked again then, not taken for a job
  // that left the queue.
  std::vector<uint8_t> info;
  const bool got = qv::platform::readJobRecord(h, jobId, 1, info);
  std::optional<DWORD> status;
  if (got) {
    const auto* j = reinterpret_cast<const JOB_INFO_1W*>(info.data());
    status = j->Status;
    if (text) *text = j->pStatus ? narrow(j->pStatus) : "";
  }
  ClosePrinter(h);
  return status;
}

std::string describeStatus(DWORD status) {
  std::string s;
  const std::pair<DWORD, const char*> kNames[] = {{JOB_STATUS_PAUSED, "paused"},     {JOB_STATUS_ERROR, "error"},
                                                  {JOB_STATUS_DELETING, "deleting"}, {JOB_STATUS_SPOOLING, "spooling"},
                                                  {JOB_STATUS_PRINTING, "printing"}, {JOB_STATUS_OFFLINE, "offline"},
                                                  {JOB_STATUS_PAPEROUT, "paper out"}};
  for (const auto& [bit, name] : kNames)
    if (status & bit) s += (s.empty() ? "" : ", ") + std::string(name);
  return s.empty() ? "waiting" : s;
}

// The highest document number in the printer's folder.
unsigned lastDocument(const std::string& folder) {
  unsigned last = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    unsigned n = 0;
    char tail = 0;
    if (std::sscanf(e.path().filename().c_str(), "job-%u.pr%c", &n, &tail) == 2 && tail == 'n') last = std::max(last, n);
  }
  return last;
}

// The pipe exists, whether or not a client holds it now.
bool pipeServed(const std::u16string& port) {
  drv::PipeName name;
  if (!name.Build(port)) return false;
  return WaitNamedPipeW(name.pipe.c_str(), 1) || GetLastError() == ERROR_SEM_TIMEOUT;
}

std::string readLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A host started and waited for until its ready file names it; what went
// wrong otherwise (the host is stopped again).
Expected<std::unique_ptr<StartedHost>> startReady(const char* program, const std::vector<std::string>& args,
                                                  const std::string& readyFile, const std::string& failure,
                                                  bool sharesTerminal = false) {
  FolderWatch readyFolder(fs::path(readyFile).parent_path().string());
  Expected<std::unique_ptr<StartedHost>> started = StartedHost::start(hostProgram(program), args, sharesTerminal);
  if (!started) return started;
  const auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  while (pidInFile(readyFile) != (*started)->pid()) {
    if ((*started)->exited() || std::chrono::steady_clock::now() > limit) return Error{failure};
    readyFolder.wait(kLookAgain);
  }
  return started;
}

// The status dialogs of the monitor and the UI library that end a job, by
// their family-A numbers (the models qvprint prints on), with their titles.
// Cancel in one of these is the person's; the jam and failure dialogs come
// after the monitor deleted the job.
const std::map<WORD, const char*> kJobDialogs{{255, "Out of Paper"},
                                             {261, "Out of Paper"},
                                             {264, "Cover Open"},
                                             {268, "Communication Not Available"},
                                             {247, "Manual Paper Feed"},
                                             {248, "Load Banner Paper"}};
constexpr WORD kPaperJam = 253, kPrintingFailure = 266;

// The pictures the dialog host keeps, one per dialog shown on the machine:
// "<pid>-<sequence>-<dialog id>.png".
std::set<std::string> dialogPictures() {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(dlg::logPath()).parent_path(), ec))
    if (e.path().extension() == ".png") out.insert(e.path().filename().string());
  return out;
}

// How many pictures each dialog showed since `before`.
std::map<WORD, long> picturesSince(const std::set<std::string>& before) {
  std::map<WORD, long> shown;
  for (const std::string& name : dialogPictures()) {
    if (before.count(name)) continue;
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos) ++shown[static_cast<WORD>(std::strtoul(name.c_str() + dash + 1, nullptr, 10))];
  }
  return shown;
}

std::set<WORD> newPictures(const std::set<std::string>& before) {
  std::set<WORD> ids;
  for (const auto& [id, count] : picturesSince(before)) ids.insert(id);
  return ids;
}

bool cancelSeen(const std::vector<dlg::LoggedDialog>& ended, const std::map<WORD, long>& shown) {
  for (const dlg::LoggedDialog& d : ended)
    if ((kJobDialogs.count(d.dialogId) && d.result == IDCANCEL) || d.dialogId == kPaperJam ||
        d.dialogId == kPrintingFailure)
      return true;
  return shown.count(kPaperJam) || shown.count(kPrintingFailure);
}

// A job dialog on the screen still: more of its pictures came than it
// ended. A dialog is logged ended before its answer reaches the monitor,
// so a job deleted while one is open was not deleted from it, but from
// the queue.
bool jobDialogOpen(const std::vector<dlg::LoggedDialog>& ended, std::map<WORD, long> shown) {
  for (const dlg::LoggedDialog& d : ended) --shown[d.dialogId];
  for (const auto& [id, count] : shown)
    if (count > 0 && kJobDialogs.count(id)) return true;
  return false;
}

}  // namespace

std::string cancelReason(const std::vector<dlg::LoggedDialog>& ended, const std::set<WORD>& shown) {
  for (const dlg::LoggedDialog& d : ended) {
    const auto known = kJobDialogs.find(d.dialogId);
    if (known == kJobDialogs.end() || d.result != IDCANCEL) continue;
    const std::string dialog = "the \"" + std::string(known->second) + "\" dialog (" + std::to_string(d.dialogId) + ")";
    if (d.answerer == dlg::Answerer::nobody)
      return "cancelled with nobody to answer " + dialog +
             ": no script and no terminal (or the script had no answer), which counts as Cancel Printing";
    return std::string("cancelled by the ") + (d.answerer == dlg::Answerer::person ? "person" : "dialog script") +
           " at " + dialog + " (Cancel Printing)";
  }
  auto met = [&](WORD id) {
    return shown.count(id) || std::any_of(ended.begin(), ended.end(), [&](const auto& d) { return d.dialogId == id; });
  };
  if (met(kPaperJam)) return "cancelled by the printer: the paper jammed (\"Paper Jam\")";
  if (met(kPrintingFailure)) return "cancelled by the printer: it reported a failure (\"Printing Failure\")";
  return "cancelled in the queue (qvadmin cancel, or a program deleted it)";
}

Status readyForSpooler(const ModelDescriptor& model, const std::u16string& printer) {
  Expected<PrinterInfo> info = printerInfo(printer);
  if (!info) return Error{info.error()};
  const std::u16string& driver = info->driver;
  const DWORD attributes = info->attributes;
  const std::optional<std::u16string> monitor = sp::driverMonitorModule(driver);
  if (!monitor) return Error{"printer " + narrow(printer) + " has no installed driver"};
  if (monitor->empty()) {
    const std::u16string own = platform::utf8ToUtf16("qv" + std::string(model.prefix) + "lmon.dll");
    if (!sp::setDriverMonitorModule(driver, own))
      return Error{"cannot give the driver of printer " + narrow(printer) + " its language monitor " + narrow(own) +
                   " (" + platform::errorText(GetLastError()) + ")"};
  }
  constexpr DWORD kWanted = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  if ((attributes & kWanted) != kWanted && !sp::setPrinterAttributes(printer, kWanted, 0))
    return Error{"cannot turn on bidirectional communication of printer " + narrow(printer) + " (" +
                 platform::errorText(GetLastError()) + ")"};
  return {};
}

namespace {

// A lock file of the run/ folder, opened.
Expected<int> openLock(const std::string& name) {
  const std::optional<std::string> ready = sp::spoolerReadyPath();
  if (!ready) return Error{"cannot make the machine's run/ folder"};
  const std::string path = (fs::path(*ready).parent_path() / name).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  return fd;
}

bool lock(int fd, int how) {
  while (::flock(fd, how) != 0)
    if (errno != EINTR) return false;
  return true;
}

// A printer's name as a file name: letters and digits kept, any other byte
// as %XX, so that no two names share a file.
std::string fileNameOf(const std::u16string& printer) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : narrow(printer)) {
    if (std::isalnum(c))
      out += static_cast<char>(c);
    else
      out += {'%', kHex[c >> 4], kHex[c & 0xF]};
  }
  return out;
}

}  // namespace

Expected<std::unique_ptr<RoadTurn>> RoadTurn::take(const std::u16string& printer,
                                                   const std::function<void()>& waiting) {
  Expected<int> fd = openLock("qvprint-" + fileNameOf(printer) + ".lock");
  if (!fd) return Error{fd.error()};
  if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
    if (waiting) waiting();
    if (!lock(*fd, LOCK_EX)) {
      const int e = errno;
      ::close(*fd);
      return Error{"cannot wait for the turn of printer " + narrow(printer) + ": " + std::strerror(e)};
    }
  }
  return std::unique_ptr<RoadTurn>(new RoadTurn(*fd));
}

RoadTurn::~RoadTurn() { ::close(fd_); }

// The hosts of the machine are shared by the runs for all its printers: a
// run starts what does not run under the start lock, and uses them while it
// holds the users' lock shared. One that started hosts stops them only once
// no other run uses them: it gives its share up, takes the start lock
// (nobody starts or takes the hosts meanwhile) and then the users' lock
// whole. A run that ends however it ends lets go of both.
class HostsLease {
 public:
  static Expected<std::unique_ptr<HostsLease>> take() {
    Expected<int> start = openLock("qvprint.lock");
    if (!start) return Error{start.error()};
    Expected<int> users = openLock("qvprint-users.lock");
    if (!users) {
      ::close(*start);
      return Error{users.error()};
    }
    std::unique_ptr<HostsLease> lease(new HostsLease(*start, *users));
    if (!lock(*start, LOCK_EX)) return Error{std::string("cannot lock the spooler's road: ") + std::strerror(errno)};
    return lease;
  }
  ~HostsLease() {
    ::close(users_);
    ::close(start_);
  }
  HostsLease(const HostsLease&) = delete;
  HostsLease& operator=(const HostsLease&) = delete;

  // The hosts are up: other runs may start theirs and use these.
  bool share() { return lock(users_, LOCK_SH) && lock(start_, LOCK_UN); }
  // Before this run's hosts stop: waits until no other run uses them.
  void takeWhole() {
    lock(users_, LOCK_UN);
    lock(start_, LOCK_EX);
    if (::flock(users_, LOCK_EX | LOCK_NB) == 0) return;
    std::fprintf(stderr, "qvprint: waiting for the jobs of other qvprint runs before stopping the hosts it started\n");
    lock(users_, LOCK_EX);
  }

 private:
  HostsLease(int start, int users) : start_(start), users_(users) {}
  int start_, users_;
};

struct SpoolerRoad::Hosts {
  // Declared first, let go of last.
  std::unique_ptr<HostsLease> lease;
  std::u16string printer;
  PrinterInfo info;
  std::string port;
  bool simulated = false;
  std::string target;
  std::optional<std::string> folder;
  unsigned before = 0;
  std::string warning;
  // Declared first, stopped last: the spooler ends before its printer.
  std::unique_ptr<StartedHost> printerHost, spoolerHost;
  // Answers the printer's dialogs that a spooler with nobody to answer
  // them shows (one qvprint did not start).
  std::unique_ptr<dlg::DialogRelay> relay;
  // Declared last, run first: the hosts this run started stop only once no
  // other run uses them.
  struct Release {
    Hosts& h;
    ~Release() {
      if (h.lease && (h.printerHost || h.spoolerHost)) h.lease->takeWhole();
    }
  } release{*this};
};

namespace {

// Where this run's dialogs are answered: its script, else its terminal;
// nothing with neither.
std::unique_ptr<dlg::DialogRelay> openRelay(const std::u16string& printer, std::string* warning) {
  std::optional<std::string> script;
  if (const char* path = std::getenv("QV_DIALOG_SCRIPT"); path && *path) {
    std::ifstream in(path);
    script = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO)) {
    return nullptr;
  }
  std::string why;
  std::unique_ptr<dlg::DialogRelay> relay = dlg::DialogRelay::open(printer, std::move(script), &why);
  if (!relay) *warning = "the printer's dialogs shown by the running spooler are not asked here: " + why;
  return relay;
}

}  // namespace

Expected<std::unique_ptr<SpoolerRoad>> SpoolerRoad::open(const std::u16string& printer,
                                                         const std::vector<std::string>& printerOptions) {
  Expected<PrinterInfo> info = printerInfo(printer);
  if (!info) return Error{info.error()};
  if (info->port.empty()) return Error{"printer " + narrow(printer) + " has no port"};
  auto h = std::make_unique<Hosts>();
  Expected<std::unique_ptr<HostsLease>> lease = HostsLease::take();
  if (!lease) return Error{lease.error()};
  h->lease = std::move(*lease);
  h->printer = printer;
  h->info = *info;
  h->port = narrow(info->port);
  const std::optional<sp::PortRoute> route = sp::portRoute(info->port);
  if (!route) return Error{"port " + h->port + " of printer " + narrow(printer) + " is not the machine's"};
  h->simulated = route->kind == sp::PortKind::SimulatedPrinter;

  // The printer first: the monitor asks it as soon as the spooler opens
  // the port.
  if (h->simulated) {
    h->folder = sp::printedFolder(info->port);
    const std::optional<std::string> ready = sp::printerReadyPath(info->port);
    if (!h->folder || !ready) return Error{"cannot make the machine's run/ or printed/ folders"};
    h->before = lastDocument(*h->folder);
    const std::optional<pid_t> running = pidInFile(*ready);
    if (!running || !alive(*running)) {
      std::vector<std::string> args = printerOptions;
      args.insert(args.end(), {"--port", h->port});
      Expected<std::unique_ptr<StartedHost>> started =
          startReady("qvprinter", args, *ready, "the simulated printer on port " + h->port + " did not start");
      if (!started) return Error{started.error()};
      h->printerHost = std::move(*started);
    }
  } else {
    h->target = route->target;
  }

  // Not --once: the check before the document may delete the job, so the
  // spooler might never see one; it runs until stopped here.
  const std::optional<std::string> spoolerReady = sp::spoolerReadyPath();
  const std::optional<pid_t> service = spoolerReady ? pidInFile(*spoolerReady) : std::nullopt;
  if (!service || !alive(*service)) {
    if (!spoolerReady) return Error{"cannot make the machine's run/ folder"};
    Expected<std::unique_ptr<StartedHost>> started = startReady(
        "qvspooler", {}, *spoolerReady, "the spooler host did not start (does port " + h->port + " open?)",
        true);
    if (!started) return Error{started.error()};
    h->spoolerHost = std::move(*started);
  }

  // A spooler already running opens the port of a printer added since it
  // started when asked for the printer's monitor; the dialogs it shows with
  // nobody to answer them are asked here.
  if (!h->spoolerHost) {
    unidrv::openPortInRunningSpooler(printer);
    h->relay = openRelay(printer, &h->warning);
  }

  // A spooler opens its ports once every one is open; a printer with the
  // monitor has its pipe by then. One that ran before the printer had its
  // monitor serves none, and the printer goes unasked.
  const bool withMonitor = sp::driverMonitorModule(info->driver).value_or(u"") != u"";
  if (withMonitor && !pipeServed(info->port)) {
    if (h->spoolerHost) return Error{"the spooler host serves no monitor pipe for port " + h->port};
    h->warning = (h->warning.empty() ? "" : h->warning + "; ") + "the running spooler host serves no monitor pipe for port " + h->port +
                 " (started before the printer had its monitor?): the printer is not asked before the document";
  }
  if (!h->lease->share()) return Error{std::string("cannot share the spooler's road: ") + std::strerror(errno)};
  return std::unique_ptr<SpoolerRoad>(new SpoolerRoad(std::move(h)));
}

SpoolerRoad::SpoolerRoad(std::unique_ptr<Hosts> hosts) : hosts_(std::move(hosts)) {}
SpoolerRoad::~SpoolerRoad() = default;

bool SpoolerRoad::startedHosts() const { return hosts_->printerHost || hosts_->spoolerHost; }
const std::string& SpoolerRoad::port() const { return hosts_->port; }
const std::string& SpoolerRoad::warning() const { return hosts_->warning; }

Expected<PrintedJob> SpoolerRoad::print(DWORD jobId, const WaitReport& waiting) {
  Hosts& h = *hosts_;
  PrintedJob out;
  out.port = h.port;
  out.target = h.target;
  // Measured on the machine's clock, as every time-out of the road is.
  const int64_t began = platform::clock::ticks();
  auto report = [&](const std::string& what) {
    if (!waiting) return;
    waiting(what, static_cast<uint32_t>((platform::clock::ticks() - began) / 1000));
  };
  const std::string job = "job " + std::to_string(jobId);
  // What the dialogs of every process said about the job from here on.
  uint64_t dialogsFrom = 0;
  dlg::loggedSince(0, &dialogsFrom);
  const std::set<std::string> picturesBefore = dialogPictures();
  // The job leaves the queue once printed or deleted; the spooler of ours
  // that ended with it still queued left it in error.
  bool cancelled = false;
  std::string statusText;
  // The job's spool file goes when the job leaves the queue.
  const std::optional<std::string> spoolFile = sp::spoolFilePath(jobId);
  FolderWatch spoolFolder(spoolFile ? fs::path(*spoolFile).parent_path().string() : std::string());
  while (const std::optional<DWORD> status = jobStatus(h.printer, jobId, &statusText)) {
    // The spooler keeps a job the printer could not read in error, saying
    // why: printing it again would not help, so the road ends here.
    if ((*status & JOB_STATUS_ERROR) && !statusText.empty())
      return Error{job + " did not print: " + statusText + "; it stays in the queue in error (qvadmin cancel " +
                   std::to_string(jobId) + " removes it)"};
    // Deleted: the road ends here. The monitor may still flush the job out
    // of a printer that takes nothing (paper out) until the printer does;
    // a spooler of ours stopped now ends that at once and drops the job.
    // Waits on only until the cancel can be told (the dialog it came from
    // has ended or is on the screen, or a dialog of the job is still open,
    // so the queue deleted it) or the job leaves.
    if ((cancelled = (*status & JOB_STATUS_DELETING) != 0)) {
      const std::vector<dlg::LoggedDialog> ended = dlg::loggedSince(dialogsFrom, nullptr);
      const std::map<WORD, long> shown = picturesSince(picturesBefore);
      if (cancelSeen(ended, shown) || jobDialogOpen(ended, shown)) break;
    }
    if (cancelled)
      report(job + " to be cancelled");
    else if (*status & JOB_STATUS_OFFLINE)
      report("the printer on port " + h.port + " to answer again (it went away; " + job +
             " then prints again from its start)");
    else if (*status & JOB_STATUS_PRINTING)
      report("the printer on port " + h.port + " to take " + job + " (a dialog of the printer may be open)");
    else if (*status & (JOB_STATUS_ERROR | JOB_STATUS_PAUSED))
      report(job + ", " + describeStatus(*status) + " (qvadmin restart " + std::to_string(jobId) + ")");
    else
      report("the spooler to start " + job);
    if (h.spoolerHost && h.spoolerHost->exited()) {
      const std::optional<DWORD> left = jobStatus(h.printer, jobId);
      if (!left) break;
      return Error{"job " + std::to_string(jobId) + " stayed in the queue of printer " + narrow(h.printer) + " (" +
                   describeStatus(*left) + "); the spooler host ended"};
    }
    spoolFolder.wait(kLookAgain);
  }
  auto cancelledJob = [&] {
    return Error{job + " was " + cancelReason(dlg::loggedSince(dialogsFrom, nullptr), newPictures(picturesBefore)) +
                 "; it did not print whole"};
  };
  if (cancelled) {
    Error e = cancelledJob();
    if (!h.spoolerHost)
      e.message += " (the running spooler drops it once the printer has taken the rest of it, e.g. once paper is "
                   "loaded)";
    return e;
  }
  if (!h.simulated) return out;

  // The printer's copy: the next document in its folder, done once drawn.
  const std::optional<std::string> ready = sp::printerReadyPath(h.info.port);
  auto printerAlive = [&] {
    if (h.printerHost) return !h.printerHost->exited();
    const std::optional<pid_t> pid = ready ? pidInFile(*ready) : std::nullopt;
    return pid && alive(*pid);
  };
  const auto limit = std::chrono::steady_clock::now() + kDocumentLimit;
  FolderWatch printed(*h.folder);
  unsigned document = 0;
  while ((document = lastDocument(*h.folder)) <= h.before) {
    report("the printer on port " + out.port + " to file " + job);
    if (!printerAlive() || std::chrono::steady_clock::now() > limit)
      return Error{"the printer on port " + out.port + " received no document (was the job deleted?)"};
    printed.wait(kLookAgain);
  }
  const std::string base = *h.folder + "/job-" + std::to_string(document);
  while (!fs::exists(base + ".done")) {
    report("the printer on port " + out.port + " to draw the pages of " + base + ".prn");
    if (!printerAlive()) return Error{"the printer on port " + out.port + " ended before it finished " + base + ".prn"};
    printed.wait(kLookAgain);
  }
  const std::string verdict = readLine(base + ".done");
  unsigned pages = 0;
  // Deleted and flushed before it was seen deleting.
  if (verdict == "cancelled") return cancelledJob();
  if (std::sscanf(verdict.c_str(), "complete %u pages", &pages) != 1)
    return Error{"the printer on port " + out.port + " did not print the job: " + verdict + " (" + base + ".prn)"};
  out.stream = base + ".prn";
  // A printer started without --draw kept no pictures.
  for (unsigned p = 1; p <= pages; ++p)
    if (std::string page = base + "-page-" + std::to_string(p) + ".png"; fs::exists(page))
      out.pages.push_back(std::move(page));
  return out;
}

}  // namespace qv::qvprint
