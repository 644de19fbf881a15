// Security descriptors built call by call (the absolute form), as the setup
// program builds the one it gives a key it must delete.
#pragma once

#include "platform/com.h"  // GUID
#include "platform/security.h"
#include "platform/types.h"

constexpr DWORD ERROR_INVALID_ACL = 1336;
constexpr DWORD ERROR_INVALID_SID = 1337;
constexpr DWORD ERROR_ALLOTTED_SPACE_EXCEEDED = 1344;

// A descriptor built call by call (the absolute form): the caller owns the
// descriptor, its access list and its SIDs, and every taker of a descriptor
// (RegSetKeySecurity, CreateNamedPipe ...) reads it as one made from SDDL.
// SIDs are text here too ("S-1-1-0"); an access list holds its entries in
// the bytes after its header, within AclSize.
constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD ACL_REVISION = 2;
constexpr DWORD ACL_REVISION_DS = 4;
using SECURITY_DESCRIPTOR_CONTROL = WORD;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PRESENT = 0x0004;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_DEFAULTED = 0x0008;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_AUTO_INHERITED = 0x0400;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PROTECTED = 0x1000;
constexpr BYTE CONTAINER_INHERIT_ACE = 0x02;
constexpr BYTE INHERITED_ACE = 0x10;
struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
using PACL = ACL*;
struct SECURITY_DESCRIPTOR {
  BYTE Tag[4];  // set by InitializeSecurityDescriptor
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
constexpr DWORD SECURITY_WORLD_RID = 0;
// Revision other than 1: FALSE, ERROR_UNKNOWN_REVISION.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
// 1 to 8 subauthorities; the SID (its text) is freed with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
// NULL: the SID was freed (as Windows returns).
LPVOID FreeSid(PSID sid);
// The bytes of a valid SID, 0 (ERROR_INVALID_SID) otherwise.
DWORD GetLengthSid(PSID sid);
// An empty list of `size` bytes (at least its header); revision 2 or 4.
BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision);
// Appends an allow entry; object types are not kept, so both must be NULL.
// FALSE with ERROR_ALLOTTED_SPACE_EXCEEDED when the list has no room.
BOOL AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                               GUID* inheritedObjectType, PSID sid);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
// Only SE_DACL_AUTO_INHERITED and SE_DACL_PROTECTED may be set or cleared.
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits);

