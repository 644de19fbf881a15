// Access rights, security descriptors written in SDDL, and who the caller is.
//
// A descriptor is our own opaque block (not the Windows binary layout): pass
// it on as given and free it with LocalFree. It holds an owner, a group and a
// list of allow and deny entries; an object without a descriptor (a null
// DACL) lets everyone do everything. Access is checked as on Windows: the
// wanted generic rights are mapped to the object's own rights, deny entries
// that match the caller refuse at once, and the request succeeds once the
// allow entries before any refusal grant every wanted right.
#pragma once

#include <cstdint>
#include <string>

#include "platform/heap.h"  // LocalFree of the descriptors made here
#include "platform/types.h"

constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK GENERIC_READ = 0x80000000;

using PSECURITY_DESCRIPTOR = void*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD SDDL_REVISION_1 = 1;

// Builds a descriptor from SDDL text: "O:", "G:" (owner and group, kept), and
// "D:" with optional flags (P, AI, AR) and entries "(type;flags;rights;;;sid)"
// where type is A (allow) or D (deny); flags any of OI, CI, NP, IO, ID; rights
// two-letter codes (GA GR GW GX, KA KR KW KX, FA FR FW FX, SD RC WD WO) or a
// number ("0x2001b"); sid WD, BU, BA, SY, AU, IU, CO or "S-1-...". A SACL
// ("S:") is refused. *size (when given) receives the block's size.
// Failure: FALSE, *descriptor NULL, ERROR_INVALID_PARAMETER (NULL text or
// out pointer), ERROR_UNKNOWN_REVISION (revision not 1), or
// ERROR_INVALID_PARAMETER for text that is not such SDDL.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size);
// As the wide form, the text in the ANSI code page.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size);


// The process token (OpenProcessToken takes GetCurrentProcess()), enough to learn the caller's own SID.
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
BOOL OpenProcessToken(HANDLE process, DWORD desired, HANDLE* token);
// TokenUser only: a TOKEN_USER whose SID sits in the same buffer.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed);
// "S-1-5-21-..." in a block to free with LocalFree.
BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text);

namespace qv::platform::security {

// The caller is the process's user: uid 0 is the system and an
// administrator; any other user is a plain (interactive, authenticated) user
// whose own SID is "S-1-5-21-0-0-0-<uid>". Everyone is in WD, AU and BU.
struct Caller {
  uint32_t uid = 0;
  bool administrator = false;  // BA
  bool system = false;         // SY
};
Caller currentCaller();

// A user's own SID as SDDL writes it ("S-1-5-21-0-0-0-<uid>").
std::u16string userSid(uint32_t uid);
// The user who owns the machine's root folder (this process's user when it
// cannot be read).
uint32_t machineOwner();

}  // namespace qv::platform::security
