// The monitor's entries as the spooler calls them, the port list and the
// table handed out by InitializePrintMonitor2.
#include <algorithm>

#include "pipe_server.h"
#include "platform/machine/clock.h"
#include "platform/lasterror.h"
#include "platform/system_info.h"
#include "port.h"

// Bound weakly so the monitor loads on a platform without the check
// (the table then announces every entry).
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) __attribute__((weak));
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) __attribute__((weak));

namespace qv::lmon {
namespace {

constexpr COMMTIMEOUTS kPortTimeOuts = {0, 0, 0, 1, 10000};
constexpr COMMTIMEOUTS kLptTimeOuts = {0, 0, 250, 1, 5};
constexpr DWORD kUserWaitMs = 10;
constexpr DWORD kClaimStepMs = 1000;
// Entries past this size are not offered to the spooler: 4 bytes for
// cbSize, 4 per entry in the 32-bit layout.
constexpr DWORD kEntryBytes = 4;

Monitor& instance() {
  static Monitor m;
  return m;
}

// An entry's hold on a port: the port is not freed while one is held.
class PortRef {
 public:
  explicit PortRef(HANDLE handle) {
    Monitor& m = instance();
    Hold h(m.listLock);
    for (MonitorPort* p : m.ports)
      if (p->pmHandle == handle) {
        port_ = p;
        port_->users.fetch_add(1);
        break;
      }
  }
  ~PortRef() {
    if (port_) port_->users.fetch_sub(1);
  }
  PortRef(const PortRef&) = delete;
  PortRef& operator=(const PortRef&) = delete;
  MonitorPort* operator->() const { return port_; }
  explicit operator bool() const { return port_ != nullptr; }

