// Three-plane kernels: the joint cyan-magenta highlight rule on single
// pixels whose outcome is known, the two-bit and kind-11 row rules over
// random lines.
#include "halftone/halftone_cmy.h"

#include <gtest/gtest.h>

#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"
#include "support/colour_kernel_support.h"

namespace qv::imaging::halftone_cmy_test {
namespace {

using namespace colour_test;
using A = Halftone_Algorithm;
constexpr uint32_t kCMY = 1;

// One pixel, left to right (odd line), at a chosen noise column, with the
// carries set so that after accumulation they are `carry_after_feed`.
struct Pixel_Result {
  bool c, m, y;
  int16_t carry_c, carry_m;
};

constexpr uint32_t kNoiseColumn = 13;  // Noise_Table row 0 holds 7 there
constexpr int kNoise = 7;

Pixel_Result Run_Pixel(uint8_t vc, uint8_t vm, int carry_c_after_feed, int carry_m_after_feed) {
  Module_Ptr m = Make_Module(kCMY, A::Quality_Diffusion_Algorithm, 8, kTypeStandard, 6);  // table set 3, shift 4
  EXPECT_EQ(m->Table_Set(), 3);
  m->Carry(Plane_Slot::C) = static_cast<int16_t>(carry_c_after_feed - (vc << 4));
  m->Carry(Plane_Slot::M) = static_cast<int16_t>(carry_m_after_feed - (vm << 4));
  m->Noise_Position() = kNoiseColumn;
  std::vector<uint8_t> in(3 * 8, 0), out(3);
  in[0] = vc;
  in[8] = vm;
  m->Kernel()(*m, in.data(), out.data(), 1, 0, 1);
  return {(out[0] & 0x80) != 0, (out[1] & 0x80) != 0, (out[2] & 0x80) != 0, m->Carry(Plane_Slot::C),
          m->Carry(Plane_Slot::M)};
}

TEST(CmyJointRule, PreconditionsOfTheCases) {
  ASSERT_EQ(Noise_Table[0][kNoiseColumn], kNoise);
  ASSERT_EQ(Noise_Class_Table_12[94], 0);
  ASSERT_EQ(Noise_Class_Table_12[47], 0);
  ASSERT_EQ(Noise_Class_Table_12[48], 0);
}

TEST(CmyJointRule, HighlightsShareOneDecisionOnTheSummedCarries) {
  // Each carry alone stays under its own threshold; the sum passes that of 94.
  const int h = (Threshold_Table_8[94] + kNoise) / 2 + 1;
  ASSERT_LE(h, Threshold_Table_8[47] + kNoise);
  const Pixel_Result equal = Run_Pixel(47, 47, h, h);
  EXPECT_FALSE(equal.c);
  EXPECT_TRUE(equal.m) << "equal carries give the dot to magenta";
  const Pixel_Result cyan_ahead = Run_Pixel(47, 47, h + 1, h);
  EXPECT_TRUE(cyan_ahead.c);
  EXPECT_FALSE(cyan_ahead.m);
  // Just under the sum's threshold: no dot at all.
  const int t94 = Threshold_Table_8[94] + kNoise;
  const Pixel_Result under = Run_Pixel(47, 47, t94 / 2, t94 - t94 / 2);
  EXPECT_FALSE(under.c || under.m);
}

TEST(CmyJointRule, AmountAbove47IsDecidedAlone) {
  // Under the joint rule cyan would win (its carry is ahead and the sum
  // passes); alone it sits exactly on its threshold and magenta has no ink.
  const int t48 = Threshold_Table_8[48] + kNoise;
  const Pixel_Result r = Run_Pixel(48, 0, t48, 1);
  EXPECT_FALSE(r.c);
  EXPECT_FALSE(r.m);
  const Pixel_Result over = Run_Pixel(48, 0, t48 + 1, 1);
  EXPECT_TRUE(over.c);
}

TEST(CmyJointRule, CyanWithoutInkPassesTheDotToMagentaThenDecays) {
  const Pixel_Result r = Run_Pixel(0, 40, 3000, 0);
  EXPECT_FALSE(r.c);
  EXPECT_TRUE(r.m);
  // Cyan splits by the weights of the sum (40), then its rest decays by 31/32.
  const Error_Split split = Split_Error(3000, Weight_Table_W23[40]);
  const int rest = 3000 - split.down - split.behind;
  EXPECT_EQ(r.carry_c, static_cast<int16_t>(rest * 31 / 32));
  const int16_t decayed_first = static_cast<int16_t>(3000 * 31 / 32);
  const Error_Split early = Split_Error(decayed_first, Weight_Table_W23[40]);
  EXPECT_NE(r.carry_c, decayed_first - early.down - early.behind) << "the decay comes after the split";
}

TEST(CmyJointRule, SumOfCarriesIsTakenIn32Bits) {
  // 20000 + 20000 wraps negative in 16 bits; the rule must still fire.
  const Pixel_Result r = Run_Pixel(47, 47, 20000, 20000);
  EXPECT_TRUE(r.m);
  EXPECT_FALSE(r.c);
}

TEST(CmyKernel, NoiseAdvancesOncePerSubDotSharedByThePlanes) {
  struct Case {
    uint32_t kind;
    int passes;
  };
  for (const Case c : {Case{3, 1}, Case{4, 2}, Case{6, 1}}) {
    SCOPED_TRACE(c.kind);
    Module_Ptr m = Make_Module(kCMY, A::Quality_Diffusion_Algorithm, 64, kTypeStandard, c.kind);
    std::mt19937 rng(c.kind);
    const auto in = Random_Line(rng, 3, 64, Ink_Profile::Uniform);
    std::vector<uint8_t> out(3 * m->Row_Bytes());
    m->Noise_Position() = 1000;
    m->Kernel()(*m, in.data(), out.data(), 3, 0, 40);
    EXPECT_EQ(m->Noise_Position(), (1000u + static_cast<uint32_t>(c.passes * m->Dots_Per_Pixel() * 40)) % 1024);
  }
}

TEST(CmyTwoBit, NeverBothLevelsAndHalfInkStaysSmallUntilCarried) {
  for (A a : {A::Quality_Diffusion_Algorithm, A::Speed_Diffusion_Algorithm, A::Bayer_Matrix_Algorithm}) {
    for (uint32_t kind : {0u, 10u}) {
      Module_Ptr m = Make_Module(kCMY, a, 96, kTypeStandard, kind);
      ASSERT_NE(m, nullptr);
      SCOPED_TRACE(::testing::Message() << "algorithm " << int(m->Algorithm()) << " kind " << kind);
      const size_t rb = m->Row_Bytes();
      std::mt19937 rng(kind + 7);
      std::vector<uint8_t> out(6 * rb);
      for (uint32_t line = 0; line < 24; ++line) {
        const auto in = Random_Line(rng, 3, 96, line % 2 ? Ink_Profile::Levels : Ink_Profile::Uniform);
        Start_Line(*m, line);
        m->Kernel()(*m, in.data(), out.data(), line, 0, 96);
        for (size_t b = 0; b < rb; ++b)
          for (int p = 0; p < 3; ++p) ASSERT_EQ(out[2 * p * rb + b] & out[(2 * p + 1) * rb + b], 0);
      }
    }
  }
  // v = 128 feeds nothing: from a clean state every pixel gets the small dot only.
  Module_Ptr m = Make_Module(kCMY, A::Quality_Diffusion_Algorithm, 64, kTypeStandard, 0);
  std::vector<uint8_t> in(3 * 64, 128), out(6 * 8);
  Start_Line(*m, 1);
  m->Kernel()(*m, in.data(), out.data(), 1, 0, 64);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(Dot_Count(out.data() + 2 * p * 8, 8), 64u);
    EXPECT_EQ(Dot_Count(out.data() + (2 * p + 1) * 8, 8), 0u);
  }
  // A carried error lifts the dot to the large size and takes 4064 for it.
  Module_Ptr lifted = Make_Module(kCMY, A::Quality_Diffusion_Algorithm, 64, kTypeStandard, 0);
  const int16_t before = 4064 + 2000;
  lifted->Carry(Plane_Slot::C) = before;
  Start_Line(*lifted, 3);
  lifted->Kernel()(*lifted, in.data(), out.data(), 3, 0, 1);
  EXPECT_TRUE(out[8] & 0x80);
  EXPECT_FALSE(out[0] & 0x80);
  EXPECT_EQ(lifted->Carry(Plane_Slot::C) + lifted->Error_Line(Plane_Slot::C)[1], before - 4064);
}

TEST(CmyMode11, LevelTwoRowsStayEmptyAndEachPlaneIsTheSinglePlaneRule) {
  Module_Ptr m = Make_Module(kCMY, A::Speed_Diffusion_Algorithm, 128, kTypeStandard, 11);
  ASSERT_EQ(m->Algorithm(), A::Quality_Diffusion_Algorithm);
  // A black module at kind 6 has the same table set (3), shift 4 and S = 1.
  Module_Ptr k = Make_Module(0, A::Quality_Diffusion_Algorithm, 128, kTypeStandard, 6);
  ASSERT_EQ(k->Table_Set(), 3);
  std::mt19937 rng(11);
  std::vector<uint8_t> out(6 * 16), black(16);
  for (uint32_t line = 0; line < 16; ++line) {
    const auto in = Random_Line(rng, 3, 128, kAllProfiles[line % 5]);
    Start_Line(*m, line);
    m->Kernel()(*m, in.data(), out.data(), line, 0, 128);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Dot_Count(out.data() + (2 * p + 1) * 16, 16), 0u);
    // Magenta's row equals the single-plane kernel run on magenta alone.
    Start_Line(*k, line);
    Halftone_Black_Reference(*k, in.data() + 128, black.data(), line, 0, 128);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2 * 16, out.begin() + 3 * 16), black) << line;
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_cmy_test
