// The spooler service's stand-in: loads each printer's language monitor
// (InitializePrintMonitor2), opens every printer's port through it at start
// (OpenPortEx over the port monitor; a printer whose driver has no monitor
// gets the port monitor itself) and, when someone reads printer data "Load
// Language Monitor", the ports of printers added since; it prints the
// machine's jobs one after another in queue order: StartDocPort, WritePort
// over the spool file, EndDocPort, and removes each job that was printed or
// deleted.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/port_kinds.h"
#include "platform/port_monitor.h"
#include "portmon/port_monitor.h"

namespace qv::spooler {

struct PrinterRow;

struct SpoolerOptions {
  bool once = false;            // stop when no job is left to print
  std::string monitorOverride;  // a monitor library for every printer (tests)
  std::string traceFile;        // port monitor calls, one a line
  std::vector<std::string> dropEntries;  // port monitor entries made null
  DWORD failStarts = 0;                  // port starts to fail ...
  DWORD failError = 0;                   // ... with this error
};

class SpoolerHost {
 public:
  explicit SpoolerHost(SpoolerOptions options);
  ~SpoolerHost();  // closes every port
  SpoolerHost(const SpoolerHost&) = delete;
  SpoolerHost& operator=(const SpoolerHost&) = delete;

  // Loads the monitors and opens the ports; false with a message when a
  // port could not be opened or no printer exists.
  bool start(std::string* error);
  // Prints until `stop` is set, or, with `once`, until no job is left.
  void run(const std::atomic<bool>& stop);
  // ClosePort on every open port (also done by the destructor). It may be
  // called while run() prints on another thread: the job's waits in the
  // language monitor end, and run() returns once `stop` is set.
  void closeAll();

  PortMonitor& portMonitor() { return portMonitor_; }

 private:
  struct Monitor;
  struct OpenPort;
  struct JobRef;
  // The module's monitor, loaded and started once; null with *error set.
  Monitor* monitorFor(const std::u16string& moduleName, const PrinterRow& printer, std::string* error);
  // `reopen`: a port open for this printer through another monitor than
  // its driver now names is opened again through that one.
  bool openPort(const PrinterRow& printer, std::string* error, bool reopen = false);
  static void closePort(OpenPort& port);
  bool portOpen(std::u16string_view port);
  void serveMonitorLoads();
  bool nextJob(JobRef* job);
  void recoverJobs();
  // With `once`: names a job left in the queue, once per job.
  void reportSkipped(DWORD id, const std::string& printer, const std::string& why);
  void printJob(const JobRef& job, const std::atomic<bool>& stop);
  // The job is no longer printing and, when `finished`, leaves the queue.
  void finishJob(HANDLE printer, const JobRef& job, bool finished, const std::atomic<bool>& stop);
  // Tells the printer on a port (folded name) that a job left the queue.
  void tellRemoved(const std::u16string& portKey, DWORD jobId);

  SpoolerOptions options_;
  PortMonitor portMonitor_;
  std::map<std::u16string, std::unique_ptr<Monitor>> monitors_;  // by module name
  std::mutex portsMutex_;  // ports_ and closing_: the job thread opens, a signal closes
  std::map<std::u16string, std::unique_ptr<OpenPort>> ports_;   // by folded port name
  // Ports opened again kept their old records: closeAll may hold one.
  std::vector<std::unique_ptr<OpenPort>> replaced_;
  bool closing_ = false;
  std::set<DWORD> skipped_;  // jobs already named as skipped
  // Jobs a printer could not decode, left in the queue, by folded port: the
  // printer hears when they leave it.
  std::map<DWORD, std::u16string> leftInError_;
  // Ends the wait between jobs once one may have become runnable.
  std::unique_ptr<platform::spooler::SpoolerWake> wake_;
};

}  // namespace qv::spooler
