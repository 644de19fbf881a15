// The spooler host's port monitor: the MONITOR2 entries a language monitor
// calls to reach a port. A port leads where its machine record says
// (platform/port_kinds.h): a file (written per document, no back channel), a
// device node, or the simulated printer's socket.
//
// Time-outs run on the platform clock. A write not done within constant +
// multiplier × bytes (both 0: no limit) returns FALSE with its count and
// ERROR_OUT_OF_PAPER; a peer that is gone gives ERROR_FILE_NOT_FOUND (also
// from StartDocPort when the printer does not listen). A read waits at most
// its time-out (kDefaultReadWaitMs when none is set) and returns TRUE with
// what came, possibly nothing. Outside a spooler job's document a read or
// write connects again to a printer whose connection broke (one stopped and
// started again between jobs). ClosePort wakes every read and write of the
// port; the port's descriptors are closed once the last call has left.
//
// Every call is traced; the trace keeps the last kMaxTracedCalls, so a
// spooler that runs for days holds a bounded trace. Tests drop entries from
// the table and make starts fail; the spooler host offers both on its
// command line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_monitor.h"

namespace qv::spooler {

inline constexpr DWORD kDefaultReadWaitMs = 1000;
// Calls the in-memory trace holds; older ones are dropped first.
inline constexpr size_t kMaxTracedCalls = 4096;

struct PortCall {
  std::string entry;  // "OpenPort", "StartDocPort", "WritePort" ...
  std::u16string port;
  DWORD bytes = 0;    // asked to write or read
  DWORD done = 0;     // written or read
  BOOL result = FALSE;
  DWORD error = 0;    // last error after a FALSE result
};

class PortMonitor {
 public:
  PortMonitor();
  ~PortMonitor();
  PortMonitor(const PortMonitor&) = delete;
  PortMonitor& operator=(const PortMonitor&) = delete;

  // The table to hand to a language monitor's OpenPortEx (and to call
  // directly), and the instance handle its pfnOpenPort expects.
  MONITOR2* table() { return &table_; }
  HANDLE handle() { return this; }

  // Makes an entry of the table null ("ReadPort", "SetPortTimeOuts" ...);
  // false for a name the table does not have.
  bool dropEntry(const std::string& entry);
  // The next `count` StartDocPort calls fail with `error`.
  void failStarts(DWORD count, DWORD error);

  // The last kMaxTracedCalls calls, oldest first.
  std::vector<PortCall> trace() const;
  void clearTrace();
  // Also append each call as a line to this file (empty: none).
  void traceToFile(const std::string& path);

  // The spooler's own look at a port (`port` as pfnOpenPort gave it):
  // whether its printer went away (the connection broke) since the port
  // last reached it, and a new connection once the printer answers again
  // (also inside a document, whose rest the spooler then does not send:
  // the printer lost its start), so that a document is ended and started
  // again only on a port that leads somewhere. reachAgain() is true when
  // the port reaches its printer (a connection that stands is kept).
  bool printerGone(HANDLE port) const;
  bool reachAgain(HANDLE port);
  // Whoever reads the port (a monitor's status reader) has read on the
  // connection reachAgain() made, so no failure it met on the lost one is
  // still being acted on; true for a port nobody reads.
  bool readSinceReached(HANDLE port) const;
  // What a simulated printer made of job `jobId`'s latest document, once
  // it knows ("complete 1 pages", "cancelled", "undecodable: ..."); nothing
  // for another kind of port, a printer that does not answer, a job of
  // which no document came, or once `keepWaiting` says no.
  std::optional<std::string> printerVerdict(HANDLE port, DWORD jobId, const std::function<bool()>& keepWaiting);
  // Tells a simulated printer that job `jobId` left the queue, so that what
  // it kept of the job's bytes goes with it; nothing for another kind of port.
  void jobRemoved(HANDLE port, DWORD jobId);

  // Used by the entries: a planned start failure, and each call traced.
  // Hosts add their own calls with a marked entry name ("spooler:WritePort").
  bool takeFailedStart(DWORD* error);
  void record(PortCall call);

 private:
  MONITOR2 table_{};
  mutable std::mutex mutex_;
  std::deque<PortCall> trace_;
  std::string traceFile_;
  DWORD failStarts_ = 0;
  DWORD failError_ = 0;
};

// One line of the trace file: "WritePort USB001 4096 4096 1 0".
std::string formatPortCall(const PortCall& call);

}  // namespace qv::spooler
