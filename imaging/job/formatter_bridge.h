// The core's side of the formatter calls: the output relay, the media-size
// codes and the borderless page geometry that the printer model writes into
// DVDATAREC.
#pragma once

#include <optional>

#include "formatter/dvdatarec.h"
#include "models/model.h"

namespace qv::imaging {

// pfnOutput of every DVDATAREC: forwards one block of printer bytes to the
// caller's Output_Callback (the context) and returns its write result. With no
// callback record or no write function the bytes go nowhere and the result is 0.
DWORD Relay_Output(void* outputCallback, const BYTE* data, DWORD length);

// bMediaSize for a paper-size index from the model's table; indexes past a
// shorter table (38 and 39 where L and 2L are unknown) leave `current`.
BYTE Media_Size_Code(const ModelDescriptor& model, DWORD paperSize, BYTE current);

// The borderless page: printable area and 2 mm overspill at each edge in
// render dots, and the widened swath on the 300-dpi grid.
struct Borderless_Geometry {
  DWORD width, height, scaledWidth;
  DWORD leftOverspill, rightOverspill, topOverspill, bottomOverspill;  // render dots
  WORD swathWidth;                                                     // 300-dpi units
  WORD wTopOverspill, wBottomOverspill, wLeftOverspill, wRightOverspill;
};

// Largest line, in dots, that the page's raster can hold.
inline constexpr DWORD kMaxLineDots = 0xFFFF;

// Geometry of a borderless page at render rx by ry dpi with the printable
// area top/left/bottom/right in 300-dpi units. Nothing when the area is
// inverted or a width (also the print width at printXDpi) does not fit the
// 16-bit fields of the record and the raster.
std::optional<Borderless_Geometry> Compute_Borderless(DWORD rx, DWORD ry, DWORD printXDpi, DWORD top, DWORD left,
                                                      DWORD bottom, DWORD right);

// Dots of one borderless output line: (print / render) × scaled width, rounded up to 8.
DWORD Borderless_Output_Width(DWORD renderXDpi, DWORD printXDpi, DWORD scaledWidth);

}  // namespace qv::imaging
