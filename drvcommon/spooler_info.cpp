#include "drvcommon/spooler_info.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "drvcommon/printer_store.h"
#include "drvcommon/store_lock.h"
#include "platform/sized_read.h"
#include "scoped_printer.h"

namespace qv::drv {
namespace {

constexpr WCHAR kPausedJobCount[] = u"PausedJobCount";
constexpr WCHAR kPausedJobIdsValue[] = u"PausedJobIds";
constexpr WCHAR kDriverFilesSuffix[] = u"\\3\\";
constexpr DWORD kLevel2 = 2;
bool isRemote(const PRINTER_INFO_2W& info) { return info.pServerName && info.pServerName[0]; }

bool isNetworkPort(const PRINTER_INFO_2W& info) {
  return info.pPortName && std::u16string_view(info.pPortName).find(u"\\\\") != std::u16string_view::npos;
}

class JobWalker {
 public:
  explicit JobWalker(HANDLE printer) : printer_(printer) {}

  // The job at queue position `pos`, or null at the end or on failure.
  const JOB_INFO_2W* at(DWORD pos) {
    DWORD returned = 0;
    const bool read = platform::readSized(buffer_, [&](BYTE* buf, DWORD size, DWORD* needed) {
      return EnumJobsW(printer_, pos, 1, kLevel2, buf, size, needed, &returned) != 0;
    });
    return read && returned ? reinterpret_cast<const JOB_INFO_2W*>(buffer_.data()) : nullptr;
  }

  bool sized() {
    DWORD needed = 0, returned = 0;
    // An empty queue answers the size query with success: there is
    // nothing to walk, which is no failure (the walk ends at once).
    if (EnumJobsW(printer_, 0, 1, kLevel2, nullptr, 0, &needed, &returned)) {
      if (needed != 0 || returned != 0) return false;
    } else if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return false;
    }
    buffer_.assign(std::max<DWORD>(needed, sizeof(JOB_INFO_2W)), 0);
    return true;
  }

 private:
  HANDLE printer_;
  std::vector<BYTE> buffer_;
};

std::vector<DWORD> readPausedIds(LPCWSTR printer) {
  DWORD count = 0;
  if (!ReadPrinterValue(printer, nullptr, kPausedJobCount, &count) || count == 0) return {};
  // The count comes from the registry; it never sizes more than the ids
  // pausing can have recorded.
  count = std::min(count, kMaxPausedJobs);
  std::array<DWORD, kMaxPausedJobs> ids{};
  DWORD bytes = sizeof ids;
  if (!ReadPausedJobIds(printer, nullptr, ids.data(), &bytes)) return {};
  return std::vector<DWORD>(ids.begin(), ids.begin() + std::min<DWORD>(count, bytes / sizeof(DWORD)));
}

}  // namespace

SpoolerRecord<PRINTER_INFO_2W> GetPrinterInfo2(LPCWSTR printer, HANDLE handle) {
  ScopedPrinter p(printer, handle);
  if (!p) return {};
  std::vector<BYTE> block;
  if (!platform::readPrinterRecord(p.get(), block)) return {};
  return SpoolerRecord<PRINTER_INFO_2W>(std::move(block));
}

SpoolerRecord<JOB_INFO_2W> GetJobInfo2(LPCWSTR printer, HANDLE handle, DWORD jobId) {
  ScopedPrinter p(printer, handle);
  if (!p) return {};
  std::vector<BYTE> block;
  if (!platform::readJobRecord(p.get(), jobId, kLevel2, block)) return {};
  return SpoolerRecord<JOB_INFO_2W>(std::move(block));
}

BOOL GetDriverFilesDir(LPWSTR buffer, DWORD size) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(buffer), size, &needed)) return FALSE;
  const size_t have = std::char_traits<char16_t>::length(buffer);
  const size_t suffix = std::size(kDriverFilesSuffix);  // with its terminator
  if ((have + suffix) * sizeof(WCHAR) > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy_n(kDriverFilesSuffix, suffix, buffer + have);
  return TRUE;
}

BOOL IsRemotePrinter(LPCWSTR printer, HANDLE handle) {
  const auto info = GetPrinterInfo2(printer, handle);
  return info && isRemote(*info.get());
}

BOOL IsNetworkPort(LPCWSTR printer, HANDLE handle) {
  const auto info = GetPrinterInfo2(printer, handle);
  return info && isNetworkPort(*info.get());
}

BOOL IsRemoteOrNetworkPrinter(LPCWSTR printer, HANDLE handle) {
  const auto info = GetPrinterInfo2(printer, handle);
  return info && (isRemote(*info.get()) || isNetworkPort(*info.get()));
}

BOOL QueryBidiEnabled(LPCWSTR printer, HANDLE handle, DWORD* enabled) {
  if (enabled) *enabled = 0;
  const auto info = GetPrinterInfo2(printer, handle);
  if (!info) return FALSE;
  if (enabled) *enabled = info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI;
  return TRUE;
}

BOOL IsBidiEnabled(LPCWSTR printer, HANDLE handle) {
  DWORD enabled = 0;
  QueryBidiEnabled(printer, handle, &enabled);
  return enabled != 0;
}

BOOL IsBidiUsable(LPCWSTR printer, HANDLE handle) {
  DWORD jobBidi = 0;
  return IsBidiEnabled(printer, handle) && ReadJobBidi(printer, handle, &jobBidi) && jobBidi != 0 &&
         !IsNetworkPort(printer, handle);
}

BOOL PauseResumeJobs(LPCWSTR printer, DWORD mode) {
  if (mode != kPauseJobs && mode != kResumeJobs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ScopedPrinter p(printer, nullptr);
  if (!p) return FALSE;
  JobWalker walker(p.get());
  if (!walker.sized()) return FALSE;
  // The recorded ids are read, changed and written as one step against
  // other processes pausing or resuming the same printer.
  PrinterStoreLock lock(printer, nullptr);
  if (!lock.held()) return FALSE;

  const std::vector<DWORD> recorded = readPausedIds(printer);
  // Jobs an earlier pause left paused stay recorded, so a later resume
  // still finds them.
  std::vector<DWORD> paused = mode == kPauseJobs ? recorded : std::vector<DWORD>{};
  if (paused.size() > kMaxPausedJobs) paused.resize(kMaxPausedJobs);
  for (DWORD pos = 0;; ++pos) {
    const JOB_INFO_2W* job = walker.at(pos);
    if (!job || job->JobId == 0) break;
    if (job->Status & JOB_STATUS_DELETING) continue;
    BOOL ok = TRUE;
    if (mode == kPauseJobs) {
      if (job->Status & JOB_STATUS_PAUSED || paused.size() >= kMaxPausedJobs) continue;
      ok = SetJobW(p.get(), job->JobId, 0, nullptr, JOB_CONTROL_PAUSE);
      if (ok) paused.push_back(job->JobId);
    } else if (std::find(recorded.begin(), recorded.end(), job->JobId) != recorded.end()) {
      ok = SetJobW(p.get(), job->JobId, 0, nullptr, JOB_CONTROL_RESUME);
    }
    if (!ok) break;
  }

  if (mode == kPauseJobs) {
    WritePausedJobIds(printer, nullptr, paused.data(), static_cast<DWORD>(paused.size() * sizeof(DWORD)));
    WritePrinterValue(printer, nullptr, kPausedJobCount, static_cast<DWORD>(paused.size()));
  } else {
    DeletePrinterValue(printer, nullptr, kPausedJobIdsValue);
  }
  return TRUE;
}

}  // namespace qv::drv
