#include "masks/pass_mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "masks/checker_masks.h"
#include "masks/directional_diagonal3_mask.h"
#include "masks/mask_factory.h"
#include "masks/pattern_masks.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"

namespace qv::formatter {
namespace {

struct MaskDeleter {
  void operator()(PassMask* m) const { DeletePassMask(m); }
};
using MaskPtr = std::unique_ptr<PassMask, MaskDeleter>;

MaskPtr make(MaskKind kind) { return MaskPtr(NewPassMask(kind)); }

// The pattern byte a row's pass uses, as the row slot drives the mask: phase
// from the row's first swath, then one more per pass.
uint8_t passPattern(const PassMask& m, uint16_t firstSwath, uint32_t row, int pass) {
  const uint16_t phase = static_cast<uint16_t>(m.Phase(firstSwath, 0, row) + pass);
  uint8_t b = 0xFF;
  int32_t dots = 0;
  return m.Apply(phase, static_cast<uint16_t>(firstSwath + pass), 0, dots, &b, &b + 1);
}

TEST(DotCountTable, CountsSetBits) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(Dot_Count_Table[b], __builtin_popcount(b)) << b;
}

// The word-at-a-time kernels against the table, one byte at a time, at every
// span length around a word and from unaligned starts.
TEST(DotCountTable, KernelsMatchTheTableAtOddLengths) {
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 151 + 7 * (i >> 3));
  for (size_t from : {0, 1, 3})
    for (size_t n = 0; n + from <= 40; ++n)
      for (uint8_t pattern : {0xFF, 0xAA, 0x49, 0x00}) {
        SCOPED_TRACE(::testing::Message() << "from " << from << " n " << n << " pattern " << int(pattern));
        std::vector<uint8_t> masked = data;
        int32_t wantMasked = 0, wantAll = 0;
        for (size_t i = from; i < from + n; ++i) {
          wantAll += Dot_Count_Table[data[i]];
          wantMasked += Dot_Count_Table[data[i] & pattern];
        }
        EXPECT_EQ(CountDots(data.data() + from, data.data() + from + n), wantAll);
        EXPECT_EQ(MaskAndCount(pattern, masked.data() + from, masked.data() + from + n), wantMasked);
        for (size_t i = 0; i < data.size(); ++i) {
          const bool inside = i >= from && i < from + n;
          ASSERT_EQ(masked[i], inside ? data[i] & pattern : data[i]) << i;
        }
      }
}

