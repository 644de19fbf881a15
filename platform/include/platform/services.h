// Windows services, as a test scripts them: each service has a state, and
// what QueryServiceStatus reports after a start or a stop request is a list
// of statuses the test gives (the last one stays), so start-pending and
// stop-pending walks, stuck services and failures can be driven without
// waiting. Services live in the process that scripts them.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct QvService;
using SC_HANDLE = QvService*;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;

// No pointers: byte-exact as on Windows.
struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
static_assert(sizeof(SERVICE_STATUS) == 28);
using LPSERVICE_STATUS = SERVICE_STATUS*;

// The local manager only: a machine name other than NULL or empty gives
// NULL with ERROR_ACCESS_DENIED.
SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
// Names compare without regard to case; ERROR_SERVICE_DOES_NOT_EXIST.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
// ERROR_SERVICE_ALREADY_RUNNING unless stopped, else the scripted error.
BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// SERVICE_CONTROL_STOP of a stopped service: ERROR_SERVICE_NOT_ACTIVE.
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
BOOL CloseServiceHandle(SC_HANDLE handle);

namespace qv::platform::services {

struct ScriptedService {
  DWORD state = SERVICE_STOPPED;
  // Statuses reported by the queries after a start (or a stop) request,
  // one per query; the last repeats. Empty: running (stopped) at once.
  std::vector<SERVICE_STATUS> afterStart;
  std::vector<SERVICE_STATUS> afterStop;
  DWORD startError = 0;  // StartServiceA fails with this when not 0
};

struct ServiceCalls {
  int starts = 0;
  int stops = 0;
  int queries = 0;
};

}  // namespace qv::platform::services
