// Swath compression: per-group flag-word coding of raster data, and its
// reconstruction (the printer's half, used by the decoder).
//
// A coded swath is one coded group per input group, in walking order:
//
//   +------------+---------------------------+
//   | flag word  | literal units             |
//   | 4 bytes    | (units not covered by     |
//   |            |  a set flag bit)          |
//   +------------+---------------------------+
//
// Zero mode:   flag bit 31 set; a unit's bit is set when the unit is 0.
// Repeat mode: unit 0 is always a literal; a later unit's bit is set when it
//              equals the unit before it.
//
//   variant             unit    group             flag word       unit i bit     repeat mark   tie
//   byte groups         byte    one dot column    big-endian      size-1-i       bit 30        repeat
//   even literals       byte    one dot column    big-endian      size-1-i       bit 30        repeat
//                       (odd literal lists padded with one 00 byte)
//   word groups         u32     30 words          little-endian   i              none          zero
//
// Byte variants walk the groups last to first for a right-to-left swath
// (bytes inside a group always first to last). The word variant keeps the
// group order, scans the words of each group backwards and writes each
// group's literals (in reverse scan order) before its flag word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "models/kernel_path.h"

namespace qv::formatter {

// The two literal lists of a group live in fixed arrays of this many units.
inline constexpr unsigned kMaxByteGroupSize = 28;
inline constexpr unsigned kWordGroupWords = 30;
inline constexpr unsigned kWordGroupBytes = kWordGroupWords * 4;

inline constexpr uint8_t kDirectionLeftToRight = 1;
inline constexpr uint8_t kDirectionRightToLeft = 2;

// Each compressor gives the coded length, or 0 when the data is to be sent
// raw: the coding would not be shorter than the input, would not fit `out`,
// the group count is 0, or the group size is outside 1..kMaxByteGroupSize.
// `inLength` is the raw length the coding must beat; groupBytes × groupCount
// bytes of `in` are read (0 when `in` is shorter). Bytes of `out` past the
// coded length may be overwritten.

// Protocol A: byte groups.
uint32_t compressByteGroups(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                            uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept;

// Byte groups with every literal list evened out by a 00 filler byte.
uint32_t compressByteGroupsEven(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept;

// The plain one-byte-at-a-time coder both byte variants are held to: same
// results, byte for byte, as the two above.
uint32_t compressByteGroupsReference(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                     uint16_t groupCount, uint32_t inLength, uint8_t direction,
                                     bool evenLiterals) noexcept;

// A byte-group coder: the fast mask coder (the two above run it) or the plain
// one, for either literal rule. The two above take the process's kernel path.
using ByteGroupCoder = uint32_t (*)(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                    uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept;
ByteGroupCoder byteGroupCoder(bool evenLiterals, KernelPath path);

// Word groups of 30 little-endian words; `inLength` is a multiple of 120.
uint16_t compressWordGroups(std::span<uint8_t> out, std::span<const uint8_t> in, uint16_t inLength,
                            uint8_t direction) noexcept;

// Reconstruction. Results carry either the number of coded bytes consumed or
// a message naming what was wrong; nothing is written beyond `out`.
struct ExpandResult {
  bool ok = false;
  size_t consumed = 0;  // coded bytes used
  std::string error;
  explicit operator bool() const { return ok; }
};

// Expands groupCount coded byte groups into `out` (groupBytes × groupCount
// bytes) in the order the groups arrive (walking order: a right-to-left swath
// arrives last group first). `evenLiterals` selects the padded variant.
[[nodiscard]] ExpandResult expandByteGroups(std::span<const uint8_t> coded, uint8_t groupBytes, uint16_t groupCount,
                                            bool evenLiterals, std::span<uint8_t> out);

// Expands a word-group coding of a swath of out.size() bytes (a multiple of
// 120) written with `direction`; `out` receives the swath in memory order.
// The whole of `coded` must be used.
[[nodiscard]] ExpandResult expandWordGroups(std::span<const uint8_t> coded, uint8_t direction, std::span<uint8_t> out);

}  // namespace qv::formatter
