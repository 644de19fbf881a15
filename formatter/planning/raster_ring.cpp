#include "planning/raster_ring.h"

#include <algorithm>
#include <cstring>

#include "global_memory.h"

namespace qv::formatter {

RasterRing::RasterRing(DWORD id, WORD group) : id_(id), group_(group) {}

bool RasterRing::Configure(WORD slotCount, WORD rowBytes, WORD margin, BYTE subRows, WORD subRowBytes,
                           const BYTE* shiftTable, WORD shiftTableLength, ByteRing* workRing) {
  shiftTableLength_ = std::min(shiftTableLength, kMaxShiftTable);
  std::memset(shiftTable_, 0, sizeof shiftTable_);
  if (shiftTable && shiftTableLength_) std::memcpy(shiftTable_, shiftTable, shiftTableLength_);
  subRows_ = std::clamp<BYTE>(subRows, 1, kMaxSubRows);
  subRowBytes_ = subRowBytes;
  workRing_ = workRing;
  return Allocate(slotCount, rowBytes, margin);
}

bool RasterRing::Allocate(WORD slotCount, WORD rowBytes, WORD margin) {
  // Sub-rows lie subRowBytes apart inside one buffer, so the buffer must hold
  // all of them even when the line does not divide evenly.
  const DWORD storeWidth = std::max<DWORD>(rowBytes, DWORD{subRowBytes_} * subRows_);
  const WORD storeRows = std::max(slotCount, capacity_);
  if (storeWidth > 0xFFFF || slotCount == 0 || !rowStore_.Configure(static_cast<WORD>(storeWidth), storeRows, margin))
    return false;
  if (slotCount > capacity_) {
    RowSlot* slots = globalNewArray<RowSlot>(slotCount);
    if (!slots) return false;
    globalDeleteArray(slots_, capacity_);
    slots_ = slots;
    capacity_ = slotCount;
    tail_ = slots_;
    last_ = slots_ + slotCount - 1;
    filled_ = 0;
    head_ = nullptr;
    rowBytes_ = rowBytes;
    shiftIndex_ = 0;
  }
  return slots_ != nullptr && rowStore_.HasBuffers();
}

void RasterRing::Release() {
  globalDeleteArray(slots_, capacity_);
  slots_ = head_ = tail_ = last_ = nullptr;
  capacity_ = 0;
  filled_ = 0;
  emptySlot_.Clear();
  rowStore_.Free();
}

RowSlot* RasterRing::StoreRow(DWORD row, const BYTE* lineStart, const BYTE* lineEnd, const BYTE* first,
                              const BYTE* end) {
  if (capacity_ == 0) return &emptySlot_;
  RowSlot& slot = SlotOf(row);
  // The planner sizes rings so this never happens; should it, the oldest row
  // gives way rather than two rows sharing a slot.
  while (!IsEmpty() && filled_ >= capacity_) ForceRelease(1);
  slot.Store(rowStore_, row, subRowBytes_, subRows_, lineStart, lineEnd, first, end);
  ++filled_;
  if (IsEmpty()) head_ = &slot;
  tail_ = &slot;
  NextSlot(tail_);
  return &slot;
}

void RasterRing::ReplicateRow(DWORD row, WORD count) {
  if (capacity_ == 0) return;
  const RowSlot& source = SlotOf(row);
  for (WORD i = 1; i <= count; ++i) {
    while (!IsEmpty() && filled_ >= capacity_) ForceRelease(1);
    RowSlot& copy = SlotOf(row + i);
    copy.CopyFrom(source);
    copy.SetRow(row + i);
    ++filled_;
    if (IsEmpty()) head_ = &copy;
    tail_ = &copy;
    NextSlot(tail_);
  }
}

RowSlot& RasterRing::Find(DWORD row) {
  if (capacity_ == 0) return emptySlot_;
  RowSlot& slot = SlotOf(row);
  return slot.Start() != nullptr && slot.Row() == row ? slot : emptySlot_;
}

RowSlot RasterRing::FetchForPass(DWORD row, bool consume) {
  RowSlot& slot = Find(row);
  if (&slot == &emptySlot_) return emptySlot_;
  if (slot.IsFinished()) return slot;  // printed as blank: no bytes needed
  RowSlot copy;
  slot.ExtractSubRow(copy, CurrentShift(), subRowBytes_, *workRing_);
  if (consume) slot.CountPrint();
  return copy;
}

void RasterRing::MergeRows(DWORD rowA, DWORD rowB) {
  if (capacity_ == 0) return;
  RowSlot& a = Find(rowA);
  RowSlot& b = Find(rowB);
  if (&a == &emptySlot_ || &b == &emptySlot_) return;
  if (subRows_ <= 1)
    a.Merge(b);
  else
    a.MergeInterleaved(b, subRowBytes_);
}

bool RasterRing::ReleaseHead(RowSlot* slot) {
  if (slot == nullptr || slot != head_ || !slot->IsFinished()) return false;
  slot->Clear();
  --filled_;
  NextSlot(head_);
  if (head_ == tail_ || filled_ <= 0) {
    head_ = nullptr;
    filled_ = 0;
  }
  return true;
}

void RasterRing::ReleaseFinished() {
  while (head_ && ReleaseHead(head_)) {
  }
}

void RasterRing::ForceRelease(WORD count) {
  for (WORD i = 0; i < count && head_; ++i) {
    head_->Finish();
    ReleaseHead(head_);
  }
}

void RasterRing::Reset() {
  while (head_) {
    head_->Finish();
    ReleaseHead(head_);
  }
  filled_ = 0;
  head_ = nullptr;
  tail_ = slots_;
  last_ = slots_ ? slots_ + capacity_ - 1 : nullptr;
}

bool RasterRing::HasUnfinishedRows() const {
  const RowSlot* slot = head_;
  for (SHORT i = 0; slot && i < filled_; ++i) {
    if (!slot->IsFinished()) return true;
    slot = slot == last_ ? slots_ : slot + 1;
  }
  return false;
}

WORD RasterRing::CountFinishedAtHead() const {
  if (IsEmpty()) return capacity_;
  const RowSlot* slot = head_;
  WORD count = 0;
  while (count < capacity_ && slot->IsFinished()) {
    ++count;
    slot = slot == last_ ? slots_ : slot + 1;
  }
  return count;
}

WORD RasterRing::FeedLimit(WORD swathRows, DWORD, int64_t offset) const {
  int64_t limit = swathRows;
  const RowSlot* slot = head_;
  for (SHORT i = 0; slot && i < filled_; ++i) {
    if (!slot->IsFinished() && slot->PassCount() != 0) {
      const int64_t passCount = slot->PassCount();
      const int64_t offer = int64_t{slot->Row()} + (swathRows / passCount) * (passCount - slot->PassesLeft() + 1) -
                            offset - swathRows;
      // A row above the nozzles that could print it limits nothing here.
      if (offer >= 0) limit = std::min(limit, offer);
    }
    slot = slot == last_ ? slots_ : slot + 1;
  }
  return static_cast<WORD>(std::clamp<int64_t>(limit, 0, 0xFFFF));
}

void RasterRing::AdvanceShift(BYTE n) {
  if (shiftTableLength_ == 0) return;
  shiftIndex_ = (shiftIndex_ + n) % shiftTableLength_;
}

BYTE RasterRing::CurrentShift() const { return shiftTableLength_ == 0 ? 0 : shiftTable_[shiftIndex_]; }

}  // namespace qv::formatter
