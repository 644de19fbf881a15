// The page margins on the formatter's 300-dpi grid.
#pragma once

#include <optional>

#include "job/media_info.h"

namespace qv::imaging {

// The formatter's grid, in dots per inch.
constexpr DWORD kGridDpi = 300;

struct Margins {
  DWORD top, bottom, left, right;
};

class Margin {
 public:
  // The media's margins (render dots at x by y dpi) divided down to 300 dpi,
  // truncating; nothing for a resolution below 300 dpi.
  static std::optional<Margins> Get_Margins(const Media_Info& media, DWORD xDpi, DWORD yDpi);
};

}  // namespace qv::imaging
