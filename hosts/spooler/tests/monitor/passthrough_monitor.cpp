// A language monitor of the tests' own: every document call goes straight
// to the port monitor below, so the spooler host's job loop can be tested
// without the model's monitor.
#include <mutex>
#include <unordered_map>

#include "platform/lasterror.h"
#include "platform/port_monitor.h"

namespace {

struct Port {
  LPMONITOR2 below;
  HANDLE handle;
};

std::mutex mutex;
std::unordered_map<HANDLE, Port> ports;

bool find(HANDLE h, Port* out) {
  std::lock_guard lock(mutex);
  auto it = ports.find(h);
  if (it == ports.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *out = it->second;
  return true;
}

BOOL openPortEx(HANDLE, HANDLE portMonitor, LPWSTR portName, LPWSTR, PHANDLE handle, LPMONITOR2 below) {
  if (!below || !below->pfnOpenPort || !handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE h = nullptr;
  if (!below->pfnOpenPort(portMonitor, portName, &h)) return FALSE;
  std::lock_guard lock(mutex);
  ports[h] = {below, h};
  *handle = h;
  return TRUE;
}

BOOL startDocPort(HANDLE h, LPWSTR printer, DWORD job, DWORD level, LPBYTE info) {
  Port p;
  return find(h, &p) && p.below->pfnStartDocPort(p.handle, printer, job, level, info);
}

BOOL writePort(HANDLE h, LPBYTE buffer, DWORD size, LPDWORD written) {
  Port p;
  return find(h, &p) && p.below->pfnWritePort(p.handle, buffer, size, written);
}

BOOL readPort(HANDLE h, LPBYTE buffer, DWORD size, LPDWORD read) {
  Port p;
  return find(h, &p) && p.below->pfnReadPort(p.handle, buffer, size, read);
}

BOOL endDocPort(HANDLE h) {
  Port p;
  return find(h, &p) && p.below->pfnEndDocPort(p.handle);
}

BOOL closePort(HANDLE h) {
  Port p;
  if (!find(h, &p)) return FALSE;
  {
    std::lock_guard lock(mutex);
    ports.erase(h);
  }
  return p.below->pfnClosePort(p.handle);
}

MONITOR2 table = [] {
  MONITOR2 t{};
  t.cbSize = sizeof(MONITOR2);
  t.pfnOpenPortEx = openPortEx;
  t.pfnStartDocPort = startDocPort;
  t.pfnWritePort = writePort;
  t.pfnReadPort = readPort;
  t.pfnEndDocPort = endDocPort;
  t.pfnClosePort = closePort;
  return t;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) LPMONITOR2 InitializePrintMonitor2(PMONITORINIT, PHANDLE) {
  return &table;
}
