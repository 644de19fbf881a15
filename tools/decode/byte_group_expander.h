// Expands the byte-group coding of a protocol-A swath back into its raw
// groups, as the printer does on receipt of a compressed raster block.
//
// A coded swath is one coded group per raw group, in the order the groups
// arrive:
//
//   +-------------------------+------------------------------+
//   | flag word, 4 bytes, BE  | literal bytes, in byte order |
//   +-------------------------+------------------------------+
//
//   flag bit 31 set   zero mode: byte i is 00 where bit (size-1-i) is set,
//                     else the next literal
//   flag bit 30 set   repeat mode: byte 0 is a literal; byte i >= 1 repeats
//                     byte i-1 where bit (size-1-i) is set, else the next
//                     literal
//
// Exactly one of bits 31 and 30 is set, and no bit beyond the group's bytes
// (nor, in repeat mode, byte 0's) is. In the even-literal form a group with
// an odd number of literals is followed by one filler byte, which is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qv::decode {

// The largest group the coding carries (the coder keeps a group's literals in
// 28-byte lists); protocol-A pens send at most 26.
inline constexpr unsigned kMaxCodedGroupBytes = 28;
inline constexpr size_t kFlagWordBytes = 4;

// The most coded bytes groupCount groups of groupBytes can take, filler
// included: the outcome of a longer coding is decided within them, so a
// reader need hold no more of it.
inline constexpr size_t maxCodedBytes(size_t groupCount, unsigned groupBytes) {
  return groupCount * (kFlagWordBytes + groupBytes + 1);
}

struct ExpandOutcome {
  bool ok = false;
  size_t consumed = 0;  // coded bytes read
  size_t failedAt = 0;  // offset in the coded data of the fault when !ok
  std::string error;
};

// Expands groupCount groups of groupBytes into `out`, which must hold
// groupBytes × groupCount bytes. Never reads past `coded` nor writes past
// `out`; a flag word that marks no mode or both, a group size the coding
// cannot carry, and coded data that ends early are errors.
[[nodiscard]] ExpandOutcome expandByteGroupCoding(std::span<const uint8_t> coded, unsigned groupBytes,
                                                  size_t groupCount, std::span<uint8_t> out,
                                                  bool evenLiterals = false);
// Reads the coding as expandByteGroupCoding does, with the same outcome,
// but writes no group: for a reader that needs the stream checked, not its dots.
[[nodiscard]] ExpandOutcome checkByteGroupCoding(std::span<const uint8_t> coded, unsigned groupBytes,
                                                 size_t groupCount, bool evenLiterals = false);

}  // namespace qv::decode
