// The records between the spooler, a language monitor and the port monitor
// beneath it: the monitor's function table, its initialisation record, the
// port time-outs and the document record a port's document starts with.
//
// Records holding pointers keep their field order; their sizes here are the
// 64-bit ones, so callers allocate sizeof. The table's cbSize, however, is
// the size the table announces on the 32-bit system (4 bytes for cbSize and
// 4 per entry): an entry past that size is not offered, whatever it holds.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

// The spooler's job controls a monitor uses beside those of spooler.h.
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;

// No pointers: byte-exact.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20);
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

struct MONITOR2;

// The spooler's registry calls handed to a monitor (each returns a Windows
// error code, 0 for success); hcKey handles are the spooler's own.
struct MONITORREG {
  DWORD cbSize;
  LONG (*fpCreateKey)(HANDLE hcKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired,
                      void* pSecurityAttributes, HANDLE* phckResult, PDWORD pdwDisposition, HANDLE hSpooler);
  LONG (*fpOpenKey)(HANDLE hcKey, LPCWSTR pszSubKey, REGSAM samDesired, HANDLE* phkResult, HANDLE hSpooler);
  LONG (*fpCloseKey)(HANDLE hcKey, HANDLE hSpooler);
  LONG (*fpDeleteKey)(HANDLE hcKey, LPCWSTR pszSubKey, HANDLE hSpooler);
  LONG (*fpEnumKey)(HANDLE hcKey, DWORD dwIndex, LPWSTR pszName, PDWORD pcchName, void* pftLastWriteTime,
                    HANDLE hSpooler);
  LONG (*fpQueryInfoKey)(HANDLE hcKey, PDWORD pcSubKeys, PDWORD pcbKey, PDWORD pcValues, PDWORD pcbValue,
                         PDWORD pcbData, PDWORD pcbSecurityDescriptor, void* pftLastWriteTime, HANDLE hSpooler);
  LONG (*fpSetValue)(HANDLE hcKey, LPCWSTR pszValue, DWORD dwType, const BYTE* pData, DWORD cbData,
                     HANDLE hSpooler);
  LONG (*fpDeleteValue)(HANDLE hcKey, LPCWSTR pszValue, HANDLE hSpooler);
  LONG (*fpEnumValue)(HANDLE hcKey, DWORD dwIndex, LPWSTR pszValue, PDWORD pcbValue, PDWORD pType, PBYTE pData,
                      PDWORD pcbData, HANDLE hSpooler);
  LONG (*fpQueryValue)(HANDLE hcKey, LPCWSTR pszValue, PDWORD pType, PBYTE pData, PDWORD pcbData, HANDLE hSpooler);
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

struct MONITOR2 {
  DWORD cbSize;
  BOOL (*pfnEnumPorts)(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned);
  BOOL (*pfnOpenPort)(HANDLE hMonitor, LPWSTR pName, HANDLE* pHandle);
  BOOL (*pfnOpenPortEx)(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                        HANDLE* pHandle, MONITOR2* pMonitor);
  BOOL (*pfnStartDocPort)(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo);
  BOOL (*pfnWritePort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten);
  BOOL (*pfnReadPort)(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead);
  BOOL (*pfnEndDocPort)(HANDLE hPort);
  BOOL (*pfnClosePort)(HANDLE hPort);
  BOOL (*pfnAddPort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pMonitorName);
  BOOL (*pfnAddPortEx)(HANDLE hMonitor, LPWSTR pName, DWORD Level, LPBYTE lpBuffer, LPWSTR lpMonitorName);
  BOOL (*pfnConfigurePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL (*pfnDeletePort)(HANDLE hMonitor, LPWSTR pName, HWND hWnd, LPWSTR pPortName);
  BOOL (*pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                    DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned);
  BOOL (*pfnSetPortTimeOuts)(HANDLE hPort, LPCOMMTIMEOUTS lpCTO, DWORD reserved);
  BOOL (*pfnXcvOpenPort)(HANDLE hMonitor, LPCWSTR pszObject, ACCESS_MASK GrantedAccess, HANDLE* phXcv);
  DWORD (*pfnXcvDataPort)(HANDLE hXcv, LPCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                          DWORD cbOutputData, PDWORD pcbOutputNeeded);
  BOOL (*pfnXcvClosePort)(HANDLE hXcv);
  void (*pfnShutdown)(HANDLE hMonitor);
  DWORD (*pfnSendRecvBidiDataFromPort)(HANDLE hPort, DWORD dwAccessBit, LPCWSTR pAction, void* pReqData,
                                       void** ppResData);
};
using LPMONITOR2 = MONITOR2*;

// The 32-bit sizes a table announces: every entry, or all but the last
// (pfnSendRecvBidiDataFromPort) on systems that do not know it.
constexpr DWORD kMonitor2FullSize = 80;
constexpr DWORD kMonitor2SizeWithoutBidi = 76;

// A language monitor's one export.
using InitializePrintMonitor2Fn = LPMONITOR2 (*)(PMONITORINIT pMonitorInit, HANDLE* phMonitor);
