// The registry: keys with names compared without regard to case, holding
// typed values, kept in the machine's database (machine.db) so that separate
// processes share them. Every call is one transaction. Keys carry a security
// descriptor (security.h), checked against the calling process's user when a
// key is opened or created; a handle then allows what was asked for.
//
// Results are Windows error codes (LONG), not the thread's last error.
#pragma once

#include <cstdint>

#include "platform/lasterror.h"
#include "platform/files.h"  // FILETIME
#include "platform/security.h"
#include "platform/types.h"

struct QvKey;
using HKEY = QvKey*;
using PHKEY = HKEY*;
using REGSAM = ACCESS_MASK;

// The predefined root; only HKEY_LOCAL_MACHINE is kept for now.
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);
constexpr REGSAM KEY_WRITE = (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = (STANDARD_RIGHTS_REQUIRED | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                   KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK);

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key below `key` (a root or an open key); an empty or
// NULL subKey opens the same key again. ERROR_FILE_NOT_FOUND when a component
// is missing, ERROR_ACCESS_DENIED when the key's descriptor does not grant
// `desired` to the caller, ERROR_INVALID_HANDLE for a handle that is not open,
// ERROR_INVALID_PARAMETER for a NULL result pointer or non-zero options.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);

// Opens the key, creating missing components. A new key takes the class, the
// options and the descriptor of `security` (when given; else the inheritable
// entries of its parent), and needs KEY_CREATE_SUB_KEY on its parent. An
// existing key is opened as RegOpenKeyExW would (class and descriptor are
// then ignored). *disposition (when given) says which happened.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);

// Two-call sizing: with data NULL and size given, *size receives the value's
// byte count and the result is ERROR_SUCCESS; with a buffer too small,
// ERROR_MORE_DATA and *size the needed count (the buffer is not written).
// *type (when given) receives the type. A missing value: ERROR_FILE_NOT_FOUND.
// Data without size: ERROR_INVALID_PARAMETER. Needs KEY_QUERY_VALUE.
// REG_SZ values are returned exactly as they were set (a terminator only when
// the writer stored one).
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Stores `size` bytes exactly. REG_DWORD needs exactly 4 bytes; only
// REG_SZ, REG_EXPAND_SZ (2), REG_BINARY and REG_DWORD are taken (else ERROR_INVALID_PARAMETER).
// Needs KEY_SET_VALUE. A NULL or empty name is the key's default value.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Needs KEY_SET_VALUE; ERROR_FILE_NOT_FOUND when there is no such value.
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);

// Subkey `index` of the key, in the order of their names compared without
// regard to case; `nameChars` holds the room in characters (terminator
// included) and receives the length without it. ERROR_NO_MORE_ITEMS past
// the last, ERROR_MORE_DATA when the name does not fit. Needs
// KEY_ENUMERATE_SUB_KEYS. Class and time are not kept: the class comes back
// empty and the time zero.
struct FILETIME;
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classChars, FILETIME* lastWriteTime);

// Value `index` of the key, in the order of their names compared without
// regard to case: its name (room and length as for RegEnumKeyExW), type and
// data (two-call sizing as for RegQueryValueExW). ERROR_NO_MORE_ITEMS past
// the last. Needs KEY_QUERY_VALUE.
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataBytes);

// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED
// otherwise, as on Windows), with its values. Needs DELETE on that key;
// ERROR_ACCESS_DENIED too for a key a test refused to let go
// (refuseKeyDeletion), ERROR_FILE_NOT_FOUND when it is missing and
// ERROR_KEY_DELETED when `key` itself was deleted.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// Closing a root is a no-op that succeeds; a handle that is not open gives
// ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);


// The ANSI calls over the same store, the other predefined roots, key
// enumeration and deletion, and key security.
//
// Strings of REG_SZ and REG_EXPAND_SZ values are stored as UTF-16 whatever
// form wrote them; the ANSI calls count their data in ANSI bytes.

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


