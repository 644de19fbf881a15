// qvadmin: sets up the machine's spooler (ports, printers, printer data,
// jobs) for tests and for a person trying the driver, and lists it.
//
//   qvadmin add-port NAME
//   qvadmin add-driver NAME --ui MODULE [--monitor MODULE]
//   qvadmin delete-driver NAME [--level 1|3]
//   qvadmin add-printer NAME --port PORT [--driver D] [--server S] [--share S]
//                       [--comment C] [--location L] [--bidi] [--status N]
//   qvadmin delete-printer NAME
//   qvadmin set-data PRINTER VALUE (--sz TEXT | --sz0 TEXT | --dword N | --binary HEX)
//   qvadmin add-job PRINTER [--document D] [--user U] [--status N] [--pages N] [--size N]
//                                                  prints the new job's id
//   qvadmin set-job-status ID STATUS
//   qvadmin list PRINTER                           one line per job: id position status document
//   qvadmin printers                               the printers: name, driver, port, status, jobs
//   qvadmin jobs [PRINTER]                         the jobs of one printer or of all, in queue order
//   qvadmin cancel JOB                             deletes the job (a printing job once its spooler stops it),
//                                                  saying which
//   qvadmin restart JOB                            prints the job again from its start; refused while it prints
//
// A driver's modules are library names ("qvkfui.dll"); a model's UI library
// brings the model's data files (colour data, maintenance command files)
// into the driver files directory. Adding a printer of an installed driver
// fills its store through the driver's UI library.
// Numbers may be decimal or 0x-hexadecimal. --sz stores the text without a
// terminator, --sz0 with one. The machine is QV_MACHINE's (or the default).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/driver_files.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "queue_listing.h"

namespace sp = qv::platform::spooler;
using qv::qvadmin::JobLine;
using qv::qvadmin::jobsOf;
using qv::qvadmin::jobStatusText;
using qv::qvadmin::localPrinters;
using qv::qvadmin::PrinterLine;
using qv::platform::utf16ToUtf8;
using qv::platform::utf8ToUtf16;

namespace {

void printUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: qvadmin add-port NAME\n"
               "       qvadmin add-driver NAME --ui MODULE [--monitor MODULE]\n"
               "       qvadmin delete-driver NAME [--level 1|3]\n"
               "       qvadmin add-printer NAME --port PORT [--driver D] [--server S] [--share S] [--comment C]\n"
               "                           [--location L] [--bidi] [--status N]\n"
               "       qvadmin delete-printer NAME\n"
               "       qvadmin set-data PRINTER VALUE (--sz TEXT | --sz0 TEXT | --dword N | --binary HEX)\n"
               "       qvadmin add-job PRINTER [--document D] [--user U] [--status N] [--pages N] [--size N]\n"
               "       qvadmin set-job-status ID STATUS\n"
               "       qvadmin list PRINTER\n"
               "       qvadmin printers\n"
               "       qvadmin jobs [PRINTER]\n"
               "       qvadmin cancel JOB\n"
               "       qvadmin restart JOB\n");
}

int usage() {
  printUsage(stderr);
  return 2;
}

int help() {
  printUsage(stdout);
  std::printf("Sets up the machine's (QV_MACHINE) ports, drivers, printers, printer data and jobs,\n"
              "and lists the queue: printers, jobs [PRINTER]; cancel JOB deletes a job, restart JOB\n"
              "prints a failed one again. --help shows this text.\n");
  return 0;
}

int failed(const char* what) {
  std::fprintf(stderr, "qvadmin: %s failed (%s)\n", what, qv::platform::errorText(GetLastError()).c_str());
  return 1;
}

std::optional<DWORD> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno || *end || v > UINT32_MAX || s[0] == '-') return std::nullopt;
  return static_cast<DWORD>(v);
}

std::optional<std::vector<uint8_t>> hexBytes(const std::string& s) {
  if (s.size() % 2) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < s.size(); i += 2) {
    auto v = number("0x" + s.substr(i, 2));
    if (!v || s[i] == 'x' || s[i + 1] == 'x') return std::nullopt;
    out.push_back(static_cast<uint8_t>(*v));
  }
  return out;
}

// "--name value" pairs and "--flag" switches after the positional words.
struct Options {
  std::map<std::string, std::string> values;
  bool parse(int argc, char** argv, int from, const std::vector<std::string>& flags) {
    for (int i = from; i < argc; ++i) {
      std::string a = argv[i];
      if (a.rfind("--", 0) != 0) return false;
      bool isFlag = false;
      for (const auto& f : flags) isFlag |= (a == f);
      if (isFlag) {
        values[a] = "1";
      } else if (i + 1 < argc) {
        values[a] = argv[++i];
      } else {
        return false;
      }
    }
    return true;
  }
  std::u16string text(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::u16string() : utf8ToUtf16(it->second);
  }
  bool has(const std::string& key) const { return values.count(key) != 0; }
  // Missing: the default; present but not a number: nothing.
  std::optional<DWORD> num(const std::string& key, DWORD def) const {
    auto it = values.find(key);
    return it == values.end() ? std::optional<DWORD>(def) : number(it->second);
  }
};