TEST(PassMask, PeriodsAndPatterns) {
  struct Case {
    MaskKind kind;
    std::vector<uint8_t> pattern;
  };
  const Case cases[] = {
      {MaskKind::Full, {0xFF}},
      {MaskKind::Checker, {0x55, 0xAA}},
      {MaskKind::Diagonal3, {0x92, 0x49, 0x24}},
      {MaskKind::Diagonal4, {0x88, 0x44, 0x22, 0x11}},
      {MaskKind::Diagonal6, {0x82, 0x41, 0x20, 0x10, 0x08, 0x04}},
      {MaskKind::Dense3, {0xB6, 0x6D, 0xDB}},
      {MaskKind::AltChecker, {0x55, 0xAA}},
      {MaskKind::DirectionalDiagonal3, {0x92, 0x49, 0x24}},
      {MaskKind::SwathPairChecker, {0x55, 0xAA}},
      {MaskKind::InvertedSwathPairChecker, {0xAA, 0x55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    MaskPtr m = make(c.kind);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Period(), c.pattern.size());
    for (size_t i = 0; i < c.pattern.size(); ++i) EXPECT_EQ(m->Pattern()[i], c.pattern[i]);
  }
}

TEST(CheckerMask, Row5FirstPrintedInSwath0) {
  MaskPtr m = make(MaskKind::Checker);
  EXPECT_EQ(m->Phase(0, 0, 5), 1);
  for (int pass = 0; pass < 2; ++pass) {
    uint8_t row[3] = {0xFF, 0xFF, 0xFF};
    int32_t dots = 0;
    const uint8_t used = m->Apply(static_cast<uint16_t>(1 + pass), 0, 0, dots, row, row + 1);
    EXPECT_EQ(used, pass == 0 ? 0xAA : 0x55);
    EXPECT_EQ(row[0], used);
    EXPECT_EQ(row[1], 0xFF) << "bytes past the span are left alone";
    EXPECT_EQ(dots, 4);
  }
}

TEST(PassMask, FirstPatternsByRowAndSwath) {
  struct Case {
    const char* name;
    MaskKind kind;
    uint16_t swath;
    std::vector<uint8_t> firstPatternOfRows;  // rows 0, 1, 2, ...
  };
  const Case cases[] = {
      {"diagonal4 swath 0", MaskKind::Diagonal4, 0, {0x88, 0x44, 0x22, 0x11}},
      {"diagonal4 swath 1", MaskKind::Diagonal4, 1, {0x44, 0x22, 0x11, 0x88}},
      {"alt checker swath 0", MaskKind::AltChecker, 0, {0x55, 0x55, 0xAA, 0xAA}},
      {"alt checker swath 1", MaskKind::AltChecker, 1, {0x55, 0x55, 0xAA, 0xAA}},
      {"alt checker swath 2", MaskKind::AltChecker, 2, {0xAA, 0xAA, 0x55, 0x55}},
      {"alt checker swath 3", MaskKind::AltChecker, 3, {0xAA, 0xAA, 0x55, 0x55}},
      {"swath pair swath 0", MaskKind::SwathPairChecker, 0, {0x55}},
      {"swath pair swath 1", MaskKind::SwathPairChecker, 1, {0x55}},
      {"swath pair swath 2", MaskKind::SwathPairChecker, 2, {0xAA}},
      {"swath pair swath 3", MaskKind::SwathPairChecker, 3, {0xAA}},
      {"inverted swath pair swath 0", MaskKind::InvertedSwathPairChecker, 0, {0xAA}},
      {"inverted swath pair swath 2", MaskKind::InvertedSwathPairChecker, 2, {0x55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaskPtr m = make(c.kind);
    for (size_t row = 0; row < c.firstPatternOfRows.size(); ++row)
      EXPECT_EQ(passPattern(*m, c.swath, static_cast<uint32_t>(row), 0), c.firstPatternOfRows[row]) << row;
  }
}

TEST(Dense3Mask, CountsEveryDotTwice) {
  MaskPtr m = make(MaskKind::Dense3);
  const int expected[] = {5, 5, 6};
  int32_t total = 0;
  for (uint16_t phase = 0; phase < 3; ++phase) {
    uint8_t b = 0xFF;
    int32_t dots = 0;
    m->Apply(phase, 0, 0, dots, &b, &b + 1);
    EXPECT_EQ(dots, expected[phase]);
    total += dots;
  }
  EXPECT_EQ(total, 16);
}

TEST(DirectionalDiagonal3Mask, PatternRunsAlongTheRow) {
  MaskPtr m = make(MaskKind::DirectionalDiagonal3);
  struct Case {
    uint16_t nozzle;
    size_t span;
    std::vector<uint8_t> want;  // the bytes after masking a solid span (plus one untouched byte)
  };
  const Case cases[] = {
      {1, 4, {0x92, 0x49, 0x24, 0x92, 0xFF}},
      {2, 4, {0x24, 0x92, 0x49, 0x24, 0xFF}},
      {1, 2, {0x92, 0x49, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nozzle);
    std::vector<uint8_t> row(5, 0xFF);
    int32_t dots = 0;
    // The row's phase plays no part.
    EXPECT_EQ(m->Apply(2, 0, c.nozzle, dots, row.data(), row.data() + c.span), 0x92);
    EXPECT_EQ(row, c.want);
    int32_t expected = 0;
    for (size_t i = 0; i < c.span; ++i) expected += Dot_Count_Table[c.want[i]];
    EXPECT_EQ(dots, expected);
  }
  uint8_t b = 0xFF;
  int32_t dots = 0;
  EXPECT_EQ(m->Apply(0, 4, 1, dots, &b, &b + 1), 0x49) << "swath 4: pattern 1";
}

TEST(FullMask, CountsWithoutMasking) {
  MaskPtr m = make(MaskKind::Full);
  uint8_t row[] = {0xFF, 0x0F, 0x81, 0x00};
  int32_t dots = 3;
  EXPECT_EQ(m->Apply(0, 7, 9, dots, row, row + 4), 0xFF);
  EXPECT_EQ(dots, 3 + 8 + 4 + 2);
  EXPECT_EQ(row[1], 0x0F);
  EXPECT_EQ(m->Phase(5, 1, 77), 0);
}

TEST(PassMask, EmptySpanCountsNothingButReturnsItsPattern) {
  for (MaskKind kind : {MaskKind::Checker, MaskKind::Dense3, MaskKind::DirectionalDiagonal3, MaskKind::Full}) {
    MaskPtr m = make(kind);
    uint8_t b = 0xFF;
    int32_t dots = 0;
    EXPECT_EQ(m->Apply(0, 0, 1, dots, &b, &b), m->Pattern()[0]);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(b, 0xFF);
  }
}

// Over one period of passes, as a row slot drives them (phase from the first
// swath, one more per pass, the swath count rising), every set bit of a row is
// printed exactly `times` times and counted as often.
void expectCoverage(MaskKind kind, int times) {
  MaskPtr m = make(kind);
  const uint16_t period = m->Period();
  const uint8_t rowBytes[] = {0xFF, 0xA5, 0x3C, 0x01, 0x80, 0x00, 0x7E};
  for (uint32_t row = 0; row < 12; ++row) {
    for (uint16_t firstSwath = 0; firstSwath < 12; ++firstSwath) {
      for (uint16_t nozzle : {uint16_t{0}, uint16_t{1}}) {
        int hits[sizeof rowBytes][8] = {};
        int32_t dots = 0;
        const uint16_t phase0 = m->Phase(firstSwath, nozzle, row);
        for (uint16_t pass = 0; pass < period; ++pass) {
          uint8_t copy[sizeof rowBytes];
          std::copy(std::begin(rowBytes), std::end(rowBytes), copy);
          m->Apply(static_cast<uint16_t>(phase0 + pass), static_cast<uint16_t>(firstSwath + pass), nozzle, dots,
                   copy, copy + sizeof copy);
          for (size_t i = 0; i < sizeof copy; ++i) {
            EXPECT_EQ(copy[i] & ~rowBytes[i], 0) << "a pass prints only dots of the row";
            for (int bit = 0; bit < 8; ++bit) hits[i][bit] += (copy[i] >> bit) & 1;
          }
        }
        int32_t rowDots = 0;
        for (size_t i = 0; i < sizeof rowBytes; ++i) {
          rowDots += Dot_Count_Table[rowBytes[i]];
          for (int bit = 0; bit < 8; ++bit)
            ASSERT_EQ(hits[i][bit], ((rowBytes[i] >> bit) & 1) * times)
                << "row " << row << " swath " << firstSwath << " byte " << i << " bit " << bit;
        }
        EXPECT_EQ(dots, rowDots * times);
      }
    }
  }
}

TEST(PassMask, PartitionMasksPrintEveryDotOnce) {
  for (MaskKind kind : {MaskKind::Full, MaskKind::Checker, MaskKind::Diagonal3, MaskKind::Diagonal4,
                        MaskKind::Diagonal6, MaskKind::AltChecker, MaskKind::SwathPairChecker,
                        MaskKind::InvertedSwathPairChecker}) {
    SCOPED_TRACE(static_cast<int>(kind));
    expectCoverage(kind, 1);
  }
}

TEST(PassMask, Dense3PrintsEveryDotTwice) { expectCoverage(MaskKind::Dense3, 2); }

// The directional diagonal changes pattern with the swath, not the phase: a
// row printed in three successive swaths by the same nozzle parity gets every dot once.
TEST(DirectionalDiagonal3Mask, ThreeSuccessiveSwathsCoverTheRow) {
  MaskPtr m = make(MaskKind::DirectionalDiagonal3);
  for (uint16_t nozzle : {uint16_t{4}, uint16_t{7}}) {
    for (uint16_t first = 0; first < 6; ++first) {
      uint8_t seen[5] = {};
      for (uint16_t s = first; s < first + 3; ++s) {
        uint8_t row[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        int32_t dots = 0;
        m->Apply(0, s, nozzle, dots, row, row + 5);
        for (int i = 0; i < 5; ++i) {
          EXPECT_EQ(seen[i] & row[i], 0);
          seen[i] |= row[i];
        }
      }
      for (uint8_t b : seen) EXPECT_EQ(b, 0xFF);
    }
  }
}

TEST(MaskFactory, AllocationFailureGivesNull) {
  const SIZE_T before = qv::platform::heap::blocksInUse();
  qv::platform::heap::failAllocation(1);
  EXPECT_EQ(NewPassMask(MaskKind::Checker), nullptr);
  qv::platform::heap::failAllocation(0);
  EXPECT_EQ(qv::platform::heap::blocksInUse(), before);
  MaskPtr m = make(MaskKind::Checker);
  EXPECT_TRUE(m);
  m.reset();
  EXPECT_EQ(qv::platform::heap::blocksInUse(), before);
  DeletePassMask(nullptr);
}

}  // namespace
}  // namespace qv::formatter
