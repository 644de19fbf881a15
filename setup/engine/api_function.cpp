// Run-time bindings of system functions that some Windows versions lack.
#include "engine/api_function.h"

#include <cstring>
#include <iterator>

#include "platform/lasterror.h"
#include "platform/sync.h"

namespace {

struct LibraryFunctions {
  const char* library;
  const char* const* functions;
  size_t count;
};

constexpr const char* kMprFunctions[] = {"WNetAddConnection2A"};
constexpr const char* kMsimgFunctions[] = {"GradientFill"};
constexpr const char* kKernelFunctions[] = {"GetDiskFreeSpaceExA", "MoveFileExA"};
constexpr const char* kUserFunctions[] = {"RegisterDeviceNotificationA", "UnregisterDeviceNotification",
                                          "GetWindowModuleFileNameA"};
constexpr const char* kSetupApiFunctions[] = {
    "SetupDiEnumDeviceInterfaces",      "SetupDiGetDeviceInterfaceDetailA", "SetupDiOpenDeviceInterfaceRegKey",
    "SetupDiGetClassDevsA",             "SetupDiDestroyDeviceInfoList",     "SetupDiEnumDeviceInfo",
    "SetupDiGetDeviceRegistryPropertyA", "SetupDiSetDeviceRegistryPropertyA", "SetupDiRemoveDevice",
    "SetupOpenInfFileA",                "SetupGetLineByIndexA",             "SetupGetStringFieldA",
    "SetupCloseInfFile",                "SetupGetLineCountA",               "SetupGetInfFileListA",
    "SetupGetInfInformationA",          "SetupQueryInfFileInformationA",    "SetupQueryInfVersionInformationA",
    "CMP_WaitNoPendingInstallEvents"};
constexpr const char* kAdvapiFunctions[] = {"InitializeSecurityDescriptor", "AllocateAndInitializeSid",
                                            "InitializeAcl",                "AddAccessAllowedObjectAce",
                                            "SetSecurityDescriptorDacl",    "SetSecurityDescriptorControl",
                                            "FreeSid"};
constexpr const char* kNetapiFunctions[] = {"NetWkstaGetInfo"};

// In the order the libraries are loaded; indexed by CAPIFunction::Library.
constexpr LibraryFunctions kTable[] = {
    {"MPR.dll", kMprFunctions, std::size(kMprFunctions)},
    {"Msimg32.dll", kMsimgFunctions, std::size(kMsimgFunctions)},
    {"Kernel32.dll", kKernelFunctions, std::size(kKernelFunctions)},
    {"User32.dll", kUserFunctions, std::size(kUserFunctions)},
    {"SetupAPI.dll", kSetupApiFunctions, std::size(kSetupApiFunctions)},
    {"ADVAPI32.dll", kAdvapiFunctions, std::size(kAdvapiFunctions)},
    {"Netapi32.dll", kNetapiFunctions, std::size(kNetapiFunctions)},
};
static_assert(std::size(kTable) == CAPIFunction::kLibraryCount);

template <typename F>
F as(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

CAPIFunction::~CAPIFunction() {
  for (HMODULE& m : modules_)
    if (m) FreeLibrary(m);
}

bool CAPIFunction::LoadFunctions() {
  for (size_t i = 0; i < std::size(kTable); ++i) {
    if (modules_[i]) continue;
    modules_[i] = LoadLibraryA(kTable[i].library);
    if (!modules_[i]) continue;
    for (size_t f = 0; f < kTable[i].count && bound_ < kMaxBindings; ++f)
      if (FARPROC p = GetProcAddress(modules_[i], kTable[i].functions[f])) bindings_[bound_++] = {kTable[i].functions[f], p};
  }
  return true;
}

FARPROC CAPIFunction::find(const char* name) const {
  for (int i = 0; i < bound_; ++i)
    if (std::strcmp(bindings_[i].name, name) == 0) return bindings_[i].address;
  return nullptr;
}

bool CAPIFunction::IsBound(const char* name) const { return name && find(name) != nullptr; }

DWORD CAPIFunction::CMP_WaitNoPendingInstallEvents(DWORD milliseconds) const {
  FARPROC f = find("CMP_WaitNoPendingInstallEvents");
  if (!f) return WAIT_FAILED;
  return as<DWORD (*)(DWORD)>(f)(milliseconds);
}

HDEVNOTIFY CAPIFunction::RegisterDeviceNotification(HANDLE recipient, LPVOID filter, DWORD flags) const {
  FARPROC f = find("RegisterDeviceNotificationA");
  if (!f) return nullptr;
  return as<HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD)>(f)(recipient, filter, flags);
}

BOOL CAPIFunction::UnregisterDeviceNotification(HDEVNOTIFY handle) const {
  FARPROC f = find("UnregisterDeviceNotification");
  if (!f) return FALSE;
  return as<BOOL (*)(HDEVNOTIFY)>(f)(handle);
}

BOOL CAPIFunction::MoveFileEx(LPCSTR existing, LPCSTR replacement, DWORD flags) const {
  FARPROC f = find("MoveFileExA");
  if (!f) return FALSE;
  return as<BOOL (*)(LPCSTR, LPCSTR, DWORD)>(f)(existing, replacement, flags);
}

BOOL CAPIFunction::GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                                ULONG mode) const {
  FARPROC f = find("GradientFill");
  if (!f) return FALSE;
  return as<GradientFillProc>(f)(dc, vertices, vertexCount, mesh, meshCount, mode);
}

