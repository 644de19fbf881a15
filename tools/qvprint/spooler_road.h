// qvprint's road into the simulated printer: the job the framework host left
// in the queue of printer "QV <m>" is printed by the spooler host through the
// model's language monitor and the port monitor into the simulated printer
// on the printer's port. qvprint plays the spooler unless a spooler host
// already runs for the machine, and starts a simulated printer unless one
// already listens on the port, both before the document is rendered;
// whatever it started it stops by pid when the job is done, has failed or
// the run is interrupted.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "expected.h"
#include "models/model.h"
#include "platform/machine/dialog_host.h"
#include "platform/types.h"

namespace qv::qvprint {

// The model's printer as the spooler host prints on it: its driver's
// language monitor, a local printer with bidirectional communication.
Status readyForSpooler(const ModelDescriptor& model, const std::u16string& printer);

struct PrintedJob {
  std::string port;
  // The port leads to the simulated printer: its copy of the command stream
  // and the pages it drew (none unless it draws). Otherwise both stay empty and `target` says
  // where the port leads.
  std::string stream;
  std::vector<std::string> pages;
  std::string target;
};

// One qvprint at a time takes the spooler's road to a printer, from the
// printer's set-up until the hosts it started are stopped, so that the
// printer's next document is this run's; runs for other printers go on
// beside it (the hosts they share are started and stopped under the
// road's own lock). The system lets go of the turn when the process ends,
// however it ends.
class RoadTurn {
 public:
  // Waits for the printer's turn; `waiting` is told once when another run has it.
  static Expected<std::unique_ptr<RoadTurn>> take(const std::u16string& printer,
                                                  const std::function<void()>& waiting);
  ~RoadTurn();
  RoadTurn(const RoadTurn&) = delete;
  RoadTurn& operator=(const RoadTurn&) = delete;

 private:
  explicit RoadTurn(int fd) : fd_(fd) {}
  int fd_;
};

// The hosts of the road, up before the document is rendered: the rendering
// library's check before the document asks the printer through the pipe
// that the monitor serves for the port while the spooler runs.
class SpoolerRoad {
 public:
  // Starts what does not run yet (the simulated printer with
  // `printerOptions`, the settings its stream does not carry, then the
  // spooler) and waits until the port's monitor pipe is served.
  static Expected<std::unique_ptr<SpoolerRoad>> open(const std::u16string& printer,
                                                     const std::vector<std::string>& printerOptions);
  // Stops the hosts it started by their pids, the spooler first, once no
  // other run uses them; a job of the queue in progress stays queued.
  ~SpoolerRoad();
  SpoolerRoad(const SpoolerRoad&) = delete;
  SpoolerRoad& operator=(const SpoolerRoad&) = delete;

  // Runs the queued job to its end: false when it stays in the queue (its
  // status then named) or the printer could not print it.
  // `waiting` hears what the job waits for and how long it has waited,
  // whenever either changes.
  using WaitReport = std::function<void(const std::string& what, uint32_t seconds)>;
  Expected<PrintedJob> print(DWORD jobId, const WaitReport& waiting = {});

  bool startedHosts() const;
  const std::string& port() const;
  // A note for the user when the printer cannot be asked before the
  // document (a spooler that runs without the port's monitor), else empty.
  const std::string& warning() const;

  struct Hosts;

 private:
  explicit SpoolerRoad(std::unique_ptr<Hosts> hosts);
  std::unique_ptr<Hosts> hosts_;
};

// How a deleted job was cancelled, for its last line: "cancelled by the
// person at the "Out of Paper" dialog (255) ..." from the dialogs that ended
// since it was queued (`ended`) and those shown (`shown`, ids).
std::string cancelReason(const std::vector<platform::dialogs::LoggedDialog>& ended, const std::set<WORD>& shown);

}  // namespace qv::qvprint
