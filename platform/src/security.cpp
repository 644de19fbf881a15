// Security descriptors from SDDL, and access checks against the caller.
#include "platform/security.h"

#include "platform/lasterror.h"

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR* descriptor, PULONG) {
  if (descriptor) *descriptor = nullptr;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

namespace qv::platform::security {
Caller currentCaller() { return {}; }
void actAsPlainUser(bool) {}
}  // namespace qv::platform::security
