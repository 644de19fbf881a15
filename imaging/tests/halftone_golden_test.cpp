// Hand-worked golden values for every halftone kernel family: a few pixels
// each, from a known state, with the exact dots, carries, error lines and
// noise position worked out on paper from the rules. Each case runs through
// the kernel the module selected and through the plain reference.
//
// Most cases start line 13, whose noise start is column 7; columns 7..15 of
// Noise_Table row 0 hold 50, 162, 164, 169, 117, 247, 7, 169, 170. Only
// threshold entries pinned by the tables' anchors are used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_cmy.h"
#include "halftone/halftone_cmyk.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_six.h"
#include "halftone/halftone_tables.h"
#include "support/colour_kernel_support.h"

namespace qv::imaging::halftone_golden_test {
namespace {

using namespace colour_test;
using A = Halftone_Algorithm;
using S = Plane_Slot;

constexpr int32_t kWidth = 8;
constexpr uint32_t kLine13 = 13;  // odd: left to right
constexpr uint32_t kNoise13 = 7;  // Noise_Table[0][13]
constexpr uint8_t kCanary = 0x5A;

Halftone_Kernel Reference_For(const Halftone_Module& m) {
  const Halftone_Kernel_Variant v = Halftone_Variant(m);
  switch (m.Ink()) {
    case 0: return &Halftone_Black_Reference;
    case 1:
      if (v == Halftone_Kernel_Variant::Two_Bit) return &Halftone_CMY_Two_Bit_Reference;
      if (v == Halftone_Kernel_Variant::Mode_11) return &Halftone_CMY_Mode_11_Reference;
      return &Halftone_CMY_Reference;
    case 2:
      if (v == Halftone_Kernel_Variant::Two_Bit) return &Halftone_CMYK_Two_Bit_Reference;
      if (v == Halftone_Kernel_Variant::Mode_11) return &Halftone_CMYK_Mode_11_Reference;
      return &Halftone_CMYK_Reference;
    case 3:
      return v == Halftone_Kernel_Variant::Two_Bit ? &Halftone_CMYKcm_Two_Bit_Reference : &Halftone_CMYKcm_Reference;
    default: return nullptr;
  }
}

int Planes_Of(uint32_t ink) {
  constexpr int kPlanes[] = {1, 3, 4, 6};
  return kPlanes[ink];
}

struct Slot_Value {
  S slot;
  int16_t carry;
  std::vector<int16_t> error;  // leading entries; the rest of the line is 0
};

struct Golden {
  std::string name;
  uint32_t ink;
  A algorithm;
  uint32_t type, kind;
  Halftone_Rules rules;
  std::vector<std::vector<uint8_t>> planes;  // leading pixels per input plane; the rest 0
  std::vector<std::pair<S, int16_t>> carries_before;
  uint32_t line;
  int32_t first, count;
  uint32_t noise_start;
  std::vector<uint8_t> output;  // every row the kernel owns
  std::vector<Slot_Value> after;
  uint32_t noise_after;
};

// Runs one case from a fresh module. When the noise start is the line's own,
// the fast side goes through Halftone_Line, else through the selected kernel.
void Check(const Golden& g, bool fast) {
  SCOPED_TRACE(g.name + (fast ? " (selected kernel)" : " (reference)"));
  Module_Ptr m = Make_Module(g.ink, g.algorithm, kWidth, g.type, g.kind, g.rules);
  ASSERT_NE(m, nullptr);
  const int planes = Planes_Of(g.ink);
  std::vector<uint8_t> in(static_cast<size_t>(planes * kWidth), 0);
  ASSERT_LE(g.planes.size(), static_cast<size_t>(planes));
  for (size_t p = 0; p < g.planes.size(); ++p)
    for (size_t x = 0; x < g.planes[p].size(); ++x) in[p * kWidth + x] = g.planes[p][x];
  for (const auto& [slot, carry] : g.carries_before) m->Carry(slot) = carry;

  std::vector<uint8_t> out(g.output.size() + 4, kCanary);
  const bool own_start = static_cast<uint32_t>(Noise_Table[0][g.line & (kNoiseColumns - 1)]) == g.noise_start;
  if (fast && own_start) {
    ASSERT_NE(m->Kernel(), nullptr);
    m->Halftone_Line(in.data(), out.data(), g.line, g.first, g.count);
  } else {
    m->Noise_Position() = g.noise_start;
    const Halftone_Kernel k = fast ? m->Kernel() : Reference_For(*m);
    ASSERT_NE(k, nullptr);
    k(*m, in.data(), out.data(), g.line, g.first, g.count);
  }

  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<ptrdiff_t>(g.output.size())), g.output);
  for (size_t b = g.output.size(); b < out.size(); ++b) EXPECT_EQ(out[b], kCanary) << "wrote past its rows";
  for (const Slot_Value& s : g.after) {
    SCOPED_TRACE("slot " + std::to_string(static_cast<int>(s.slot)));
    EXPECT_EQ(m->Carry(s.slot), s.carry);
    const int16_t* e = m->Error_Line(s.slot);
    ASSERT_NE(e, nullptr);
    std::vector<int16_t> want(m->Error_Line_Length(), 0);
    std::copy(s.error.begin(), s.error.end(), want.begin());
    EXPECT_EQ(std::vector<int16_t>(e, e + m->Error_Line_Length()), want);
  }
  EXPECT_EQ(m->Noise_Position(), g.noise_after);
}

