// The global heap: handles, locks, zero fill, injected failures, accounting.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/heap.h"
#include "platform/lasterror.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

TEST(Heap, MoveableBlocksHaveHandlesDistinctFromTheirMemory) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_TRUE(std::all_of(p, p + 100, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalLock(h), p);  // second lock

  EXPECT_EQ(GlobalUnlock(h), TRUE);  // still locked once
  EXPECT_EQ(GlobalUnlock(h), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalUnlock(h), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);

  // Stale and foreign handles are refused, not followed.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(h), h);
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(Heap, FixedBlocksAreTheirOwnHandle) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  auto* p = static_cast<uint8_t*>(h);
  EXPECT_TRUE(std::all_of(p, p + 16, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(GlobalFree(h), nullptr);

  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);  // a block of its own, size 0
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(Heap, FailHookFailsTheKthAllocationOnly) {
  heap::failAllocation(3);
  HGLOBAL a = GlobalAlloc(GHND, 8);
  HGLOBAL b = GlobalAlloc(GHND, 8);
  SetLastError(ERROR_SUCCESS);
  HGLOBAL c = GlobalAlloc(GHND, 8);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HGLOBAL d = GlobalAlloc(GHND, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  for (HGLOBAL h : {a, b, d}) GlobalFree(h);

  heap::failAllocation(1);
  heap::failAllocation(0);  // disarmed
  HGLOBAL e = GlobalAlloc(GHND, 8);
  EXPECT_NE(e, nullptr);
  GlobalFree(e);
}

TEST(Heap, CountsBytesBlocksAndPeak) {
  const SIZE_T bytes0 = heap::bytesInUse();
  const SIZE_T blocks0 = heap::blocksInUse();
  heap::resetPeak();
  HGLOBAL a = GlobalAlloc(GHND, 1000);
  HGLOBAL b = GlobalAlloc(GMEM_FIXED, 24);
  EXPECT_EQ(heap::bytesInUse(), bytes0 + 1024);
  EXPECT_EQ(heap::blocksInUse(), blocks0 + 2);
  GlobalFree(a);
  HGLOBAL c = GlobalAlloc(GHND, 10);
  EXPECT_EQ(heap::bytesInUse(), bytes0 + 34);
  EXPECT_EQ(heap::peakBytes(), bytes0 + 1024);
  GlobalFree(b);
  GlobalFree(c);
  EXPECT_EQ(heap::bytesInUse(), bytes0);
  EXPECT_EQ(heap::blocksInUse(), blocks0);
}

}  // namespace
}  // namespace qv::platform
