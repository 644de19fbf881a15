// The multi-plane kernel families, typed over their plane sets: every
// instance a module can be built with against its plain reference at odd
// widths, and the kernel path really choosing between the two forms.
#include "halftone/halftone_colour_kernels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halftone/halftone_module.h"
#include "models/kernel_path.h"
#include "support/colour_kernel_support.h"

namespace qv::imaging::halftone_colour_kernels_test {
namespace {

using namespace colour_test;
using A = Halftone_Algorithm;

// One way a module of the family can be built.
struct Config {
  bool family_a;
  uint32_t type;
  uint32_t kind;
  A algorithm;
};

std::string Name(const Config& c) {
  return std::string(c.family_a ? "A" : "B") + " type " + std::to_string(c.type) + " kind " +
         std::to_string(c.kind) + " algorithm " + std::to_string(static_cast<int>(c.algorithm));
}

Halftone_Rules Rules_Of(const Config& c) {
  return c.family_a ? Halftone_Rules::Family_A() : Halftone_Rules::Family_B();
}

// Every combination Setup accepts for the family's ink set, both families.
template <class Planes>
std::vector<Config> All_Configs() {
  std::vector<Config> out;
  for (bool fa : {true, false})
    for (uint32_t type : {kTypeStandard, kTypeFine})
      for (uint32_t kind = 0; kind < kKindCount; ++kind)
        for (A a : {A::Quality_Diffusion_Algorithm, A::Speed_Diffusion_Algorithm, A::Bayer_Matrix_Algorithm,
                    A::Cluster_Matrix_Algorithm}) {
          const Config c{fa, type, kind, a};
          if (Make_Module(static_cast<uint32_t>(Planes::kInk), a, 64, type, kind, Rules_Of(c))) out.push_back(c);
        }
  return out;
}

template <class Planes>
Module_Ptr Make(const Config& c, int32_t width) {
  return Make_Module(static_cast<uint32_t>(Planes::kInk), c.algorithm, width, c.type, c.kind, Rules_Of(c));
}

template <class Planes>
class ColourKernels : public ::testing::Test {};

using Plane_Sets = ::testing::Types<CMY_Planes, CMYK_Planes, CMYKcm_Planes>;
TYPED_TEST_SUITE(ColourKernels, Plane_Sets);

TYPED_TEST(ColourKernels, EveryFastInstanceMatchesTheReferenceAtOddWidths) {
  using Planes = TypeParam;
  const std::vector<Config> configs = All_Configs<Planes>();
  ASSERT_FALSE(configs.empty());
  // Odd widths leave pixels past the last whole output byte, and the lanes
  // blocks start and end off their eight-sub-dot grid.
  for (const Config& c : configs) {
    for (int32_t width : {61, 139}) {
      Module_Ptr fast = Make<Planes>(c, width);
      Module_Ptr ref = Make<Planes>(c, width);
      ASSERT_TRUE(fast && ref) << Name(c);
      const Halftone_Kernel_Variant v = Halftone_Variant(*fast);
      const Halftone_Kernel fast_kernel = Select_Colour_Kernel<Planes>(*fast, KernelPath::Fast);
      const Halftone_Kernel ref_kernel = Select_Colour_Kernel<Planes>(*ref, KernelPath::Reference);
      if (!ref_kernel) {
        EXPECT_EQ(fast_kernel, nullptr) << Name(c);
        continue;
      }
      ASSERT_NE(fast_kernel, nullptr) << Name(c);
      for (uint32_t seed = 1; seed <= 4; ++seed)
        Expect_Same_As_Reference(Name(c) + " width " + std::to_string(width) + " seed " + std::to_string(seed),
                                 *fast, *ref, fast_kernel, ref_kernel, Planes::kInputPlanes,
                                 Colour_Rows<Planes>(v), seed * 7919u + c.kind * 31u + static_cast<uint32_t>(width));
    }
  }
}

TYPED_TEST(ColourKernels, ThePathChoosesTheForm) {
  using Planes = TypeParam;
  bool some_fast_instance = false;
  for (const Config& c : All_Configs<Planes>()) {
    SCOPED_TRACE(Name(c));
    Module_Ptr m = Make<Planes>(c, 64);
    const Halftone_Kernel_Variant v = Halftone_Variant(*m);
    const Halftone_Kernel reference = Planes::Reference(v);
    EXPECT_EQ(Select_Colour_Kernel<Planes>(*m, KernelPath::Reference), reference);
    EXPECT_EQ(Select_Halftone_Kernel(*m, KernelPath::Reference), reference);
    const Halftone_Kernel fast = Select_Colour_Kernel<Planes>(*m, KernelPath::Fast);
    some_fast_instance |= fast != reference;
    // Setup follows the process's path (QV_REFERENCE_KERNELS).
    EXPECT_EQ(m->Kernel(), kernelPath() == KernelPath::Reference ? reference : fast);
  }
  EXPECT_TRUE(some_fast_instance) << "the fast path must run instances other than the references";
}

// The quality instances of the common kinds run the vector lanes: were one of
// them to fall back to its reference, the fast path would quietly be slow.
TYPED_TEST(ColourKernels, QualityDiffusionTakesAFastInstance) {
  using Planes = TypeParam;
  for (uint32_t kind : {0u, 1u, 3u, 4u, 6u, 8u}) {
    for (bool fa : {true, false}) {
      const Config c{fa, kTypeStandard, kind, A::Quality_Diffusion_Algorithm};
      if (!fa && kind == 8) continue;  // family B has no kinds past 7
      SCOPED_TRACE(Name(c));
      Module_Ptr m = Make<Planes>(c, 64);
      ASSERT_NE(m, nullptr);
      const Halftone_Kernel_Variant v = Halftone_Variant(*m);
      EXPECT_NE(Select_Colour_Kernel<Planes>(*m, KernelPath::Fast), Planes::Reference(v));
    }
  }
}

}  // namespace
}  // namespace qv::imaging::halftone_colour_kernels_test
