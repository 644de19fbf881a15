// One stored raster row: where its bytes lie, the span that holds dots, the
// pass mask that thins it and how many prints are still due. Slots are copied
// by value; a copy shares the row bytes of the slot it came from.
#pragma once

#include <cstdint>

#include "models/kernel_path.h"
#include "platform/types.h"

namespace qv::formatter {

class ByteRing;
class PassMask;

// Pass counts of a slot that holds nothing: never used as counts, only to
// tell a fresh slot from a released one when debugging a ring.
constexpr WORD kFreshSlotPassCount = 9888;
constexpr WORD kReleasedSlotPassCount = 9999;
constexpr BYTE kMaxSubRows = 16;

class RowSlot {
 public:
  RowSlot() = default;

  // Stores the line [lineStart, lineEnd) with dots in [first, end) into a fresh
  // buffer of store, split into subRows sub-rows of subRowBytes each. A null
  // first or end, or a span of zero bytes, stores a blank (finished) row.
  // Only [first, end) is read: a span aligned and rounded to whole groups of
  // sub-rows is padded with zeros, never with the bytes around it.
  void Store(ByteRing& store, DWORD row, WORD subRowBytes, BYTE subRows, const BYTE* lineStart,
             const BYTE* lineEnd, const BYTE* first, const BYTE* end);
  // Splits the pixels of [spanStart, spanEnd) over sub-rows, from the slot's
  // first byte on: pixel p goes to sub-row p mod subRows, at p div subRows.
  // Bytes outside [readFrom, readTo) read as zero and are never touched.
  void Deinterleave(WORD subRowBytes, const BYTE* readFrom, const BYTE* readTo, const BYTE* spanStart,
                    const BYTE* spanEnd);
  // out becomes a copy of this slot whose bytes are sub-row subRow, copied into
  // a fresh buffer of workRing at the same offsets.
  void ExtractSubRow(RowSlot& out, BYTE subRow, WORD subRowBytes, ByteRing& workRing) const;

  void SetMask(PassMask* mask);
  void SetRepeat(BYTE n) { repeatReload_ = repeatCountdown_ = n; }
  void SetPassCount(WORD n) { passCount_ = passesLeft_ = n; }
  void InitPhase(WORD swath, WORD nozzle, DWORD row);
  void CountPrint();
  void Finish() {
    passesLeft_ = 0;
    finished_ = 1;
  }
  bool IsFinished() const { return finished_ == 1; }
  bool IsStarted() const { return repeatCountdown_ < repeatReload_ || passesLeft_ < passCount_; }
  // Masks the span in place (this slot must be a fetched copy) and counts its
  // dots into dots on the first print of each repeat group.
  BYTE ApplyMask(WORD swath, WORD nozzle, int32_t& dots);
  // Moves the row dots pixels right relative to its start; the buffer margins
  // must hold dots / 8 bytes on the left and one byte on the right.
  void ShiftRight(BYTE dots);
  void OrFrom(const RowSlot& other);
  void Merge(RowSlot& other);
  void MergeInterleaved(RowSlot& other, WORD subRowBytes);
  void Clear();
  void CopyFrom(const RowSlot& other) { *this = other; }

  BYTE* Start() const { return start_; }
  BYTE* First() const { return first_; }
  BYTE* End() const { return end_; }
  BYTE* Limit() const { return limit_; }
  void SetSpan(BYTE* start, BYTE* first, BYTE* end, BYTE* limit) {
    start_ = start;
    first_ = first;
    end_ = end;
    limit_ = limit;
  }
  DWORD Row() const { return row_; }
  void SetRow(DWORD row) { row_ = row; }
  WORD PassCount() const { return passCount_; }
  WORD PassesLeft() const { return passesLeft_; }
  SHORT Phase() const { return phase_; }
  PassMask* Mask() const { return mask_; }
  BYTE RepeatReload() const { return repeatReload_; }
  BYTE SubRows() const { return subRows_; }

 private:
  void MergeSpans(RowSlot& other);

  BYTE* start_ = nullptr;
  BYTE* limit_ = nullptr;
  BYTE* first_ = nullptr;
  BYTE* end_ = nullptr;
  BYTE repeatCountdown_ = 0;
  SHORT phase_ = -1;
  WORD passesLeft_ = 0;
  BYTE subRows_ = 0;
  BYTE subRowCountdown_ = 0;
  DWORD row_ = 0;
  PassMask* mask_ = nullptr;
  BYTE repeatReload_ = 0;
  WORD passCount_ = kFreshSlotPassCount;
  BYTE finished_ = 1;
};

// The bit definition of de-interleaving, one pixel at a time: the reference
// the fast routines are tested against. out[j] receives sub-row j, starting at
// its byte 0; bytes of the span outside [readFrom, readTo) read as zero.
void deinterleaveReference(BYTE* const* out, BYTE subRows, const BYTE* readFrom, const BYTE* readTo,
                           const BYTE* spanStart, const BYTE* spanEnd);

// The de-interleave a slot runs for subRows sub-rows on a kernel path: the
// group kernels for 2, 4 and 8, else (and on the reference path) the bit
// definition. RowSlot::Deinterleave takes the process's path.
using DeinterleaveKernel = void (*)(BYTE* const* out, BYTE subRows, const BYTE* readFrom, const BYTE* readTo,
                                    const BYTE* spanStart, const BYTE* spanEnd);
DeinterleaveKernel deinterleaveKernel(BYTE subRows, KernelPath path);

}  // namespace qv::formatter
