// Four-plane kernels: black is independent of the colour planes and equals
// the single-plane kernel; the colour planes equal the three-plane kernel;
// the black rules of table sets 7 and 11; the two-bit dot units; and the
// module's dispatch to the colour kernels.
#include "halftone/halftone_cmyk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_cmy.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_six.h"
#include "halftone/halftone_tables.h"
#include "support/colour_kernel_support.h"

namespace qv::imaging::halftone_cmyk_test {
namespace {

using namespace colour_test;
using A = Halftone_Algorithm;
constexpr uint32_t kBlackInk = 0;
constexpr uint32_t kCMY = 1;
constexpr uint32_t kCMYK = 2;

void Copy_Slot(const Halftone_Module& from, Plane_Slot from_slot, Halftone_Module& to, Plane_Slot to_slot) {
  std::copy(from.Error_Line(from_slot), from.Error_Line(from_slot) + from.Error_Line_Length(),
            to.Error_Line(to_slot));
  to.Carry(to_slot) = from.Carry(from_slot);
}

bool Same_Slot(const Halftone_Module& a, Plane_Slot sa, const Halftone_Module& b, Plane_Slot sb) {
  return a.Carry(sa) == b.Carry(sb) &&
         std::equal(a.Error_Line(sa), a.Error_Line(sa) + a.Error_Line_Length(), b.Error_Line(sb));
}

struct Kind_Algorithm {
  uint32_t kind;
  A algorithm;
};

TEST(CmykRelations, BlackAloneEqualsTheSinglePlaneKernel) {
  const Kind_Algorithm cases[] = {
      {6, A::Quality_Diffusion_Algorithm}, {1, A::Quality_Diffusion_Algorithm}, {3, A::Quality_Diffusion_Algorithm},
      {4, A::Quality_Diffusion_Algorithm}, {5, A::Quality_Diffusion_Algorithm}, {7, A::Quality_Diffusion_Algorithm},
      {6, A::Speed_Diffusion_Algorithm},   {3, A::Speed_Diffusion_Algorithm},   {6, A::Bayer_Matrix_Algorithm},
      {7, A::Cluster_Matrix_Algorithm},
  };
  const int32_t width = 96;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " algorithm " << int(c.algorithm));
    Module_Ptr four = Make_Module(kCMYK, c.algorithm, width, kTypeStandard, c.kind);
    Module_Ptr one = Make_Module(kBlackInk, c.algorithm, width, kTypeStandard, c.kind);
    ASSERT_TRUE(four && one);
    std::mt19937 rng(c.kind * 31 + static_cast<int>(c.algorithm));
    if (one->Error_Line(Plane_Slot::K)) {
      Scramble_State(*four, rng, 5000);
      Copy_Slot(*four, Plane_Slot::K, *one, Plane_Slot::K);
    }
    const size_t rb = four->Row_Bytes();
    std::vector<uint8_t> out(4 * rb), black(rb);
    for (uint32_t line = 100; line < 110; ++line) {
      std::vector<uint8_t> in = Random_Line(rng, 4, width, kAllProfiles[line % 5]);
      std::fill(in.begin(), in.begin() + 3 * width, 0);
      Start_Line(*four, line);
      Start_Line(*one, line);
      four->Kernel()(*four, in.data(), out.data(), line, 0, width);
      one->Kernel()(*one, in.data() + 3 * width, black.data(), line, 0, width);
      EXPECT_EQ(Dot_Count(out.data(), 3 * rb), 0u) << line;
      ASSERT_TRUE(std::equal(black.begin(), black.end(), out.begin() + 3 * static_cast<ptrdiff_t>(rb))) << line;
      if (one->Error_Line(Plane_Slot::K)) {
        ASSERT_TRUE(Same_Slot(*four, Plane_Slot::K, *one, Plane_Slot::K));
      }
      EXPECT_EQ(four->Noise_Position(), one->Noise_Position());
    }
  }
}

