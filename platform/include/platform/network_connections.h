// Connections to network resources (the "mpr" library), as a test scripts
// them: no network is touched. A connection succeeds as new unless the
// machine's switch holds an error to answer instead (ERROR_ALREADY_ASSIGNED
// for a resource already connected, or any failure).
#pragma once

#include "platform/types.h"

constexpr DWORD RESOURCE_GLOBALNET = 2;
constexpr DWORD RESOURCETYPE_PRINT = 2;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
constexpr DWORD CONNECT_UPDATE_PROFILE = 0x1;
constexpr DWORD CONNECT_INTERACTIVE = 0x8;

struct NETRESOURCEA {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;
  LPSTR lpRemoteName;
  LPSTR lpComment;
  LPSTR lpProvider;
};

// NO_ERROR (0) once connected; ERROR_INVALID_PARAMETER without a resource
// or a remote name; else the scripted error. Also its last error.
extern "C" DWORD WNetAddConnection3A(HWND owner, NETRESOURCEA* resource, LPCSTR password, LPCSTR userName,
                                     DWORD flags);
