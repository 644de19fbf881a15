// The fast seven-ink kernels against their plain references, bit for bit:
// random lines at odd widths and spans, every diffusion mode and dot kind,
// lines in page order with their merge passes; dots, error lines, running
// errors and noise positions must all agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "halftone7/seven_ink_halftone_module.h"
#include "halftone7/seven_ink_kernels.h"

namespace qv::imaging::seven_ink_kernels_test {
namespace {

struct Mode_Case {
  uint32_t mode;
  int32_t dot_kind;
};
const Mode_Case kModes[] = {{0, 0},  {1, 1},  {2, 1},  {2, 6},  {3, 1},  {4, 2},  {5, 2},
                            {6, 3},  {9, 6},  {10, 7}, {9, 2},  {11, 0}, {12, 1}, {13, 4},
                            {14, 2}, {15, 3}, {18, 6}, {19, 7}, {18, 1}};

// Random ink with runs of paper white and full ink, as pages have them.
uint8_t inkValue(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<uint8_t>(rng());
  }
}

void expectSameState(const Seven_Ink_Halftone_Module& a, const Seven_Ink_Halftone_Module& b) {
  ASSERT_EQ(a.Noise_Position(), b.Noise_Position());
  for (int s = 0; s < kSevenInkSlots; ++s) {
    ASSERT_EQ(a.Running_Error(s), b.Running_Error(s)) << "slot " << s;
    for (size_t i = 0; i < a.Error_Line_Length(); ++i)
      ASSERT_EQ(a.Error_Cell(s, i), b.Error_Cell(s, i)) << "slot " << s << " cell " << i;
  }
}

// The same random error state in both modules, as any page leaves it.
void randomErrors(Seven_Ink_Halftone_Module& a, Seven_Ink_Halftone_Module& b, std::mt19937& rng) {
  for (int s = 0; s < kSevenInkSlots; ++s) {
    a.Running_Error(s) = b.Running_Error(s) = static_cast<int16_t>(rng());
    for (size_t i = 0; i < a.Error_Line_Length(); ++i)
      a.Error_Cell(s, i) = b.Error_Cell(s, i) = static_cast<int16_t>(rng());
  }
}

TEST(SevenInkKernels, EveryDiffusionModeHasAFastForm) {
  for (const Mode_Case& c : kModes) EXPECT_TRUE(seven::Lanes_Serve(Layout_For_Mode(c.mode))) << c.mode;
}

TEST(SevenInkKernels, FastMatchesReferenceBitForBit) {
  std::mt19937 rng(20261214);
  for (const Mode_Case& c : kModes)
    for (int16_t width : {int16_t{1}, int16_t{7}, int16_t{16}, int16_t{37}, int16_t{203}})
      for (int32_t algorithm : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " kind " << c.dot_kind << " width " << width
                                        << " algorithm " << algorithm);
        auto fast = Create_Seven_Ink_Module(algorithm, width, c.mode, c.dot_kind, KernelPath::Fast);
        auto reference = Create_Seven_Ink_Module(algorithm, width, c.mode, c.dot_kind, KernelPath::Reference);
        ASSERT_TRUE(fast && reference);
        std::vector<uint8_t> in(size_t{kSevenInkPlanes} * static_cast<size_t>(width));
        std::vector<uint8_t> outFast(fast->Output_Bytes()), outReference(reference->Output_Bytes());
        // Page order with pairs, a skipped line, and partial spans.
        const uint32_t lines[] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9};
        for (uint32_t line : lines) {
          for (auto& v : in) v = inkValue(rng);
          int32_t start = 0, count = width;
          if (line >= 7) {
            start = static_cast<int32_t>(rng() % static_cast<uint32_t>(width));
            count = static_cast<int32_t>(rng() % static_cast<uint32_t>(width + 2)) - 1;
          }
          fast->Halftone_Line(in.data(), outFast.data(), line, start, count);
          reference->Halftone_Line(in.data(), outReference.data(), line, start, count);
          ASSERT_EQ(outFast, outReference) << "line " << line;
          expectSameState(*fast, *reference);
        }
      }
}

// Error state anywhere in the 16-bit range: sums wrap in both forms alike,
// and a line long enough for many whole blocks of sub-dots.
TEST(SevenInkKernels, FastMatchesReferenceFromAnyErrorState) {
  std::mt19937 rng(7);
  for (const Mode_Case& c : kModes) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " kind " << c.dot_kind);
    const int16_t width = 1203;
    auto fast = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Fast);
    auto reference = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Reference);
    ASSERT_TRUE(fast && reference);
    for (int s = 0; s < kSevenInkSlots; ++s) {
      const auto carry = static_cast<int16_t>(rng());
      fast->Running_Error(s) = reference->Running_Error(s) = carry;
      for (size_t i = 0; i < fast->Error_Line_Length(); ++i)
        fast->Error_Cell(s, i) = reference->Error_Cell(s, i) = static_cast<int16_t>(rng());
    }
    std::vector<uint8_t> in(size_t{kSevenInkPlanes} * static_cast<size_t>(width));
    std::vector<uint8_t> outFast(fast->Output_Bytes()), outReference(reference->Output_Bytes());
    for (uint32_t line : {6u, 7u, 8u}) {
      for (auto& v : in) v = inkValue(rng);
      fast->Halftone_Line(in.data(), outFast.data(), line, 0, width);
      reference->Halftone_Line(in.data(), outReference.data(), line, 0, width);
      ASSERT_EQ(outFast, outReference) << "line " << line;
      expectSameState(*fast, *reference);
    }
  }
}

