// Dot planes of the decoder.
#include "decode/dot_plane.h"

namespace qv::decode {

bool DotPlane::set(uint32_t row, uint32_t column) {
  if (row >= kMaxRows || column >= kMaxColumns) return false;
  if (row >= rows_.size()) rows_.resize(row + 1);
  std::vector<uint8_t>& r = rows_[row];
  if (column / 8 >= r.size()) r.resize(column / 8 + 1);
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
  if (!(r[column / 8] & bit)) {
    r[column / 8] |= bit;
    ++count_;
  } else {
    if (row >= repeats_.size()) repeats_.resize(row + 1);
    std::vector<uint8_t>& again = repeats_[row];
    if (column / 8 >= again.size()) again.resize(column / 8 + 1);
    if (!(again[column / 8] & bit)) {
      again[column / 8] |= bit;
      ++repeatedCount_;
    }
  }
  if (column >= columns_) columns_ = column + 1;
  return true;
}

bool DotPlane::test(uint32_t row, uint32_t column) const {
  if (row >= rows_.size()) return false;
  const std::vector<uint8_t>& r = rows_[row];
  if (column / 8 >= r.size()) return false;
  return r[column / 8] & (0x80 >> (column % 8));
}

size_t DotPlane::heldBytes() const {
  size_t n = rows_.capacity() * sizeof(rows_[0]);
  for (const std::vector<uint8_t>& r : rows_) n += r.capacity();
  n += repeats_.capacity() * sizeof(repeats_[0]);
  for (const std::vector<uint8_t>& r : repeats_) n += r.capacity();
  return n;
}

bool DotPlane::repeated(uint32_t row, uint32_t column) const {
  if (row >= repeats_.size()) return false;
  const std::vector<uint8_t>& r = repeats_[row];
  if (column / 8 >= r.size()) return false;
  return r[column / 8] & (0x80 >> (column % 8));
}

std::span<const uint8_t> DotPlane::rowBits(uint32_t row) const {
  if (row >= rows_.size()) return {};
  return rows_[row];
}

std::span<const uint8_t> DotPlane::repeatedBits(uint32_t row) const {
  if (row >= repeats_.size()) return {};
  return repeats_[row];
}

}  // namespace qv::decode
