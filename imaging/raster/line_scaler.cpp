#include "raster/line_scaler.h"

#include <algorithm>
#include <cstring>

namespace qv::imaging {
namespace {

// total / extra rounded to the nearest (a remainder above half rounds up);
// the whole total when there is nothing to add.
uint32_t Period(uint32_t total, uint32_t extra) {
  if (extra == 0) return total;
  const uint32_t quotient = total / extra;
  return total % extra > extra / 2 ? quotient + 1 : quotient;
}

}  // namespace

void Line_Scaler::Configure(uint32_t top, uint32_t left, uint32_t right, uint32_t bottom, uint32_t image_width,
                            uint32_t image_height, uint32_t scaled_width, uint16_t plane_count) {
  top_ = top;
  left_ = left;
  right_ = right;
  bottom_ = bottom;
  image_width_ = image_width;
  image_height_ = image_height;
  scaled_width_ = scaled_width;
  plane_count_ = plane_count;
  vertical_extra_ = top + bottom;
  horizontal_extra_ = left + right;
  line_period_ = Period(image_height, vertical_extra_);
  column_period_ = Period(image_width, horizontal_extra_);
}

Line_Scaler::Mapped_Line Line_Scaler::Map_Line(uint32_t y) const {
  if (line_period_ == 0) return {y, false};
  const uint32_t doubled_before = y / line_period_;
  return {y + doubled_before, doubled_before != (y + 1) / line_period_};
}

Line_Scaler::Column_Span Line_Scaler::Expand_Columns(const uint8_t* input, size_t input_stride, uint32_t first,
                                                     uint32_t end, uint8_t* scaled) const {
  const uint32_t period = column_period_;
  const uint32_t scaled_first = period ? first + first / period : first;
  const uint32_t scaled_end = period ? end + end / period : end;
  if (first < end && scaled_first < scaled_width_) {
    for (uint16_t p = 0; p < plane_count_; ++p) {
      const uint8_t* src = input + p * input_stride;
      uint8_t* dst = scaled + static_cast<size_t>(p) * scaled_width_;
      uint32_t out = scaled_first;
      // Column x is doubled when x + 1 is a multiple of the period.
      uint32_t phase = period ? (first + 1) % period : 1;
      for (uint32_t x = first; x < end && out < scaled_width_; ++x) {
        const uint8_t v = src[x];
        dst[out++] = v;
        if (period && phase == 0 && out < scaled_width_) dst[out++] = v;
        if (period) phase = phase + 1 == period ? 0 : phase + 1;
      }
    }
  }
  return {std::min(scaled_first, scaled_width_), std::min(scaled_end, scaled_width_)};
}

}  // namespace qv::imaging