// Stretches of paper white, where no plane holds ink, between inked ones:
// blank stretches of every length from one pixel to many blocks, from any
// error state (the carry a stretch starts with is wherever ink left it),
// and spans that start or end inside a stretch.
TEST(SevenInkKernels, FastMatchesReferenceAcrossPaperWhite) {
  std::mt19937 rng(404);
  for (const Mode_Case& c : kModes)
    for (int16_t width : {int16_t{61}, int16_t{1203}}) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " kind " << c.dot_kind << " width " << width);
      auto fast = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Fast);
      auto reference = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Reference);
      ASSERT_TRUE(fast && reference);
      randomErrors(*fast, *reference, rng);
      const auto w = static_cast<size_t>(width);
      std::vector<uint8_t> in(size_t{kSevenInkPlanes} * w);
      std::vector<uint8_t> outFast(fast->Output_Bytes()), outReference(reference->Output_Bytes());
      for (uint32_t line : {6u, 7u, 8u, 9u, 10u}) {
        for (size_t x = 0; x < w;) {
          const size_t run = std::min<size_t>(w - x, 1 + rng() % (line % 2 ? 9u : 70u));
          const bool blank = rng() % 3 != 0;
          for (size_t k = x; k < x + run; ++k)
            for (size_t p = 0; p < size_t{kSevenInkPlanes}; ++p) in[p * w + k] = blank ? 0 : inkValue(rng);
          x += run;
        }
        int32_t start = 0, count = width;
        if (line >= 9) {
          start = static_cast<int32_t>(rng() % w);
          count = static_cast<int32_t>(rng() % (w - static_cast<size_t>(start) + 1));
        }
        fast->Halftone_Line(in.data(), outFast.data(), line, start, count);
        reference->Halftone_Line(in.data(), outReference.data(), line, start, count);
        ASSERT_EQ(outFast, outReference) << "line " << line;
        expectSameState(*fast, *reference);
      }
    }
}

// Every instruction set the fast walk is built for, called directly, against
// the reference: random error states, spans and dots already in the rows (a
// merge pass adds to them). The module's own path uses the widest the
// processor runs, so the narrower builds are checked here.
TEST(SevenInkKernels, EveryBuiltInstructionSetMatchesTheReference) {
  std::vector<seven::Walk_Isa> isas{seven::Walk_Isa::Baseline};
  if (seven::Best_Walk_Isa() == seven::Walk_Isa::Avx2) isas.push_back(seven::Walk_Isa::Avx2);
  std::mt19937 rng(31);
  for (seven::Walk_Isa isa : isas)
    for (const Mode_Case& c : kModes)
      for (int16_t width : {int16_t{5}, int16_t{203}}) {
        SCOPED_TRACE(::testing::Message() << "isa " << int(isa) << " mode " << c.mode << " kind " << c.dot_kind
                                        << " width " << width);
        auto fast = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Fast);
        auto reference = Create_Seven_Ink_Module(0, width, c.mode, c.dot_kind, KernelPath::Reference);
        ASSERT_TRUE(fast && reference);
        randomErrors(*fast, *reference, rng);
        std::vector<uint8_t> in(size_t{kSevenInkPlanes} * static_cast<size_t>(width));
        std::vector<uint8_t> scratch(3 * static_cast<size_t>(width) + 1);
        std::vector<uint8_t> outFast(fast->Output_Bytes()), outReference(fast->Output_Bytes());
        for (uint32_t line : {6u, 7u, 8u, 3u}) {
          for (auto& v : in) v = inkValue(rng);
          for (auto& b : outFast) b = static_cast<uint8_t>(rng() & rng());
          outReference = outFast;
          const auto start = static_cast<int32_t>(rng() % static_cast<uint32_t>(width));
          const int32_t count = line == 8 ? width - start : static_cast<int32_t>(rng() % static_cast<uint32_t>(width - start + 1));
          const uint32_t position = rng() % kNoiseColumns;
          fast->Set_Noise_Position(position);
          reference->Set_Noise_Position(position);
          seven::Diffuse_Fast(isa, *fast, in.data(), outFast.data(), line, start, count, scratch.data());
          seven::Diffuse_Reference(*reference, in.data(), outReference.data(), line, start, count);
          ASSERT_EQ(outFast, outReference) << "line " << line;
          expectSameState(*fast, *reference);
        }
      }
}

}  // namespace
}  // namespace qv::imaging::seven_ink_kernels_test
