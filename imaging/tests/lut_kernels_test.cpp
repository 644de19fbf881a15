// Every colour kernel the processor runs against a plain model of the
// engine: the reference conversion behind a 4096-cell cache filled pixel by
// pixel. A table switched between rows shows which colours each cell held,
// so a kernel that works out its misses in batches must leave the cache as
// one pixel after another would.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "colour/lut_engine.h"
#include "models/kernel_path.h"
#include "support/lut_test_support.h"

namespace qv::imaging::lut_kernels_test {
namespace {

using lut_test::Engine_Set;
using lut_test::kColourSets;
using lut_test::randomTable;

struct Kernel_Case {
  const char* name;
  Lut_Kernel kernel;
};
const Kernel_Case kKernels[] = {{"portable", Lut_Kernel::Portable}, {"avx2", Lut_Kernel::Avx2}};

// The cache as documented, in front of the reference conversion.
class Model_Engine {
 public:
  Model_Engine(const Engine_Set& s, WORD stride) : s_(s), stride_(stride) { tags_.fill(kLutCacheEmpty); }
  void convert(const BYTE* table, const BYTE* pixels, BYTE* output, WORD start, WORD count) {
    for (DWORD k = start; k < DWORD(start) + count; ++k) {
      const BYTE* px = pixels + 3 * k;
      const DWORD tag = DWORD(px[0]) << 16 | DWORD(px[1]) << 8 | px[2];
      const DWORD cell = (px[0] & 15u) << 8 | (px[1] & 15u) << 4 | (px[2] & 15u);
      if (tags_[cell] != tag) {
        tags_[cell] = tag;
        std::vector<BYTE> one(s_.planes);
        Convert_Reference(s_.set, s_.key, table, px, one.data(), 1, 0, 1);
        for (DWORD p = 0; p < s_.planes; ++p) out_[cell][p] = one[p];
      }
      for (DWORD p = 0; p < s_.planes; ++p) output[p * stride_ + k] = out_[cell][p];
    }
  }

