#include "planning/row_slot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "planning/byte_ring.h"
#include "masks/pass_mask.h"
#include "masks/transpose_kernels.h"

namespace qv::formatter {

namespace {

// For k dividing 8: entry [b][j] holds the 8 / k pixels of byte b that belong
// to sub-row j, most significant first, in the low bits.
template <int K>
constexpr std::array<std::array<BYTE, K>, 256> makeSplitTable() {
  std::array<std::array<BYTE, K>, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int j = 0; j < K; ++j) {
      BYTE bits = 0;
      for (int p = j; p < 8; p += K) bits = static_cast<BYTE>((bits << 1) | ((b >> (7 - p)) & 1));
      table[b][j] = bits;
    }
  }
  return table;
}

// For k of 2 or 4: entry b holds, in byte lane j, the 8 / k pixels of byte b
// that belong to sub-row j (most significant first, in the lane's low bits).
// k input bytes then make every sub-row's output byte at once: each lane only
// ever receives its own bits, so the lanes never spill into each other.
template <int K>
constexpr std::array<uint32_t, 256> makeLaneTable() {
  const auto split = makeSplitTable<K>();
  std::array<uint32_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int j = 0; j < K; ++j) table[b] |= uint32_t{split[b][j]} << (8 * j);
  return table;
}

template <int K>
void deinterleaveGroups(BYTE* const* out, const BYTE* in, size_t groups) {
  static_assert(K == 2 || K == 4);
  static constexpr auto kLanes = makeLaneTable<K>();
  constexpr int kBitsPerByte = 8 / K;
  for (size_t q = 0; q < groups; ++q, in += K) {
    uint32_t acc = 0;
    for (int i = 0; i < K; ++i) acc = (acc << kBitsPerByte) | kLanes[in[i]];
    for (int j = 0; j < K; ++j) out[j][q] = static_cast<BYTE>(acc >> (8 * j));
  }
}

// Eight sub-rows: every group of eight input bytes is an 8 × 8 bit matrix
// whose columns are the sub-rows' bytes, transposed in a 64-bit word.
template <>
void deinterleaveGroups<8>(BYTE* const* out, const BYTE* in, size_t groups) {
  for (size_t q = 0; q < groups; ++q, in += 8) {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x = (x << 8) | in[i];
    x = transpose::Transpose8x8(x);
    for (int j = 0; j < 8; ++j) out[j][q] = static_cast<BYTE>(x >> (56 - 8 * j));
  }
}

template <int K>
void deinterleaveFast(BYTE* const* out, BYTE, const BYTE* readFrom, const BYTE* readTo, const BYTE* spanStart,
                      const BYTE* spanEnd) {
  const size_t groups = static_cast<size_t>(spanEnd - spanStart) / K;
  BYTE* at[K];
  for (int j = 0; j < K; ++j) at[j] = out[j];
  for (size_t q = 0; q < groups; ++q) {
    const BYTE* from = spanStart + q * K;
    if (from >= readFrom && from + K <= readTo) {
      // Whole groups inside the span run in one stretch.
      size_t run = 1;
      while (q + run < groups && from + (run + 1) * K <= readTo) ++run;
      deinterleaveGroups<K>(at, from, run);
      for (int j = 0; j < K; ++j) at[j] += run;
      q += run - 1;
      continue;
    }
    BYTE padded[K] = {};
    for (int i = 0; i < K; ++i)
      if (from + i >= readFrom && from + i < readTo) padded[i] = from[i];
    deinterleaveGroups<K>(at, padded, 1);
    for (int j = 0; j < K; ++j) ++at[j];
  }
}

}  // namespace

void deinterleaveReference(BYTE* const* out, BYTE subRows, const BYTE* readFrom, const BYTE* readTo,
                           const BYTE* spanStart, const BYTE* spanEnd) {
  const size_t pixels = static_cast<size_t>(spanEnd - spanStart) * 8;
  for (size_t p = 0; p < pixels; ++p) {
    const BYTE* in = spanStart + p / 8;
    const int bit = in >= readFrom && in < readTo ? (*in >> (7 - p % 8)) & 1 : 0;
    const size_t j = p % subRows;
    const size_t q = p / subRows;
    const BYTE mask = static_cast<BYTE>(0x80u >> (q % 8));
    if (bit)
      out[j][q / 8] |= mask;
    else
      out[j][q / 8] &= static_cast<BYTE>(~mask);
  }
}

