// Single-plane kernels: the matrix, speed and quality rules on lines whose
// outcome is known, and every fast instance against the plain reference.
#include "halftone/halftone_black.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "halftone/halftone_kernel.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging::halftone_black_kernel_test {
namespace {

using A = Halftone_Algorithm;
constexpr uint32_t kBlack = 0;

struct Module_Deleter {
  void operator()(Halftone_Module* m) const { Delete_Halftone_Module(m); }
};
using Module_Ptr = std::unique_ptr<Halftone_Module, Module_Deleter>;

Module_Ptr Make(A algorithm, int32_t width, uint32_t kind, const Halftone_Rules& rules = Halftone_Rules::Family_A()) {
  return Module_Ptr(Create_Halftone_Module(rules, kBlack, algorithm, width, kTypeStandard, kind));
}

bool Dot(const std::vector<uint8_t>& row, size_t j) { return (row[j / 8] >> (7 - j % 8)) & 1; }

size_t Dot_Count(const std::vector<uint8_t>& row) {
  size_t n = 0;
  for (uint8_t b : row) n += static_cast<size_t>(__builtin_popcount(b));
  return n;
}

TEST(BlackMatrix, HalfInkFiresExactlyTheLowerHalfOfEveryTile) {
  for (A algorithm : {A::Bayer_Matrix_Algorithm, A::Cluster_Matrix_Algorithm}) {
    SCOPED_TRACE(static_cast<int>(algorithm));
    const int32_t width = 64;
    Module_Ptr m = Make(algorithm, width, 6);
    ASSERT_NE(m, nullptr);
    const auto& matrix = m->Threshold_Matrix();
    std::vector<uint8_t> in(width, 128), out(width / 8);
    std::vector<int> per_tile(width / 16, 0);
    for (uint32_t line = 0; line < 16; ++line) {
      m->Halftone_Line(in.data(), out.data(), line, 0, width);
      for (int32_t x = 0; x < width; ++x) {
        ASSERT_EQ(Dot(out, x), matrix[line][x % 16] < 128) << line << "," << x;
        per_tile[x / 16] += Dot(out, x);
      }
    }
    for (int n : per_tile) EXPECT_EQ(n, 128);
  }
}

TEST(BlackMatrix, FullInkFiresEverywhereAndNoInkNowhere) {
  for (A algorithm : {A::Bayer_Matrix_Algorithm, A::Cluster_Matrix_Algorithm}) {
    Module_Ptr m = Make(algorithm, 48, 6);
    std::vector<uint8_t> full(48, 255), none(48, 0), out(6);
    for (uint32_t line = 0; line < 16; ++line) {
      m->Halftone_Line(full.data(), out.data(), line, 0, 48);
      EXPECT_EQ(Dot_Count(out), 48u);
      m->Halftone_Line(none.data(), out.data(), line, 0, 48);
      EXPECT_EQ(Dot_Count(out), 0u);
    }
  }
}

TEST(BlackSpeed, FullInkAtShiftFourSetsEveryDot) {
  Module_Ptr m = Make(A::Speed_Diffusion_Algorithm, 80, 6);  // S = 1, shift 4
  ASSERT_EQ(m->Black_Shift(), 4);
  std::vector<uint8_t> in(80, 255), out(10);
  for (uint32_t line = 0; line < 6; ++line) {
    m->Halftone_Line(in.data(), out.data(), line, 0, 80);
    EXPECT_EQ(Dot_Count(out), 80u) << line;
  }
}

// Seeds the K error state with large values of both signs.
void Seed_Error(Halftone_Module& m, int16_t carry, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-3000, 3000);
  int16_t* e = m.Error_Line(Plane_Slot::K);
  for (size_t i = 0; i < m.Error_Line_Length(); ++i) e[i] = static_cast<int16_t>(value(rng));
  m.Carry(Plane_Slot::K) = carry;
}

long Total_Error(const Halftone_Module& m) {
  const int16_t* e = m.Error_Line(Plane_Slot::K);
  long total = m.Carry(Plane_Slot::K);
  for (size_t i = 0; i < m.Error_Line_Length(); ++i) total += e[i];
  return total;
}

