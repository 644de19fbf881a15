#include "halftone7/seven_ink_kernels.h"

#include <algorithm>

namespace qv::imaging::seven {
namespace {

constexpr uint32_t kNoiseMask = kNoiseColumns - 1;
constexpr uint32_t kMatrixMask = kMatrixSize - 1;
constexpr int kFullShift = 4;  // matrix values of planes 0..5 are v >> (4 - colour shift)

const Recipe_Tables kRecipes[kRecipeCount] = {
    {Threshold_Table_8, Noise_Class_Table_12, Weight_Table_W23},  // R1: rule set A
    {Threshold_Table_4, Noise_Class_Table_7, Weight_Table_W5},    // R2: B
    {Threshold_Table_2, Noise_Class_Table_3, Weight_Table_W56},   // R3: C
    {Threshold_Table_0, nullptr, Weight_Table_W89},               // R4: D
    {Threshold_Table_1, nullptr, Weight_Table_W8},                // R5: E
    {Seven_Ink_Threshold_680, nullptr, Weight_Table_F},           // R6: F
    {Seven_Ink_Threshold_2125, nullptr, Weight_Table_G},          // R7: G
    {Seven_Ink_Threshold_4165, nullptr, Weight_Table_H},          // R8: H
};

void setDot(uint8_t* row, size_t d) { row[d >> 3] |= static_cast<uint8_t>(0x80u >> (d & 7)); }

}  // namespace

const Recipe_Tables& Recipe(Recipe_Id id) { return kRecipes[static_cast<size_t>(id)]; }

void Diffuse_Reference(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line,
                       int32_t s, int32_t n) {
  if (n <= 0) return;
  const Seven_Ink_Layout& layout = m.Layout();
  const size_t width = static_cast<size_t>(m.Width());
  const size_t stride = m.Row_Stride();
  const size_t q = m.Dots_Per_Pixel();
  const bool both = m.Two_Pass() != 0 && layout.honours_two_pass;
  const bool odd = (line & 1) != 0;
  const size_t first = static_cast<size_t>(s) * q;
  const size_t end = static_cast<size_t>(s + n) * q;  // one past the last dot
  uint32_t p = m.Noise_Position();

  auto dot = [&](size_t d, size_t behind) {
    const auto x = static_cast<int32_t>(d / q);
    for (size_t k = 0; k < layout.lanes; ++k) {
      const Seven_Ink_Lane& lane = layout.lane[k];
      const unsigned v = Lane_Value(lane, input, width, x);
      if (Step(static_cast<int>(v) << Lane_Shift(m, lane), v, Recipe(lane.recipe), p, m.Running_Error(lane.slot),
               m.Error_Cell(lane.slot, d + 1), m.Error_Cell(lane.slot, behind)))
        setDot(output + lane.row * stride, d);
    }
    p = (p + 1) & kNoiseMask;
  };

  if (odd || both) {
    for (size_t d = first; d < end; ++d) dot(d, d);
    Fold_Guard(m, first, first + 1);
  }
  if (!odd || both) {
    for (size_t d = end; d-- > first;) dot(d, d + 2);
    Fold_Guard(m, end + 1, end);
  }
  m.Set_Noise_Position(p);
}

void Matrix_Path(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
                 int32_t n) {
  if (n <= 0) return;
  const Seven_Ink_Layout& layout = m.Layout();
  const size_t width = static_cast<size_t>(m.Width());
  const size_t stride = m.Row_Stride();
  const size_t q = m.Dots_Per_Pixel();
  const auto& matrix = Halftone_Matrices[m.Algorithm() == 2 ? 0 : 1][line & kMatrixMask];
  // Only the seven-plane kernel scales its colour planes down (v at colour
  // shift 4, v / 2 at 3); merged rows and plane 6 compare v itself.
  const bool scaled = m.Halftone_Mode() < kSevenInkModeCount &&
                      kSevenInkModes[m.Halftone_Mode()].kernel == Seven_Ink_Kernel::Diffuse_Seven_Planes;
  const int colourDown = std::clamp(kFullShift - static_cast<int>(m.Colour_Shift()), 0, 8);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = s + i;
    const uint8_t entry = matrix[static_cast<uint32_t>(x) & kMatrixMask];
    const size_t d = static_cast<size_t>(s) * q + static_cast<size_t>(i);
    for (size_t k = 0; k < layout.lanes; ++k) {
      const Seven_Ink_Lane& lane = layout.lane[k];
      unsigned v = Lane_Value(lane, input, width, x);
      if (scaled && !lane.plane6_shift) v >>= colourDown;
      if (v > entry) setDot(output + lane.row * stride, d);
    }
  }
}

void Upscale(Seven_Ink_Halftone_Module& m, const uint8_t* input, uint8_t* output, uint32_t line, int32_t s,
             int32_t n) {
  if (n <= 0) return;
  const Seven_Ink_Layout& layout = m.Layout();
  const size_t width = static_cast<size_t>(m.Width());
  const size_t stride = m.Row_Stride();
  const size_t capacity = stride * 8;  // dots a row holds; a start past 0 can push the last dot beyond
  uint32_t p = m.Noise_Position();

  auto dot = [&](int32_t x, size_t d, size_t behind) {
    for (size_t k = 0; k < layout.lanes; ++k) {
      const Seven_Ink_Lane& lane = layout.lane[k];
      const unsigned v = Lane_Value(lane, input, width, x);
      const int add = (static_cast<int>(v) << Lane_Shift(m, lane)) / 3;
      if (Step(add, v, Recipe(lane.recipe), p, m.Running_Error(lane.slot), m.Error_Cell(lane.slot, d + 1),
               m.Error_Cell(lane.slot, behind)) &&
          d < capacity)
        setDot(output + lane.row * stride, d);
    }
    p = (p + 1) & kNoiseMask;
  };

  const auto us = static_cast<size_t>(s);
  const auto un = static_cast<size_t>(n);
  if ((line & 1) != 0) {
    // Two dots for the 1st, 3rd, 5th ... pixel from the start, one for the others.
    const size_t h = us + (us + 1) / 2;
    size_t d = h;
    for (size_t i = 1; i <= un; ++i) {
      const auto x = static_cast<int32_t>(us + i - 1);
      dot(x, d, d);
      ++d;
      if (i % 2 == 1) {
        dot(x, d, d);
        ++d;
      }
    }
    Fold_Guard(m, h, h + 1);
  } else {
    // From the last dot of the forward pattern leftwards: two dots for the
    // pixels at an even count from the start, one for the others.
    const size_t top = (us + un) / 2 + 2 * ((us + un - 1) / 2) + 1;
    size_t d = top;
    for (size_t c = un; c >= 1; --c) {
      const auto x = static_cast<int32_t>(us + c - 1);
      dot(x, d, d + 2);
      --d;
      if (c % 2 == 0) {
        dot(x, d, d + 2);
        --d;
      }
    }
    Fold_Guard(m, top + 2, top + 1);
  }
  m.Set_Noise_Position(p);
}

}  // namespace qv::imaging::seven
