// Halftone module set-up and dispatch: derived values per kind, algorithm
// substitutions and refusals of each family, error-line allocation and the
// per-line noise start.
#include "halftone/halftone_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_tables.h"

namespace qv::imaging::halftone_module_setup_test {
namespace {

using A = Halftone_Algorithm;
constexpr uint32_t kBlack = 0, kCMY = 1, kCMYK = 2, kCMYKcm = 3, kUnknownInk = 4;

struct Module_Deleter {
  void operator()(Halftone_Module* m) const { Delete_Halftone_Module(m); }
};
using Module_Ptr = std::unique_ptr<Halftone_Module, Module_Deleter>;

Module_Ptr Make(const Halftone_Rules& rules, uint32_t ink, A algorithm, int32_t width, uint32_t type,
                uint32_t kind) {
  return Module_Ptr(Create_Halftone_Module(rules, ink, algorithm, width, type, kind));
}

struct Derived_Case {
  uint32_t type, kind, ink;
  int dots, table_set, colour_shift, black_shift;
  bool two_pass;
};

TEST(HalftoneModule, DerivesSubDotsTablesAndShiftsFromTypeAndKind) {
  const Derived_Case cases[] = {
      {1, 0, kCMY, 1, 2, 5, 4, false},     {1, 10, kCMY, 2, 2, 5, 4, false},
      {1, 1, kBlack, 1, 5, 3, 2, false},   {1, 3, kBlack, 2, 5, 3, 2, false},
      {1, 4, kBlack, 2, 8, 1, 0, true},    {1, 5, kCMYK, 4, 8, 1, 0, true},
      {1, 7, kBlack, 1, 8, 1, 0, true},    {1, 6, kBlack, 1, 3, 4, 4, false},
      {1, 11, kCMYK, 1, 3, 4, 4, false},   {1, 8, kCMYK, 8, 11, 1, 0, false},
      {1, 9, kCMYKcm, 4, 10, 1, 0, false}, {3, 4, kCMYK, 2, 7, 1, 1, true},
      {3, 5, kCMYK, 4, 7, 1, 1, true},     {1, 2, kBlack, 1, 0, 0, 0, false},
      {3, 6, kCMYK, 1, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " kind " << c.kind);
    const Halftone_Module m(Halftone_Rules::Family_A(), c.ink, A::Quality_Diffusion_Algorithm, 64, c.type, c.kind);
    EXPECT_EQ(m.Dots_Per_Pixel(), c.dots);
    EXPECT_EQ(m.Two_Pass(), c.two_pass);
    EXPECT_EQ(m.Table_Set(), c.table_set);
    EXPECT_EQ(m.Colour_Shift(), c.colour_shift);
    EXPECT_EQ(m.Black_Shift(), c.black_shift);
  }
  // Family B has no kinds past 7.
  const Halftone_Module b(Halftone_Rules::Family_B(), kCMYK, A::Quality_Diffusion_Algorithm, 64, 1, 8);
  EXPECT_EQ(b.Table_Set(), 0);
}

struct Setup_Case {
  const char* name;
  bool family_a;
  uint32_t ink;
  A requested;
  uint32_t type, kind;
  bool ok;
  A resulting;
};

TEST(HalftoneModule, SetupSubstitutesOrRefusesAsEachFamilyDoes) {
  const Setup_Case cases[] = {
      {"Bayer at kind 3 becomes quality (A)", true, kBlack, A::Bayer_Matrix_Algorithm, 1, 3, true,
       A::Quality_Diffusion_Algorithm},
      {"Bayer at kind 3 fails (B)", false, kBlack, A::Bayer_Matrix_Algorithm, 1, 3, false, {}},
      {"cluster at kind 5 fails (B)", false, kCMY, A::Cluster_Matrix_Algorithm, 1, 5, false, {}},
      {"cluster at kind 8 becomes quality (A)", true, kCMYK, A::Cluster_Matrix_Algorithm, 1, 8, true,
       A::Quality_Diffusion_Algorithm},
      {"automatic at kind 10 becomes quality (A)", true, kCMY, A::Automatic_Algorithm, 1, 10, true,
       A::Quality_Diffusion_Algorithm},
      {"Bayer survives kind 6", true, kBlack, A::Bayer_Matrix_Algorithm, 1, 6, true, A::Bayer_Matrix_Algorithm},
      {"cluster survives kind 0 (B)", false, kCMY, A::Cluster_Matrix_Algorithm, 1, 0, true,
       A::Cluster_Matrix_Algorithm},
      {"speed at kind 11 becomes quality", true, kCMYK, A::Speed_Diffusion_Algorithm, 1, 11, true,
       A::Quality_Diffusion_Algorithm},
      {"Bayer at kind 11 becomes quality", true, kCMY, A::Bayer_Matrix_Algorithm, 1, 11, true,
       A::Quality_Diffusion_Algorithm},
      {"speed stays at kind 1", true, kBlack, A::Speed_Diffusion_Algorithm, 1, 1, true,
       A::Speed_Diffusion_Algorithm},
      {"CMYKcm with a matrix at kind 0 fails", true, kCMYKcm, A::Bayer_Matrix_Algorithm, 1, 0, false, {}},
      {"CMYKcm with a matrix at kind 3 is quality", true, kCMYKcm, A::Bayer_Matrix_Algorithm, 1, 3, true,
       A::Quality_Diffusion_Algorithm},
      {"type 3 CMYK kind 4", true, kCMYK, A::Speed_Diffusion_Algorithm, 3, 4, true, A::Speed_Diffusion_Algorithm},
      {"type 3 CMYK kind 5", true, kCMYK, A::Quality_Diffusion_Algorithm, 3, 5, true,
       A::Quality_Diffusion_Algorithm},
      {"type 3 CMYK kind 6 quality", true, kCMYK, A::Quality_Diffusion_Algorithm, 3, 6, false, {}},
      {"type 3 CMYK kind 6 Bayer", true, kCMYK, A::Bayer_Matrix_Algorithm, 3, 6, false, {}},
      {"type 3 CMYK kind 6 speed", true, kCMYK, A::Speed_Diffusion_Algorithm, 3, 6, false, {}},
      {"type 3 CMY kind 5", true, kCMY, A::Quality_Diffusion_Algorithm, 3, 5, false, {}},
      {"unknown ink allocates nothing and succeeds", true, kUnknownInk, A::Quality_Diffusion_Algorithm, 1, 0, true,
       A::Quality_Diffusion_Algorithm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Halftone_Rules rules = c.family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B();
    Module_Ptr m = Make(rules, c.ink, c.requested, 4800, c.type, c.kind);
    ASSERT_EQ(m != nullptr, c.ok);
    if (m) {
      EXPECT_EQ(m->Algorithm(), c.resulting);
    }
  }
}

TEST(HalftoneModule, RefusesAWidthOutsideItsSixteenBitField) {
  EXPECT_EQ(Make(Halftone_Rules::Family_A(), kBlack, A::Quality_Diffusion_Algorithm, -8, 1, 6), nullptr);
  EXPECT_EQ(Make(Halftone_Rules::Family_A(), kBlack, A::Quality_Diffusion_Algorithm, 40000, 1, 6), nullptr);
  EXPECT_NE(Make(Halftone_Rules::Family_A(), kBlack, A::Quality_Diffusion_Algorithm, 32760, 1, 6), nullptr);
}

TEST(HalftoneModule, AllocatesZeroedErrorLinesForTheInkSetsSlotsOnly) {
  using S = Plane_Slot;
  struct Case {
    uint32_t ink;
    std::vector<S> slots;
  };
  const Case cases[] = {{kBlack, {S::K}},
                        {kCMY, {S::C, S::M, S::Y}},
                        {kCMYK, {S::C, S::M, S::Y, S::K}},
                        {kCMYKcm, {S::C, S::M, S::Y, S::K, S::c, S::m}},
                        {kUnknownInk, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ink);
    Module_Ptr m = Make(Halftone_Rules::Family_A(), c.ink, A::Quality_Diffusion_Algorithm, 4800, 1, 5);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Error_Line_Length(), 19202u);  // 4 sub-dots x 4800 + two guard cells
    for (int s = 0; s < kPlaneSlots; ++s) {
      const auto slot = static_cast<S>(s);
      const bool wanted = std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end();
      ASSERT_EQ(m->Error_Line(slot) != nullptr, wanted) << s;
      if (!wanted) continue;
      const int16_t* e = m->Error_Line(slot);
      EXPECT_TRUE(std::all_of(e, e + m->Error_Line_Length(), [](int16_t v) { return v == 0; }));
      EXPECT_EQ(m->Carry(slot), 0);
    }
  }
  Module_Ptr matrix = Make(Halftone_Rules::Family_A(), kCMYK, A::Bayer_Matrix_Algorithm, 4800, 1, 6);
  ASSERT_NE(matrix, nullptr);
  for (int s = 0; s < kPlaneSlots; ++s) EXPECT_EQ(matrix->Error_Line(static_cast<S>(s)), nullptr);
}

// The lane kernels store a block of one line and load the next block of
// every line: lines that met modulo 4 KiB would make those loads wait on the
// stores (4K aliasing), at a cost that depends on where the heap put them.
// Every pair of lines keeps at least a block's reach apart modulo 4 KiB, and
// no line overlaps another, whatever the geometry.
TEST(HalftoneModule, ErrorLinesNeverMeetModuloFourKilobytes) {
  constexpr std::ptrdiff_t kPage = 4096;
  constexpr std::ptrdiff_t kReach = 64;  // bytes a block's loads and stores span, with room
  for (int32_t width : {5100, 4800, 2048, 61}) {
    for (uint32_t kind : {11u, 6u, 5u, 8u}) {
      SCOPED_TRACE(::testing::Message() << "width " << width << " kind " << kind);
      Module_Ptr m = Make(Halftone_Rules::Family_A(), kCMYKcm, A::Quality_Diffusion_Algorithm, width, 1, kind);
      ASSERT_NE(m, nullptr);
      const auto line_bytes = static_cast<std::ptrdiff_t>(m->Error_Line_Length() * sizeof(int16_t));
      for (int a = 0; a < kPlaneSlots; ++a)
        for (int b = a + 1; b < kPlaneSlots; ++b) {
          const auto* la = reinterpret_cast<const char*>(m->Error_Line(static_cast<Plane_Slot>(a)));
          const auto* lb = reinterpret_cast<const char*>(m->Error_Line(static_cast<Plane_Slot>(b)));
          ASSERT_TRUE(la && lb);
          const std::ptrdiff_t apart = lb - la;
          EXPECT_GE(std::abs(apart), line_bytes) << a << " overlaps " << b;
          const std::ptrdiff_t offset = ((apart % kPage) + kPage) % kPage;
          EXPECT_TRUE(offset >= kReach && offset <= kPage - kReach) << a << " and " << b << ": " << offset;
        }
    }
  }
}

TEST(HalftoneModule, NoiseStartRepeatsEvery1024LinesAndNeverGoesNegative) {
  Module_Ptr m = Make(Halftone_Rules::Family_A(), kBlack, A::Bayer_Matrix_Algorithm, 64, 1, 6);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> in(64, 0), out(8, 0);
  auto start = [&](uint32_t line) {
    m->Halftone_Line(in.data(), out.data(), line, 0, 64);
    return m->Noise_Position();
  };
  EXPECT_EQ(start(1), static_cast<uint32_t>(Noise_Table[0][1]));
  EXPECT_EQ(start(1025), start(1));
  EXPECT_EQ(start(0), static_cast<uint32_t>(Noise_Table[0][0]));
  // Banner pages count past 32,767: the same columns as 32,768 lines earlier.
  for (uint32_t line : {5u, 1023u, 32767u}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(start(line + 32768), start(line));
    EXPECT_EQ(start(line + 65536), start(line));
    EXPECT_LT(start(line + 32768), static_cast<uint32_t>(kNoiseColumns));
  }
}

TEST(HalftoneModule, DispatchesTheSinglePlaneKernelExceptAtKindEleven) {
  Module_Ptr black = Make(Halftone_Rules::Family_A(), kBlack, A::Quality_Diffusion_Algorithm, 64, 1, 0);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(Halftone_Variant(*black), Halftone_Kernel_Variant::Two_Bit);
  EXPECT_EQ(black->Kernel(), Select_Black_Kernel(*black, kernelPath()));

  Module_Ptr eleven = Make(Halftone_Rules::Family_A(), kBlack, A::Quality_Diffusion_Algorithm, 64, 1, 11);
  ASSERT_NE(eleven, nullptr);
  EXPECT_EQ(Halftone_Variant(*eleven), Halftone_Kernel_Variant::Mode_11);
  EXPECT_EQ(eleven->Kernel(), nullptr);
  // No kernel: the output is left as the caller had it.
  std::vector<uint8_t> in(64, 255), out(8, 0xA5);
  EXPECT_TRUE(eleven->Halftone_Line(in.data(), out.data(), 3, 0, 64));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xA5; }));

  Module_Ptr ten_b = Make(Halftone_Rules::Family_B(), kCMY, A::Quality_Diffusion_Algorithm, 64, 1, 10);
  ASSERT_NE(ten_b, nullptr);
  EXPECT_EQ(Halftone_Variant(*ten_b), Halftone_Kernel_Variant::Plain);
  Module_Ptr fine = Make(Halftone_Rules::Family_A(), kCMYK, A::Quality_Diffusion_Algorithm, 64, 3, 5);
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(Halftone_Variant(*fine), Halftone_Kernel_Variant::Plain);
}

TEST(HalftoneModule, KeepsTheRangeInsideTheOutputRow) {
  // A count past the width, a negative start: the kernel sees a clamped range
  // and writes only the row it owns (guarded by the sanitizer build).
  Module_Ptr m = Make(Halftone_Rules::Family_A(), kBlack, A::Speed_Diffusion_Algorithm, 20, 1, 6);
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> in(64, 255), out(4, 0xEE);
  m->Halftone_Line(in.data(), out.data(), 1, -5, 1000);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0xEE);  // past (20 div 8) bytes: not the module's
  m->Halftone_Line(in.data(), out.data(), 2, 30, -4);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace qv::imaging::halftone_module_setup_test
