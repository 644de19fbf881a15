// Stretches a borderless page's image over the page and its overspill by
// doubling one column in every column period and one line in every line period.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::imaging {

// Borderless overspill at each edge: 2 mm, render dpi x 0.07874 truncated
// (23 at 300 dpi, 47 at 600 dpi).
constexpr uint32_t Overspill_For_Dpi(uint32_t dpi) { return dpi * 7874u / 100000u; }

class Line_Scaler {
 public:
  struct Mapped_Line {
    uint32_t output_line;
    bool repeat;  // emit the line once more at output_line + 1
  };
  struct Column_Span {
    uint32_t first;
    uint32_t end;
  };

  virtual ~Line_Scaler() = default;

  void Configure(uint32_t top, uint32_t left, uint32_t right, uint32_t bottom, uint32_t image_width,
                 uint32_t image_height, uint32_t scaled_width, uint16_t plane_count);

  // Output line of source line y, and whether it is doubled.
  Mapped_Line Map_Line(uint32_t y) const;

  // Copies columns [first, end) of every plane (input stride `input_stride`)
  // into the scaled rows (stride scaled_width), doubling one column per
  // period, and returns the scaled span. Writes stop at the end of each
  // scaled row, so a period rounded down cannot run past it.
  Column_Span Expand_Columns(const uint8_t* input, size_t input_stride, uint32_t first, uint32_t end,
                             uint8_t* scaled) const;

  uint32_t Top() const { return top_; }
  uint32_t Left() const { return left_; }
  uint32_t Right() const { return right_; }
  uint32_t Bottom() const { return bottom_; }
  uint32_t Vertical_Extra() const { return vertical_extra_; }
  uint32_t Horizontal_Extra() const { return horizontal_extra_; }
  uint32_t Image_Width() const { return image_width_; }
  uint32_t Image_Height() const { return image_height_; }
  uint16_t Plane_Count() const { return plane_count_; }
  uint32_t Scaled_Width() const { return scaled_width_; }
  uint32_t Line_Period() const { return line_period_; }
  uint32_t Column_Period() const { return column_period_; }

 private:
  uint32_t top_ = 0;
  uint32_t left_ = 0;
  uint32_t right_ = 0;
  uint32_t bottom_ = 0;
  uint32_t vertical_extra_ = 0;
  uint32_t horizontal_extra_ = 0;
  uint32_t image_width_ = 0;
  uint32_t image_height_ = 0;
  uint16_t plane_count_ = 0;
  uint32_t scaled_width_ = 0;
  uint32_t line_period_ = 0;
  uint32_t column_period_ = 0;
};

}  // namespace qv::imaging
