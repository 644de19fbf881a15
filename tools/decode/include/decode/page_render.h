// Draws a decoded page as a person would see the sheet: every dot as the drop
// it is under the ink model (picture/ink_model.h), averaged over each picture
// pixel in linear light and written as sRGB. The preview, the decoder's
// pictures and the simulated printer draw through this one function.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/decoder.h"
#include "picture/rgb_image.h"

namespace qv::decode {

// Where the planes lie on the picture.
struct PictureFrame {
  uint32_t width = 0, height = 0;  // picture pixels
  uint32_t pixelsPerInch = 0;      // both ways; at most the planes' own resolution gives one dot per pixel
  // The planes' first column and row, counted in the planes' dots and rows
  // from the picture's top-left corner (the printable area's offset on a sheet).
  uint64_t left = 0, top = 0;
};

// Print-mode codes whose colour pen lays C, M and Y as two drop sizes: a
// position fired once holds a small drop, fired again a large one.
bool hasTwoDropSizes(int32_t printModeCode);

// The picture of a page; paper white where no dot falls.
picture::RgbImage renderPage(const DecodedPage& page, const PictureFrame& frame);

// The frame of a page drawn on its own: the planes' extent at their line
// resolution, square pixels.
PictureFrame ownFrame(const DecodedPage& page);

}  // namespace qv::decode