int addPrinter(int argc, char** argv) {
  Options o;
  if (argc < 3 || !o.parse(argc, argv, 3, {"--bidi"}) || !o.has("--port")) return usage();
  // A printer of a driver the machine does not have could never print.
  if (o.has("--driver") && !sp::driverUiModule(o.text("--driver"))) {
    std::fprintf(stderr, "qvadmin: no driver '%s' is installed (qvadmin add-driver adds one)\n",
                 o.values["--driver"].c_str());
    return 1;
  }
  sp::PrinterSpec p;
  p.name = utf8ToUtf16(argv[2]);
  p.port = o.text("--port");
  p.driver = o.text("--driver");
  p.serverName = o.text("--server");
  p.shareName = o.text("--share");
  p.comment = o.text("--comment");
  p.location = o.text("--location");
  if (o.has("--bidi")) p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  auto status = o.num("--status", 0);
  if (!status) return usage();
  p.status = *status;
  return sp::addPrinter(p) ? 0 : failed("add-printer");
}

std::vector<std::u16string> dataFilesOf(const std::u16string& uiModule) {
  std::vector<std::u16string> files;
  for (const std::string& f : qv::driverDataFilesOfUi(utf16ToUtf8(uiModule).value_or(""))) files.push_back(utf8ToUtf16(f));
  return files;
}

int addDriver(int argc, char** argv) {
  Options o;
  if (argc < 3 || !o.parse(argc, argv, 3, {}) || !o.has("--ui")) return usage();
  const sp::DriverSpec driver{utf8ToUtf16(argv[2]), o.text("--ui"), o.text("--monitor")};
  return sp::addDriver(driver, dataFilesOf(driver.uiModule)) ? 0 : failed("add-driver");
}

int deleteDriver(int argc, char** argv) {
  Options o;
  if (argc < 3 || !o.parse(argc, argv, 3, {})) return usage();
  auto level = o.num("--level", 3);
  if (!level) return usage();
  return sp::deleteDriver(utf8ToUtf16(argv[2]), *level) ? 0 : failed("delete-driver");
}

int setData(int argc, char** argv) {
  if (argc != 6) return usage();
  const std::string kind = argv[4], arg = argv[5];
  DWORD type = REG_SZ;
  std::vector<uint8_t> bytes;
  if (kind == "--sz" || kind == "--sz0") {
    std::u16string t = utf8ToUtf16(arg);
    if (kind == "--sz0") t.push_back(u'\0');
    for (char16_t c : t) bytes.insert(bytes.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  } else if (kind == "--dword") {
    auto v = number(arg);
    if (!v) return usage();
    type = REG_DWORD;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(*v >> (8 * i)));
  } else if (kind == "--binary") {
    auto b = hexBytes(arg);
    if (!b) return usage();
    type = REG_BINARY;
    bytes = *b;
  } else {
    return usage();
  }
  return sp::setPrinterData(utf8ToUtf16(argv[2]), utf8ToUtf16(argv[3]), type, bytes) ? 0 : failed("set-data");
}

int addJob(int argc, char** argv) {
  Options o;
  if (argc < 3 || !o.parse(argc, argv, 3, {})) return usage();
  sp::JobSpec j;
  j.document = o.has("--document") ? o.text("--document") : u"document";
  j.user = o.has("--user") ? o.text("--user") : u"user";
  auto status = o.num("--status", 0), pages = o.num("--pages", 1), size = o.num("--size", 0);
  if (!status || !pages || !size) return usage();
  j.status = *status;
  j.totalPages = *pages;
  j.size = *size;
  auto id = sp::addJob(utf8ToUtf16(argv[2]), j);
  if (!id) return failed("add-job");
  std::printf("%u\n", *id);
  return 0;
}

int list(const char* printerName) {
  std::u16string name = utf8ToUtf16(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return failed("open the printer");
  DWORD returned = 0;
  std::vector<uint8_t> buf;
  const bool ok = qv::platform::readJobList(printer, buf, &returned);
  ClosePrinter(printer);
  if (!ok) return failed("list");
  const auto* jobs = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < returned; ++i)
    std::printf("%u %u 0x%x %s\n", jobs[i].JobId, jobs[i].Position, jobs[i].Status,
                utf16ToUtf8(jobs[i].pDocument).value_or("?").c_str());
  return 0;
}

int printers() {
  const auto all = localPrinters();
  if (!all) return failed("list the printers");
  std::printf("%-24s %-16s %-8s %-8s %s\n", "PRINTER", "DRIVER", "PORT", "STATUS", "JOBS");
  for (const PrinterLine& p : *all) {
    char status[16] = "ready";
    if (p.status) std::snprintf(status, sizeof status, "0x%x", p.status);
    const auto queued = jobsOf(p.name);
    std::printf("%-24s %-16s %-8s %-8s %zu\n", p.name.c_str(), p.driver.empty() ? "-" : p.driver.c_str(),
                p.port.c_str(), status, queued ? queued->size() : size_t{0});
  }
  return 0;
}

