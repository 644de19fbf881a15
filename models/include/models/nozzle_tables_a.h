// The print head of family A (also carried by models rj, rn and rt): a colour
// pen of three 64-nozzle groups, a photo pen of the same shape, and a black
// pen of 208 nozzles; the nozzle order and horizontal shift of every nozzle,
// and the rules that place the nozzles on the page. The formatter prints
// with these tables and the decoder reads swaths back with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::head_a {

constexpr uint16_t kColourNozzles = 64;   // per colour group
constexpr uint16_t kBlackNozzles = 208;
constexpr int kColourGroups = 3;
// Row offsets of the colour groups on the head, group 0 first.
constexpr std::array<int32_t, kColourGroups> kColourGroupOffsets{184, 92, 0};
// Resolution of the shift tables, in dots per inch.
constexpr uint16_t kShiftResolution = 300;

// Bit i of a column of nozzle data drives the 1-based nozzle
// 8 × (i div 8) + 8 − (i mod 8): 8, 7, ..., 1, 16, 15, ..., 9, ... so each
// byte carries eight nozzles, the highest-numbered first.
template <std::size_t N>
constexpr std::array<uint16_t, N> MakeNozzleOrder() {
  std::array<uint16_t, N> t{};
  for (std::size_t i = 0; i < N; ++i) t[i] = static_cast<uint16_t>(8 * (i / 8) + 8 - (i % 8));
  return t;
}

// 8 dots at even positions, 0 at odd: the head's two nozzle columns lie 8
// dots (at 300 dpi) apart.
template <std::size_t N>
constexpr std::array<uint16_t, N> MakeNozzleShift() {
  std::array<uint16_t, N> t{};
  for (std::size_t i = 0; i < N; ++i) t[i] = (i % 2 == 0) ? 8 : 0;
  return t;
}

inline constexpr std::array<uint16_t, kBlackNozzles> kBlackNozzleOrder = MakeNozzleOrder<kBlackNozzles>();
inline constexpr std::array<uint16_t, kColourNozzles> kColourNozzleOrder = MakeNozzleOrder<kColourNozzles>();
inline constexpr std::array<uint16_t, kColourNozzles> kPhotoNozzleOrder = MakeNozzleOrder<kColourNozzles>();
inline constexpr std::array<uint16_t, kBlackNozzles> kBlackNozzleShift = MakeNozzleShift<kBlackNozzles>();
inline constexpr std::array<uint16_t, kColourNozzles> kColourNozzleShift = MakeNozzleShift<kColourNozzles>();
inline constexpr std::array<uint16_t, kColourNozzles> kPhotoNozzleShift = MakeNozzleShift<kColourNozzles>();

// Active nozzles of the black pen in family A (resolution and print-mode
// codes of the formatter): 192 or 208.
uint16_t BlackActiveNozzles(int32_t resolutionCode, int32_t printModeCode, bool borderless);
// Row offset of the black pen's nozzles on the head in family A: 0 in the
// black-only mode (code 10), else 20 with 208 active nozzles and 34 with 192.
int32_t BlackRowOffset(int32_t resolutionCode, int32_t printModeCode, bool borderless);

}  // namespace qv::head_a
