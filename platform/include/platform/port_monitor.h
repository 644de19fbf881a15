// The records through which the spooler meets its monitors: the table of
// entries a monitor hands over (MONITOR2), what the spooler tells it when it
// starts (MONITORINIT), a port's time-outs and the level-1 job record.
// A language monitor exports InitializePrintMonitor2 and calls the
// port monitor below it through that port monitor's own MONITOR2.
//
// MONITOR2 and MONITORINIT hold pointers: field order as documented, sizes
// those of this 64-bit build (callers use sizeof). COMMTIMEOUTS has none and
// is byte-exact.
#pragma once

#include "platform/spooler.h"
#include "platform/types.h"

using PHANDLE = HANDLE*;
using LPCOMMTIMEOUTS = struct COMMTIMEOUTS*;

// A port's time-outs in milliseconds. Reads: interval between bytes (0 = not
// used) and a total of constant + multiplier × bytes asked; writes: a total of
// constant + multiplier × bytes given. Both totals 0 = no total time-out.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20);

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
using PJOB_INFO_1W = JOB_INFO_1W*;

// A port write that the printer did not take in time (the port's write
// time-out): the printer is taken to be out of paper.
constexpr DWORD ERROR_OUT_OF_PAPER = 28;

// Job commands a monitor gives while the job leaves the machine.
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;
// JOB_INFO_1W.Position meaning "keep the job where it is".
constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;

// Registry access the spooler offers a monitor. This spooler offers none:
// its entries are null and a monitor uses the registry calls directly.
struct MONITORREG {
  DWORD cbSize;
  void* fnCreateKey;
  void* fnOpenKey;
  void* fnCloseKey;
  void* fnDeleteKey;
  void* fnEnumKey;
  void* fnQueryInfoKey;
  void* fnSetValue;
  void* fnDeleteValue;
  void* fnEnumValue;
  void* fnQueryValue;
};
using PMONITORREG = MONITORREG*;

struct MONITORINIT {
  DWORD cbSize;
  HANDLE hSpooler;
  HANDLE hckRegistryRoot;
  PMONITORREG pMonitorReg;
  BOOL bLocal;
  LPCWSTR pszServerName;
};
using PMONITORINIT = MONITORINIT*;

struct MONITOR2;
using LPMONITOR2 = MONITOR2*;

struct MONITOR2 {
  DWORD cbSize;
  BOOL (*pfnEnumPorts)(HANDLE hMonitor, LPWSTR pName, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed,
                       LPDWORD returned);
  BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR pName, PHANDLE pHandle);
  BOOL (*pfnOpenPortEx)(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                        PHANDLE pHandle, LPMONITOR2 pMonitor2);
  BOOL (*pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD jobId, DWORD level, LPBYTE docInfo);
  BOOL (*pfnWritePort)(HANDLE hPort, LPBYTE buffer, DWORD size, LPDWORD written);
  BOOL (*pfnReadPort)(HANDLE hPort, LPBYTE buffer, DWORD size, LPDWORD read);
  BOOL (*pfnEndDocPort)(HANDLE hPort);
  BOOL (*pfnClosePort)(HANDLE hPort);
  BOOL (*pfnAddPort)(HANDLE hMonitor, LPWSTR pName, HWND owner, LPWSTR pMonitorName);
  BOOL (*pfnAddPortEx)(HANDLE hMonitor, LPWSTR pName, DWORD level, LPBYTE buffer, LPWSTR pMonitorName);
  BOOL (*pfnConfigurePort)(HANDLE hMonitor, LPWSTR pName, HWND owner, LPWSTR pPortName);
  BOOL (*pfnDeletePort)(HANDLE hMonitor, LPWSTR pName, HWND owner, LPWSTR pPortName);
  BOOL (*pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD controlId, LPWSTR pValueName, LPWSTR inBuffer,
                                    DWORD inSize, LPWSTR outBuffer, DWORD outSize, LPDWORD returned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS timeouts, DWORD reserved);
  BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR object, ACCESS_MASK granted, PHANDLE phXcv);
  DWORD (*pfnXcvDataPort)(HANDLE hXcv, LPCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output,
                          DWORD outputSize, PDWORD needed);
  BOOL (*pfnXcvClosePort)(HANDLE hXcv);
  void (*pfnShutdown)(HANDLE hMonitor);
  DWORD (*pfnSendRecvBidiDataFromPort)(HANDLE hPort, DWORD accessBit, LPCWSTR action, void* request,
                                       void** response);
};

// The one export of a language monitor library.
using InitializePrintMonitor2Fn = LPMONITOR2 (*)(PMONITORINIT init, PHANDLE monitorHandle);
