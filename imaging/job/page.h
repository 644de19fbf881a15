// The per-page pipeline: fixes the page's resolution, margins and line widths
// at page start, then converts each pixel row to ink planes, halftones one or
// two output lines from it and hands every line with dots to the formatter.
// With more than one thread the stages run side by side (Page_Pipeline) and
// a row reaches the formatter after Send_Band has returned; End_Page waits
// for every row.
#pragma once

#include <memory>
#include <vector>

#include "job/page_pipeline.h"
#include "platform/types.h"

namespace qv::imaging {

class Band_Image;
class Color_LUT_Engine;
class Inkjet_Printer;
class Page_Raster;
class Raster;

class Page : private Page_Stages {
 public:
  // Send_Band results.
  static constexpr DWORD kBandSent = 0;
  static constexpr DWORD kBandAboveLastRow = 1;
  static constexpr DWORD kNoConverter = 3;
  static constexpr DWORD kBandWithoutRows = 4;

  explicit Page(Inkjet_Printer& printer);
  ~Page() override;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // 0 started (the page has its raster); 1 the formatter refused the page or
  // the raster could not be built (the formatter's page is then closed again).
  DWORD Start_Page(DWORD quality, DWORD documentType, DWORD algorithm);
  DWORD Send_Band(DWORD x, DWORD y, Band_Image& image);
  // Waits for the rows under way, frees the raster and ends the page at the
  // formatter; rethrows, after that, what a stage threw.
  void End_Page();
  // Waits until the rows sent so far have reached the formatter and their
  // bytes the caller, so the caller's thread may call the formatter itself;
  // rethrows what a stage threw.
  void Finish_Rows();

  DWORD Input_Width() const { return inputWidth_; }
  DWORD Output_Width() const { return outputWidth_; }
  DWORD Last_Row() const { return lastRow_; }
  bool Has_Raster() const { return raster_ != nullptr; }
  DWORD Algorithm() const { return algorithm_; }
  // The page's raster when it is the standard one (nullptr on a seven-ink page).
  const Raster* Current_Raster() const { return standard_; }
  const Page_Raster* Current_Page_Raster() const { return raster_.get(); }

 private:
  struct Engine_Deleter {
    void operator()(Color_LUT_Engine* engine) const;
  };

  void Emit(const BYTE* line, DWORD outputLine, DWORD firstByte, DWORD endByte);
  // Halftones the raster's input row as source row r and hands each line
  // with dots to emit(line, outputLine, firstByte, endByte); clears the lines.
  template <class EmitLine>
  void Halftone_Source_Row(DWORD r, EmitLine emit);
  void Start_Pipeline(Band_Image& image);
  void Convert(unsigned worker, const BYTE* rgb, DWORD pixels, BYTE* planes) override;
  void Halftone(DWORD row, DWORD x, DWORD pixels, const BYTE* planes, Strip_Store& out) override;
  void Write(const Strip_Store& strips) override;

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
  bool sideBySide_ = false;  // the page's stages run on threads of their own
  // Read by the workers' engines: the converter's table, which stays for the page.
  const BYTE* tableSlot_ = nullptr;
  DWORD planeCount_ = 0;
  std::vector<std::unique_ptr<Color_LUT_Engine, Engine_Deleter>> engines_;
  // Last: stopped before anything its threads use goes.
  std::unique_ptr<Page_Pipeline> pipeline_;
};

}  // namespace qv::imaging
