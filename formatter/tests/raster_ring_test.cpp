// Rows and rings: storing, de-interleaving, fetching, print accounting,
// shifting, merging and the feed limit.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "planning/byte_ring.h"
#include "masks/mask_factory.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "planning/raster_ring.h"
#include "planning/row_slot.h"

namespace qv::formatter {
namespace {

using Bytes = std::vector<uint8_t>;

struct MaskDeleter {
  void operator()(PassMask* m) const { DeletePassMask(m); }
};
using MaskPtr = std::unique_ptr<PassMask, MaskDeleter>;

// Stores line[first, end) with k sub-rows and returns each sub-row's bytes
// (from the row start, limit − start bytes each).
std::vector<Bytes> storeAndRead(const Bytes& line, size_t first, size_t end, int k, size_t lineLength) {
  ByteRing store;
  const WORD subRowBytes = static_cast<WORD>((lineLength + k - 1) / k);
  EXPECT_TRUE(store.Configure(static_cast<WORD>(subRowBytes * k), 1, 4));
  RowSlot slot;
  slot.Store(store, 0, subRowBytes, static_cast<BYTE>(k), line.data(), line.data() + lineLength, line.data() + first,
             line.data() + end);
  std::vector<Bytes> out(k);
  for (int j = 0; j < k; ++j)
    out[j].assign(slot.Start() + j * subRowBytes, slot.Start() + j * subRowBytes + subRowBytes);
  return out;
}

TEST(RowSlotStore, DeinterleavesTheWorkedPairs) {
  struct Case {
    const char* name;
    Bytes line;
    uint8_t sub0, sub1;
  };
  const Case cases[] = {{"alternating", {0xAA, 0x55}, 0xF0, 0x0F}, {"solid then empty", {0xFF, 0x00}, 0xF0, 0xF0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = storeAndRead(c.line, 0, 2, 2, 2);
    EXPECT_EQ(rows[0][0], c.sub0);
    EXPECT_EQ(rows[1][0], c.sub1);
  }
}

// Pixel p of the line lands in sub-row p mod k at position p div k.
TEST(RowSlotStore, DeinterleaveMatchesItsBitDefinitionForEveryK) {
  std::mt19937 rng(7);
  for (int k = 1; k <= 16; ++k) {
    for (int trial = 0; trial < 20; ++trial) {
      const size_t length = 1 + rng() % 70;
      Bytes line(length);
      for (auto& b : line) b = static_cast<uint8_t>(rng());
      const size_t first = rng() % length;
      const size_t end = first + 1 + rng() % (length - first);
      SCOPED_TRACE(::testing::Message() << "k " << k << " length " << length << " span " << first << ".." << end);
      const auto rows = storeAndRead(line, first, end, k, length);
      for (size_t p = 0; p < length * 8; ++p) {
        const size_t byte = p / 8;
        const bool inSpan = byte >= first && byte < end;
        const int want = inSpan ? (line[byte] >> (7 - p % 8)) & 1 : 0;
        const size_t j = p % k, q = p / k;
        const int got = (rows[j][q / 8] >> (7 - q % 8)) & 1;
        ASSERT_EQ(got, want) << "pixel " << p;
      }
    }
  }
}

// The group kernels against the bit definition, with spans that start and
// end inside groups and reads cut short on either side.
TEST(RowSlotStore, FastDeinterleaveEqualsTheReference) {
  std::mt19937 rng(11);
  for (int k : {2, 3, 4, 5, 8, 16}) {
    const DeinterleaveKernel fast = deinterleaveKernel(static_cast<BYTE>(k), KernelPath::Fast);
    for (int trial = 0; trial < 12; ++trial) {
      Bytes line(64 * k);
      for (auto& b : line) b = static_cast<uint8_t>(rng());
      const size_t from = trial < 6 ? 0 : rng() % line.size();
      const size_t to = trial < 6 ? line.size() : from + rng() % (line.size() - from + 1);
      std::vector<Bytes> got(k, Bytes(64, 0x5A)), want(k, Bytes(64, 0x5A));
      std::vector<BYTE*> g, w;
      for (auto& r : got) g.push_back(r.data());
      for (auto& r : want) w.push_back(r.data());
      const BYTE* base = line.data();
      fast(g.data(), static_cast<BYTE>(k), base + from, base + to, base, base + line.size());
      deinterleaveReference(w.data(), static_cast<BYTE>(k), base + from, base + to, base, base + line.size());
      for (int j = 0; j < k; ++j) ASSERT_EQ(got[j], want[j]) << "k " << k << " sub-row " << j << " trial " << trial;
    }
  }
}

// The path picks the group kernels or the bit definition; slots run the
// process's path (QV_REFERENCE_KERNELS).
TEST(RowSlotStore, ThePathChoosesTheDeinterleave) {
  for (int k : {2, 4, 8}) {
    SCOPED_TRACE(k);
    EXPECT_NE(deinterleaveKernel(static_cast<BYTE>(k), KernelPath::Fast), &deinterleaveReference);
    EXPECT_EQ(deinterleaveKernel(static_cast<BYTE>(k), KernelPath::Reference), &deinterleaveReference);
  }
  EXPECT_EQ(deinterleaveKernel(3, KernelPath::Fast), &deinterleaveReference);
}

TEST(RowSlotStore, AlignsTheSpanAndRoundsItsLength) {
  ByteRing store;
  ASSERT_TRUE(store.Configure(16, 1, 4));
  Bytes line = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
  RowSlot slot;
  slot.Store(store, 5, 4, 2, line.data(), line.data() + 8, line.data() + 3, line.data() + 6);
  // Stored from byte 2 (a multiple of k), three bytes rounded up to four.
  EXPECT_EQ(slot.First() - slot.Start(), 1);
  EXPECT_EQ(slot.End() - slot.First(), 2);
  EXPECT_EQ(slot.Limit() - slot.Start(), 4);
  EXPECT_FALSE(slot.IsFinished());
  EXPECT_EQ(slot.Row(), 5u);
}

TEST(RowSlotStore, PadsPastTheLineEndWithZerosInsteadOfReadingOn) {
  // Three line bytes followed by bytes that are not the line's: a span rounded
  // up to k = 2 must not pull them in.
  Bytes buffer = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ByteRing store;
  ASSERT_TRUE(store.Configure(4, 1, 4));
  RowSlot slot;
  slot.Store(store, 0, 2, 2, buffer.data(), buffer.data() + 3, buffer.data(), buffer.data() + 3);
  // Sub-row 0 gets pixels 0, 2, ... of 0xFF 0xFF 0xFF 0x00: 1111 1111, then 1111 0000.
  EXPECT_EQ(slot.Start()[0], 0xFF);
  EXPECT_EQ(slot.Start()[1], 0xF0);
  EXPECT_EQ(slot.Start()[2], 0xFF);
  EXPECT_EQ(slot.Start()[3], 0xF0);
}

TEST(RowSlotStore, BlankLinesAreFinishedWithAnEmptySpan) {
  ByteRing store;
  ASSERT_TRUE(store.Configure(8, 2, 4));
  Bytes zeros(8, 0);
  RowSlot a, b;
  a.Store(store, 0, 8, 1, zeros.data(), zeros.data() + 8, zeros.data(), zeros.data() + 8);
  b.Store(store, 1, 8, 1, zeros.data(), zeros.data() + 8, nullptr, nullptr);
  for (RowSlot* s : {&a, &b}) {
    EXPECT_TRUE(s->IsFinished());
    EXPECT_EQ(s->First(), s->End());
  }
}

struct RingFixture : ::testing::Test {
  ByteRing work;
  RasterRing ring{1, 0};
  MaskPtr mask{NewPassMask(MaskKind::Checker)};
  void SetUp() override { ASSERT_TRUE(work.Configure(64, 16, 4)); }
  void configure(WORD slots, BYTE subRows, Bytes shift = {0}) {
    ASSERT_TRUE(ring.Configure(slots, 8, 4, subRows, static_cast<WORD>(8 / subRows), shift.data(),
                               static_cast<WORD>(shift.size()), &work));
  }
  RowSlot* store(DWORD row, const Bytes& line, PassMask* m, BYTE repeat = 1) {
    RowSlot* s = ring.StoreRow(row, line.data(), line.data() + line.size(), line.data(), line.data() + line.size());
    s->SetMask(m);
    s->SetRepeat(repeat);
    return s;
  }
};

TEST_F(RingFixture, ARowFinishesAfterRepeatTimesSubRowsTimesPeriodFetches) {
  for (BYTE repeat : {1, 2, 3}) {
    for (BYTE k : {1, 2, 4}) {
      SCOPED_TRACE(::testing::Message() << "repeat " << int(repeat) << " k " << int(k));
      RasterRing r{1, 0};
      ASSERT_TRUE(r.Configure(8, 8, 4, k, static_cast<WORD>(8 / k), Bytes{0}.data(), 1, &work));
      Bytes line(8, 0xFF);
      RowSlot* s = r.StoreRow(3, line.data(), line.data() + 8, line.data(), line.data() + 8);
      s->SetMask(mask.get());
      s->SetRepeat(repeat);
      const int due = repeat * k * mask->Period();
      for (int i = 0; i < 5; ++i) r.FetchForPass(3, false);  // looking changes nothing
      for (int i = 0; i < due; ++i) {
        EXPECT_FALSE(r.Find(3).IsFinished()) << "fetch " << i;
        r.FetchForPass(3, true);
      }
      EXPECT_TRUE(r.Find(3).IsFinished());
    }
  }
}

TEST_F(RingFixture, RowsTooOldOrNotYetStoredFetchAsFinished) {
  configure(4, 1);
  Bytes line(8, 0x0F);
  for (DWORD row = 0; row < 6; ++row) {
    store(row, line, mask.get());
    ring.Find(row).Finish();
    ring.ReleaseFinished();
  }
  EXPECT_TRUE(ring.FetchForPass(1, true).IsFinished());   // overwritten long ago
  EXPECT_TRUE(ring.FetchForPass(9, true).IsFinished());   // not stored yet
  store(6, line, mask.get());
  RowSlot copy = ring.FetchForPass(6, false);
  ASSERT_FALSE(copy.IsFinished());
  EXPECT_EQ(copy.First()[0], 0x0F);
  EXPECT_NE(copy.Start(), ring.Find(6).Start());  // a copy in the work ring
}

// Later pages ask for fewer slots than the first (their pens leave out the
// first page's spare rows): the ring keeps its slots, and every held row must
// keep a buffer of its own.
TEST_F(RingFixture, AReconfiguredRingWithFewerSlotsKeepsABufferPerSlot) {
  configure(8, 1);
  configure(4, 1);
  ASSERT_EQ(ring.Capacity(), 8);
  for (DWORD row = 0; row < 8; ++row) store(row, Bytes(8, static_cast<uint8_t>(row + 1)), mask.get());
  for (DWORD row = 0; row < 8; ++row) {
    const RowSlot copy = ring.FetchForPass(row, false);
    ASSERT_FALSE(copy.IsFinished()) << row;
    EXPECT_EQ(copy.First()[0], row + 1) << row;
  }
}

TEST_F(RingFixture, AFetchedCopyIsMaskedWithoutTouchingTheStoredRow) {
  configure(4, 1);
  Bytes line(8, 0xFF);
  store(0, line, mask.get())->InitPhase(0, 0, 0);
  RowSlot copy = ring.FetchForPass(0, true);
  int32_t dots = 0;
  EXPECT_EQ(copy.ApplyMask(0, 0, dots), 0x55);
  EXPECT_EQ(dots, 32);
  EXPECT_EQ(copy.First()[0], 0x55);
  EXPECT_EQ(ring.Find(0).First()[0], 0xFF);
}

TEST_F(RingFixture, ReleaseStopsAtTheFirstUnfinishedRow) {
  configure(8, 1);
  Bytes line(8, 0xFF);
  for (DWORD row = 0; row < 4; ++row) store(row, line, mask.get());
  ring.Find(0).Finish();
  ring.Find(2).Finish();
  ring.Find(3).Finish();
  ring.ReleaseFinished();
  EXPECT_EQ(ring.FreeSlots(), 8 - 3);
  EXPECT_TRUE(ring.HasUnfinishedRows());
  EXPECT_EQ(ring.CountFinishedAtHead(), 0);
  ring.Reset();
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(ring.CountFinishedAtHead(), 8);
}

TEST_F(RingFixture, ShiftTableWrapsOncePerSwath) {
  configure(4, 2, {0, 0, 1, 1});
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(ring.CurrentShift());
    ring.AdvanceShift(1);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 0, 0}));
}