void Check_All(const std::vector<Golden>& cases) {
  for (const Golden& g : cases) {
    Check(g, true);
    Check(g, false);
  }
}

const Halftone_Rules kA = Halftone_Rules::Family_A();
const Halftone_Rules kB = Halftone_Rules::Family_B();

TEST(HalftoneGolden, TablesTheseCasesLeanOn) {
  const int32_t noise[] = {50, 162, 164, 169, 117, 247, 7, 169, 170};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Noise_Table[0][7 + i], noise[i]);
  EXPECT_EQ(Noise_Table[0][kLine13], static_cast<int32_t>(kNoise13));
  EXPECT_EQ(Noise_Table[0][2], 37);
  EXPECT_EQ(Threshold_Table_8[100], 1835);
}

// Single plane. Set 3 (kind 6): shift 4, Threshold_Table_8 with the
// Noise_Class_Table_12 row, zero input x 31 / 32 before the W23 split.
TEST(HalftoneGolden, SinglePlane) {
  Check_All({
      // x0 v=100: 1600 <= 1835+50; W23[100] q2/q2: e1=400, e0=400, carry 800.
      // Zeros decay then split q3/q3: 800->775 (e2=96, e1=496, c=583),
      // 564 (70, c 424), 410 (51, 308), 298 (37, 224), 217 (27, 163),
      // 157 (19, 119), 115 (14, 87). Fold e1 += e0 -> 896.
      {"set 3, a lone 100 then zeros", 0, A::Quality_Diffusion_Algorithm, 1, 6, kA,
       {{100}}, {}, kLine13, 0, 8, kNoise13,
       {0x00},
       {{S::K, 87, {0, 896, 166, 121, 88, 64, 46, 33, 14, 0}}}, 15},
      // x0 255: 4080 > 3873, carry 0. x1 128 (noise row 2: 4x162): 2048 <= 2133,
      // W23[128] q2 / q2+q3 -> e2=512, e1=768, c=768. x2: 2816 > 1485+656,
      // -1264 -> e3=-316, e2=38, c=-474. x3 64 (row 2): 550 <= 1161+676,
      // q2/q2 -> e4=137, e3=-179, c=276. x4 1: 292 > 61+117 -> -3788,
      // q3/q3 -> e5=-474, e4=-337, c=-2840. Zeros: -2751 (e6=-344, e5=-818),
      // -1998 (e7=-250, e6=-594), -1451 (e8=-182, e7=-432), c=-1087.
      {"set 3, dots at 0, 2 and 4", 0, A::Quality_Diffusion_Algorithm, 1, 6, kA,
       {{255, 128, 128, 64, 1}}, {}, kLine13, 0, 8, kNoise13,
       {0xA8},
       {{S::K, -1087, {0, 768, 38, -179, -337, -818, -594, -432, -182, 0}}}, 15},
      // Set 5 (kind 3): S = 2, shift 2, Threshold_Table_2 with Noise_Class_Table_3,
      // W56. Even line, right to left over pixels 7 then 6, sub-dots 15..12,
      // behind = e[j + 2]. j15 255: 1120 <= 1169+200; q2/q2 280 -> e16, e17.
      // j14: 1580 <= 1169+648 -> e15=395, e16=675, c=790. j13 v=2: 798 > 47+164,
      // -3282, q4/2q4 (-206) -> e14=-206, e15=-17, c=-2664. j12: -2656,
      // q4=-166 -> e13=-166, e14=-538, c=-2158. Fold e16 += e17 -> 955.
      {"set 5, right to left, two sub-dots", 0, A::Quality_Diffusion_Algorithm, 1, 3, kA,
       {{0, 0, 0, 0, 0, 0, 2, 255}}, {{S::K, 100}}, 2, 6, 2, kNoise13,
       {0x00, 0x04},
       {{S::K, -2158, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -166, -538, -17, 955, 0}}}, 11},
      // Set 8 (kind 7): shift 0, Threshold_Table_0 on noise row 0, W89, two
      // passes with the noise running on. L->R x0: 355 <= 479+50, q2/q2 88;
      // x1 128: 307 <= 283+162, q3 / q2+q4 -> e2=38, e1=183, c=174; fold e1=271.
      // R->L x1: 340 <= 447 -> e2=42, e3=106, c=192; x0: 718 > 479+169,
      // -3362, q2=-841 -> e1=-841, e2=-799, c=-1680; fold e2 += e3 -> -693.
      {"set 8, two passes", 0, A::Quality_Diffusion_Algorithm, 1, 7, kA,
       {{255, 128}}, {{S::K, 100}}, kLine13, 0, 2, kNoise13,
       {0x80},
       {{S::K, -1680, {0, -841, -693, 0}}}, 11},
      // Speed, even line: x7 v=0 decays 40 -> 38, quarter 9 down and behind;
      // x6 v=1: 36 > 0, -4044, quarter -1011. Fold e8 += e9.
      {"speed, right to left", 0, A::Speed_Diffusion_Algorithm, 1, 6, kA,
       {{0, 0, 0, 0, 0, 0, 1, 0}}, {{S::K, 40}}, 2, 6, 2, 37,
       {0x02},
       {{S::K, -2022, {0, 0, 0, 0, 0, 0, 0, -1011, -993, 0}}}, 39},
      // Family B: the zero amount keeps 40, so 10 goes down and behind.
      {"speed, right to left, family B", 0, A::Speed_Diffusion_Algorithm, 1, 6, kB,
       {{0, 0, 0, 0, 0, 0, 1, 0}}, {{S::K, 40}}, 2, 6, 2, 37,
       {0x02},
       {{S::K, -2022, {0, 0, 0, 0, 0, 0, 0, -1011, -991, 0}}}, 39},
  });
}

