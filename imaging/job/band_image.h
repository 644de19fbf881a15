// The page pipeline's view of one band of the caller's pixels.
#pragma once

#include "colour/color_table.h"
#include "platform/types.h"

namespace qv::imaging {

class Color_Converter;
class Page_Raster;
class Trace_Monitor_Base;

// Results of Band_Image::Create_Converter.
enum : DWORD { kConverterReady = 0, kConverterFailed = 3 };

class Band_Image {
 public:
  virtual ~Band_Image() = default;

  // Trace section of the band; nothing when the monitor is null or disabled.
  virtual void Dump(Trace_Monitor_Base* monitor) const = 0;
  virtual DWORD Length() const = 0;
  virtual DWORD Height() const = 0;
  // Converts row `row` into the raster's input planes at column x.
  virtual DWORD Convert_Row(DWORD row, DWORD x) = 0;
  // The Length() pixels of row `row`, which Convert_Row converts; null when
  // it has none. They stay the caller's: valid until the call returns.
  virtual const BYTE* Row_Pixels(DWORD row) const = 0;
  // The converter Create_Converter made; null before.
  virtual Color_Converter* Converter() const = 0;
  // kConverterReady when the image has its converter (made now or before),
  // kConverterFailed when it cannot be made; a failed one is retried at the
  // next call. `colorTable` is the locked resource with its SizeofResource
  // (kColorTableSizeUnknown for a table the caller placed in the record).
  virtual DWORD Create_Converter(DWORD mediaType, Page_Raster* raster, const Color_Table_Resource& colorTable,
                                 DWORD quality, DWORD documentType) = 0;
};

}  // namespace qv::imaging