int jobs(const char* onlyPrinter) {
  std::vector<std::string> names;
  if (onlyPrinter) {
    names.push_back(onlyPrinter);
  } else {
    const auto all = localPrinters();
    if (!all) return failed("list the printers");
    for (const PrinterLine& p : *all) names.push_back(p.name);
  }
  std::printf("%-5s %-24s %-20s %-10s %-10s %s\n", "JOB", "PRINTER", "STATUS", "BYTES", "USER", "DOCUMENT");
  for (const std::string& name : names) {
    const auto list = jobsOf(name);
    if (!list) return failed(("list the jobs of printer '" + name + "'").c_str());
    for (const JobLine& j : *list) {
      std::string status = jobStatusText(j.status);
      if (!j.statusText.empty()) status += " (" + j.statusText + ")";
      std::printf("%-5u %-24s %-20s %-10u %-10s %s\n", j.id, j.printer.c_str(), status.c_str(), j.size, j.user.c_str(),
                  j.document.c_str());
    }
  }
  return 0;
}

// A job of the machine's queue, by its id.
std::optional<JobLine> queuedJob(DWORD id) {
  const auto all = localPrinters();
  if (!all) return std::nullopt;
  for (const PrinterLine& p : *all)
    if (const auto list = jobsOf(p.name))
      for (const JobLine& j : *list)
        if (j.id == id) return j;
  return std::nullopt;
}

enum class JobCommand { Cancel, Restart };

// Each command says what became of the job: a printing job is deleted
// only once its spooler stops it, and it cannot be restarted while its
// bytes go out (its spooler prints a job again from its start only once
// the job is no longer printing).
int controlJob(const char* idText, JobCommand command) {
  const auto id = number(idText);
  if (!id) return usage();
  const std::optional<JobLine> job = queuedJob(*id);
  if (!job) {
    std::fprintf(stderr, "qvadmin: no job %u is queued on this machine\n", *id);
    return 1;
  }
  const bool printing = job->status & JOB_STATUS_PRINTING;
  if (command == JobCommand::Restart && (printing || (job->status & (JOB_STATUS_SPOOLING | JOB_STATUS_DELETING)))) {
    const char* why = (job->status & JOB_STATUS_DELETING) ? "is being deleted"
                      : printing                         ? "is printing now"
                                                         : "is still being spooled";
    std::fprintf(stderr, "qvadmin: job %u %s and cannot be restarted%s\n", *id, why,
                 printing && !(job->status & JOB_STATUS_DELETING) ? " until it ends" : "");
    return 1;
  }
  std::u16string name = utf8ToUtf16(job->printer);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return failed("open the printer");
  const BOOL ok =
      SetJobW(printer, *id, 0, nullptr, command == JobCommand::Cancel ? JOB_CONTROL_DELETE : JOB_CONTROL_RESTART);
  ClosePrinter(printer);
  if (!ok) return failed(command == JobCommand::Cancel ? "cancel" : "restart");
  if (command == JobCommand::Cancel)
    std::printf(printing ? "job %u of printer %s is deleted once its spooler stops printing it\n"
                         : "job %u of printer %s deleted\n",
                *id, job->printer.c_str());
  else
    std::printf((job->status & (JOB_STATUS_ERROR | JOB_STATUS_PRINTED))
                    ? "job %u of printer %s prints again from its start\n"
                    : "job %u of printer %s has not printed yet; it prints in its turn\n",
                *id, job->printer.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") return help();
  if (argc == 2 && std::string(argv[1]) == "printers") return printers();
  if (argc == 2 && std::string(argv[1]) == "jobs") return jobs(nullptr);
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  if (cmd == "jobs" && argc == 3) return jobs(argv[2]);
  if (cmd == "cancel" && argc == 3) return controlJob(argv[2], JobCommand::Cancel);
  if (cmd == "restart" && argc == 3) return controlJob(argv[2], JobCommand::Restart);
  if (cmd == "add-port" && argc == 3) return sp::addPort(utf8ToUtf16(argv[2])) ? 0 : failed("add-port");
  if (cmd == "add-printer") return addPrinter(argc, argv);
  if (cmd == "add-driver") return addDriver(argc, argv);
  if (cmd == "delete-driver") return deleteDriver(argc, argv);
  if (cmd == "delete-printer" && argc == 3)
    return sp::deletePrinter(utf8ToUtf16(argv[2])) ? 0 : failed("delete-printer");
  if (cmd == "set-data") return setData(argc, argv);
  if (cmd == "add-job") return addJob(argc, argv);
  if (cmd == "set-job-status" && argc == 4) {
    auto id = number(argv[2]), status = number(argv[3]);
    if (!id || !status) return usage();
    return sp::setJobStatus(*id, *status) ? 0 : failed("set-job-status");
  }
  if (cmd == "list" && argc == 3) return list(argv[2]);
  return usage();
}