void RowSlot::Store(ByteRing& store, DWORD row, WORD subRowBytes, BYTE subRows, const BYTE* lineStart,
                    const BYTE* lineEnd, const BYTE* first, const BYTE* end) {
  const BYTE k = std::clamp<BYTE>(subRows, 1, kMaxSubRows);
  phase_ = -1;
  row_ = row;
  subRows_ = k;
  const size_t lineLength = static_cast<size_t>(lineEnd - lineStart);
  const size_t subRowLength = (lineLength + k - 1) / k;

  bool blank = first == nullptr || end == nullptr || lineStart == nullptr;
  if (!blank) {
    first = std::max(first, lineStart);
    end = std::min(end, lineEnd);
    while (first < end && *first == 0) ++first;
    while (end > first && end[-1] == 0) --end;
    blank = first >= end;
  }
  if (blank) {
    start_ = store.NextRow(0);
    first_ = end_ = start_;
    limit_ = start_ + subRowLength;
    finished_ = 1;
    return;
  }

  const size_t alignedOffset = static_cast<size_t>(first - lineStart) / k * k;
  const BYTE* alignedFirst = lineStart + alignedOffset;
  const size_t n = (static_cast<size_t>(end - alignedFirst) + k - 1) / k * k;
  const size_t a = alignedOffset / k;
  start_ = store.NextRow();
  limit_ = start_ + subRowLength;
  first_ = start_ + a;
  end_ = first_ + n / k;
  if (k == 1)
    std::memcpy(first_, alignedFirst, n);
  else
    Deinterleave(subRowBytes, first, end, alignedFirst, alignedFirst + n);
  repeatReload_ = repeatCountdown_ = 1;
  finished_ = 0;
}

void RowSlot::Deinterleave(WORD subRowBytes, const BYTE* readFrom, const BYTE* readTo, const BYTE* spanStart,
                           const BYTE* spanEnd) {
  const BYTE k = std::clamp<BYTE>(subRows_, 1, kMaxSubRows);
  const size_t a = static_cast<size_t>(first_ - start_);
  BYTE* out[kMaxSubRows];
  for (int j = 0; j < k; ++j) out[j] = start_ + size_t{subRowBytes} * j + a;
  deinterleaveKernel(k, kernelPath())(out, k, readFrom, readTo, spanStart, spanEnd);
}

DeinterleaveKernel deinterleaveKernel(BYTE subRows, KernelPath path) {
  if (path == KernelPath::Reference) return &deinterleaveReference;
  switch (subRows) {
    case 2: return &deinterleaveFast<2>;
    case 4: return &deinterleaveFast<4>;
    case 8: return &deinterleaveFast<8>;
    default: return &deinterleaveReference;
  }
}

void RowSlot::ExtractSubRow(RowSlot& out, BYTE subRow, WORD subRowBytes, ByteRing& workRing) const {
  out = *this;
  const size_t firstOffset = static_cast<size_t>(first_ - start_);
  const size_t endOffset = static_cast<size_t>(end_ - start_);
  const size_t limitOffset = static_cast<size_t>(limit_ - start_);
  const BYTE j = subRows_ > 1 ? static_cast<BYTE>(subRow % subRows_) : 0;
  out.start_ = workRing.NextRow(static_cast<WORD>(std::min<size_t>(limitOffset, workRing.Width())));
  out.first_ = out.start_ + firstOffset;
  out.end_ = out.start_ + endOffset;
  out.limit_ = out.start_ + limitOffset;
  std::memcpy(out.first_, first_ + size_t{subRowBytes} * j, endOffset - firstOffset);
}

void RowSlot::SetMask(PassMask* mask) {
  mask_ = mask;
  passCount_ = passesLeft_ = mask ? mask->Period() : 1;
  subRowCountdown_ = subRows_;
}

