// The multi-plane halftone kernel families (the CMY, CMYK and CMYKcm ink
// sets) chosen by one template over a plane-set trait. Each trait names its
// family's fast selectors (template instances, chosen once per page) and the
// plain references they must match bit for bit: rows, error lines, carries
// and noise position.
//
// The module's Halftone_CMY, Halftone_CMYK and Halftone_CMYKcm members and
// their Two_Bit and Mode_11 forms are the instances these choose.
#pragma once

#include <cstdint>

#include "halftone/halftone_module.h"
#include "models/kernel_path.h"

namespace qv::imaging {

// Rows C, M, Y; two-bit: C1, C2, M1, M2, Y1, Y2 (small, large); kind 11: the
// two-bit layout with only C1, M1 and Y1 written.
struct CMY_Planes {
  static constexpr Halftone_Ink kInk = Halftone_Ink::CMY;
  static constexpr int kInputPlanes = 3;
  static constexpr int kPlainRows = 3;
  static constexpr int kTwoBitRows = 6;
  static constexpr bool kHasMode11 = true;
  static Halftone_Kernel Fast_Plain(const Halftone_Module& m);
  static Halftone_Kernel Fast_Two_Bit(const Halftone_Module& m);
  static Halftone_Kernel Fast_Mode_11(const Halftone_Module& m);
  static Halftone_Kernel Reference(Halftone_Kernel_Variant v);
};

// Rows C, M, Y, K; two-bit: the six CMY rows, then K; kind 11: as two-bit
// with C2, M2 and Y2 clear. Black is halftoned on its own.
struct CMYK_Planes {
  static constexpr Halftone_Ink kInk = Halftone_Ink::CMYK;
  static constexpr int kInputPlanes = 4;
  static constexpr int kPlainRows = 4;
  static constexpr int kTwoBitRows = 7;
  static constexpr bool kHasMode11 = true;
  static Halftone_Kernel Fast_Plain(const Halftone_Module& m);
  static Halftone_Kernel Fast_Two_Bit(const Halftone_Module& m);
  static Halftone_Kernel Fast_Mode_11(const Halftone_Module& m);
  static Halftone_Kernel Reference(Halftone_Kernel_Variant v);
};

// Input planes C, M, Y, K, c, m. Rows C, M, Y, c, m, K; two-bit: C1 to Y2,
// then c, m, K. No kind-11 member: the raster never asks for one.
struct CMYKcm_Planes {
  static constexpr Halftone_Ink kInk = Halftone_Ink::CMYKcm;
  static constexpr int kInputPlanes = 6;
  static constexpr int kPlainRows = 6;
  static constexpr int kTwoBitRows = 9;
  static constexpr bool kHasMode11 = false;
  static Halftone_Kernel Fast_Plain(const Halftone_Module& m);
  static Halftone_Kernel Fast_Two_Bit(const Halftone_Module& m);
  static Halftone_Kernel Reference(Halftone_Kernel_Variant v);
};

// Output rows a family's variant writes.
template <class Planes>
constexpr int Colour_Rows(Halftone_Kernel_Variant v) {
  return v == Halftone_Kernel_Variant::Plain ? Planes::kPlainRows : Planes::kTwoBitRows;
}

// The instance for the module's variant, algorithm, table set, sub-dots and
// rules on the given path; null where the family has no member.
template <class Planes>
Halftone_Kernel Select_Colour_Kernel(const Halftone_Module& m, KernelPath path) {
  const Halftone_Kernel_Variant v = Halftone_Variant(m);
  if (v == Halftone_Kernel_Variant::Mode_11 && !Planes::kHasMode11) return nullptr;
  if (path == KernelPath::Reference) return Planes::Reference(v);
  switch (v) {
    case Halftone_Kernel_Variant::Two_Bit: return Planes::Fast_Two_Bit(m);
    case Halftone_Kernel_Variant::Mode_11:
      if constexpr (Planes::kHasMode11) return Planes::Fast_Mode_11(m);
      return nullptr;
    case Halftone_Kernel_Variant::Plain: break;
  }
  return Planes::Fast_Plain(m);
}

}  // namespace qv::imaging
