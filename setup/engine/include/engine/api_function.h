// Windows functions the setup program binds at run time by name, so that it
// runs on systems that lack some of them: each wrapper calls the function
// when it is bound and otherwise returns the neutral value a caller can take
// its fallback on.
#pragma once

#include "platform/device_notify.h"
#include "platform/gdi.h"
#include "platform/modules.h"
#include "platform/security_build.h"
#include "platform/setup_api.h"
#include "platform/types.h"

class CAPIFunction {
 public:
  CAPIFunction() = default;
  virtual ~CAPIFunction();
  // Copies would free the same libraries twice.
  CAPIFunction(const CAPIFunction&) = delete;
  CAPIFunction& operator=(const CAPIFunction&) = delete;

  // Loads the system libraries and binds what they have; always true.
  bool LoadFunctions();

  // WAIT_FAILED when unbound.
  DWORD CMP_WaitNoPendingInstallEvents(DWORD milliseconds) const;
  // FALSE when unbound.
  BOOL MoveFileEx(LPCSTR existing, LPCSTR replacement, DWORD flags) const;
  // NULL when unbound.
  HDEVNOTIFY RegisterDeviceNotification(HANDLE recipient, LPVOID filter, DWORD flags) const;
  // FALSE when unbound.
  BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) const;
  // FALSE when unbound: the skins then fill with the end colour.
  BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode) const;

  // The INF calls of SetupAPI: INVALID_HANDLE_VALUE_HINF, FALSE or nothing
  // when unbound, with ERROR_PROC_NOT_FOUND as the last error.
  HINF SetupOpenInfFile(LPCSTR fileName, LPCSTR infClass, DWORD style, UINT* errorLine) const;
  void SetupCloseInfFile(HINF inf) const;
  BOOL SetupGetInfInformation(const void* infSpec, DWORD searchControl, PSP_INF_INFORMATION buffer, DWORD size,
                              LPDWORD requiredSize) const;
  BOOL SetupQueryInfVersionInformation(PSP_INF_INFORMATION info, UINT infIndex, LPCSTR key, LPSTR buffer,
                                       DWORD size, LPDWORD requiredSize) const;

  // The security calls CRegistry::SetDaclPermission builds a descriptor
  // with: FALSE when unbound (FreeSid: NULL, as after freeing), with
  // ERROR_PROC_NOT_FOUND as the last error.
  BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) const;
  BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                                DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) const;
  BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision) const;
  BOOL AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                                 GUID* inheritedObjectType, PSID sid) const;
  BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) const;
  BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                    SECURITY_DESCRIPTOR_CONTROL bits) const;
  LPVOID FreeSid(PSID sid) const;

  // Whether a function was bound (tests and callers that choose a fallback early).
  bool IsBound(const char* name) const;

  enum Library { kMpr, kMsimg32, kKernel32, kUser32, kSetupApi, kAdvapi32, kNetapi32, kLibraryCount };

 private:
  HMODULE modules_[kLibraryCount] = {};
  struct Binding {
    const char* name;
    FARPROC address;
  };
  static constexpr int kMaxBindings = 40;
  Binding bindings_[kMaxBindings] = {};
  int bound_ = 0;

  FARPROC find(const char* name) const;
};
