// One ink's dots on a page: a bit per dot, rows growing as dots arrive.
#pragma once

#include <cstddef>
#include <cstdint>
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

  uint32_t rows() const { return static_cast<uint32_t>(rows_.size()); }
  uint32_t columns() const { return columns_; }  // one past the rightmost dot
  uint64_t count() const { return count_; }
  // Heap bytes the plane holds (row table and row bits).
  size_t heldBytes() const;

 private:
  std::vector<std::vector<uint8_t>> rows_;  // bit per column, MSB first
  uint32_t columns_ = 0;
  uint64_t count_ = 0;
};

}  // namespace qv::decode