TEST(HalftoneGolden, SinglePlaneMatrices) {
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast);
    struct Case {
      A algorithm;
      uint32_t line;
      uint8_t want[2];
    };
    // v = 3 fires where the entry is 0, 1 or 2: cluster row 3 has 0 and 2 at
    // columns 3 and 4; Bayer row 8 has 2 and 1 at columns 0 and 8.
    const Case cases[] = {{A::Cluster_Matrix_Algorithm, 19, {0x18, 0x00}},
                          {A::Bayer_Matrix_Algorithm, 24, {0x80, 0x80}}};
    for (const Case& c : cases) {
      Module_Ptr m = Make_Module(0, c.algorithm, 16, 1, 6);
      ASSERT_NE(m, nullptr);
      std::vector<uint8_t> in(16, 3), out(2, 0xFF);
      if (fast)
        m->Halftone_Line(in.data(), out.data(), c.line, 0, 16);
      else
        Halftone_Black_Reference(*m, in.data(), out.data(), c.line, 0, 16);
      EXPECT_EQ(out[0], c.want[0]);
      EXPECT_EQ(out[1], c.want[1]);
    }
  }
}

// Three planes, set 3 (kind 6) unless said otherwise.
TEST(HalftoneGolden, ThreePlanes) {
  Check_All({
      // C = M = 8: joint, s = 16. Fed 278 and 288, each under 283+50 alone;
      // the sum 566 > 481+50. C is not ahead: M fires (-3792). Both split by
      // W23[16] (q2/q2): C 69 -> c=140, M -948 -> c=-1896. Y 255 fires.
      {"joint rule gives magenta the dot", 1, A::Quality_Diffusion_Algorithm, 1, 6, kA,
       {{8}, {8}, {255}}, {{S::C, 150}, {S::M, 160}}, kLine13, 0, 1, kNoise13,
       {0x00, 0x80, 0x80},
       {{S::C, 140, {0, 138}}, {S::M, -1896, {0, -1896}}, {S::Y, 0, {0, 0}}}, 8},
      // C = 0 with carry 1000, M = 8: s = 8, 1128 > 283+50; C is ahead but has
      // no ink, M fires (-3952). W23[8] q3 / q2+q4: C down 125, behind 312,
      // rest 563, decayed after the split to 545; M -494 / -1235, rest -2223.
      {"joint rule with no cyan ink, cyan decays after its split", 1, A::Quality_Diffusion_Algorithm, 1, 6, kA,
       {{0}, {8}}, {{S::C, 1000}}, kLine13, 0, 1, kNoise13,
       {0x00, 0x80, 0x00},
       {{S::C, 545, {0, 437}}, {S::M, -2223, {0, -1729}}, {S::Y, 0, {0, 0}}}, 8},
      // Set 11 (kind 8): S = 8, fed 3 v = 48, Threshold_Table_9[16] = 343 on
      // row 0, W11[16] = q3 down, nothing behind. From 300: 348, 353, 357, 361,
      // 364, 367 stay under; 370 > 343+7 at sub-dot 6 (-3710, down -464);
      // -3198 (down -400), rest -2798.
      {"set 11, yellow fed three times its amount", 1, A::Quality_Diffusion_Algorithm, 1, 8, kA,
       {{0}, {0}, {16}}, {{S::Y, 300}}, kLine13, 0, 1, kNoise13,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0},
       {{S::Y, -2798, {0, 43, 44, 44, 45, 45, 45, -464, -400}}, {S::C, 0, {}}, {S::M, 0, {}}}, 15},
      // Two-bit (kind 0), shift 5, 4064 a dot, Threshold_Table_13 with the
      // Noise_Class_Table_14 row, W23 at twice the remainder. x0 128: 1000 > 1+50,
      // large (-3064), W23[0] -383 -> c=-2298. x1 160 (r 32, row 2): -1274 <=
      // 1149+648, small, W23[64] -319 -> c=-636. x2 8: -380 <= 481+164, no dot,
      // W23[16] -95 -> c=-190. x3 0: -184 after decay, q3 -23 -> c=-138.
      {"two-bit levels", 1, A::Quality_Diffusion_Algorithm, 1, 0, kA,
       {{128, 160, 8, 0}}, {{S::C, 1000}}, kLine13, 0, 4, kNoise13,
       {0x40, 0x80, 0, 0, 0, 0},
       {{S::C, -138, {0, -1085, -414, -118, -23}}, {S::M, 0, {}}, {S::Y, 0, {}}}, 11},
      // Kind 11: the first case without the joint rule. C 278 and M 288 both
      // under 283+50, split by W23[8]: C down 34 behind 86, M down 36 behind 90.
      // Y fires into its level-1 row.
      {"mode 11 has no joint rule", 1, A::Quality_Diffusion_Algorithm, 1, 11, kA,
       {{8}, {8}, {255}}, {{S::C, 150}, {S::M, 160}}, kLine13, 0, 1, kNoise13,
       {0, 0, 0, 0, 0x80, 0},
       {{S::C, 158, {0, 120}}, {S::M, 162, {0, 126}}, {S::Y, 0, {0, 0}}}, 8},
  });
}