long Largest_Error(const Halftone_Module& m) {
  const int16_t* e = m.Error_Line(Plane_Slot::K);
  long largest = std::abs(m.Carry(Plane_Slot::K));
  for (size_t i = 0; i < m.Error_Line_Length(); ++i) largest = std::max<long>(largest, std::abs(e[i]));
  return largest;
}

TEST(BlackDiffusion, BlankPageHasNoDotsAndItsErrorDecays) {
  struct Case {
    A algorithm;
    uint32_t kind;  // 6: table set 3, 3: set 5, 7: set 8
  };
  const Case cases[] = {{A::Quality_Diffusion_Algorithm, 6}, {A::Quality_Diffusion_Algorithm, 3},
                        {A::Quality_Diffusion_Algorithm, 7}, {A::Speed_Diffusion_Algorithm, 6},
                        {A::Speed_Diffusion_Algorithm, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.algorithm) << " kind " << c.kind);
    const int32_t width = 96;
    Module_Ptr a = Make(c.algorithm, width, c.kind, Halftone_Rules::Family_A());
    Module_Ptr b = Make(c.algorithm, width, c.kind, Halftone_Rules::Family_B());
    ASSERT_TRUE(a && b);
    Seed_Error(*a, 3000, 7);
    Seed_Error(*b, 3000, 7);
    const long start = Largest_Error(*a);
    const long b_total = Total_Error(*b);
    std::vector<uint8_t> in(width, 0), out(a->Row_Bytes());
    for (uint32_t line = 1; line <= 200; ++line) {
      a->Halftone_Line(in.data(), out.data(), line, 0, width);
      ASSERT_EQ(Dot_Count(out), 0u) << line;
      b->Halftone_Line(in.data(), out.data(), line, 0, width);
      ASSERT_EQ(Dot_Count(out), 0u) << line;
    }
    // Family A: the error shrinks toward zero; family B keeps and spreads it.
    EXPECT_LT(Largest_Error(*a), start / 50);
    EXPECT_LT(std::abs(a->Carry(Plane_Slot::K)), 16);
    EXPECT_EQ(Total_Error(*b), b_total);
  }
}

TEST(BlackSpeed, CarryCrossesToTheEdgeWhereTheNextLineStarts) {
  const int32_t width = 64;
  Module_Ptr m = Make(A::Speed_Diffusion_Algorithm, width, 6);
  std::vector<uint8_t> in(width, 1), out(width / 8);
  struct Case {
    uint32_t line;
    int32_t fires, stays_blank;
  };
  // Even lines run right to left, odd lines left to right: the big carry
  // fires the first pixel the line reaches, not the one at the far edge.
  for (const Case c : {Case{2, width - 1, 0}, Case{3, 0, width - 1}, Case{40000, width - 1, 0}}) {
    SCOPED_TRACE(c.line);
    std::fill_n(m->Error_Line(Plane_Slot::K), m->Error_Line_Length(), int16_t{0});
    m->Carry(Plane_Slot::K) = 3000;
    m->Halftone_Line(in.data(), out.data(), c.line, 0, width);
    EXPECT_TRUE(Dot(out, c.fires));
    EXPECT_FALSE(Dot(out, c.stays_blank));
  }
}

TEST(BlackDiffusion, PassesFoldTheSpillCellBeyondTheirEnd) {
  Module_Ptr m = Make(A::Quality_Diffusion_Algorithm, 64, 3);  // S = 2
  int16_t* e = m->Error_Line(Plane_Slot::K);
  std::vector<uint8_t> in(64, 0), out(m->Row_Bytes());
  // Left to right from x0 = 3 over no pixels: cell 2*3 folds into 2*3 + 1.
  e[6] = 100;
  e[7] = 5;
  m->Halftone_Line(in.data(), out.data(), 1, 3, 0);
  EXPECT_EQ(e[6], 0);
  EXPECT_EQ(e[7], 105);
  // Right to left ending at x0 + n = 10: cell 2*10 + 1 folds into 2*10.
  e[21] = -40;
  e[20] = 2;
  m->Halftone_Line(in.data(), out.data(), 2, 7, 3);
  EXPECT_EQ(e[21], 0);
  EXPECT_NE(e[20], 2);  // the fold landed on top of the pass's own down share
  // The outer guard cells after full lines.
  m->Halftone_Line(in.data(), out.data(), 1, 0, 64);
  EXPECT_EQ(e[0], 0);
  m->Halftone_Line(in.data(), out.data(), 2, 0, 64);
  EXPECT_EQ(e[m->Error_Line_Length() - 1], 0);
}

