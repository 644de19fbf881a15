// Security descriptors inside the platform: the parsed form, its byte block
// (what callers hold and what the database stores), the SDDL reader and the
// access check.
//
// Block layout (all numbers little-endian):
//   0  4  magic "QVSD"
//   4  4  total bytes of the block
//   8  1  version (1)
//   9  1  control: bit 0 a DACL is present, bit 1 the DACL is protected
//  10  1  owner SID length n, then n bytes of SID text ("" when none)
//   .  1  group SID length m, then m bytes
//   .  2  entry count c, then c entries:
//           1 type (0 allow, 1 deny), 1 flags, 4 access mask, 1 SID length k, k bytes
// SIDs are kept as text: a two-letter alias or "S-1-...".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/security.h"

namespace qv::platform::security {

inline constexpr size_t kMaxSddlChars = 4096;
inline constexpr size_t kMaxAces = 64;
inline constexpr size_t kMaxSidChars = 96;

// Entry flags, as SDDL names them.
inline constexpr uint8_t kObjectInherit = 0x01;     // OI
inline constexpr uint8_t kContainerInherit = 0x02;  // CI
inline constexpr uint8_t kNoPropagate = 0x04;       // NP
inline constexpr uint8_t kInheritOnly = 0x08;       // IO
inline constexpr uint8_t kInherited = 0x10;         // ID

struct Ace {
  bool allow = true;
  uint8_t flags = 0;
  ACCESS_MASK mask = 0;
  std::string sid;
  bool operator==(const Ace&) const = default;
};

struct Descriptor {
  std::string owner;
  std::string group;
  bool daclPresent = false;
  bool protectedDacl = false;
  std::vector<Ace> dacl;
  bool operator==(const Descriptor&) const = default;
};

// How generic rights turn into an object's own rights.
struct GenericMapping {
  ACCESS_MASK read, write, execute, all;
};
inline constexpr GenericMapping kKeyMapping{0x00020019, 0x00020006, 0x00020019, 0x000F003F};
inline constexpr GenericMapping kFileMapping{0x00120089, 0x00120116, 0x001200A0, 0x001F01FF};

// nullopt with *why naming the offending part.
std::optional<Descriptor> parseSddl(std::u16string_view text, std::string* why);

std::vector<uint8_t> encode(const Descriptor& d);
// nullopt for bytes that are not a sound block.
std::optional<Descriptor> decode(std::span<const uint8_t> bytes);
// The block behind a descriptor pointer a caller passed in (it begins with
// its own size, so it can be read without knowing that size beforehand).
std::optional<Descriptor> decodeCallerBlock(const void* block);

// True when `d` (nullopt: no descriptor at all) grants the caller every
// right of `desired`.
bool accessAllowed(const std::optional<Descriptor>& d, const Caller& caller, ACCESS_MASK desired,
                   const GenericMapping& mapping);

// The descriptor a new child container gets from its parent: the parent's
// container-inheritable entries, marked inherited.
std::optional<Descriptor> inheritedBy(const std::optional<Descriptor>& parent);
// An explicit descriptor for a new child, with the parent's inheritable
// entries after its own unless it is protected.
Descriptor withInherited(Descriptor own, const std::optional<Descriptor>& parent);

// The caller seen from another process's credentials (pipes).
Caller callerFor(uint32_t uid, bool plain);
bool actsAsPlainUser();
// The user a test made this process act as, if any (see actAsUser).
std::optional<uint32_t> actsAsUser();

}  // namespace qv::platform::security
