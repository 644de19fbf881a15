// The running Windows's version, and VerifyVersionInfoW over it.
#include "platform/system_info.h"

#include <algorithm>
#include <cstring>

#include "platform/lasterror.h"

namespace {

constexpr int kConditionBits = 3;
constexpr ULONGLONG kConditionMaskOfType = 0x7;

// The bit index of a single type bit; -1 for zero or several bits.
int typeIndex(DWORD typeMask) {
  if (typeMask == 0 || (typeMask & (typeMask - 1)) != 0 || typeMask > VER_PRODUCT_TYPE) return -1;
  int i = 0;
  while (!(typeMask & (1u << i))) ++i;
  return i;
}

BYTE conditionOf(ULONGLONG conditionMask, DWORD typeBit) {
  const int i = typeIndex(typeBit);
  return static_cast<BYTE>((conditionMask >> (i * kConditionBits)) & kConditionMaskOfType);
}

template <class T>
bool compare(T actual, T wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    default: return false;
  }
}

}  // namespace

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  const int i = typeIndex(typeMask);
  if (i < 0 || condition == 0 || condition > VER_OR) return conditionMask;
  const int shift = i * kConditionBits;
  return (conditionMask & ~(kConditionMaskOfType << shift)) | (ULONGLONG{condition} << shift);
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  constexpr DWORD kKnownTypes = 0xFF;
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW) || typeMask == 0 || (typeMask & ~kKnownTypes)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    if ((typeMask & bit) && conditionOf(conditionMask, bit) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const qv::platform::system::OsProfile p = qv::platform::system::osProfile();
  bool ok = true;
  // Major, minor and service pack form one version number when asked
  // together: 5.1 is GREATER_EQUAL 5.0 though its minor alone is not "equal".
  constexpr DWORD kVersionTypes = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
  if (typeMask & kVersionTypes) {
    const DWORD leading = (typeMask & VER_MAJORVERSION)   ? VER_MAJORVERSION
                          : (typeMask & VER_MINORVERSION) ? VER_MINORVERSION
                                                          : VER_SERVICEPACKMAJOR;
    uint64_t a = 0, w = 0;
    if (typeMask & VER_MAJORVERSION) a = p.major, w = info->dwMajorVersion;
    a <<= 20, w <<= 20;
    if (typeMask & VER_MINORVERSION) a |= p.minor & 0xFFFFF, w |= info->dwMinorVersion & 0xFFFFF;
    a <<= 16, w <<= 16;
    if (typeMask & VER_SERVICEPACKMAJOR) a |= p.servicePackMajor, w |= info->wServicePackMajor;
    ok = compare(a, w, conditionOf(conditionMask, leading));
  }
  if (typeMask & VER_BUILDNUMBER)
    ok = ok && compare(p.build, info->dwBuildNumber, conditionOf(conditionMask, VER_BUILDNUMBER));
  if (typeMask & VER_PLATFORMID)
    ok = ok && compare(p.platformId, info->dwPlatformId, conditionOf(conditionMask, VER_PLATFORMID));
  if (typeMask & VER_SERVICEPACKMINOR)
    ok = ok && compare<WORD>(0, info->wServicePackMinor, conditionOf(conditionMask, VER_SERVICEPACKMINOR));
  if (typeMask & VER_PRODUCT_TYPE)
    ok = ok && compare(p.productType, info->wProductType, conditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (typeMask & VER_SUITENAME) {
    const BYTE c = conditionOf(conditionMask, VER_SUITENAME);
    const WORD present = p.suiteMask & info->wSuiteMask;
    ok = ok && (c == VER_OR ? present != 0 : present == info->wSuiteMask);
  }
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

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
