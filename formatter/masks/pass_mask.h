// Pass masks: the byte patterns that thin a raster row for each of its passes,
// with the dot counting that feeds the page's ink usage.
#pragma once

#include <array>
#include <cstdint>

namespace qv::formatter {

constexpr std::array<int16_t, 256> MakeDotCountTable() {
  std::array<int16_t, 256> t{};
  for (int b = 1; b < 256; ++b) t[b] = static_cast<int16_t>(t[b >> 1] + (b & 1));
  return t;
}

// Entry b is the number of set bits of b: every mask counts dots through it.
inline constexpr std::array<int16_t, 256> Dot_Count_Table = MakeDotCountTable();

// Dots in [first, end), counted through Dot_Count_Table.
int32_t CountDots(const uint8_t* first, const uint8_t* end);

// Mask codes of the print-mode tables. The mask each code makes is the
// model's choice (its configuration's CreateMask); these are the family-A names.
enum MaskCode : uint16_t {
  kMaskFull = 0,
  kMaskChecker = 1,
  kMaskDiagonal3 = 2,
  kMaskDiagonal4 = 3,
  kMaskDiagonal6 = 6,
  kMaskInvertedSwathPairChecker = 7,  // model rh
  kMaskSwathPairChecker = 8,          // model rh
  kMaskDense3 = 9,
  kMaskAltChecker = 10,
  kMaskDirectionalDiagonal3 = 11,
};

// One pattern cycle of period 1..6 bytes. Masks hold no per-row state: the
// row slot keeps the phase and raises it by one after each pass.
//
// Arguments throughout: swath is the count of swaths the row's pen kind has
// printed so far on the page; nozzle the 0-based nozzle printing the row in
// this swath; row the row's number on the page; phase the row's current
// pattern index.
class PassMask {
 public:
  static constexpr int kMaxPeriod = 6;

  virtual ~PassMask() = default;
  virtual uint16_t Period() const = 0;
  // Pattern index for the row's first pass.
  virtual uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const = 0;
  // Masks [first, end) in place, adds the dots left to dots and returns the
  // pattern byte used. An empty span masks and counts nothing.
  virtual uint8_t Apply(uint16_t phase, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                        uint8_t* end) const = 0;
  virtual void Reserved(uint32_t, uint32_t) {}

  const uint8_t* Pattern() const { return pattern_; }

 protected:
  PassMask() = default;
  PassMask(uint16_t period, const uint8_t (&pattern)[kMaxPeriod]);

  uint16_t period_ = 0;
  uint8_t pattern_[kMaxPeriod] = {};
};

// Base of every concrete mask: phase 0, bytes left alone and nothing counted.
// Never created by itself.
class NullMask : public PassMask {
 public:
  uint16_t Period() const override { return period_; }
  uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const override;
  uint8_t Apply(uint16_t phase, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                uint8_t* end) const override;

 protected:
  using PassMask::PassMask;
};

// The standard rules, shared by the pattern masks:
//   phase = (row mod P + swath mod P) mod P, so the pattern runs diagonally down the page;
//   apply ANDs every byte with pattern[phase mod P] and counts what is left.
class StandardPatternMask : public NullMask {
 public:
  uint16_t Phase(uint16_t swath, uint16_t nozzle, uint32_t row) const override;
  uint8_t Apply(uint16_t phase, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                uint8_t* end) const override;

 protected:
  using NullMask::NullMask;
};

// Every byte printed in one pass, and counted.
class FullMask final : public NullMask {
 public:
  FullMask();
  uint8_t Apply(uint16_t phase, uint16_t swath, uint16_t nozzle, int32_t& dots, uint8_t* first,
                uint8_t* end) const override;
};

// The standard-rule kernel on its own: ANDs [first, end) with pattern and
// returns the dots left.
int32_t MaskAndCount(uint8_t pattern, uint8_t* first, uint8_t* end);

}  // namespace qv::formatter
