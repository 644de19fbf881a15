// The LUT colour engine: 24-bit RGB rows to one byte per ink plane, through a
// 256-entry grey curve or trilinear interpolation in 17^3 grids (16.16 fixed
// point), with a direct-mapped cache of the last result per colour cell.
#pragma once

#include <cstdint>

#include "colour/color_table.h"
#include "models/kernel_path.h"
#include "platform/types.h"

namespace qv::imaging {

constexpr DWORD kLutCacheCells = 4096;
constexpr DWORD kLutCacheEmpty = 0xFF000000u;  // no 24-bit colour equals it
constexpr DWORD kLutMaxPlanes = 7;

// Which converters the inkset keys select: the standard set (0 grey, 1 CMY,
// 2 CMYK, 3 six inks) or the seven-ink set (0 grey, 1 seven inks).
enum class Lut_Converter_Set : uint8_t { Standard, Seven_Ink };

// Planes a key converts to in a set; 0 when the key converts nothing.
DWORD Lut_Planes_For_Key(Lut_Converter_Set set, DWORD inksetKey);

// The colour kernels: the portable one, and one for processors with AVX2 and
// FMA. An engine takes the fastest its processor runs; both give the same
// bytes.
enum class Lut_Kernel : uint8_t { Portable, Avx2 };
bool Lut_Kernel_Supported(Lut_Kernel kernel);
// The kernel a new engine takes on a kernel path: the portable one on the
// reference path or where the processor lacks AVX2. The cache is part of the
// engine's design, not a fast path: both kernels and both paths use it.
Lut_Kernel Lut_Kernel_For(KernelPath path);

// The engine's float copy of a table is a grid of 18 nodes per axis: node 17
// repeats node 16, so the step to the next node is the same on every axis
// and the interpolation needs no edge checks (the weight of a repeated node
// is always 0). The planes of a node lie side by side, padded to 4 or 8.
constexpr DWORD kLutPaddedPoints = kLutGridPoints + 1;
constexpr DWORD kLutPaddedNodes = kLutPaddedPoints * kLutPaddedPoints * kLutPaddedPoints;
constexpr DWORD kLutNodeFloats = 8;  // at most

class Color_LUT_Engine;
using Lut_Row_Fn = void (*)(Color_LUT_Engine&, const BYTE* pixels, BYTE* output, int start, int end);

// One per page. The table is read through `table_slot` at every Convert, so
// the owner may switch tables without rebuilding the engine. The cache
// survives rows and bands: the full 24-bit colour is the tag, so a hit is
// always exact.
class Color_LUT_Engine {
 public:
  Color_LUT_Engine(DWORD inksetKey, const BYTE* const* tableSlot, WORD planeStride,
                   Lut_Converter_Set set = Lut_Converter_Set::Standard);

  // Converts pixels start .. start+count-1 (pixel k at pixels + 3k; plane p
  // of it at output + p*stride + k). Nothing happens when start+count does
  // not exceed start as signed 16-bit values. Always returns 1.
  int Convert(const BYTE* pixels, BYTE* output, WORD start, WORD count);

  void Convert_Grey(const BYTE* pixels, BYTE* output, int start, int end);
  void Convert_CMY(const BYTE* pixels, BYTE* output, int start, int end);
  void Convert_CMYK(const BYTE* pixels, BYTE* output, int start, int end);
  void Convert_Six(const BYTE* pixels, BYTE* output, int start, int end);
  void Convert_Seven(const BYTE* pixels, BYTE* output, int start, int end);

  DWORD Inkset_Key() const { return inkset_key_; }
  WORD Plane_Stride() const { return plane_stride_; }
  // The converter may widen its row buffer for a longer band.
  void Set_Plane_Stride(WORD stride) { plane_stride_ = stride; }
  const BYTE* Table() const { return *table_slot_; }

  // Chooses the colour kernel (the grey curve has one only); false, and no
  // change, when this processor cannot run it. A new engine starts with
  // Lut_Kernel_For(kernelPath()).
  bool Use_Kernel(Lut_Kernel kernel);
  Lut_Kernel Kernel() const { return kernel_; }

 private:
  template <int Planes, Lut_Kernel K>
  friend void lutConvertColor(Color_LUT_Engine&, const BYTE*, BYTE*, int, int);
  template <int Planes>
  const float* Nodes_For(const BYTE* table);

  DWORD inkset_key_;
  const BYTE* const* table_slot_;
  WORD plane_stride_;
  Lut_Converter_Set set_;
  Lut_Kernel kernel_;
  Lut_Row_Fn convert_;  // chosen from the key, the set and the kernel
  alignas(64) DWORD cache_tags_[kLutCacheCells];
  // Plane p of a cell in byte p; byte 7 is never a plane (kLutMaxPlanes is 7),
  // so a conversion may mark a cell there while its result is being worked out.
  alignas(64) uint64_t cache_out_[kLutCacheCells];
  // The table at nodes_for_ as floats, node by node, made when a conversion
  // first meets that table: switching the slot costs one remake of the grid
  // at the next conversion, not one per pixel.
  const BYTE* nodes_for_ = nullptr;
  alignas(64) float nodes_[kLutPaddedNodes * kLutNodeFloats];
};

// Null when memory is exhausted.
Color_LUT_Engine* Create_Color_LUT_Engine(DWORD inksetKey, const BYTE* const* tableSlot, WORD planeStride,
                                          Lut_Converter_Set set = Lut_Converter_Set::Standard) noexcept;
void Delete_Color_LUT_Engine(Color_LUT_Engine* engine) noexcept;  // null allowed
int Run_Color_LUT_Engine(Color_LUT_Engine* engine, const BYTE* pixels, BYTE* output, WORD start,
                         WORD count);

// Plain reference of the same conversion, pixel by pixel without cache or
// precomputed tables; the engine must match it bit for bit.
void Convert_Reference(Lut_Converter_Set set, DWORD inksetKey, const BYTE* table, const BYTE* pixels,
                       BYTE* output, WORD stride, WORD start, WORD count);

}  // namespace qv::imaging
