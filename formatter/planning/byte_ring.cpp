#include "planning/byte_ring.h"

#include <cstring>

#include "global_memory.h"

namespace qv::formatter {

bool ByteRing::Configure(WORD width, WORD rows, WORD margin) {
  const uint64_t needed = (uint64_t{width} + 2u * margin) * rows;
  if (needed > UINT32_MAX) {
    Free();
    return false;
  }
  if (capacity_ < needed || base_ == nullptr) {
    globalRelease(base_);
    base_ = static_cast<BYTE*>(globalAllocate(static_cast<size_t>(needed)));
    if (!base_) {
      Clear();
      return false;
    }
    capacity_ = static_cast<DWORD>(needed);
  }
  width_ = width;
  rows_ = rows;
  margin_ = margin;
  next_ = base_;
  end_ = base_ + needed;
  return true;
}

BYTE* ByteRing::NextRow() { return NextRow(width_); }

BYTE* ByteRing::NextRow(WORD used) {
  if (!base_ || rows_ == 0) return nullptr;
  const size_t stride = size_t{width_} + 2u * margin_;
  if (used > width_) used = width_;
  BYTE* row = next_;
  std::memset(row, 0, size_t{used} + 2u * margin_);
  if (used < width_) std::memset(row + margin_ + width_, 0, margin_);
  next_ += stride;
  if (next_ >= end_) next_ = base_;
  return row + margin_;
}

void ByteRing::Clear() {
  base_ = nullptr;
  margin_ = width_ = rows_ = 0;
  capacity_ = 0;
  end_ = next_ = nullptr;
}

void ByteRing::Free() {
  globalRelease(base_);
  Clear();
}

}  // namespace qv::formatter