TEST_F(RingFixture, AnEmptyShiftTableStaysAtSubRowZero) {
  ASSERT_TRUE(ring.Configure(4, 8, 4, 2, 4, nullptr, 0, &work));
  ring.AdvanceShift(1);
  ring.AdvanceShift(3);
  EXPECT_EQ(ring.CurrentShift(), 0);
}

TEST_F(RingFixture, FeedLimitOfAnEmptyRingIsTheSwathAndLongPagesKeep32BitRows) {
  configure(8, 1);
  EXPECT_EQ(ring.FeedLimit(64, 0, 0), 64);
  Bytes line(8, 0xFF);
  MaskPtr full{NewPassMask(MaskKind::Full)};
  // Row numbers past 65535 (a long banner): the offer is row − offset.
  store(70000, line, full.get());
  EXPECT_EQ(ring.FeedLimit(64, 0, 69990), 10);
  // A row the nozzles have already passed limits nothing.
  EXPECT_EQ(ring.FeedLimit(64, 0, 70010), 64);
}

TEST(RowSlotShift, ShiftsBitsAndBytesIntoTheMargins) {
  {
    RowSlot s;
    ByteRing store;
    ASSERT_TRUE(store.Configure(8, 1, 4));
    Bytes line = {0x81, 0xFF, 0, 0, 0, 0, 0, 0};
    s.Store(store, 0, 8, 1, line.data(), line.data() + 8, line.data(), line.data() + 2);
    BYTE* start = s.Start();
    s.ShiftRight(0);
    EXPECT_EQ(s.Start(), start);
    s.ShiftRight(3);  // one byte more at the end
    EXPECT_EQ(s.End() - s.First(), 3);
    EXPECT_EQ(s.First()[0], 0x10);
    EXPECT_EQ(s.First()[1], 0x3F);
    EXPECT_EQ(s.First()[2], 0xE0);
    s.ShiftRight(8);  // start and first one byte left, no bit shift
    EXPECT_EQ(s.Start(), start - 1);
    EXPECT_EQ(s.First()[0], 0x00);
    EXPECT_EQ(s.First()[1], 0x10);
  }
}