TEST(CmykRelations, ColourRowsEqualTheThreePlaneKernelWhateverTheBlack) {
  struct Case {
    uint32_t type, kind, cmy_kind;
    A algorithm;
  };
  const Case cases[] = {
      {kTypeStandard, 6, 6, A::Quality_Diffusion_Algorithm},  {kTypeStandard, 3, 3, A::Quality_Diffusion_Algorithm},
      {kTypeStandard, 5, 5, A::Quality_Diffusion_Algorithm},  {kTypeStandard, 9, 9, A::Quality_Diffusion_Algorithm},
      {kTypeStandard, 8, 8, A::Quality_Diffusion_Algorithm},  {kTypeFine, 4, 4, A::Quality_Diffusion_Algorithm},
      {kTypeFine, 5, 5, A::Quality_Diffusion_Algorithm},      {kTypeStandard, 1, 1, A::Speed_Diffusion_Algorithm},
      {kTypeStandard, 6, 6, A::Bayer_Matrix_Algorithm},       {kTypeStandard, 0, 0, A::Quality_Diffusion_Algorithm},
      {kTypeStandard, 10, 10, A::Speed_Diffusion_Algorithm},  {kTypeStandard, 11, 11, A::Quality_Diffusion_Algorithm},
  };
  const int32_t width = 80;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " kind " << c.kind);
    Module_Ptr four = Make_Module(kCMYK, c.algorithm, width, c.type, c.kind);
    Module_Ptr three = Make_Module(kCMY, c.algorithm, width, kTypeStandard, c.cmy_kind);
    ASSERT_TRUE(four && three);
    if (c.type == kTypeFine) {
      ASSERT_EQ(four->Table_Set(), 7);
      ASSERT_EQ(three->Table_Set(), 8);  // set 7 diffuses its colours by set 8
    }
    std::mt19937 rng(c.kind + 100 * c.type);
    if (three->Error_Line(Plane_Slot::C)) {
      Scramble_State(*four, rng, 5000);
      for (Plane_Slot s : {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y}) Copy_Slot(*four, s, *three, s);
    }
    const bool plain = Halftone_Variant(*four) == Halftone_Kernel_Variant::Plain;
    const size_t colour_rows = plain ? 3 : 6;
    const size_t rb = four->Row_Bytes();
    std::vector<uint8_t> out((colour_rows + 1) * rb), cmy(colour_rows * rb);
    for (uint32_t line = 7; line < 17; ++line) {
      const std::vector<uint8_t> in = Random_Line(rng, 4, width, kAllProfiles[line % 5]);
      Start_Line(*four, line);
      Start_Line(*three, line);
      four->Kernel()(*four, in.data(), out.data(), line, 0, width);
      three->Kernel()(*three, in.data(), cmy.data(), line, 0, width);
      ASSERT_TRUE(std::equal(cmy.begin(), cmy.end(), out.begin())) << line;
      if (three->Error_Line(Plane_Slot::C)) {
        for (Plane_Slot s : {Plane_Slot::C, Plane_Slot::M, Plane_Slot::Y}) {
          ASSERT_TRUE(Same_Slot(*four, s, *three, s)) << line;
        }
      }
    }
  }
}

