#include "drvcommon/store_lock.h"

#include <cstdio>

#include "drvcommon/printer_store.h"
#include "platform/handles.h"
#include "platform/sync.h"

namespace qv::drv {

std::u16string storeLockName(std::u16string_view storePath) {
  // FNV-1a over the upper-cased path: key names compare without case.
  uint64_t h = 0xcbf29ce484222325ull;
  for (char16_t c : storePath) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    h = (h ^ (c & 0xFF)) * 0x100000001b3ull;
    h = (h ^ (c >> 8)) * 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  std::u16string name = u"Global\\DaltropPrinterStore-";
  for (const char* p = hex; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  return name;
}

PrinterStoreLock::PrinterStoreLock(LPCWSTR printer, HANDLE handle, DWORD timeoutMs) {
  std::u16string path;
  if (!GetPrinterRegistryPath(printer, handle, &path)) return;
  mutex_ = CreateMutexW(nullptr, FALSE, storeLockName(path).c_str());
  if (!mutex_) return;
  const DWORD w = WaitForSingleObject(mutex_, timeoutMs);
  // An abandoned lock is ours now; the store itself is consistent, since
  // every value write is one transaction.
  held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
  if (!held_ && w == WAIT_TIMEOUT) SetLastError(ERROR_SEM_TIMEOUT);
}

PrinterStoreLock::~PrinterStoreLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

}  // namespace qv::drv
