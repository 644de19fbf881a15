// Expands the word-group coding of a protocol-B raster block back into its
// raw rows, as the printer does on receipt of a compressed block.
//
// The raw block is read as 32-bit words, 30 to a group (120 bytes). Left to
// right, each group codes as
//
//   +--------------------------+--------------------------------+
//   | flag word, 4 bytes, LE   | literal words, as stored        |
//   +--------------------------+--------------------------------+
//
//   bit 31 set    zero mode: word i is 0 where bit i is set, else the next literal
//   bit 31 clear  repeat mode: word 0 is a literal; word i >= 1 repeats word
//                 i-1 where bit i is set, else the next literal
//
// Bit 30 is never set, nor bit 0 in repeat mode. A right-to-left block is
// the left-to-right coding of the block mirrored word by word, written back
// to front: read from its last word backwards it codes the last group
// first, each group's words last first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qv::decode {

inline constexpr size_t kWordsPerGroup = 30;
inline constexpr size_t kWordGroupBytes = 4 * kWordsPerGroup;

struct WordExpandOutcome {
  bool ok = false;
  size_t failedAt = 0;  // offset in the coded data of the fault when !ok
  std::string error;
};

// Expands `coded` into `out` (a whole number of groups); every coded byte
// must be used. Never reads past `coded` nor writes past `out`.
[[nodiscard]] WordExpandOutcome expandWordGroupCoding(std::span<const uint8_t> coded, bool rightToLeft,
                                                      std::span<uint8_t> out);

}  // namespace qv::decode
