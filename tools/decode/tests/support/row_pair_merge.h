// What a pen that merges row pairs prints: both rows of an even/odd pair
// print one merged row. Worked out pixel by pixel from the merge rule, for
// the end-to-end tests to predict the decoded dots without the formatter's
// own code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::decode::testing {

// even, odd: the pair's rows at full horizontal resolution, leftmost pixel
// in the top bit; either may be empty (a blank row). subRows: how many
// interleaved sub-rows the pen's ring splits a row into (1 or 2); the merge
// works its carry a byte of each sub-row at a time, so 8 x subRows pixels.
// The result is as long as the longer row: the row has no room for a dot
// to spread past its end.
inline std::vector<uint8_t> mergedRowPair(const std::vector<uint8_t>& even, const std::vector<uint8_t>& odd,
                                          unsigned subRows) {
  const size_t bytes = std::max(even.size(), odd.size());
  std::vector<uint8_t> out(bytes, 0);
  if (even.empty() && odd.empty()) return out;
  auto bit = [](const std::vector<uint8_t>& row, int64_t p) {
    if (p < 0 || static_cast<size_t>(p / 8) >= row.size()) return false;
    return ((row[static_cast<size_t>(p / 8)] >> (7 - p % 8)) & 1) != 0;
  };
  auto both = [&](int64_t p) { return bit(even, p) && bit(odd, p); };
  auto either = [&](int64_t p) { return bit(even, p) || bit(odd, p); };
  const int64_t block = 8 * int64_t{std::max(1u, subRows)};
  for (int64_t p = 0; p < static_cast<int64_t>(out.size()) * 8; ++p) {
    // Set when either row has it, both have its left neighbour, or both
    // have its right neighbour and either the one after that.
    bool set = either(p) || both(p - 1) || (both(p + 1) && either(p + 2));
    // The left neighbour reaches a block's first pixel as a carry into the
    // even row; the second pixel then also sees that carried dot as if the
    // even row held the first one.
    if (p % block == 1 && both(p - 2) && bit(odd, p - 1)) set = true;
    if (set) out[static_cast<size_t>(p / 8)] |= static_cast<uint8_t>(0x80 >> (p % 8));
  }
  return out;
}

}  // namespace qv::decode::testing