TEST(RowSlotMerge, BlankPartnersCopyAndTwoRowsSmear) {
  ByteRing store;
  ASSERT_TRUE(store.Configure(8, 4, 4));
  Bytes line = {0, 0x10, 0, 0, 0, 0, 0, 0};
  Bytes zeros(8, 0);
  RowSlot a, b;
  a.Store(store, 1, 8, 1, line.data(), line.data() + 8, line.data(), line.data() + 8);
  b.Store(store, 0, 8, 1, zeros.data(), zeros.data() + 8, nullptr, nullptr);
  a.Merge(b);
  EXPECT_EQ(b.Start(), a.Start());  // the blank one shares the other's bytes
  EXPECT_EQ(b.Row(), 0u);

  RowSlot c, d;
  c.Store(store, 0, 8, 1, zeros.data(), zeros.data() + 8, nullptr, nullptr);
  d.Store(store, 1, 8, 1, zeros.data(), zeros.data() + 8, nullptr, nullptr);
  BYTE* before = c.Start();
  c.Merge(d);
  EXPECT_EQ(c.Start(), before);
  EXPECT_TRUE(c.IsFinished() && d.IsFinished());

  // Both rows have the pixel to the left of pixel 4: it becomes set in both.
  Bytes x = {0, 0x10, 0, 0, 0, 0, 0, 0};  // pixel 11
  Bytes y = {0, 0x10, 0, 0, 0, 0, 0, 0};
  RowSlot e, f;
  e.Store(store, 1, 8, 1, x.data(), x.data() + 8, x.data(), x.data() + 8);
  f.Store(store, 0, 8, 1, y.data(), y.data() + 8, y.data(), y.data() + 8);
  e.Merge(f);
  EXPECT_EQ(e.Start()[1], 0x18);
  EXPECT_EQ(f.Start()[1], 0x18);
}

