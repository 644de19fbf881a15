// The input of the decoder's fuzz target, shared with its seed generator.
//
//   byte 0  kind: kStreamInput, kGroupsInput or kWordsInput (taken modulo 3)
//
// A stream input then carries the settings the stream alone does not say:
//   byte 1  model: 0 kd, 1 kf, 2 rh, 3 rj, 4 rn, 5 rt (modulo 6)
//   byte 2  printer id (modulo 4)
//   byte 3  resolution code, an index into kFuzzResolutions, for rh into
//           kFuzzResolutionsB, for rj, rn and rt into kFuzzResolutionsThreeGroup
//           (modulo its size)
//   byte 4  bit 0 borderless, bits 1..2 media-size class, bits 3..5 media-type class
//   5..     the command stream
//
// A groups input feeds the swath expander:
//   byte 1  bits 0..6 group bytes, bit 7 the even-literal form
//   2..3    group count, big-endian
//   4..     coded data
//
// A words input feeds the word-group expander of protocol B:
//   byte 1  bit 0: right to left
//   2..3    group count, big-endian
//   4..     coded data
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::decode::fuzzing {

inline constexpr uint8_t kStreamInput = 0;
inline constexpr uint8_t kGroupsInput = 1;
inline constexpr uint8_t kWordsInput = 2;
inline constexpr uint8_t kInputKinds = 3;
inline constexpr uint8_t kModelRh = 2;
inline constexpr uint8_t kModelRj = 3;
inline constexpr uint8_t kModelRn = 4;
inline constexpr uint8_t kModelRt = 5;
inline constexpr uint8_t kFuzzModels = 6;
inline constexpr uint8_t kEvenLiteralsBit = 0x80;
inline constexpr size_t kStreamHeadBytes = 5;
inline constexpr size_t kGroupsHeadBytes = 4;
inline constexpr std::array<int32_t, 6> kFuzzResolutions{0, 1, 2, 4, 9, 10};
inline constexpr std::array<int32_t, 6> kFuzzResolutionsB{0, 1, 2, 3, 7, 8};
inline constexpr std::array<int32_t, 4> kFuzzResolutionsThreeGroup{0, 1, 2, 4};

}  // namespace qv::decode::fuzzing
