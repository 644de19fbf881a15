// qvprint's road into the simulated printer: the job the framework host left
// in the queue of printer "QV <m>" is printed by the spooler host through the
// model's language monitor and the port monitor into the simulated printer
// on the printer's port. qvprint plays the spooler unless a spooler host
// already runs for the machine, and starts a simulated printer unless one
// already listens on the port; whatever it started it stops by pid when the
// job is done, has failed or the run is interrupted.
#pragma once

#include <string>
#include <vector>

#include "expected.h"
#include "models/model.h"
#include "platform/types.h"

namespace qv::qvprint {

// The model's printer as the spooler host prints on it: its driver's
// language monitor, a local printer with bidirectional communication.
Status readyForSpooler(const ModelDescriptor& model, const std::u16string& printer);

struct SpoolerJob {
  DWORD jobId = 0;
  std::u16string printer;
  // The simulated printer's options when qvprint starts it: the job's
  // settings, which its stream does not carry.
  std::vector<std::string> printerOptions;
};

struct PrintedJob {
  std::string port;
  // The port leads to the simulated printer: its copy of the command stream
  // and the pages it drew. Otherwise both stay empty and `target` says
  // where the port leads.
  std::string stream;
  std::vector<std::string> pages;
  std::string target;
};

// Runs the queued job to its end: false when it stays in the queue (its
// status then named) or the printer could not print it.
Expected<PrintedJob> printThroughSpooler(const SpoolerJob& job);

}  // namespace qv::qvprint
