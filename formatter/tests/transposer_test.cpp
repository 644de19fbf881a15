#include "masks/bit_transposer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace qv::formatter {
namespace {

using Rows = std::array<std::vector<uint8_t>, BitTransposer::kRows>;

Rows rowsOf(std::initializer_list<uint8_t> first, size_t bytes) {
  Rows rows;
  size_t i = 0;
  for (uint8_t v : first) rows[i++] = std::vector<uint8_t>(bytes, v);
  return rows;
}

struct Pointers {
  const uint8_t* p[BitTransposer::kRows];
  explicit Pointers(const Rows& rows) {
    for (int i = 0; i < BitTransposer::kRows; ++i) p[i] = rows[i].data();
  }
};

// Output buffer with a guard pattern, so every write can be seen.
constexpr uint8_t kGuard = 0xEE;

TEST(EightRowTransposer, WorkedValues) {
  const Rows rows = rowsOf({0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1);
  std::vector<uint8_t> out(8, kGuard);
  EXPECT_TRUE(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 8, out.size()));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}));
}

TEST(EightRowTransposer, WritesWholeByteColumns) {
  // bitCount 12 reads two bytes of each row (from firstByte on) and writes 16 columns.
  Rows rows;
  for (int i = 0; i < BitTransposer::kRows; ++i) rows[i] = {0x00, 0xFF, 0x0F, 0x55};
  const uint16_t stride = 3;
  std::vector<uint8_t> out(17 * stride, kGuard);
  EXPECT_TRUE(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 1, stride, 12, out.size()));
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(out[k * stride], k < 8 || k >= 12 ? 0xFF : 0x00) << k;
  EXPECT_EQ(out[16 * stride], kGuard) << "column 16 is not written";
  EXPECT_EQ(out[1], kGuard) << "bytes between columns are not written";
  EXPECT_EQ(EightRowTransposer().ColumnsWritten(12), 16u);
}

TEST(FourRowTransposer, WorkedValues) {
  {
    const Rows rows = rowsOf({0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 1);
    std::vector<uint8_t> out(4, kGuard);
    EXPECT_TRUE(FourRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 4, out.size()))
        << "dropped pixels still count as data";
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0}));
  }
  {
    // bitCount 12 reads three bytes of each row and writes 12 columns.
    Rows rows;
    for (int i = 0; i < BitTransposer::kRows; ++i) rows[i] = {0xAA, uint8_t(i == 3 ? 0x80 : 0x00), 0x20, 0xFF};
    std::vector<uint8_t> out(13, kGuard);
    EXPECT_TRUE(FourRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 12, out.size()));
    const std::vector<uint8_t> want = {0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0, 0, 0, 0, 0xFF, 0, 0, kGuard};
    EXPECT_EQ(out, want);
  }
}

TEST(BitTransposer, ZeroBitsWritesNothing) {
  const Rows rows = rowsOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1);
  std::vector<uint8_t> out(8, kGuard);
  EXPECT_FALSE(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 0, out.size()));
  EXPECT_FALSE(FourRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 0, out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(8, kGuard));
}

TEST(BitTransposer, BlankRowsGiveFalse) {
  const Rows rows = rowsOf({0, 0, 0, 0, 0, 0, 0, 0}, 4);
  std::vector<uint8_t> out(32, kGuard);
  EXPECT_FALSE(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 32, out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(32, 0));
}

// The fast kernels against the bit-by-bit reference, at odd widths, offsets and strides.
TEST(BitTransposer, MatchesReference) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    const size_t bytes = 1 + rng() % 40;
    Rows rows;
    for (auto& r : rows) {
      r.resize(bytes);
      for (auto& b : r) b = (rng() % 3 == 0) ? 0 : static_cast<uint8_t>(rng());
    }
    const uint16_t firstByte = static_cast<uint16_t>(rng() % bytes);
    const size_t left = bytes - firstByte;
    const bool isEight = trial % 2 == 0;
    const size_t perByte = isEight ? 8 : 4;
    const uint16_t bitCount = static_cast<uint16_t>(1 + rng() % (left * perByte));
    const uint16_t stride = static_cast<uint16_t>(1 + rng() % 30);
    const size_t room = (left * perByte) * stride;
    std::vector<uint8_t> fast(room, kGuard), ref(room, kGuard);
    const Pointers p(rows);
    const TransposeKernel kernel = isEight ? eightRowTransposeKernel(KernelPath::Fast)
                                           : fourRowTransposeKernel(KernelPath::Fast);
    const bool a = kernel(p.p, fast.data(), firstByte, stride, bitCount, room);
    const bool b = isEight ? TransposeEightRowsReference(p.p, ref.data(), firstByte, stride, bitCount, room)
                           : TransposeFourRowsReference(p.p, ref.data(), firstByte, stride, bitCount, room);
    ASSERT_EQ(a, b) << trial;
    ASSERT_EQ(fast, ref) << trial;
  }
}

// The kernel path picks the gathering kernels or the references; the
// transposers run the process's path (QV_REFERENCE_KERNELS).
TEST(BitTransposer, ThePathChoosesTheKernel) {
  EXPECT_EQ(eightRowTransposeKernel(KernelPath::Reference), &TransposeEightRowsReference);
  EXPECT_EQ(fourRowTransposeKernel(KernelPath::Reference), &TransposeFourRowsReference);
  EXPECT_NE(eightRowTransposeKernel(KernelPath::Fast), &TransposeEightRowsReference);
  EXPECT_NE(fourRowTransposeKernel(KernelPath::Fast), &TransposeFourRowsReference);
}

// The reference spelled out: column k, bit i is pixel k of row i.
TEST(EightRowTransposer, BitPlacement) {
  for (int row = 0; row < 8; ++row) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      Rows rows = rowsOf({0, 0, 0, 0, 0, 0, 0, 0}, 1);
      rows[row][0] = static_cast<uint8_t>(0x80 >> pixel);
      std::vector<uint8_t> out(8, kGuard);
      EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 8, out.size());
      for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], k == pixel ? (1 << row) : 0);
    }
  }
}

// A call whose whole columns would pass the end of the output is a caller
// fault: debug builds stop on it, release builds stop at the last column that fits.
TEST(BitTransposerDeathTest, RefusesToWritePastTheRoom) {
  const Rows rows = rowsOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2);
  std::vector<uint8_t> out(16, kGuard);
  const size_t room = 12;
#ifdef NDEBUG
  EXPECT_TRUE(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 12, room));
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(out[k], k < room ? 0xFF : kGuard) << k;
  std::vector<uint8_t> four(16, kGuard);
  EXPECT_TRUE(FourRowTransposer().Transpose(Pointers(rows).p, 0, four.data(), 0, 2, 5, 7));
  for (size_t k = 0; k < 16; ++k) EXPECT_EQ(four[k], (k % 2 == 0 && k < 7) ? 0xFF : kGuard) << k;
#else
  EXPECT_DEATH(EightRowTransposer().Transpose(Pointers(rows).p, 0, out.data(), 0, 1, 12, room), "swath buffer");
#endif
}

}  // namespace
}  // namespace qv::formatter
