// The per-page pipeline: fixes the page's resolution, margins and line widths
// at page start, then converts each pixel row to ink planes, halftones one or
// two output lines from it and hands every line with dots to the formatter.
#pragma once

#include <memory>

#include "platform/types.h"

namespace qv::imaging {

class Band_Image;
class Inkjet_Printer;
class Page_Raster;
class Raster;

class Page {
 public:
  // Send_Band results.
  static constexpr DWORD kBandSent = 0;
  static constexpr DWORD kBandAboveLastRow = 1;
  static constexpr DWORD kNoConverter = 3;
  static constexpr DWORD kBandWithoutRows = 4;

  explicit Page(Inkjet_Printer& printer);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // 0 started (the page has its raster); 1 the formatter refused the page or
  // the raster could not be built (the formatter's page is then closed again).
  DWORD Start_Page(DWORD quality, DWORD documentType, DWORD algorithm);
  DWORD Send_Band(DWORD x, DWORD y, Band_Image& image);
  // Frees the raster and ends the page at the formatter.
  void End_Page();

  DWORD Input_Width() const { return inputWidth_; }
  DWORD Output_Width() const { return outputWidth_; }
  DWORD Last_Row() const { return lastRow_; }
  bool Has_Raster() const { return raster_ != nullptr; }
  DWORD Algorithm() const { return algorithm_; }
  // The page's raster when it is the standard one (nullptr on a seven-ink page).
  const Raster* Current_Raster() const { return standard_; }
  const Page_Raster* Current_Page_Raster() const { return raster_.get(); }

 private:
  void Emit(const BYTE* line, DWORD outputLine, DWORD firstByte, DWORD endByte);

  Inkjet_Printer& printer_;
  DWORD top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  DWORD lastRow_ = 0;
  DWORD inputWidth_ = 0;
  DWORD outputWidth_ = 0;
  std::unique_ptr<Page_Raster> raster_;
  Raster* standard_ = nullptr;  // raster_ when the model takes the standard raster
  DWORD mediaType_ = 0;
  DWORD quality_ = 0;
  DWORD documentType_ = 0;
  DWORD algorithm_ = 0;
};

}  // namespace qv::imaging