void RowSlot::InitPhase(WORD swath, WORD nozzle, DWORD row) {
  if (finished_ || phase_ != -1 || !mask_) return;
  phase_ = static_cast<SHORT>(mask_->Phase(swath, nozzle, row));
}

void RowSlot::CountPrint() {
  if (repeatCountdown_ > 1) {
    --repeatCountdown_;
    return;
  }
  repeatCountdown_ = repeatReload_;
  if (subRowCountdown_ > 1) {
    --subRowCountdown_;
    return;
  }
  ++phase_;
  subRowCountdown_ = subRows_;
  if (passesLeft_ > 0) --passesLeft_;
  if (passesLeft_ == 0) finished_ = 1;
}

BYTE RowSlot::ApplyMask(WORD swath, WORD nozzle, int32_t& dots) {
  int32_t counted = 0;
  BYTE pattern;
  if (mask_) {
    pattern = mask_->Apply(static_cast<WORD>(phase_ < 0 ? 0 : phase_), swath, nozzle, counted, first_, end_);
  } else {
    for (const BYTE* p = first_; p < end_; ++p) counted += std::popcount(*p);
    pattern = 0xFF;
  }
  if (repeatCountdown_ == repeatReload_) dots += counted;
  return pattern;
}

void RowSlot::ShiftRight(BYTE dots) {
  if (finished_) return;
  const int b = dots % 8;
  if (b > 0) {
    *end_ = 0;
    ++end_;
    ++limit_;
    for (BYTE* p = end_ - 1; p > first_; --p) p[0] = static_cast<BYTE>((p[0] >> b) | (p[-1] << (8 - b)));
    *first_ = static_cast<BYTE>(*first_ >> b);
  }
  for (int i = dots / 8; i > 0; --i) {
    --first_;
    --start_;
    *first_ = 0;
  }
}

void RowSlot::OrFrom(const RowSlot& other) {
  if (other.finished_) return;
  const ptrdiff_t otherFirst = other.first_ - other.start_;
  const ptrdiff_t otherEnd = other.end_ - other.start_;
  if (finished_) {
    first_ = start_ + otherFirst;
    end_ = start_ + otherEnd;
    limit_ = std::max(limit_, start_ + (other.limit_ - other.start_));
    std::memcpy(first_, other.first_, static_cast<size_t>(otherEnd - otherFirst));
    finished_ = 0;
    return;
  }
  first_ = start_ + std::min(first_ - start_, otherFirst);
  end_ = start_ + std::max(end_ - start_, otherEnd);
  ptrdiff_t i = otherFirst;
  for (; otherEnd - i >= 8; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, start_ + i, sizeof a);
    std::memcpy(&b, other.start_ + i, sizeof b);
    a |= b;
    std::memcpy(start_ + i, &a, sizeof a);
  }
  for (; i < otherEnd; ++i) start_[i] |= other.start_[i];
}

// Both spans become the union, widened by one byte on each side where the row
// has room, so the smear of the merge rule can reach the neighbouring bytes.
void RowSlot::MergeSpans(RowSlot& other) {
  const ptrdiff_t firstOffset = std::min(first_ - start_, other.first_ - other.start_);
  ptrdiff_t endOffset = std::max(end_ - start_, other.end_ - other.start_);
  ptrdiff_t from = firstOffset;
  if (from > 0) --from;
  if (start_ + endOffset < limit_) ++endOffset;
  first_ = start_ + from;
  end_ = start_ + endOffset;
  other.first_ = other.start_ + from;
  other.end_ = other.start_ + endOffset;
}

