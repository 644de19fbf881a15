// The calling process and the processes it started: identifiers, exit
// codes, and what the process is told of its own Windows.
#include "platform/process.h"

#include <unistd.h>

#include <mutex>

#include "kernel32/process_handle.h"
#include "machine/handle_table.h"
#include "platform/lasterror.h"
#include "platform/system_info.h"

namespace qp = qv::platform;

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto p = qp::handles::get<qp::process::ProcessHandle>(process);
  if (!p || !exitCode) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard l(p->state->m);
  *exitCode = p->state->exitCode;
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  auto p = qp::handles::get<qp::process::ProcessHandle>(process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(p->pid);
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
  if (!wow64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *wow64 = qp::system::osProfile().wow64 ? TRUE : FALSE;
  return TRUE;
}
