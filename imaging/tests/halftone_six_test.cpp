// Six-plane kernels: row order, the light-ink rule in both families, light
// inks that behave as the single plane where the dark ink is absent, the
// independence of yellow and black, pair rounding and the two-bit light
// rule.
#include "halftone/halftone_six.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_tables.h"
#include "support/colour_kernel_support.h"

namespace qv::imaging::halftone_six_test {
namespace {

using namespace colour_test;
using A = Halftone_Algorithm;
constexpr uint32_t kBlackInk = 0;
constexpr uint32_t kSix = 3;
enum Input : int { In_C, In_M, In_Y, In_K, In_c, In_m };

Module_Ptr Make_Six(uint32_t kind, int32_t width, const Halftone_Rules& rules = Halftone_Rules::Family_A()) {
  return Make_Module(kSix, A::Quality_Diffusion_Algorithm, width, kTypeStandard, kind, rules);
}

TEST(SixRows, EachInputPlaneLandsInItsRow) {
  struct Case {
    Input plane;
    size_t plain_row;
    size_t two_bit_row;  // full ink: the large dot row for C, M, Y
  };
  const Case cases[] = {{In_C, 0, 1}, {In_M, 1, 3}, {In_Y, 2, 5}, {In_c, 3, 6}, {In_m, 4, 7}, {In_K, 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plane);
    for (uint32_t kind : {6u, 0u}) {
      Module_Ptr m = Make_Six(kind, 32);
      const size_t rb = m->Row_Bytes();
      const size_t rows = kind == 0 ? 9 : 6;
      std::vector<uint8_t> in(6 * 32, 0), out(rows * rb);
      std::fill(in.begin() + c.plane * 32, in.begin() + (c.plane + 1) * 32, 255);
      Start_Line(*m, 1);
      m->Kernel()(*m, in.data(), out.data(), 1, 0, 32);
      const size_t want = kind == 0 ? c.two_bit_row : c.plain_row;
      for (size_t r = 0; r < rows; ++r) EXPECT_EQ(Dot_Count(out.data() + r * rb, rb), r == want ? 32u : 0u) << r;
    }
  }
}

struct Light_Result {
  bool dark, light;
  int light_total;  // light carry plus everything in its error line
};

// Two pixels (set 3, S = 1, left to right): dark and light inked, both
// carries well above their thresholds, and a full dark amount on the second
// pixel so that the dark ink fires at both.
Light_Result Dark_And_Light(const Halftone_Rules& rules) {
  Module_Ptr m = Make_Six(6, 8, rules);
  m->Carry(Plane_Slot::C) = 3000;
  m->Carry(Plane_Slot::c) = 3000;
  std::vector<uint8_t> in(6 * 8, 0), out(6);
  in[In_C * 8] = 100;
  in[In_C * 8 + 1] = 255;
  in[In_c * 8] = 100;
  in[In_c * 8 + 1] = 100;
  Start_Line(*m, 1);
  m->Kernel()(*m, in.data(), out.data(), 1, 0, 2);
  const int16_t* e = m->Error_Line(Plane_Slot::c);
  int total = m->Carry(Plane_Slot::c);
  for (size_t i = 0; i < m->Error_Line_Length(); ++i) total += e[i];
  return {(out[0] & 0xC0) == 0xC0, (out[3] & 0xC0) != 0, total};
}

TEST(SixLightInk, NotDecidedWhereTheDarkInkFiredAndKeepsItsCarry) {
  const Light_Result a = Dark_And_Light(Halftone_Rules::Family_A());
  EXPECT_TRUE(a.dark);
  EXPECT_FALSE(a.light);
  EXPECT_EQ(a.light_total, 3000 + 2 * (100 << 4)) << "the whole carry stays with the light ink";
  const Light_Result b = Dark_And_Light(Halftone_Rules::Family_B());
  EXPECT_TRUE(b.dark);
  EXPECT_TRUE(b.light) << "family B decides both";
  EXPECT_LT(b.light_total, 3000 + 2 * (100 << 4) - 4000);
}

TEST(SixLightInk, WithoutDarkInkTheLightInkIsTheSinglePlane) {
  for (uint32_t kind : {6u, 1u, 3u, 4u, 5u, 7u}) {
    SCOPED_TRACE(kind);
    const int32_t width = 64;
    Module_Ptr six = Make_Six(kind, width);
    Module_Ptr one = Make_Module(kBlackInk, A::Quality_Diffusion_Algorithm, width, kTypeStandard, kind);
    std::mt19937 rng(kind);
    Scramble_State(*six, rng, 5000);
    std::copy(six->Error_Line(Plane_Slot::c), six->Error_Line(Plane_Slot::c) + six->Error_Line_Length(),
              one->Error_Line(Plane_Slot::K));
    one->Carry(Plane_Slot::K) = six->Carry(Plane_Slot::c);
    const size_t rb = six->Row_Bytes();
    std::vector<uint8_t> out(6 * rb), black(rb);
    for (uint32_t line = 20; line < 30; ++line) {
      std::vector<uint8_t> in = Random_Line(rng, 6, width, kAllProfiles[line % 5]);
      std::fill(in.begin(), in.begin() + width, 0);  // no dark cyan
      Start_Line(*six, line);
      Start_Line(*one, line);
      six->Kernel()(*six, in.data(), out.data(), line, 0, width);
      one->Kernel()(*one, in.data() + In_c * width, black.data(), line, 0, width);
      ASSERT_TRUE(std::equal(black.begin(), black.end(), out.begin() + 3 * static_cast<ptrdiff_t>(rb))) << line;
      ASSERT_EQ(six->Carry(Plane_Slot::c), one->Carry(Plane_Slot::K));
      ASSERT_TRUE(std::equal(one->Error_Line(Plane_Slot::K), one->Error_Line(Plane_Slot::K) + one->Error_Line_Length(),
                             six->Error_Line(Plane_Slot::c)));
    }
  }
}

TEST(SixPlanes, YellowAndBlackIgnoreTheOtherPlanes) {
  for (uint32_t kind : {6u, 3u, 4u, 8u, 0u}) {
    SCOPED_TRACE(kind);
    const int32_t width = 48;
    Module_Ptr a = Make_Six(kind, width);
    Module_Ptr b = Make_Six(kind, width);
    const bool two_bit = kind == 0;
    const size_t rb = a->Row_Bytes();
    const size_t rows = two_bit ? 9 : 6;
    const size_t y_rows[2] = {two_bit ? 4u : 2u, two_bit ? 5u : 2u};
    const size_t k_row = two_bit ? 8 : 5;
    std::mt19937 rng(kind + 50);
    std::vector<uint8_t> out_a(rows * rb), out_b(rows * rb);
    for (uint32_t line = 0; line < 10; ++line) {
      std::vector<uint8_t> in_a = Random_Line(rng, 6, width, kAllProfiles[line % 5]);
      std::vector<uint8_t> in_b = Random_Line(rng, 6, width, kAllProfiles[(line + 2) % 5]);
      std::copy(in_a.begin() + In_Y * width, in_a.begin() + (In_K + 1) * width, in_b.begin() + In_Y * width);
      Start_Line(*a, line);
      Start_Line(*b, line);
      a->Kernel()(*a, in_a.data(), out_a.data(), line, 0, width);
      b->Kernel()(*b, in_b.data(), out_b.data(), line, 0, width);
      for (size_t r : {y_rows[0], y_rows[1], k_row})
        ASSERT_TRUE(std::equal(out_a.begin() + r * rb, out_a.begin() + (r + 1) * rb, out_b.begin() + r * rb)) << r;
      for (Plane_Slot s : {Plane_Slot::Y, Plane_Slot::K}) ASSERT_EQ(a->Carry(s), b->Carry(s));
    }
  }
}

TEST(SixRange, GeneralKernelWorksOnWholePairsInFamilyAOnly) {
  struct Case {
    const char* name;
    uint32_t kind;
    bool family_a;
    uint8_t want;  // bits of byte 0 of the C row (large row in the two-bit kernel)
  };
  const Case cases[] = {
      {"general, family A", 6, true, 0x30},  // pixels 2 and 3
      {"general, family B", 6, false, 0x10},
      {"two-bit, family A", 0, true, 0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module_Ptr m = Make_Six(c.kind, 16, c.family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B());
    const size_t rb = m->Row_Bytes();
    std::vector<uint8_t> in(6 * 16, 0), out(9 * rb);
    std::fill(in.begin(), in.begin() + 16, 255);
    Start_Line(*m, 1);
    m->Kernel()(*m, in.data(), out.data(), 1, 3, 1);
    EXPECT_EQ(out[c.kind == 0 ? rb : 0], c.want);
  }
}

TEST(SixZero, ALineOfZerosSetsNothingAndSmallCarriesDecayAway) {
  Module_Ptr m = Make_Six(6, 32);
  for (int s = 0; s < kPlaneSlots; ++s) m->Carry(static_cast<Plane_Slot>(s)) = s % 2 ? 1 : -1;
  std::vector<uint8_t> in(6 * 32, 0), out(6 * 4);
  Start_Line(*m, 1);
  m->Kernel()(*m, in.data(), out.data(), 1, 0, 32);
  EXPECT_EQ(Dot_Count(out.data(), out.size()), 0u);
  for (int s = 0; s < kPlaneSlots; ++s) {
    EXPECT_EQ(m->Carry(static_cast<Plane_Slot>(s)), 0);
    for (size_t i = 0; i < m->Error_Line_Length(); ++i) EXPECT_EQ(m->Error_Line(static_cast<Plane_Slot>(s))[i], 0);
  }
}

TEST(SixTwoBit, DarkAmountOf128OrMoreSilencesTheLightInkAndShrinksItsCarry) {
  for (bool family_a : {true, false}) {
    SCOPED_TRACE(family_a ? "A" : "B");
    Module_Ptr m = Make_Six(0, 64, family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B());
    const size_t rb = m->Row_Bytes();
    std::vector<uint8_t> in(6 * 64, 0), out(9 * rb);
    std::fill(in.begin() + In_C * 64, in.begin() + (In_C + 1) * 64, 200);
    std::fill(in.begin() + In_c * 64, in.begin() + (In_c + 1) * 64, 200);
    m->Carry(Plane_Slot::c) = 3000;
    size_t light_dots = 0;
    for (uint32_t line = 0; line < 8; ++line) {
      Start_Line(*m, line);
      m->Kernel()(*m, in.data(), out.data(), line, 0, 64);
      light_dots += Dot_Count(out.data() + 6 * rb, rb);
      for (size_t b = 0; b < rb; ++b) ASSERT_EQ(out[b] & out[rb + b], 0);  // never both cyan levels
    }
    if (family_a) {
      EXPECT_EQ(light_dots, 0u);
      EXPECT_LT(std::abs(m->Carry(Plane_Slot::c)), 3000);
    } else {
      EXPECT_GT(light_dots, 0u);
    }
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_six_test
