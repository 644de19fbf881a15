#include "job/margin.h"

namespace qv::imaging {

std::optional<Margins> Margin::Get_Margins(const Media_Info& media, DWORD xDpi, DWORD yDpi) {
  if (xDpi < kGridDpi || yDpi < kGridDpi) return std::nullopt;
  const DWORD ys = yDpi / kGridDpi, xs = xDpi / kGridDpi;
  return Margins{media.Top_Margin() / ys, media.Bottom_Margin() / ys, media.Left_Margin() / xs,
                 media.Right_Margin() / xs};
}

}  // namespace qv::imaging
