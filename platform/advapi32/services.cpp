// Scripted services for the service calls.
#include "platform/services.h"

#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/machine/ascii.h"
#include "platform/lasterror.h"
#include "machine/test_hooks.h"

namespace ascii = qv::platform::ascii;
using qv::platform::services::ScriptedService;
using qv::platform::services::ServiceCalls;

struct QvService {
  bool manager = false;
  std::string name;  // folded
};

namespace {

struct Service {
  ScriptedService script;
  const std::vector<SERVICE_STATUS>* walk = nullptr;  // statuses still to report
  size_t next = 0;
  ServiceCalls calls;
  SERVICE_STATUS current{};
};

struct Table {
  std::mutex mutex;
  std::map<std::string, Service> services;
  std::unordered_set<QvService*> handles;
};

Table& table() {
  static Table t;
  return t;
}

constexpr DWORD kOwnProcessType = 0x10;

SERVICE_STATUS settled(DWORD state) {
  SERVICE_STATUS s{};
  s.dwServiceType = kOwnProcessType;
  s.dwCurrentState = state;
  return s;
}

// Call with the table locked.
Service* serviceOf(SC_HANDLE h) {
  if (!h || !table().handles.count(h) || h->manager) return nullptr;
  auto it = table().services.find(h->name);
  return it == table().services.end() ? nullptr : &it->second;
}

// The next status of a walk that a start or stop request began.
void step(Service& s) {
  if (!s.walk) return;
  if (s.next < s.walk->size()) s.current = (*s.walk)[s.next++];
  if (s.next >= s.walk->size()) s.walk = nullptr;
  s.script.state = s.current.dwCurrentState;
}

// A start or stop request: the service takes the walk's first status at
// once, and the first query reports that same status again.
void begin(Service& s, const std::vector<SERVICE_STATUS>& walk, DWORD settledState) {
  if (walk.empty()) {
    s.current = settled(settledState);
    s.script.state = settledState;
    s.walk = nullptr;
    return;
  }
  s.current = walk.front();
  s.script.state = s.current.dwCurrentState;
  s.walk = &walk;
  s.next = 0;
}

SC_HANDLE newServiceHandle(bool manager, std::string name) {
  auto* h = new QvService{manager, std::move(name)};
  table().handles.insert(h);
  return h;
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR, DWORD) {
  if (machine && *machine) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::lock_guard lock(table().mutex);
  return newServiceHandle(true, {});
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD) {
  std::lock_guard lock(table().mutex);
  if (!manager || !table().handles.count(manager) || !manager->manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  std::string folded = ascii::toLower(name);
  if (!table().services.count(folded)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return newServiceHandle(false, std::move(folded));
}

BOOL StartServiceA(SC_HANDLE service, DWORD, LPCSTR*) {
  std::lock_guard lock(table().mutex);
  Service* s = serviceOf(service);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ++s->calls.starts;
  if (s->script.state != SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
    return FALSE;
  }
  if (s->script.startError) {
    SetLastError(s->script.startError);
    return FALSE;
  }
  begin(*s, s->script.afterStart, SERVICE_RUNNING);
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  std::lock_guard lock(table().mutex);
  Service* s = serviceOf(service);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ++s->calls.queries;
  step(*s);
  *status = s->current;
  return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  std::lock_guard lock(table().mutex);
  Service* s = serviceOf(service);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (control == SERVICE_CONTROL_INTERROGATE) {
    *status = s->current;
    return TRUE;
  }
  if (control != SERVICE_CONTROL_STOP) {
    SetLastError(ERROR_INVALID_SERVICE_CONTROL);
    return FALSE;
  }
  ++s->calls.stops;
  if (s->script.state == SERVICE_STOPPED) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  begin(*s, s->script.afterStop, SERVICE_STOPPED);
  *status = s->current;
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  std::lock_guard lock(table().mutex);
  if (!handle || !table().handles.erase(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete handle;
  return TRUE;
}

namespace qv::platform::services {
namespace {

void defineService(const std::string& name, const ScriptedService& service) {
  std::lock_guard lock(table().mutex);
  Service s;
  s.script = service;
  s.current = settled(service.state);
  table().services[ascii::toLower(name)] = std::move(s);
}

void removeAllServices() {
  std::lock_guard lock(table().mutex);
  table().services.clear();
}

ServiceCalls callsOf(const std::string& name) {
  std::lock_guard lock(table().mutex);
  auto it = table().services.find(ascii::toLower(name));
  return it == table().services.end() ? ServiceCalls{} : it->second.calls;
}

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().defineService = &defineService;
  hooks::testHooks().removeAllServices = &removeAllServices;
  hooks::testHooks().callsOf = &callsOf;
  return true;
}();

}  // namespace
}  // namespace qv::platform::services