HINF CAPIFunction::SetupOpenInfFile(LPCSTR fileName, LPCSTR infClass, DWORD style, UINT* errorLine) const {
  FARPROC f = find("SetupOpenInfFileA");
  if (!f) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return INVALID_HANDLE_VALUE_HINF;
  }
  return as<HINF (*)(LPCSTR, LPCSTR, DWORD, UINT*)>(f)(fileName, infClass, style, errorLine);
}

void CAPIFunction::SetupCloseInfFile(HINF inf) const {
  if (FARPROC f = find("SetupCloseInfFile")) as<void (*)(HINF)>(f)(inf);
}

BOOL CAPIFunction::SetupGetInfInformation(const void* infSpec, DWORD searchControl, PSP_INF_INFORMATION buffer,
                                          DWORD size, LPDWORD requiredSize) const {
  FARPROC f = find("SetupGetInfInformationA");
  if (!f) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return as<BOOL (*)(const void*, DWORD, PSP_INF_INFORMATION, DWORD, LPDWORD)>(f)(infSpec, searchControl, buffer, size,
                                                                                   requiredSize);
}

BOOL CAPIFunction::SetupQueryInfVersionInformation(PSP_INF_INFORMATION info, UINT infIndex, LPCSTR key, LPSTR buffer,
                                                   DWORD size, LPDWORD requiredSize) const {
  FARPROC f = find("SetupQueryInfVersionInformationA");
  if (!f) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return as<BOOL (*)(PSP_INF_INFORMATION, UINT, LPCSTR, LPSTR, DWORD, LPDWORD)>(f)(info, infIndex, key, buffer, size,
                                                                                   requiredSize);
}

namespace {

// An unbound security call: the caller's fallback is its failure.
BOOL missing() {
  SetLastError(ERROR_PROC_NOT_FOUND);
  return FALSE;
}

}  // namespace

BOOL CAPIFunction::InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) const {
  FARPROC f = find("InitializeSecurityDescriptor");
  if (!f) return missing();
  return as<BOOL (*)(PSECURITY_DESCRIPTOR, DWORD)>(f)(descriptor, revision);
}

BOOL CAPIFunction::AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                            DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                            PSID* sid) const {
  FARPROC f = find("AllocateAndInitializeSid");
  if (!f) {
    if (sid) *sid = nullptr;
    return missing();
  }
  using Fn = BOOL (*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, PSID*);
  return as<Fn>(f)(authority, count, s0, s1, s2, s3, s4, s5, s6, s7, sid);
}

BOOL CAPIFunction::InitializeAcl(PACL acl, DWORD size, DWORD revision) const {
  FARPROC f = find("InitializeAcl");
  if (!f) return missing();
  return as<BOOL (*)(PACL, DWORD, DWORD)>(f)(acl, size, revision);
}

BOOL CAPIFunction::AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                                             GUID* inheritedObjectType, PSID sid) const {
  FARPROC f = find("AddAccessAllowedObjectAce");
  if (!f) return missing();
  return as<BOOL (*)(PACL, DWORD, DWORD, DWORD, GUID*, GUID*, PSID)>(f)(acl, revision, flags, mask, objectType,
                                                                          inheritedObjectType, sid);
}

BOOL CAPIFunction::SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                             BOOL defaulted) const {
  FARPROC f = find("SetSecurityDescriptorDacl");
  if (!f) return missing();
  return as<BOOL (*)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL)>(f)(descriptor, present, dacl, defaulted);
}

BOOL CAPIFunction::SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                                SECURITY_DESCRIPTOR_CONTROL bits) const {
  FARPROC f = find("SetSecurityDescriptorControl");
  if (!f) return missing();
  return as<BOOL (*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL)>(f)(
      descriptor, mask, bits);
}

LPVOID CAPIFunction::FreeSid(PSID sid) const {
  FARPROC f = find("FreeSid");
  if (!f) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return as<LPVOID (*)(PSID)>(f)(sid);
}