TEST(HalftoneGolden, FourPlanes) {
  Check_All({
      // Set 7 (type 3, kind 4): S = 2, two passes, K shift 1 on
      // Threshold_Table_1 (row 0) with W8. k = 128 (481; W8 q2/q2).
      // L->R j0: 256 <= 531 (64, c 128); j1: 384 <= 643 (96, c 192); fold e1=224.
      // R->L j1: 544 <= 645 (e2=136, e3=136, c 272); j0: 752 > 650, -3328,
      // -832 -> e1=-832, e2=-696, c=-1664; fold e2 += e3 -> -560.
      {"set 7 black is the yellow rule of set 8", 2, A::Quality_Diffusion_Algorithm, 3, 4, kA,
       {{0}, {0}, {0}, {128}}, {}, kLine13, 0, 1, kNoise13,
       {0, 0, 0, 0, 0, 0, 0x80, 0},
       {{S::K, -1664, {0, -832, -560, 0}}, {S::C, 0, {}}, {S::M, 0, {}}, {S::Y, 0, {}}}, 11},
      // Set 11 (kind 8): S = 8, K fed the bare 16 against Threshold_Table_11[16]
      // = 170 on row 0; W11K[16] sends a sixteenth down and nothing behind.
      // From 150: 166, 172, 178, 183, 188, 193 under; 197 > 170+7 (-3883, -243);
      // -3624 (-227), rest -3397.
      {"set 11 black", 2, A::Quality_Diffusion_Algorithm, 1, 8, kA,
       {{0}, {0}, {0}, {16}}, {{S::K, 150}}, kLine13, 0, 1, kNoise13,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0},
       {{S::K, -3397, {0, 10, 10, 11, 11, 11, 12, -243, -227}}}, 15},
      // Two-bit (kind 0): full C gives 127 << 5 = 4064 and full K 4080, above
      // any threshold plus noise (3807 + 256, 3823 + 256): every dot fires and
      // both carries return to exactly 0.
      {"two-bit colour dot is 4064, black dot 4080", 2, A::Quality_Diffusion_Algorithm, 1, 0, kA,
       {{255, 255, 255, 255, 255, 255, 255, 255}, {}, {}, {255, 255, 255, 255, 255, 255, 255, 255}}, {},
       kLine13, 0, 8, kNoise13,
       {0x00, 0xFF, 0, 0, 0, 0, 0xFF},
       {{S::C, 0, {}}, {S::K, 0, {}}}, 15},
  });
}