 private:
  MonitorPort* port_ = nullptr;
};

bool isVersion50() {
  if (!&VerifyVersionInfoW || !&VerSetConditionMask) return false;
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 0;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_EQUAL);
  return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

// Takes the port out of the list, waits for the entries still in it, joins
// its threads, and only then lets the port monitor close its end.
BOOL removePort(MonitorPort* port, bool closeBelow) {
  Monitor& m = instance();
  {
    Hold h(m.listLock);
    auto it = std::find(m.ports.begin(), m.ports.end(), port);
    if (it == m.ports.end()) return FALSE;
    m.ports.erase(it);
  }
  port->closing = true;
  port->status->signal.notify();  // an entry waiting for the port leaves now
  while (port->users.load() > 0) std::this_thread::yield(), Sleep(kUserWaitMs);
  port->shutdown();
  BOOL result = TRUE;
  if (closeBelow) result = port->pm->pfnClosePort(port->pmHandle);
  const DWORD error = GetLastError();
  delete port;
  SetLastError(error);
  return result;
}

BOOL openPortEx(HANDLE, HANDLE instanceHandle, LPWSTR portName, LPWSTR printerName, PHANDLE out,
                       LPMONITOR2 below) {
  if (!below || !below->pfnOpenPort || !below->pfnStartDocPort || !below->pfnWritePort || !below->pfnReadPort ||
      !below->pfnClosePort || !portName || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE handle = nullptr;
  if (below->pfnOpenPort(instanceHandle, portName, &handle) != TRUE) return FALSE;
  if (!handle) return FALSE;
  const std::u16string_view given(portName);
  if (below->pfnSetPortTimeOuts) {
    COMMTIMEOUTS t = given.substr(0, 3) == u"LPT" ? kLptTimeOuts : kPortTimeOuts;
    below->pfnSetPortTimeOuts(handle, &t, 0);
  }
  MonitorPort* port;
  try {
    port = new MonitorPort(instance(), below, handle, given, printerName ? printerName : u"");
    port->ensurePipeServer();
    {
      Hold h(instance().listLock);
      instance().ports.insert(instance().ports.begin(), port);
    }
    port->status->startReader();
  } catch (const std::exception&) {
    below->pfnClosePort(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *out = handle;
  return TRUE;
}

BOOL startDocPort(HANDLE handle, LPWSTR printer, DWORD jobId, DWORD level, LPBYTE docInfo) {
  PortRef port(handle);
  if (!port) return FALSE;
  const std::u16string name = port->currentPrinter();
  if (!port->rules().bidiFromJobSetting) {
    if (port->remoteOrNetwork(name.c_str(), port->printer.load()))
      port->dropPipeServer();
    else
      port->ensurePipeServer();
  }
  const bool claims = !port->rules().bidiFromJobSetting || drv::IsBidiUsable(printer, nullptr);
  if (claims) {
    // The claim is looked at again once a second, or as soon as it is let go.
    while (!port->claim()) {
      port->status->await(kClaimStepMs, [&] { return !port->claimed(); });
      if (port->closing.load()) return FALSE;
    }
  }
  const BOOL ok = port->startDocCore(printer, jobId, level, docInfo, false);
  if (!ok && claims) {
    const DWORD e = GetLastError();
    port->release();
    SetLastError(e);
  }
  return ok;
}

BOOL writePort(HANDLE handle, LPBYTE bytes, DWORD count, LPDWORD written) {
  PortRef port(handle);
  if (!port) return FALSE;
  return port->write(bytes, count, written);
}

BOOL readPort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD read) {
  PortRef port(handle);
  if (!port) return FALSE;
  return port->pm->pfnReadPort(port->pmHandle, buffer, size, read);
}

BOOL endDocPort(HANDLE handle) {
  PortRef port(handle);
  if (!port) return FALSE;
  return port->endDoc();
}

BOOL closePort(HANDLE handle) {
  MonitorPort* found = nullptr;
  {
    Monitor& m = instance();
    Hold h(m.listLock);
    for (MonitorPort* p : m.ports)
      if (p->pmHandle == handle) found = p;
  }
  if (!found) return FALSE;
  return removePort(found, true);
}

BOOL getPrinterDataFromPort(HANDLE handle, DWORD controlId, LPWSTR valueName, LPWSTR in, DWORD inSize,
                                   LPWSTR out, DWORD outSize, LPDWORD returned) {
  PortRef port(handle);
  if (!port) return FALSE;
  if (!port->pm->pfnGetPrinterDataFromPort) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return port->pm->pfnGetPrinterDataFromPort(port->pmHandle, controlId, valueName, in, inSize, out, outSize,
                                             returned);
}

void shutdownMonitor(HANDLE) {}

DWORD sendRecvBidiData(HANDLE, DWORD, LPCWSTR, void*, void**) { return 0; }

void closeAll() {
  while (true) {
    MonitorPort* p = nullptr;
    {
      Hold h(instance().listLock);
      if (instance().ports.empty()) return;
      p = instance().ports.front();
    }
    removePort(p, false);
  }
}

}  // namespace

Monitor& boundMonitor() { return instance(); }

void bindMonitor(const MonitorModule& module) {
  closeAll();
  instance().module = module;
}

void unbindMonitor() { closeAll(); }

LPMONITOR2 initializePrintMonitor2(PMONITORINIT, HANDLE*) {
  closeAll();
  Monitor& m = instance();
  MONITOR2& t = m.table;
  t = MONITOR2{};
  t.cbSize = isVersion50() ? kTableSizeVersion50 : kTableSize;
  t.pfnOpenPortEx = &openPortEx;
  t.pfnStartDocPort = &startDocPort;
  t.pfnWritePort = &writePort;
  t.pfnReadPort = &readPort;
  t.pfnEndDocPort = &endDocPort;
  t.pfnClosePort = &closePort;
  t.pfnGetPrinterDataFromPort = &getPrinterDataFromPort;
  t.pfnShutdown = &shutdownMonitor;
  t.pfnSendRecvBidiDataFromPort = &sendRecvBidiData;
  static_assert(kTableSize == kEntryBytes * 20);
  return &t;
}

}  // namespace qv::lmon
