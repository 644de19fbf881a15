// The running Windows as the test machine describes it.
#include "platform/system_info.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/security.h"
#include "machine/test_hooks.h"

namespace {

struct State {
  std::mutex mutex;
  qv::platform::system::OsProfile profile;
};

State& state() {
  static State s;
  return s;
}

std::atomic<int> administratorOverride{-1};

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  const qv::platform::system::OsProfile p = qv::platform::system::osProfile();
  const bool extended = size == sizeof(OSVERSIONINFOEXA);
  if ((size != sizeof(OSVERSIONINFOA) && !extended) || (extended && !p.extendedQuery)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = p.major;
  info->dwMinorVersion = p.minor;
  info->dwBuildNumber = p.build;
  info->dwPlatformId = p.platformId;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::memcpy(info->szCSDVersion, p.servicePack.data(),
              std::min(p.servicePack.size(), sizeof info->szCSDVersion - 1));
  if (extended) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = p.servicePackMajor;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = p.suiteMask;
    ex->wProductType = p.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
  if (!wow64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *wow64 = qv::platform::system::osProfile().wow64 ? TRUE : FALSE;
  return TRUE;
}

WORD GetSystemDefaultLangID() { return static_cast<WORD>(GetSystemDefaultLCID() & 0xFFFF); }

BOOL IsUserAnAdmin() {
  const int flag = administratorOverride.load();
  if (flag >= 0) return flag ? TRUE : FALSE;
  return qv::platform::security::currentCaller().administrator ? TRUE : FALSE;
}

namespace qv::platform::system {
namespace {

void setOsProfile(const OsProfile& profile) {
  std::lock_guard lock(state().mutex);
  state().profile = profile;
}

void setAdministrator(int flag) { administratorOverride.store(flag < 0 ? -1 : (flag ? 1 : 0)); }

[[maybe_unused]] const bool hooked = [] {
  hooks::testHooks().setOsProfile = &setOsProfile;
  hooks::testHooks().setAdministrator = &setAdministrator;
  return true;
}();

}  // namespace

OsProfile osProfile() {
  std::lock_guard lock(state().mutex);
  return state().profile;
}

}  // namespace qv::platform::system