TEST(CmykBlackRules, FineTypeBlackIsTheYellowRuleOfSetEight) {
  // Set 7 black (Threshold_Table_1, W8, shift 1) is what the three-plane
  // kernel's yellow does in set 8; set 8 black would read Threshold_Table_0.
  ASSERT_NE(Threshold_Table_1[100], Threshold_Table_0[100]);
  for (uint32_t kind : {4u, 5u}) {
    SCOPED_TRACE(kind);
    const int32_t width = 72;
    Module_Ptr four = Make_Module(kCMYK, A::Quality_Diffusion_Algorithm, width, kTypeFine, kind);
    Module_Ptr three = Make_Module(kCMY, A::Quality_Diffusion_Algorithm, width, kTypeStandard, kind);
    ASSERT_EQ(four->Black_Shift(), three->Colour_Shift());
    std::mt19937 rng(kind);
    Scramble_State(*four, rng, 5000);
    Copy_Slot(*four, Plane_Slot::K, *three, Plane_Slot::Y);
    const size_t rb = four->Row_Bytes();
    std::vector<uint8_t> out(4 * rb), cmy(3 * rb);
    for (uint32_t line = 1; line < 9; ++line) {
      std::vector<uint8_t> in = Random_Line(rng, 4, width, kAllProfiles[line % 5]);
      std::vector<uint8_t> yellow_only(3 * static_cast<size_t>(width), 0);
      std::copy(in.begin() + 3 * width, in.end(), yellow_only.begin() + 2 * width);
      if (line == 1) {  // a flat 100 shows the threshold of that amount at work
        std::fill(in.begin() + 3 * width, in.end(), 100);
        std::fill(yellow_only.begin() + 2 * width, yellow_only.end(), 100);
      }
      Start_Line(*four, line);
      Start_Line(*three, line);
      four->Kernel()(*four, in.data(), out.data(), line, 0, width);
      three->Kernel()(*three, yellow_only.data(), cmy.data(), line, 0, width);
      ASSERT_TRUE(std::equal(out.begin() + 3 * static_cast<ptrdiff_t>(rb), out.end(),
                             cmy.begin() + 2 * static_cast<ptrdiff_t>(rb)))
          << line;
      ASSERT_TRUE(Same_Slot(*four, Plane_Slot::K, *three, Plane_Slot::Y)) << line;
    }
  }
}

TEST(CmykBlackRules, SetElevenSendsNothingBehindForSmallAmounts) {
  // From a negative carry nothing fires; each sub-dot then keeps
  // a - (a >> 4) and hands a >> 4 down, with no share behind.
  for (uint8_t k : {uint8_t{1}, uint8_t{18}, uint8_t{19}}) {
    SCOPED_TRACE(int(k));
    Module_Ptr m = Make_Module(kCMYK, A::Quality_Diffusion_Algorithm, 16, kTypeStandard, 9);
    ASSERT_EQ(m->Table_Set(), 11);
    ASSERT_EQ(m->Black_Shift(), 0);
    const int S = m->Dots_Per_Pixel();
    m->Carry(Plane_Slot::K) = -1000;
    std::vector<uint8_t> in(4 * 16, 0), out(4 * m->Row_Bytes());
    in[3 * 16 + 1] = k;
    Start_Line(*m, 1);
    m->Kernel()(*m, in.data(), out.data(), 1, 1, 1);
    const int16_t* e = m->Error_Line(Plane_Slot::K);
    int a = -1000;
    bool down_only = true;
    for (int i = 0; i < S; ++i) {
      a += k;
      down_only &= e[S + 1 + i] == (a >> 4);
      a -= a >> 4;
    }
    EXPECT_EQ(down_only, k <= 18);
    EXPECT_EQ(Dot_Count(out.data(), out.size()), 0u);
  }
}

TEST(CmykTwoBit, BlackDotTakes4080AndColourDotTakes4064) {
  // Full black at shift 4 feeds 4080, full colour at shift 5 feeds 127 << 5 =
  // 4064; from a clean state each fires and must leave nothing behind.
  Module_Ptr m = Make_Module(kCMYK, A::Quality_Diffusion_Algorithm, 8, kTypeStandard, 0);
  ASSERT_EQ(m->Colour_Shift(), 5);
  ASSERT_EQ(m->Black_Shift(), 4);
  std::vector<uint8_t> in(4 * 8, 0), out(7);
  in[0] = 255;
  in[3 * 8] = 255;
  Start_Line(*m, 1);
  m->Kernel()(*m, in.data(), out.data(), 1, 0, 1);
  EXPECT_EQ(out[1] & 0x80, 0x80);  // large cyan
  EXPECT_EQ(out[0] & 0x80, 0);
  EXPECT_EQ(out[6] & 0x80, 0x80);  // black
  for (Plane_Slot s : {Plane_Slot::C, Plane_Slot::K}) {
    EXPECT_EQ(m->Carry(s), 0);
    for (size_t i = 0; i < m->Error_Line_Length(); ++i) EXPECT_EQ(m->Error_Line(s)[i], 0);
  }
}