TEST(HalftoneGolden, SixPlanes) {
  Check_All({
      // Set 3 (kind 6). x0: C fires, so c is not decided: 2600 stays, W23[100]
      // q2/q2 650 down and behind. m is decided (M = 0): 2600 > 1885, -1480,
      // -370 each way. x1 (noise 162): c 2900 > 1997, -1180 (-295 each way);
      // m zero: -740 decays to -716, q3 -90; K 255 fires.
      {"light ink waits for its dark ink", 3, A::Quality_Diffusion_Algorithm, 1, 6, kA,
       {{255, 0}, {0, 0}, {0, 0}, {0, 255}, {100, 100}, {100, 0}}, {{S::c, 1000}, {S::m, 1000}},
       kLine13, 0, 2, kNoise13,
       {0x80, 0x00, 0x00, 0x40, 0x80, 0x40},
       {{S::c, -590, {0, 1005, -295}}, {S::m, -536, {0, -830, -90}}, {S::C, 0, {}}, {S::K, 0, {}}}, 9},
      // Family B: c fires beside C at x0 and misses at x1 (860); m keeps -740
      // at its zero amount (q3 -93).
      {"family B lets both inks of a hue fire", 3, A::Quality_Diffusion_Algorithm, 1, 6, kB,
       {{255, 0}, {0, 0}, {0, 0}, {0, 255}, {100, 100}, {100, 0}}, {{S::c, 1000}, {S::m, 1000}},
       kLine13, 0, 2, kNoise13,
       {0x80, 0x00, 0x00, 0x80, 0x80, 0x40},
       {{S::c, 430, {0, -525, 215}}, {S::m, -554, {0, -833, -93}}, {S::C, 0, {}}, {S::K, 0, {}}}, 9},
      // Set 10 (kind 8): S = 8, C fed 16 << 1 against Threshold_Table_10[16] =
      // 340 on row 0, W10C[16] a sixteenth down, nothing behind. From 260:
      // 292..355 under, 365 > 340+7 at sub-dot 6 (-3715, -233), -3450 (-216).
      // One pixel from column 0 becomes the pair 0-1: pixel 1 halves the carry
      // at each zero sub-dot: -1617 (-102), -757 (-48), -354 (-23), -165 (-11),
      // -77 (-5), -36 (-3), -16 (-1), -7 (-1), rest -6; 16 noise steps.
      {"set 10 colour, rounded to a pair of pixels", 3, A::Quality_Diffusion_Algorithm, 1, 8, kA,
       {{16}}, {{S::C, 260}}, kLine13, 0, 1, kNoise13,
       [] {
         std::vector<uint8_t> o(48, 0);
         o[0] = 0x02;
         return o;
       }(),
       {{S::C, -6, {0, 18, 19, 19, 20, 21, 22, -233, -216, -102, -48, -23, -11, -5, -3, -1, -1}}, {S::c, 0, {}}},
       23},
      // Two-bit (kind 0): C 128 sets its small dot (0 <= 1+50) and takes
      // nothing; c counts as 0, is not decided, decays 1000 -> 968 and splits
      // W23[0] (121 each way). M 16: 512 <= 911+50, no bit, W23[32] 128 each
      // way; m is decided: 2600 > 1885, -1480, -370 each way.
      {"two-bit dark 128 silences its light ink", 3, A::Quality_Diffusion_Algorithm, 1, 0, kA,
       {{128}, {16}, {0}, {0}, {100}, {100}}, {{S::c, 1000}, {S::m, 1000}}, kLine13, 0, 1, kNoise13,
       {0x80, 0, 0, 0, 0, 0, 0x00, 0x80, 0},
       {{S::C, 0, {0, 0}}, {S::c, 726, {0, 242}}, {S::M, 256, {0, 256}}, {S::m, -740, {0, -740}}}, 8},
      // Family B keeps c's own amount: 2600 > 1885, c fires beside C's small dot.
      {"two-bit family B keeps the light amount", 3, A::Quality_Diffusion_Algorithm, 1, 0, kB,
       {{128}, {16}, {0}, {0}, {100}, {100}}, {{S::c, 1000}, {S::m, 1000}}, kLine13, 0, 1, kNoise13,
       {0x80, 0, 0, 0, 0, 0, 0x80, 0x80, 0},
       {{S::C, 0, {0, 0}}, {S::c, -740, {0, -740}}, {S::M, 256, {0, 256}}, {S::m, -740, {0, -740}}}, 8},
  });
}

}  // namespace
}  // namespace qv::imaging::halftone_golden_test
