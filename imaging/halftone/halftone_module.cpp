#include "halftone/halftone_module.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "halftone/halftone_black.h"
#include "halftone/halftone_colour_kernels.h"
#include "halftone/halftone_kernel.h"
#include "halftone/halftone_tables.h"
#include "models/model.h"

namespace qv::imaging {
namespace {

constexpr uint32_t kInkCount = 4;  // Black, CMY, CMYK, CMYKcm

struct Kind_Geometry {
  int dots_per_pixel;
  bool two_pass;
};

// Sub-dots per pixel and two-pass flag by kind; kind 2 is unused.
constexpr Kind_Geometry kKindGeometry[kKindCount] = {
    {1, false}, {1, false}, {1, false}, {2, false}, {2, true}, {4, true},
    {1, false}, {1, true},  {8, false}, {4, false}, {2, false}, {1, false},
};

// Kinds past 7 exist in family A only.
constexpr uint32_t kLastCommonKind = 7;

struct Table_Choice {
  int table_set;
  int colour_shift;
  int black_shift;
};

Table_Choice Choose_Tables(uint32_t type, uint32_t kind, uint32_t ink) {
  if (type == kTypeStandard) {
    switch (kind) {
      case 0: case 10: return {2, 5, 4};
      case 1: case 3: return {5, 3, 2};
      case 4: case 5: case 7: return {8, 1, 0};
      case 6: case 11: return {3, 4, 4};
      case 8: case 9: return {ink == static_cast<uint32_t>(Halftone_Ink::CMYKcm) ? 10 : 11, 1, 0};
      default: break;
    }
  } else if (type == kTypeFine && (kind == 4 || kind == 5)) {
    return {7, 1, 1};
  }
  return {0, 0, 0};
}

bool Is_Diffusion(Halftone_Algorithm a) {
  return a == Halftone_Algorithm::Quality_Diffusion_Algorithm || a == Halftone_Algorithm::Speed_Diffusion_Algorithm;
}

// Kinds with more than one sub-dot per pixel (or fine kinds): the matrices,
// which give one dot per pixel, cannot serve them.
bool Kind_Needs_Diffusion(uint32_t kind, bool fine_kinds) {
  switch (kind) {
    case 1: case 3: case 4: case 5: return true;
    case 8: case 9: case 10: return fine_kinds;
    default: return false;
  }
}

// Slots whose error lines an ink set diffuses.
bool Uses_Slot(uint32_t ink, Plane_Slot slot) {
  const auto set = static_cast<Halftone_Ink>(ink);
  switch (slot) {
    case Plane_Slot::K: return set == Halftone_Ink::Black || set == Halftone_Ink::CMYK || set == Halftone_Ink::CMYKcm;
    case Plane_Slot::C:
    case Plane_Slot::M:
    case Plane_Slot::Y: return set == Halftone_Ink::CMY || set == Halftone_Ink::CMYK || set == Halftone_Ink::CMYKcm;
    case Plane_Slot::c:
    case Plane_Slot::m: return set == Halftone_Ink::CMYKcm;
  }
  return false;
}

}  // namespace

Halftone_Rules Halftone_Rules::For(const ModelDescriptor& model) {
  return model.isFamilyA() ? Family_A() : Family_B();
}

Halftone_Module::Halftone_Module(const Halftone_Rules& rules, uint32_t ink, Halftone_Algorithm algorithm,
                                 int32_t width, uint32_t type, uint32_t kind)
    : rules_(rules), ink_(ink), algorithm_(algorithm), width_(width), type_(type), kind_(kind) {
  const bool defined = kind < kKindCount && (rules_.fine_kinds || kind <= kLastCommonKind);
  if (defined) {
    dots_per_pixel_ = kKindGeometry[kind].dots_per_pixel;
    two_pass_ = kKindGeometry[kind].two_pass;
    const Table_Choice t = Choose_Tables(type, kind, ink);
    table_set_ = t.table_set;
    colour_shift_ = t.colour_shift;
    black_shift_ = t.black_shift;
  }
}

Halftone_Module::~Halftone_Module() = default;

const Halftone_Module::Matrix& Halftone_Module::Threshold_Matrix() const {
  return algorithm_ == Halftone_Algorithm::Cluster_Matrix_Algorithm ? Cluster_Matrix : Bayer_Matrix;
}

bool Halftone_Module::Setup() {
  // Sizes below are taken from the width; a width that does not fit the
  // module's signed 16-bit field is refused rather than wrapped.
  if (width_ < 0 || width_ > kMaxHalftoneWidth) return false;

  if (Kind_Needs_Diffusion(kind_, rules_.fine_kinds) && !Is_Diffusion(algorithm_)) {
    if (!rules_.substitute_matrix) return false;
    algorithm_ = Halftone_Algorithm::Quality_Diffusion_Algorithm;
  }
  if (rules_.fine_kinds && type_ == kTypeStandard && kind_ == 11)
    algorithm_ = Halftone_Algorithm::Quality_Diffusion_Algorithm;
  if (ink_ == static_cast<uint32_t>(Halftone_Ink::CMYKcm) && !Is_Diffusion(algorithm_)) return false;
  if (type_ == kTypeFine &&
      (ink_ != static_cast<uint32_t>(Halftone_Ink::CMYK) || (kind_ != 4 && kind_ != 5)))
    return false;

  if (Is_Diffusion(algorithm_) && ink_ < kInkCount && !Allocate_Error_Lines()) return false;
  kernel_ = Select_Halftone_Kernel(*this);
  return true;
}

// The lane kernels store a block of one plane's error line and then load
// the next block of every plane's line; were two lines a multiple of 4 KiB
// apart (give or take a block), each such load would wait on the other
// line's store (4K aliasing). Separate allocations land wherever the heap's
// history puts them, so the time of a page would depend on what the process
// allocated before it (from another build directory: other path lengths).
// One block holds every line instead, consecutive lines whole 4 KiB pages
// plus 256 bytes apart, so no two lines ever come within a block of each
// other modulo 4 KiB.
bool Halftone_Module::Allocate_Error_Lines() {
  constexpr size_t kPageEntries = 4096 / sizeof(int16_t);
  constexpr size_t kLineStaggerEntries = 256 / sizeof(int16_t);
  static_assert(kLineStaggerEntries * kPlaneSlots < kPageEntries, "staggers stay within one page");
  const size_t length = Error_Line_Length();
  const size_t stride = (length + kPageEntries - 1) / kPageEntries * kPageEntries + kLineStaggerEntries;
  size_t lines = 0;
  for (int s = 0; s < kPlaneSlots; ++s) lines += Uses_Slot(ink_, static_cast<Plane_Slot>(s)) ? 1 : 0;
  if (lines == 0) return true;
  error_block_.reset(new (std::nothrow) int16_t[lines * stride]());
  if (!error_block_) return false;
  int16_t* next = error_block_.get();
  for (int s = 0; s < kPlaneSlots; ++s) {
    if (!Uses_Slot(ink_, static_cast<Plane_Slot>(s))) continue;
    error_line_[s] = next;
    next += stride;
  }
  return true;
}

bool Halftone_Module::Halftone_Line(const uint8_t* input, uint8_t* output, uint32_t line, int32_t first,
                                    int32_t count) {
  noise_position_ = static_cast<uint32_t>(Noise_Table[0][Noise_Column(line)]) % kNoiseColumns;
  if (!kernel_) return true;
  assert(input && output);
  // Only whole bytes of the output rows are written: keep the range inside them.
  const int32_t limit = width_ / 8 * 8;
  const int32_t x0 = std::clamp(first, 0, limit);
  const int32_t n = std::clamp(count, 0, limit - x0);
  kernel_(*this, input, output, line, x0, n);
  return true;
}

Halftone_Module* Create_Halftone_Module(const Halftone_Rules& rules, uint32_t ink, Halftone_Algorithm algorithm,
                                        int32_t width, uint32_t type, uint32_t kind) noexcept {
  auto* module = new (std::nothrow) Halftone_Module(rules, ink, algorithm, width, type, kind);
  if (module && !module->Setup()) {
    delete module;
    return nullptr;
  }
  return module;
}

bool Run_Halftone_Module(Halftone_Module* module, const uint8_t* input, uint8_t* output, uint32_t line,
                         int32_t first, int32_t count) {
  return module->Halftone_Line(input, output, line, first, count);
}

void Delete_Halftone_Module(Halftone_Module* module) noexcept { delete module; }

Halftone_Kernel_Variant Halftone_Variant(const Halftone_Module& module) {
  if (module.Type() != kTypeStandard) return Halftone_Kernel_Variant::Plain;
  if (module.Rules().fine_kinds && module.Kind() == 11) return Halftone_Kernel_Variant::Mode_11;
  if (module.Kind() == 0 || (module.Rules().fine_kinds && module.Kind() == 10))
    return Halftone_Kernel_Variant::Two_Bit;
  return Halftone_Kernel_Variant::Plain;
}

Halftone_Kernel Select_Halftone_Kernel(const Halftone_Module& module) {
  return Select_Halftone_Kernel(module, kernelPath());
}

Halftone_Kernel Select_Halftone_Kernel(const Halftone_Module& module, KernelPath path) {
  if (module.Ink() >= kInkCount) return nullptr;
  switch (static_cast<Halftone_Ink>(module.Ink())) {
    case Halftone_Ink::Black:
      // The single-plane kernel serves the plain and two-bit rows alike.
      return Halftone_Variant(module) == Halftone_Kernel_Variant::Mode_11 ? nullptr
                                                                          : Select_Black_Kernel(module, path);
    case Halftone_Ink::CMY:
      return Select_Colour_Kernel<CMY_Planes>(module, path);
    case Halftone_Ink::CMYK:
      return Select_Colour_Kernel<CMYK_Planes>(module, path);
    case Halftone_Ink::CMYKcm:
      return Select_Colour_Kernel<CMYKcm_Planes>(module, path);
  }
  return nullptr;
}

}  // namespace qv::imaging
