// Shared by the multi-plane kernel tests: modules, random ink lines, the
// whole state a kernel may change, and a runner that drives a fast kernel
// and its reference side by side from the same state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "halftone/halftone_module.h"

namespace qv::imaging::colour_test {

struct Module_Deleter {
  void operator()(Halftone_Module* m) const { Delete_Halftone_Module(m); }
};
using Module_Ptr = std::unique_ptr<Halftone_Module, Module_Deleter>;

Module_Ptr Make_Module(uint32_t ink, Halftone_Algorithm algorithm, int32_t width, uint32_t type, uint32_t kind,
                       const Halftone_Rules& rules = Halftone_Rules::Family_A());

// Everything a kernel may change: the output rows, every error line, every
// carry and the noise position.
struct Kernel_State {
  std::vector<uint8_t> output;
  std::array<std::vector<int16_t>, kPlaneSlots> error_lines;
  std::array<int16_t, kPlaneSlots> carries{};
  uint32_t noise_position = 0;
};
Kernel_State Capture(const Halftone_Module& m, const std::vector<uint8_t>& output);
::testing::AssertionResult Same_State(const Kernel_State& fast, const Kernel_State& reference);

// Fills every allocated error line and carry with random values (within
// +-`magnitude`), so comparisons start from a used state, negatives included.
void Scramble_State(Halftone_Module& m, std::mt19937& rng, int magnitude);
// Copies error lines and carries of `from` into `to` (same geometry).
void Copy_State(const Halftone_Module& from, Halftone_Module& to);

// Kinds of random ink lines: each stresses other rules.
enum class Ink_Profile {
  Uniform,      // any amount
  Highlights,   // 0..60: the joint cyan-magenta rule and the zero decay
  Levels,       // around 0, 127, 128, 255: the two-bit level split
  Smooth,       // slow ramps with runs of zeros, as photos give
  Sparse,       // mostly 0 with scattered full amounts
};
const char* Profile_Name(Ink_Profile p);
constexpr Ink_Profile kAllProfiles[] = {Ink_Profile::Uniform, Ink_Profile::Highlights, Ink_Profile::Levels,
                                        Ink_Profile::Smooth, Ink_Profile::Sparse};

// `planes` planes of `width` bytes, one after another.
std::vector<uint8_t> Random_Line(std::mt19937& rng, int planes, int32_t width, Ink_Profile profile);

// What the dispatcher does before a kernel: the noise start of the line.
void Start_Line(Halftone_Module& m, uint32_t line);

bool Dot(const uint8_t* row, size_t j);
size_t Dot_Count(const uint8_t* row, size_t bytes);

// Drives two identically built modules through `lines` random lines, one with
// `fast` and one with `reference`, from the same scrambled state, with full
// and partial pixel ranges; fails at the first line whose state differs.
// `rows` output rows of the module's row size are cleared and checked; bytes
// past them must stay untouched.
void Expect_Same_As_Reference(const std::string& what, Halftone_Module& fast_module,
                              Halftone_Module& reference_module, Halftone_Kernel fast, Halftone_Kernel reference,
                              int planes, int rows, uint32_t seed, int lines = 12);

}  // namespace qv::imaging::colour_test