TEST(CmykMode11, NoLevelTwoAndNoJointRule) {
  Module_Ptr m = Make_Module(kCMYK, A::Bayer_Matrix_Algorithm, 128, kTypeStandard, 11);
  ASSERT_EQ(m->Algorithm(), A::Quality_Diffusion_Algorithm);
  const size_t rb = m->Row_Bytes();
  std::mt19937 rng(5);
  std::vector<uint8_t> out(7 * rb);
  bool both_cm = false;
  for (uint32_t line = 0; line < 40; ++line) {
    const auto in = Random_Line(rng, 4, 128, line % 2 ? Ink_Profile::Highlights : Ink_Profile::Uniform);
    Start_Line(*m, line);
    m->Kernel()(*m, in.data(), out.data(), line, 0, 128);
    for (size_t r : {1u, 3u, 5u}) ASSERT_EQ(Dot_Count(out.data() + r * rb, rb), 0u);
    for (size_t x = 0; x < 128; ++x)
      both_cm |= in[x] < 48 && in[128 + x] < 48 && Dot(out.data(), x) && Dot(out.data() + 2 * rb, x);
  }
  EXPECT_TRUE(both_cm) << "highlight cyan and magenta fire together somewhere";
}

TEST(CmykMatrix, FullInkFiresEveryPixelInEveryRow) {
  for (A a : {A::Bayer_Matrix_Algorithm, A::Cluster_Matrix_Algorithm}) {
    Module_Ptr m = Make_Module(kCMYK, a, 40, kTypeStandard, 6);
    std::vector<uint8_t> in(4 * 40, 255), out(4 * 5);
    for (uint32_t line = 0; line < 16; ++line) {
      m->Kernel()(*m, in.data(), out.data(), line, 0, 40);
      EXPECT_EQ(Dot_Count(out.data(), out.size()), 160u);
    }
  }
}

// The module's dispatcher runs the colour kernels' own instances on the
// process's path, and Halftone_Line gives what the instance gives from the
// same state.
TEST(ColourDispatch, ModulesRunTheColourKernels) {
  struct Case {
    uint32_t ink, type, kind;
    int planes, rows;
  };
  const Case cases[] = {
      {kCMY, kTypeStandard, 6, 3, 3},   {kCMY, kTypeStandard, 0, 3, 6},  {kCMY, kTypeStandard, 11, 3, 6},
      {kCMYK, kTypeFine, 5, 4, 4},      {kCMYK, kTypeStandard, 10, 4, 7}, {kCMYK, kTypeStandard, 11, 4, 7},
      {3, kTypeStandard, 9, 6, 6},      {3, kTypeStandard, 0, 6, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ink " << c.ink << " kind " << c.kind);
    Module_Ptr a = Make_Module(c.ink, A::Quality_Diffusion_Algorithm, 64, c.type, c.kind);
    Module_Ptr b = Make_Module(c.ink, A::Quality_Diffusion_Algorithm, 64, c.type, c.kind);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->Kernel(), nullptr);
    EXPECT_EQ(a->Kernel(), Select_Halftone_Kernel(*a, kernelPath()));
    std::mt19937 rng(c.kind);
    const size_t bytes = static_cast<size_t>(c.rows) * a->Row_Bytes();
    std::vector<uint8_t> out_a(bytes), out_b(bytes);
    for (uint32_t line = 1; line < 5; ++line) {
      const auto in = Random_Line(rng, c.planes, 64, Ink_Profile::Uniform);
      a->Halftone_Line(in.data(), out_a.data(), line, 0, 64);
      Start_Line(*b, line);
      b->Kernel()(*b, in.data(), out_b.data(), line, 0, 64);
      ASSERT_TRUE(Same_State(Capture(*a, out_a), Capture(*b, out_b)));
    }
  }
  // Six inks have no kind-11 member: the line is left as it was.
  Module_Ptr six = Make_Module(3, A::Quality_Diffusion_Algorithm, 64, kTypeStandard, 11);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->Kernel(), nullptr);
  std::vector<uint8_t> in(6 * 64, 200), out(9 * six->Row_Bytes(), 0x5A);
  six->Halftone_Line(in.data(), out.data(), 1, 0, 64);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
}

}  // namespace
}  // namespace qv::imaging::halftone_cmyk_test
