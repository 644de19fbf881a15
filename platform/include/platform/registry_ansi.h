// The registry's ANSI calls over the same store as registry.h, the other
// predefined roots, key enumeration and deletion, key security and the
// process token calls the setup program uses to name its own user.
//
// Strings of REG_SZ and REG_EXPAND_SZ values are stored as UTF-16 whatever
// form wrote them; the ANSI calls count their data in ANSI bytes.
#pragma once

#include "platform/files.h"  // FILETIME
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/types.h"

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u));
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006u));

constexpr DWORD REG_EXPAND_SZ = 2;

using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// As RegQueryValueExW; ERROR_MORE_DATA (234) when the buffer is short.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Takes REG_SZ, REG_EXPAND_SZ, REG_BINARY and REG_DWORD.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// As RegDeleteKeyW.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Subkeys and values by index in the order of their names compared without
// regard to case, so an index names the same entry while nothing changes.
// ERROR_NO_MORE_ITEMS (259) past the end; ERROR_MORE_DATA (234) when a
// buffer is short. Sizes are in characters for names (without the NUL on
// return) and in bytes for data.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classSize, FILETIME* lastWrite);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize);
// Counts and longest lengths; every out pointer may be null.
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD descriptorSize, FILETIME* lastWrite);
// The key's descriptor as a block (security.h) in the caller's buffer; needs
// READ_CONTROL. ERROR_INSUFFICIENT_BUFFER (122) and *size the bytes needed.
LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor, LPDWORD size);
// Replaces the key's DACL (and owner or group when asked); needs WRITE_DAC.
LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor);

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size);

// The process token, enough to learn the caller's own SID.
using PSID = void*;
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
enum TOKEN_INFORMATION_CLASS { TokenUser = 1 };
constexpr DWORD TOKEN_QUERY = 0x0008;
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD desired, HANDLE* token);
// TokenUser only: a TOKEN_USER whose SID sits in the same buffer.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed);
// "S-1-5-21-..." in a block to free with LocalFree.
BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text);

namespace qv::platform::registry {

// Test switches. refuseKeyDeletion makes RegDeleteKeyA and RegDeleteKeyW give
// ERROR_ACCESS_DENIED for the key whatever its descriptor (a key the system
// holds); denyKeyDeletion gives it a descriptor that grants everyone every
// right but DELETE, as an installer's key often has.
bool refuseKeyDeletion(HKEY root, LPCSTR subKey, bool refuse);
bool denyKeyDeletion(HKEY root, LPCSTR subKey);

}  // namespace qv::platform::registry
