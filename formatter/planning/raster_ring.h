// The stored rows of one raster plane of one pen. A line waits here, trimmed
// and split into sub-rows, until every print due for it has been counted;
// row r always lives in slot r mod capacity.
#pragma once

#include <cstdint>

#include "planning/byte_ring.h"
#include "planning/row_slot.h"

namespace qv::formatter {

constexpr WORD kMaxShiftTable = 64;

class RasterRing {
 public:
  RasterRing(DWORD id, WORD group);
  RasterRing(const RasterRing&) = delete;
  RasterRing& operator=(const RasterRing&) = delete;
  ~RasterRing() { Release(); }

  // Copies the shift table and sizes the ring. A shorter table than the
  // sub-rows or entries not below the sub-row count are accepted and wrapped.
  bool Configure(WORD slotCount, WORD rowBytes, WORD margin, BYTE subRows, WORD subRowBytes,
                 const BYTE* shiftTable, WORD shiftTableLength, ByteRing* workRing);
  bool Allocate(WORD slotCount, WORD rowBytes, WORD margin);
  void Release();

  RowSlot* StoreRow(DWORD row, const BYTE* lineStart, const BYTE* lineEnd, const BYTE* first, const BYTE* end);
  void ReplicateRow(DWORD row, WORD count);
  RowSlot& Find(DWORD row);
  // A copy of the row's current sub-row in a work-ring buffer, valid for the
  // next 16 fetches of any ring; a finished copy (which the caller prints as
  // blank) when the ring does not hold the row or the row is finished.
  RowSlot FetchForPass(DWORD row, bool consume);
  void MergeRows(DWORD rowA, DWORD rowB);
  bool ReleaseHead(RowSlot* slot);
  void ReleaseFinished();
  void ForceRelease(WORD count);
  void Reset();

  bool IsEmpty() const { return head_ == nullptr; }
  bool HasUnfinishedRows() const;
  WORD CountFinishedAtHead() const;
  WORD FreeSlots() const { return static_cast<WORD>(capacity_ - filled_); }
  // The largest paper step (in rows, at most swathRows) after which every held
  // row can still get its remaining prints from nozzles at or below offset.
  WORD FeedLimit(WORD swathRows, DWORD unused, int64_t offset) const;
  void AdvanceShift(BYTE n);
  BYTE CurrentShift() const;
  DWORD Id() const { return id_; }
  WORD Group() const { return group_; }
  WORD Capacity() const { return capacity_; }
  BYTE SubRows() const { return subRows_; }
  WORD SubRowBytes() const { return subRowBytes_; }
  void NextSlot(RowSlot*& slot) const { slot = slot == last_ ? slots_ : slot + 1; }

 private:
  RowSlot& SlotOf(DWORD row) const { return slots_[row % capacity_]; }

  DWORD id_;
  ByteRing rowStore_;
  ByteRing* workRing_ = nullptr;
  RowSlot* slots_ = nullptr;
  RowSlot emptySlot_;
  SHORT filled_ = 0;
  WORD capacity_ = 0;
  RowSlot* head_ = nullptr;
  RowSlot* tail_ = nullptr;
  RowSlot* last_ = nullptr;
  DWORD shiftIndex_ = 0;
  BYTE subRows_ = 1;
  WORD subRowBytes_ = 0;
  WORD shiftTableLength_ = 0;
  BYTE shiftTable_[kMaxShiftTable] = {};
  WORD group_;
  WORD rowBytes_ = 0;
};

}  // namespace qv::formatter
