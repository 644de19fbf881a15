// The inter-process lock of one printer's registry store. Accessors are
// single calls; a read-modify-write (ink totals, status refresh, cartridge
// reset, paused job ids) holds this lock across its reads and writes so
// that writers in other processes do not lose each other's updates.
#pragma once

#include <string>

#include "platform/types.h"

namespace qv::drv {

inline constexpr DWORD kStoreLockTimeoutMs = 10000;

class PrinterStoreLock {
 public:
  // Waits at most timeoutMs; held() says whether it got the lock. A lock
  // left by a process that died is taken over.
  PrinterStoreLock(LPCWSTR printer, HANDLE handle, DWORD timeoutMs = kStoreLockTimeoutMs);
  ~PrinterStoreLock();
  PrinterStoreLock(const PrinterStoreLock&) = delete;
  PrinterStoreLock& operator=(const PrinterStoreLock&) = delete;

  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// The mutex name of a store path: case-folded like key names, hashed to
// stay within the name limit.
std::u16string storeLockName(std::u16string_view storePath);

}  // namespace qv::drv
