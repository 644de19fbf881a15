// Records read with a buffer that grows when the record grows between the
// size query and the copy.
#include "platform/sized_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv::platform {
namespace {

// A record another process enlarges right after each of the first `growths`
// short answers, as the spooler does when it sets a job's status text.
class GrowingRecord {
 public:
  explicit GrowingRecord(int growths) : growths_(growths) { grow(40); }

  BOOL fill(BYTE* buffer, DWORD size, DWORD* needed) {
    ++calls_;
    *needed = static_cast<DWORD>(record_.size());
    if (size < record_.size()) {
      if (growths_-- > 0) grow(24);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::copy(record_.begin(), record_.end(), buffer);
    return TRUE;
  }
  auto filler() {
    return [this](BYTE* buffer, DWORD size, DWORD* needed) { return fill(buffer, size, needed); };
  }

  const std::vector<BYTE>& record() const { return record_; }
  int calls() const { return calls_; }

 private:
  void grow(size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) record_.push_back(static_cast<BYTE>(record_.size() * 7 + 1));
  }
  std::vector<BYTE> record_;
  int growths_;
  int calls_ = 0;
};

struct GrowthCase {
  const char* name;
  int growths;
  bool read;
  int calls;
};

// A size query, then one read per growth and one that fits; a record still
// growing after every round fails instead of being chased.
const GrowthCase kGrowthCases[] = {
    {"steady", 0, true, 2},
    {"grows once", 1, true, 3},
    {"grows twice", 2, true, 4},
    {"grows on every read but the last round", kSizedReadRounds - 1, true, kSizedReadRounds + 1},
    {"keeps growing", 1000, false, kSizedReadRounds + 1},
};

TEST(SizedRead, ReadsTheWholeRecordOrFailsWhenItKeepsGrowing) {
  for (const auto& c : kGrowthCases) {
    SCOPED_TRACE(c.name);
    GrowingRecord record(c.growths);
    std::vector<BYTE> block;
    SetLastError(ERROR_SUCCESS);
    const bool read = readSized(block, record.filler());
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(record.calls(), c.calls);
    if (read)
      EXPECT_EQ(std::vector<BYTE>(block.begin(), block.begin() + record.record().size()), record.record());
    else
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
}

TEST(SizedRead, ABlockThatAlreadyFitsIsReadAtOnce) {
  GrowingRecord record(0);
  std::vector<BYTE> block(record.record().size() + 8);
  ASSERT_TRUE(readSized(block, record.filler()));
  EXPECT_EQ(record.calls(), 1);
  EXPECT_EQ(block.size(), record.record().size() + 8);
}

TEST(SizedRead, AnotherFailureIsReportedAsItsOwnError) {
  // The first answer gives a size, the second says the job left the queue.
  int calls = 0;
  auto gone = [&](BYTE*, DWORD, DWORD* needed) {
    *needed = 64;
    SetLastError(calls++ == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return FALSE;
  };
  std::vector<BYTE> block;
  EXPECT_FALSE(readSized(block, gone));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(calls, 2);
}

TEST(SizedRead, AShortAnswerThatAsksForNoMoreEndsTheRead) {
  int calls = 0;
  auto stuck = [&](BYTE*, DWORD size, DWORD* needed) {
    ++calls;
    *needed = size == 0 ? 32 : size;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  };
  std::vector<BYTE> block;
  EXPECT_FALSE(readSized(block, stuck));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(calls, 2);
}

TEST(SizedRead, AnEmptyListSucceedsOnTheSizeQuery) {
  int calls = 0;
  auto empty = [&](BYTE* buffer, DWORD size, DWORD* needed) {
    ++calls;
    *needed = 0;
    return buffer == nullptr && size == 0;
  };
  std::vector<BYTE> block;
  EXPECT_TRUE(readSized(block, empty));
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace qv::platform