std::vector<uint8_t> Photo_Like_Row(int32_t width, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> row(width);
  int level = 128;
  for (int32_t x = 0; x < width; ++x) {
    level = std::clamp(level + static_cast<int>(rng() % 21) - 10, 0, 255);
    const unsigned pick = rng() % 16;
    row[x] = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(level);
  }
  for (int32_t x = width / 3; x < width / 3 + 9 && x < width; ++x) row[x] = 0;  // a run of blank pixels
  return row;
}

TEST(BlackDiffusion, TwoPassLineIsTheUnionOfItsTwoPasses) {
  for (uint32_t kind : {7u, 4u, 5u}) {
    for (uint32_t line : {6u, 7u}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " line " << line);
      const int32_t width = 96;
      Module_Ptr whole = Make(A::Quality_Diffusion_Algorithm, width, kind);
      Module_Ptr parts = Make(A::Quality_Diffusion_Algorithm, width, kind);
      ASSERT_TRUE(whole && parts && whole->Two_Pass());
      const std::vector<uint8_t> in = Photo_Like_Row(width, kind * 10 + line);
      std::vector<uint8_t> out(whole->Row_Bytes()), first(out.size(), 0), second(out.size(), 0);
      whole->Halftone_Line(in.data(), out.data(), line, 0, width);

      parts->Noise_Position() = static_cast<uint32_t>(Noise_Table[0][line]);
      Halftone_Black_Reference_Pass(*parts, in.data(), first.data(), Direction::Left_To_Right, 0, width);
      Halftone_Black_Reference_Pass(*parts, in.data(), second.data(), Direction::Right_To_Left, 0, width);
      std::vector<uint8_t> both(out.size());
      for (size_t i = 0; i < both.size(); ++i) both[i] = first[i] | second[i];
      EXPECT_EQ(out, both);
      EXPECT_GT(Dot_Count(first), 0u);
      EXPECT_GT(Dot_Count(second), 0u);
      EXPECT_NE(first, second);
      EXPECT_EQ(whole->Carry(Plane_Slot::K), parts->Carry(Plane_Slot::K));
    }
  }
}

// Every instance the selector can return, at odd ranges and across many
// lines (including line numbers past 32,767), against the reference: output,
// error line, carry and noise position.
struct Config {
  bool family_a;
  A algorithm;
  uint32_t kind;
};

class BlackKernelMatchesReference : public ::testing::TestWithParam<Config> {};

TEST_P(BlackKernelMatchesReference, BitForBit) {
  const Config c = GetParam();
  const Halftone_Rules rules = c.family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B();
  for (int32_t width : {8, 72, 1000}) {
    SCOPED_TRACE(width);
    Module_Ptr fast = Make(c.algorithm, width, c.kind, rules);
    Module_Ptr ref = Make(c.algorithm, width, c.kind, rules);
    ASSERT_TRUE(fast && ref);
    const std::vector<uint8_t> rows[] = {Photo_Like_Row(width, 1), std::vector<uint8_t>(width, 255),
                                         std::vector<uint8_t>(width, 1), Photo_Like_Row(width, 2),
                                         std::vector<uint8_t>(width, 0)};
    std::vector<uint8_t> out_fast(fast->Row_Bytes() + 1, 0x5A), out_ref(out_fast);
    std::mt19937 rng(width);
    const uint32_t lines[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                              32766, 32767, 32768, 32769, 40001, 65535, 65536, 65537};
    for (uint32_t line : lines) {
      const auto& in = rows[line % 5];
      int32_t x0 = 0, n = width;
      if (line % 3 == 2) {  // an odd sub-range
        x0 = static_cast<int32_t>(rng() % static_cast<unsigned>(width));
        n = static_cast<int32_t>(rng() % static_cast<unsigned>(width - x0 + 1));
      }
      SCOPED_TRACE(::testing::Message() << "line " << line << " x0 " << x0 << " n " << n);
      fast->Halftone_Line(in.data(), out_fast.data(), line, x0, n);
      ref->Noise_Position() = static_cast<uint32_t>(Noise_Table[0][line & 1023]);
      Halftone_Black_Reference(*ref, in.data(), out_ref.data(), line, x0, n);
      ASSERT_EQ(out_fast, out_ref);
      ASSERT_EQ(fast->Noise_Position(), ref->Noise_Position());
      ASSERT_EQ(fast->Carry(Plane_Slot::K), ref->Carry(Plane_Slot::K));
      if (fast->Error_Line(Plane_Slot::K)) {
        ASSERT_TRUE(std::equal(fast->Error_Line(Plane_Slot::K),
                               fast->Error_Line(Plane_Slot::K) + fast->Error_Line_Length(),
                               ref->Error_Line(Plane_Slot::K)));
      }
    }
  }
}