namespace {
bool takeCopy(RowSlot& a, RowSlot& b) {
  if (a.IsFinished() && b.IsFinished()) return true;
  if (a.IsFinished()) {
    const DWORD row = a.Row();
    a.CopyFrom(b);
    a.SetRow(row);
    return true;
  }
  if (b.IsFinished()) {
    const DWORD row = b.Row();
    b.CopyFrom(a);
    b.SetRow(row);
    return true;
  }
  return false;
}

// A byte leaves the span only when every sub-row has it clear: where the row
// edge left no room to widen, the last byte may hold dots in its odd pixels
// alone, and the merge may set an odd pixel just left of the first byte.
bool clearInEverySubRow(const BYTE* byte, size_t subRowBytes, BYTE subRows) {
  for (BYTE j = 0; j < std::max<BYTE>(subRows, 1); ++j)
    if (byte[j * subRowBytes] != 0) return false;
  return true;
}

void trimMergedSpans(RowSlot& a, RowSlot& b, size_t subRowBytes) {
  const BYTE subRows = subRowBytes ? a.SubRows() : 1;
  if (a.First() < a.End() && clearInEverySubRow(a.First(), subRowBytes, subRows))
    a.SetSpan(a.Start(), a.First() + 1, a.End(), a.Limit());
  if (a.End() > a.First() && clearInEverySubRow(a.End() - 1, subRowBytes, subRows))
    a.SetSpan(a.Start(), a.First(), a.End() - 1, a.Limit());
  b.SetSpan(b.Start(), b.Start() + (a.First() - a.Start()), b.Start() + (a.End() - a.Start()), b.Limit());
}
}  // namespace

void RowSlot::Merge(RowSlot& other) {
  if (takeCopy(*this, other)) return;
  MergeSpans(other);
  BYTE* a = first_;
  BYTE* b = other.first_;
  const ptrdiff_t count = end_ - first_;
  unsigned carry = 0;
  for (ptrdiff_t i = 0; i < count; ++i) {
    const unsigned x = ((unsigned{b[i]} << 8) | b[i + 1] | (carry ? 0x8000u : 0u)) & 0xFFFFu;
    const unsigned y = (unsigned{a[i]} << 8) | a[i + 1];
    const unsigned u = x | y;
    const unsigned v = (x >> 1) & (y >> 1);
    const unsigned r = (u | v | ((v & u) << 2)) & 0xFFFFu;
    a[i] = b[i] = static_cast<BYTE>(r >> 8);
    carry = (v >> 7) & 1u;
  }
  trimMergedSpans(*this, other, 0);
}

void RowSlot::MergeInterleaved(RowSlot& other, WORD subRowBytes) {
  if (takeCopy(*this, other)) return;
  MergeSpans(other);
  BYTE* a = first_;
  BYTE* b = other.first_;
  const size_t s = subRowBytes;
  const ptrdiff_t count = end_ - first_;
  unsigned carry = 0;
  for (ptrdiff_t i = 0; i < count; ++i) {
    const unsigned x0 = ((unsigned{b[i]} << 8) | b[i + 1] | (carry ? 0x8000u : 0u)) & 0xFFFFu;
    const unsigned y0 = (unsigned{a[i]} << 8) | a[i + 1];
    const unsigned x1 = (unsigned{b[i + s]} << 8) | b[i + s + 1];
    const unsigned y1 = (unsigned{a[i + s]} << 8) | a[i + s + 1];
    const unsigned u0 = x0 | y0;
    const unsigned w0 = x0 & y0;
    const unsigned u1 = x1 | y1;
    const unsigned v1 = (x1 >> 1) & (y1 >> 1);
    const unsigned r1 = (u1 | w0 | ((w0 & u1) << 1)) & 0xFFFFu;
    const unsigned r0 = (u0 | v1 | ((v1 & u0) << 1)) & 0xFFFFu;
    a[i] = b[i] = static_cast<BYTE>(r0 >> 8);
    a[i + s] = b[i + s] = static_cast<BYTE>(r1 >> 8);
    carry = (v1 >> 7) & 1u;
  }
  trimMergedSpans(*this, other, s);
}

void RowSlot::Clear() {
  start_ = limit_ = first_ = end_ = nullptr;
  row_ = 0;
  mask_ = nullptr;
  passesLeft_ = 0;
  passCount_ = kReleasedSlotPassCount;
  repeatCountdown_ = 0;
  subRowCountdown_ = 0;
  repeatReload_ = 255;
  phase_ = -1;
  finished_ = 1;
}

}  // namespace qv::formatter
