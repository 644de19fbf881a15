// What painting (gdi32) hands the windows and the dialog host above it:
// the largest bitmap, and the record of a string a context drew.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace qv::platform::gdi {

// The largest side of a bitmap, and so of a bitmap resource.
inline constexpr uint32_t kMaxBitmapSide = 8192;

// A string drawn, where (in the coordinates of the context that drew it)
// and with which font; controlId is the control whose item was drawn (0:
// the dialog itself or a context of no window).
struct DrawnText {
  std::u16string text;
  INT x = 0;
  INT y = 0;
  LONG height = 0;
  LONG width = 0;
  LONG weight = 0;
  std::u16string face;
  INT controlId = 0;
};

}  // namespace qv::platform::gdi
