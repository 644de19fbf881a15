// What the plug-ins ask the spooler about a printer: its PRINTER_INFO_2 and
// a job's JOB_INFO_2, whether it is remote, on a network port or
// bidirectional; pausing and resuming its other jobs around maintenance;
// and the driver files directory.
#pragma once

#include <vector>

#include "platform/spooler.h"
#include "platform/types.h"

namespace qv::drv {

// A level-2 record and the strings it points into, in one owned block.
template <class Record>
class SpoolerRecord {
 public:
  SpoolerRecord() = default;
  // `block` holds at least the record.
  explicit SpoolerRecord(std::vector<BYTE> block) : block_(std::move(block)) {}
  Record* get() { return reinterpret_cast<Record*>(block_.data()); }
  const Record* get() const { return reinterpret_cast<const Record*>(block_.data()); }
  Record* operator->() { return get(); }
  const Record* operator->() const { return get(); }
  explicit operator bool() const { return !block_.empty(); }

 private:
  std::vector<BYTE> block_;
};

// Empty when the printer cannot be opened or read.
SpoolerRecord<PRINTER_INFO_2W> GetPrinterInfo2(LPCWSTR printer, HANDLE handle);
SpoolerRecord<JOB_INFO_2W> GetJobInfo2(LPCWSTR printer, HANDLE handle, DWORD jobId);

// The printer-driver directory followed by "\3\"; `size` in bytes.
BOOL GetDriverFilesDir(LPWSTR buffer, DWORD size);

BOOL IsRemotePrinter(LPCWSTR printer, HANDLE handle);
// The port name holds "\\" (a share on another computer).
BOOL IsNetworkPort(LPCWSTR printer, HANDLE handle);
BOOL IsRemoteOrNetworkPrinter(LPCWSTR printer, HANDLE handle);
BOOL QueryBidiEnabled(LPCWSTR printer, HANDLE handle, DWORD* enabled);
BOOL IsBidiEnabled(LPCWSTR printer, HANDLE handle);
// Family B: bidirectional at the spooler, JobBidi set, and not on a network port.
BOOL IsBidiUsable(LPCWSTR printer, HANDLE handle);

inline constexpr DWORD kPauseJobs = 1;
inline constexpr DWORD kResumeJobs = 2;
inline constexpr DWORD kMaxPausedJobs = 256;

// Pauses the printer's running jobs (recording their ids in the store) or
// resumes exactly the recorded ones. 1 when the job list was walked.
BOOL PauseResumeJobs(LPCWSTR printer, DWORD mode);

}  // namespace qv::drv