std::vector<Config> All_Configs() {
  std::vector<Config> configs;
  for (bool family_a : {true, false})
    for (A algorithm : {A::Quality_Diffusion_Algorithm, A::Speed_Diffusion_Algorithm, A::Bayer_Matrix_Algorithm,
                        A::Cluster_Matrix_Algorithm, A::Automatic_Algorithm})
      for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        // Family B refuses matrices at the sub-dot kinds.
        const Halftone_Rules rules = family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B();
        if (Make(algorithm, 8, kind, rules)) configs.push_back({family_a, algorithm, kind});
      }
  return configs;
}

INSTANTIATE_TEST_SUITE_P(EveryInstance, BlackKernelMatchesReference, ::testing::ValuesIn(All_Configs()),
                         [](const ::testing::TestParamInfo<Config>& info) {
                           return std::string(info.param.family_a ? "A" : "B") + "_alg" +
                                  std::to_string(static_cast<int>(info.param.algorithm)) + "_kind" +
                                  std::to_string(info.param.kind);
                         });

// The kernel path picks a template instance or the reference, and Setup
// takes the process's path (QV_REFERENCE_KERNELS).
TEST(BlackKernel, ThePathChoosesTheForm) {
  for (const Config& c : All_Configs()) {
    SCOPED_TRACE(::testing::Message() << (c.family_a ? "A" : "B") << " algorithm " << int(c.algorithm) << " kind "
                                    << c.kind);
    Module_Ptr m = Make(c.algorithm, 64, c.kind, c.family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Select_Black_Kernel(*m, KernelPath::Reference), &Halftone_Black_Reference);
    const Halftone_Kernel fast = Select_Black_Kernel(*m, KernelPath::Fast);
    if (m->Algorithm() == A::Quality_Diffusion_Algorithm || m->Algorithm() == A::Speed_Diffusion_Algorithm) {
      EXPECT_NE(fast, &Halftone_Black_Reference);
    }
    EXPECT_EQ(m->Kernel(), kernelPath() == KernelPath::Reference ? &Halftone_Black_Reference : fast);
  }
}

TEST(BlackKernel, LinesPastThe16BitRangeHalftoneAsTheirLowBits) {
  for (A algorithm : {A::Bayer_Matrix_Algorithm, A::Quality_Diffusion_Algorithm, A::Speed_Diffusion_Algorithm}) {
    for (uint32_t line : {0u, 1u, 5u, 1000u, 32767u}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(algorithm) << " line " << line);
      const std::vector<uint8_t> in = Photo_Like_Row(200, line);
      std::vector<uint8_t> low(25), high(25);
      Module_Ptr a = Make(algorithm, 200, 6);
      Module_Ptr b = Make(algorithm, 200, 6);
      a->Halftone_Line(in.data(), low.data(), line, 0, 200);
      b->Halftone_Line(in.data(), high.data(), line + 32768, 0, 200);
      EXPECT_EQ(low, high);
      EXPECT_GT(Dot_Count(high), 0u);
    }
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_black_kernel_test
