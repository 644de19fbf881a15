// The core's side of the formatter calls: the output relay, the media-size
// codes and the borderless page geometry that the printer model writes into
// DVDATAREC.
#pragma once

#include <optional>
#include <vector>

#include "formatter/dvdatarec.h"
#include "models/model.h"

namespace qv::imaging {

// pfnOutput of every DVDATAREC: forwards one block of printer bytes to the
// caller's Output_Callback (the context) and returns its write result. With no
// callback record or no write function the bytes go nowhere and the result is 0.
DWORD Relay_Output(void* outputCallback, const BYTE* data, DWORD length);

// The printer's bytes that the formatter writes on a page's own thread,
// held there until the caller's thread hands them on: the caller's
// callback is called on the caller's thread only, in the bytes' order.
class Output_Hold {
 public:
  // While a Capture lives, Relay_Output on its thread keeps the bytes in
  // `hold`, and answers that every byte was taken.
  class Capture {
   public:
    explicit Capture(Output_Hold& hold);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

   private:
    Output_Hold* previous_;
  };

  // Hands the held bytes on as they were written, through their callbacks,
  // and empties the hold. False when a write took fewer bytes than it was
  // given: what follows it is dropped, as the receiver takes no more.
  bool Deliver();
  bool Empty() const { return writes_.empty(); }

 private:
  friend DWORD Relay_Output(void* outputCallback, const BYTE* data, DWORD length);
  void Keep(void* outputCallback, const BYTE* data, DWORD length);

  struct Write {
    void* outputCallback;
    DWORD length;
  };
  std::vector<Write> writes_;
  std::vector<BYTE> bytes_;
};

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