 private:
  Engine_Set s_;
  WORD stride_;
  std::array<DWORD, kLutCacheCells> tags_{};
  std::array<std::array<BYTE, kLutMaxPlanes>, kLutCacheCells> out_{};
};

using Colour = std::array<BYTE, 3>;

// Photograph-like rows: runs of one colour, grain, colours that share a cell
// and colours met before, in this row or an earlier one (`seen` carries them
// over), all at a width that is no multiple of a chunk.
std::vector<BYTE> mixedRow(std::mt19937& rng, WORD width, std::vector<Colour>& seen) {
  std::vector<BYTE> px(3 * size_t(width));
  for (WORD k = 0; k < width;) {
    const unsigned kind = rng() % 4;
    const WORD run = WORD(1 + rng() % (kind == 0 ? 40 : 3));
    Colour c;
    for (auto& b : c) b = BYTE(rng());
    if (kind == 1 && !seen.empty()) c = seen[rng() % seen.size()];
    if (kind == 2 && !seen.empty()) {  // same cell as the last colour, another colour
      c = seen.back();
      c[rng() % 3] ^= BYTE(16 << (rng() % 4));
    }
    if (kind == 3) c[1] = c[2] = c[0];  // neutral
    seen.push_back(c);
    for (WORD r = 0; r < run && k < width; ++r, ++k) std::copy(c.begin(), c.end(), &px[3 * size_t(k)]);
  }
  return px;
}

TEST(LutKernels, EveryKernelMatchesTheCachedReferenceAcrossTableSwitches) {
  constexpr WORD kWidth = 1283;
  for (const auto& kc : kKernels) {
    if (!Lut_Kernel_Supported(kc.kernel)) continue;
    for (const auto& s : kColourSets) {
      SCOPED_TRACE(std::string(kc.name) + ", " + s.name);
      const auto t0 = randomTable(s.planes * kLutPlaneBytes, 3 + s.planes);
      const auto t1 = randomTable(s.planes * kLutPlaneBytes, 30 + s.planes);
      const BYTE* slot = t0.data();
      Color_LUT_Engine* engine = Create_Color_LUT_Engine(s.key, &slot, kWidth, s.set);
      ASSERT_NE(engine, nullptr);
      ASSERT_TRUE(engine->Use_Kernel(kc.kernel));
      Model_Engine model(s, kWidth);
      std::mt19937 rng(17);
      std::vector<Colour> seen;
      std::vector<BYTE> got(size_t(kWidth) * kLutMaxPlanes), want(got.size());
      for (int row = 0; row < 12; ++row) {
        slot = row % 4 == 3 ? t1.data() : t0.data();
        const auto px = mixedRow(rng, kWidth, seen);
        // Part of a row, then the rest, as bands hand it over.
        const WORD split = WORD(rng() % kWidth);
        std::fill(got.begin(), got.end(), 0xEE);
        std::fill(want.begin(), want.end(), 0xEE);
        engine->Convert(px.data(), got.data(), 0, split);
        engine->Convert(px.data(), got.data(), split, WORD(kWidth - split));
        model.convert(slot, px.data(), want.data(), 0, kWidth);
        ASSERT_EQ(got, want) << "row " << row;
      }
      Delete_Color_LUT_Engine(engine);
    }
  }
}

// Full ink on every node gives the largest weighted sums; the corners of the
// cube (among the bytes 16 apart on every axis) give a weight of 1.0.
TEST(LutKernels, EveryKernelIsExactAtTheLargestSums) {
  std::vector<BYTE> px;
  for (int v = 0; v < 256; ++v) px.insert(px.end(), {BYTE(v), BYTE(v), BYTE(v)});
  const auto spaced = [](int i) { return BYTE(i == 16 ? 0 : 255 - 16 * i); };
  for (int i0 = 0; i0 <= 16; ++i0)
    for (int i1 = 0; i1 <= 16; ++i1)
      for (int i2 = 0; i2 <= 16; ++i2) px.insert(px.end(), {spaced(i0), spaced(i1), spaced(i2)});
  std::mt19937 rng(3);
  while (px.size() < 3 * 7000) px.push_back(BYTE(rng()));
  const WORD width = WORD(px.size() / 3);
  const std::vector<BYTE> full(kLutMaxPlanes * kLutPlaneBytes, 255);
  for (const auto& kc : kKernels) {
    if (!Lut_Kernel_Supported(kc.kernel)) continue;
    for (const auto& s : kColourSets) {
      SCOPED_TRACE(std::string(kc.name) + ", " + s.name);
      const BYTE* slot = full.data();
      Color_LUT_Engine* engine = Create_Color_LUT_Engine(s.key, &slot, width, s.set);
      ASSERT_NE(engine, nullptr);
      ASSERT_TRUE(engine->Use_Kernel(kc.kernel));
      std::vector<BYTE> got(size_t(width) * s.planes, 0xEE), want(got.size(), 0xEE);
      engine->Convert(px.data(), got.data(), 0, width);
      Convert_Reference(s.set, s.key, full.data(), px.data(), want.data(), width, 0, width);
      EXPECT_EQ(got, want);
      Delete_Color_LUT_Engine(engine);
    }
  }
}

TEST(LutKernels, NamedConvertersRunTheChosenKernel) {
  const Engine_Set& s = kColourSets[1];
  const auto table = randomTable(s.planes * kLutPlaneBytes, 8);
  std::mt19937 rng(5);
  std::vector<Colour> seen;
  constexpr WORD kWidth = 300;
  const auto px = mixedRow(rng, kWidth, seen);
  std::vector<BYTE> want(size_t(kWidth) * s.planes);
  Convert_Reference(s.set, s.key, table.data(), px.data(), want.data(), kWidth, 0, kWidth);
  for (const auto& kc : kKernels) {
    SCOPED_TRACE(kc.name);
    const BYTE* slot = table.data();
    Color_LUT_Engine* engine = Create_Color_LUT_Engine(s.key, &slot, kWidth, s.set);
    ASSERT_NE(engine, nullptr);
    const Lut_Kernel before = engine->Kernel();
    if (!engine->Use_Kernel(kc.kernel)) {
      EXPECT_EQ(engine->Kernel(), before) << "an unsupported kernel changes nothing";
      Delete_Color_LUT_Engine(engine);
      continue;
    }
    EXPECT_EQ(engine->Kernel(), kc.kernel);
    std::vector<BYTE> got(want.size(), 0xEE);
    engine->Convert_CMYK(px.data(), got.data(), 0, kWidth);
    EXPECT_EQ(got, want);
    Delete_Color_LUT_Engine(engine);
  }
}

TEST(LutKernels, ThePathChoosesTheKernelANewEngineStartsWith) {
  EXPECT_EQ(Lut_Kernel_For(KernelPath::Reference), Lut_Kernel::Portable);
  EXPECT_EQ(Lut_Kernel_For(KernelPath::Fast),
            Lut_Kernel_Supported(Lut_Kernel::Avx2) ? Lut_Kernel::Avx2 : Lut_Kernel::Portable);
  // Engines follow the process's path (QV_REFERENCE_KERNELS), whatever the key.
  const BYTE* slot = nullptr;
  for (DWORD key : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(key);
    Color_LUT_Engine* engine = Create_Color_LUT_Engine(key, &slot, 16);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->Kernel(), Lut_Kernel_For(kernelPath()));
    Delete_Color_LUT_Engine(engine);
  }
}

}  // namespace
}  // namespace qv::imaging::lut_kernels_test
