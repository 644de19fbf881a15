// Scripted network connections: the answer comes from the machine's switch,
// so a program a test starts answers as the test said.
#include "platform/network_connections.h"

#include "machine/switches.h"
#include "mpr/connection_switches.h"
#include "platform/lasterror.h"

DWORD WNetAddConnection3A(HWND, NETRESOURCEA* resource, LPCSTR, LPCSTR, DWORD) {
  namespace mpr = qv::platform::mpr;
  DWORD code = ERROR_SUCCESS;
  if (!resource || !resource->lpRemoteName || !*resource->lpRemoteName) {
    code = ERROR_INVALID_PARAMETER;
  } else {
    qv::platform::switches::countDown({}, mpr::kConnectionCalls);
    code = static_cast<DWORD>(qv::platform::switches::value(mpr::kConnectionResult));
  }
  SetLastError(code);
  return code;
}
