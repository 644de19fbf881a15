// One ink's dots on a page: a bit per dot, rows growing as dots arrive. A
// position fired again by a later pass (how the two-bit modes lay a large
// drop: the second bit plane goes down on top of the first) is remembered
// in a second bit layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::decode {

class DotPlane {
 public:
  // Rows and columns beyond these limits are refused (set() returns false),
  // so a corrupt stream cannot make the plane grow without bound.
  static constexpr uint32_t kMaxRows = 1u << 17;
  static constexpr uint32_t kMaxColumns = 1u << 17;

  // Sets a dot; false when the position lies outside the limits.
  bool set(uint32_t row, uint32_t column);
  bool test(uint32_t row, uint32_t column) const;
  // True when the dot was fired more than once.
  bool repeated(uint32_t row, uint32_t column) const;

  // A row's bits (MSB first, leftmost column in the first byte) and those of
  // its repeated dots; empty past the last dot. For readers that walk whole rows.
  std::span<const uint8_t> rowBits(uint32_t row) const;
  std::span<const uint8_t> repeatedBits(uint32_t row) const;
  uint64_t repeatedCount() const { return repeatedCount_; }

  uint32_t rows() const { return static_cast<uint32_t>(rows_.size()); }
  uint32_t columns() const { return columns_; }  // one past the rightmost dot
  uint64_t count() const { return count_; }
  // Heap bytes the plane holds (row table and row bits).
  size_t heldBytes() const;

 private:
  std::vector<std::vector<uint8_t>> rows_;  // bit per column, MSB first
  std::vector<std::vector<uint8_t>> repeats_;  // as rows_, for dots fired again
  uint64_t repeatedCount_ = 0;
  uint32_t columns_ = 0;
  uint64_t count_ = 0;
};

}  // namespace qv::decode
