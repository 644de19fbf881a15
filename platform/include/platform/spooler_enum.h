// The spooler's ANSI enumerations of printers, printer drivers and ports,
// over the same machine database as spooler.h. Each follows the two-call
// pattern: too small a buffer (or NULL with size 0) fails with
// ERROR_INSUFFICIENT_BUFFER, *needed set and *returned 0; the records come
// first in the buffer, their strings after them.
#pragma once

#include "platform/spooler.h"
#include "platform/types.h"

constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPVOID pDevMode;  // always NULL here: the ANSI devmode is not offered
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;  // NUL-separated, ending with an empty string
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
};

struct PORT_INFO_1A {
  LPSTR pName;
};

struct PORT_INFO_2A {
  LPSTR pPortName;
  LPSTR pMonitorName;
  LPSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};

constexpr DWORD PORT_TYPE_WRITE = 0x0001;
constexpr DWORD PORT_TYPE_READ = 0x0002;

// Local printers (PRINTER_ENUM_LOCAL) at level 2; connections to another
// computer's printer only with PRINTER_ENUM_CONNECTIONS. `name` must be NULL
// or empty. Other levels: ERROR_INVALID_LEVEL.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// Installed drivers at level 3 of the local machine; `environment` NULL,
// empty or "Windows NT x86" (else ERROR_INVALID_ENVIRONMENT).
BOOL EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned);
// Ports at level 1 or 2, in the order they were added.
BOOL EnumPortsA(LPSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
