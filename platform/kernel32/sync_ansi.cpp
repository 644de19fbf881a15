// The ANSI name of the named mutex call.
#include "kernel32/ansi_path.h"
#include "platform/sync.h"

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
  if (!name) return CreateMutexW(security, initialOwner, nullptr);
  const std::u16string wide = qv::platform::ansi::widen(name);
  return CreateMutexW(security, initialOwner, wide.c_str());
}