// Two sub-rows of two bytes: the trimmed span keeps a byte that only the
// odd pixels (sub-row 1) hold, at the row's edge and left of the first byte.
TEST(RowSlotMerge, InterleavedTrimKeepsOddPixels) {
  struct Case {
    const char* name;
    Bytes odd, even;
    ptrdiff_t first, end;  // the span, in sub-row bytes
    BYTE oddPixels[2];     // sub-row 1 after the merge
  };
  const Case cases[] = {
      // Pixel 31 lies in the last byte, where the row has no room to widen.
      {"edge", {0, 0, 0, 0x01}, {0x80, 0, 0, 0}, 0, 2, {0x00, 0x01}},
      // Both rows hold pixel 16 and one holds 17: pixel 15 becomes set.
      {"left", {0, 0, 0xC0, 0}, {0, 0, 0x80, 0}, 0, 2, {0x01, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteRing store;
    ASSERT_TRUE(store.Configure(8, 4, 4));
    RowSlot a, b;
    a.Store(store, 1, 2, 2, c.odd.data(), c.odd.data() + 4, c.odd.data(), c.odd.data() + 4);
    b.Store(store, 0, 2, 2, c.even.data(), c.even.data() + 4, c.even.data(), c.even.data() + 4);
    a.MergeInterleaved(b, 2);
    EXPECT_EQ(a.First() - a.Start(), c.first);
    EXPECT_EQ(a.End() - a.Start(), c.end);
    EXPECT_EQ(a.Start()[2], c.oddPixels[0]);
    EXPECT_EQ(a.Start()[3], c.oddPixels[1]);
    EXPECT_EQ(b.End() - b.Start(), c.end);
  }
}

TEST(ByteRingConfigure, ZeroesEverythingWhenTheHeapRefuses) {
  ByteRing ring;
  qv::platform::heap::failAllocation(1);
  EXPECT_FALSE(ring.Configure(100, 4, 4));
  EXPECT_FALSE(ring.HasBuffers());
  EXPECT_EQ(ring.Capacity(), 0u);
  EXPECT_TRUE(ring.Configure(100, 4, 4));
  EXPECT_EQ(ring.Capacity(), (100u + 8) * 4);
}

}  // namespace
}  // namespace qv::formatter
