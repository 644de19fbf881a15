// RGB_Image_32: one band of the caller's 24-bit RGB pixels (R, G, B per
// pixel), re-pointed at each band of a page. The pixels stay the caller's;
// the image owns the page's colour converter.
#pragma once

#include <memory>

#include "job/band_image.h"
#include "colour/color_converter.h"
#include "models/model.h"

namespace qv::imaging {

class RGB_Image_32 final : public Band_Image {
 public:
  // Colour mode starts at 1; the interface sets it for every band.
  RGB_Image_32(const ModelDescriptor& model, DWORD length, DWORD height, DWORD paddedRowLength,
               const BYTE* data);
  ~RGB_Image_32() override;

  // Points the image at the next band of the page; keeps the converter and
  // resets the colour mode to 1.
  void Rebind(DWORD length, DWORD height, DWORD paddedRowLength, const BYTE* data);

  void Dump(Trace_Monitor_Base* monitor) const override;
  DWORD Length() const override { return length_; }
  DWORD Height() const override { return height_; }
  // 0 stored; 1 missing raster, data or plane (or no converter); 2 the raster
  // refused the column.
  DWORD Convert_Row(DWORD row, DWORD x) override;
  const BYTE* Row_Pixels(DWORD row) const override;
  DWORD Create_Converter(DWORD mediaType, Page_Raster* raster, const Color_Table_Resource& colorTable,
                         DWORD quality, DWORD documentType) override;

  // Byte n (0..2: red, green, blue) of pixel x of row `row`; byte 3 and any
  // pixel outside the band read 0.
  BYTE Pixel_Byte_0(DWORD row, DWORD x) const { return Pixel_Byte(row, x, 0); }
  BYTE Pixel_Byte_1(DWORD row, DWORD x) const { return Pixel_Byte(row, x, 1); }
  BYTE Pixel_Byte_2(DWORD row, DWORD x) const { return Pixel_Byte(row, x, 2); }
  BYTE Pixel_Byte_3(DWORD row, DWORD x) const { return Pixel_Byte(row, x, 3); }
  DWORD Bytes_Per_Pixel() const { return 4; }

  void Set_Color_Mode(DWORD mode) { colour_mode_ = mode; }
  DWORD Color_Mode() const { return colour_mode_; }
  DWORD Padded_Row_Length() const { return padded_row_length_; }
  const BYTE* Data() const { return data_; }
  Color_Converter* Converter() const override { return converter_.get(); }

 private:
  BYTE Pixel_Byte(DWORD row, DWORD x, DWORD n) const;

  const ModelDescriptor& model_;
  DWORD colour_mode_ = 1;
  DWORD length_;
  DWORD height_;
  DWORD padded_row_length_;
  const BYTE* data_;
  std::unique_ptr<Color_Converter> converter_;
};

}  // namespace qv::imaging
