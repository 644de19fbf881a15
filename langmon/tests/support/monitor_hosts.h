// What the monitor's end-to-end tests run: a model's printer on USB001
// whose driver names the model's own monitor, qvprinter on that port and
// qvspooler, both on a faster clock, in the test's private machine. The
// spooler host's dialogs are answered by a script and kept as PNG with a
// log line each; every process is stopped by its id.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/types.h"
#include "support/child_process.h"

namespace qv::lmon::testing {

using Bytes = std::vector<uint8_t>;
using qv::platform::testing::ChildProcess;

inline constexpr char16_t kPrinter[] = u"QV printer";
inline constexpr char16_t kPort[] = u"USB001";

// One line of the dialog host's log: a dialog that has ended.
struct EndedDialog {
  unsigned id = 0;
  std::string caption;
  long result = 0;
  std::string png;
};

class MonitorHosts {
 public:
  // `model`'s driver and monitor; the printer and the jobs' stream are
  // `printerModel`'s (the monitor passes any stream). The printer is local
  // and bidirectional unless other `attributes` are given.
  explicit MonitorHosts(std::string model, std::string printerModel = {},
                        DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  ~MonitorHosts();

  const std::string& root() const { return machine_.root(); }
  const qv::platform::ScopedMachine& machine() const { return machine_; }

  // The model's print stream of a small page (made once per model and test run).
  const Bytes& stream();
  DWORD queueJob();

  // How many times faster than real time the hosts' clocks run (20 unless
  // set before they start); also for the test's own processes.
  void setClockSpeed(unsigned speed);
  std::string clockEnvironment() const { return "QV_CLOCK_SPEED=" + std::to_string(clockSpeed_); }

  // qvprinter on the port with extra options (a fault plan, --trickle ...), ready.
  std::unique_ptr<ChildProcess> startPrinter(const std::vector<std::string>& extra = {});
  // qvspooler with the model's monitor, tracing the port monitor, its
  // dialogs answered by `script` (the dialog host's script lines).
  std::unique_ptr<ChildProcess> startSpooler(const std::string& script, const std::vector<std::string>& extra = {});
  bool waitSpoolerReady();
  // SIGTERM, then the exit code.
  static int terminate(ChildProcess& p);

  // A control command to the printer; its answer line.
  std::string control(const std::string& command);

  std::vector<EndedDialog> endedDialogs() const;
  // A dialog of this id is on the screen now (shown, not yet ended).
  bool showing(unsigned dialogId) const;

  // The port monitor's calls, one a line ("WritePort USB001 4096 4096 1 0"),
  // without the host's own marked calls.
  std::vector<std::string> portCalls() const;

  // What the printer made of its n-th document: its bytes and its verdict
  // ("complete 1 pages", "cancelled"), once finished.
  Bytes printedJob(int n) const;
  std::string verdict(int n) const;
  bool finished(int n) const;
  // Every byte the host sent the printer.
  Bytes received() const;

  uint32_t jobsQueued();

 private:
  std::string tracePath() const;
  std::string printedFolder() const;

  qv::platform::ScopedMachine machine_;
  std::string model_;
  std::string printerModel_;
  std::string previousDriverDir_;
  unsigned clockSpeed_ = 20;
};

Bytes readBytes(const std::string& path);
// Polls until done() holds; false after `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(90));
// Whether `pieces` occur in `bytes` one after another, in this order.
bool inOrder(const Bytes& bytes, const std::vector<Bytes>& pieces);

}  // namespace qv::lmon::testing
