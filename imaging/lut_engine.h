// The LUT colour engine: 24-bit RGB rows to one byte per ink plane, through a
// 256-entry grey curve or trilinear interpolation in 17^3 grids (16.16 fixed
// point), with a direct-mapped cache of the last result per colour cell.
#pragma once

#include <cstdint>

#include "color_table.h"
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

// Floats per grid node in the engine's node-major copy of a table: the
// planes of a node side by side, padded to whole vectors of four.
constexpr DWORD kLutNodeFloats = 8;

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

 private:
  template <int Planes>
  friend void lutConvertColor(Color_LUT_Engine&, const BYTE*, BYTE*, int, int);
  template <int Planes>
  const float* Nodes_For(const BYTE* table);

  DWORD inkset_key_;
  const BYTE* const* table_slot_;
  WORD plane_stride_;
  Lut_Row_Fn convert_;  // chosen once from the key and the set
  alignas(64) DWORD cache_tags_[kLutCacheCells];
  alignas(64) BYTE cache_out_[kLutCacheCells][8];  // kLutMaxPlanes used at most
  // The table at nodes_for_ as floats, node by node, made when a conversion
  // first meets that table: switching the slot costs one remake of 4913
  // nodes at the next conversion, not one per pixel.
  const BYTE* nodes_for_ = nullptr;
  alignas(64) float nodes_[kLutPlaneBytes * kLutNodeFloats];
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
