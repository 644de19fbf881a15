#include "job/page.h"

#include <algorithm>
#include <exception>
#include <span>

#include "colour/color_converter.h"
#include "colour/lut_engine.h"
#include "job/band_image.h"
#include "job/formatter_bridge.h"
#include "job/inkjet_printer.h"
#include "halftone7/seven_ink_raster.h"
#include "job/margin.h"
#include "raster/raster.h"

namespace qv::imaging {
namespace {

constexpr DWORD kLineInches = 8;
// Converters beyond this leave the halftone, which takes every row in turn,
// the slowest stage all the same.
constexpr unsigned kMaxConverters = 4;

template <class E>
E asEnum(DWORD value, E last) {
  return value <= index(last) ? static_cast<E>(value) : last;
}

}  // namespace

Page::Page(Inkjet_Printer& printer) : printer_(printer) {}

Page::~Page() = default;

void Page::Engine_Deleter::operator()(Color_LUT_Engine* engine) const { Delete_Color_LUT_Engine(engine); }

DWORD Page::Start_Page(DWORD quality, DWORD documentType, DWORD algorithm) {
  mediaType_ = printer_.Media().Type();
  quality_ = quality;
  documentType_ = documentType;
  algorithm_ = algorithm;
  const Resolution_Row res = printer_.Row(quality);
  const std::optional<Margins> margins = Margin::Get_Margins(printer_.Media(), res.renderX, res.renderY);
  if (!margins) return 1;
  top_ = margins->top;
  bottom_ = margins->bottom;
  left_ = margins->left;
  right_ = margins->right;

  const bool started = printer_.Start_Page(top_, left_, bottom_, right_, documentType) == Inkjet_Printer::kStarted;
  const bool borderless = printer_.Is_Borderless();
  const Borderless_Values& bv = printer_.Borderless();
  if (borderless) {
    inputWidth_ = bv.width;
    outputWidth_ = Borderless_Output_Width(res.renderX, res.printX, bv.scaledWidth);
  } else {
    inputWidth_ = res.renderX * kLineInches;
    outputWidth_ = res.printX * kLineInches;
  }
  if (!started) return 1;

  try {
    if (printer_.Model().core.sevenInkRaster) {
      raster_ = std::make_unique<Seven_Ink_Raster>(printer_.Ink().Get_Inkset(), inputWidth_, outputWidth_, right_,
                                                   algorithm, documentType, mediaType_, quality);
    } else {
      auto standard = std::make_unique<Raster>(
          printer_.Model(), asEnum(printer_.Ink().Get_Inkset(), Inkset::Unknown), inputWidth_, outputWidth_, right_,
          res.renderX, res.printX, borderless, borderless ? bv.scaledWidth : res.renderX * kLineInches,
          asEnum(algorithm, Halftone_Algorithm::Automatic_Algorithm), asEnum(documentType, Document_Type::BUSINESS),
          asEnum(mediaType_, Media_Type::Greeting_Card), asEnum(quality, Print_Quality::Even_Better));
      standard_ = standard.get();
      raster_ = std::move(standard);
    }
  } catch (const std::exception&) {
    // No raster: close the formatter's page again so the job can go on.
    raster_.reset();
    standard_ = nullptr;
    printer_.End_Page();
    return 1;
  }
  if (borderless && standard_) standard_->Set_Scaling(bv.left, bv.right, bv.top, bv.bottom, bv.width, bv.height, bv.scaledWidth);
  sideBySide_ = printer_.Page_Threads() > 1 && !printer_.Traces();
  return 0;
}

void Page::Emit(const BYTE* line, DWORD outputLine, DWORD firstByte, DWORD endByte) {
  const DWORD lineBytes = DWORD{raster_->Plane_Count()} * raster_->Row_Bytes();
  printer_.Output_Strip(line, lineBytes, outputLine, firstByte, endByte);
}

template <class EmitLine>
void Page::Halftone_Source_Row(DWORD r, EmitLine emit) {
  const Resolution_Row res = printer_.Row(quality_);
  const bool borderless = printer_.Is_Borderless();
  Page_Raster& raster = *raster_;
  const uint8_t* buffer = nullptr;
  if (res.renderY == res.printY) {
    if (borderless && standard_) {
      uint16_t first = 0, end = 0;
      uint32_t out = 0;
      bool repeat = false;
      standard_->Halftone_Scaled_Row(&buffer, &first, &end, r, &out, &repeat, true);
      if (first < end) emit(buffer, out, first, end);
      if (repeat) emit(buffer, out + 1, first, end);
    } else {
      raster.Halftone_Row(&buffer, r);
      if (raster.First_Byte() < raster.End_Byte()) emit(buffer, r, raster.First_Byte(), raster.End_Byte());
    }
  } else if (res.renderY < res.printY) {
    for (const DWORD line : {2 * r, 2 * r + 1}) {
      if (borderless && standard_) {
        uint16_t first = 0, end = 0;
        uint32_t out = 0;
        bool repeat = false;
        standard_->Halftone_Scaled_Row(&buffer, &first, &end, line, &out, &repeat, true);
        if (first < end) emit(buffer, out, first, end);
        if (repeat) {
          uint32_t again = 0;
          standard_->Halftone_Scaled_Row(&buffer, &first, &end, out + 1, &again, &repeat, false);
          if (first < end) emit(buffer, again, first, end);
        }
      } else {
        raster.Halftone_Row(&buffer, line);
        if (raster.First_Byte() < raster.End_Byte()) emit(buffer, line, raster.First_Byte(), raster.End_Byte());
      }
    }
  }
  raster.Clear_Lines();
}

DWORD Page::Send_Band(DWORD x, DWORD y, Band_Image& image) {
  if (!raster_) return kNoConverter;
  const Color_Table_Resource table{printer_.Color_Table(), printer_.Color_Table_Bytes()};
  if (image.Create_Converter(mediaType_, raster_.get(), table, quality_, documentType_) != kConverterReady)
    return kNoConverter;
  if (y < lastRow_) return kBandAboveLastRow;
  if (image.Height() == 0) return kBandWithoutRows;

  if (sideBySide_) {
    if (!pipeline_) Start_Pipeline(image);
    const DWORD length = image.Length();
    for (DWORD m = 0; m < image.Height(); ++m) {
      const DWORD r = y + m;
      // A row the converter cannot take stores nothing, as Convert_Row does.
      const BYTE* pixels = length <= kMaxRowPixels && image.Converter() ? image.Row_Pixels(m) : nullptr;
      pipeline_->Add_Row(r, x, pixels, length);
      lastRow_ = r;
    }
    return kBandSent;
  }
  for (DWORD m = 0; m < image.Height(); ++m) {
    const DWORD r = y + m;
    image.Convert_Row(m, x);
    Halftone_Source_Row(r, [this](const BYTE* line, DWORD out, DWORD first, DWORD end) { Emit(line, out, first, end); });
    lastRow_ = r;
  }
  return kBandSent;
}

void Page::Start_Pipeline(Band_Image& image) {
  const Color_Converter& converter = *image.Converter();
  tableSlot_ = converter.Table_Slot();
  planeCount_ = std::min<DWORD>(converter.Plane_Count(), kMaxStoredPlanes);
  const unsigned workers = std::clamp(printer_.Page_Threads() - 2, 1u, kMaxConverters);
  engines_.clear();
  for (unsigned w = 0; w < workers; ++w) {
    engines_.emplace_back(converter.New_Engine(&tableSlot_));
    if (!engines_.back()) throw std::bad_alloc();
  }
  Page_Stages& stages = *this;
  const size_t lineBytes = size_t{raster_->Plane_Count()} * raster_->Row_Bytes();
  pipeline_ = std::make_unique<Page_Pipeline>(stages, workers, planeCount_, image.Length(), lineBytes);
}

void Page::Convert(unsigned worker, const BYTE* rgb, DWORD pixels, BYTE* planes) {
  Color_Converter::Convert_Pixels(*engines_[worker], rgb, pixels, planes);
}

void Page::Halftone(DWORD row, DWORD x, DWORD pixels, const BYTE* planes, Strip_Store& out) {
  if (planes != nullptr) {
    const uint8_t* rows[kMaxStoredPlanes] = {};
    for (DWORD p = 0; p < planeCount_; ++p) rows[p] = planes + size_t{p} * pixels;
    raster_->Store_Planes(x, pixels, std::span<const uint8_t* const>(rows, planeCount_));
  }
  const size_t lineBytes = size_t{raster_->Plane_Count()} * raster_->Row_Bytes();
  Halftone_Source_Row(row, [&](const BYTE* line, DWORD outputLine, DWORD first, DWORD end) {
    out.Add(line, lineBytes, outputLine, first, end);
  });
}

void Page::Write(const Strip_Store& strips) {
  for (const Strip_Store::Strip& s : strips.Strips())
    printer_.Output_Strip(strips.Line(s), static_cast<DWORD>(strips.Line_Bytes()), s.outputLine, s.firstByte,
                          s.endByte);
}

void Page::Finish_Rows() {
  if (pipeline_) pipeline_->Finish();
}

void Page::End_Page() {
  std::exception_ptr failed;
  if (pipeline_) {
    try {
      pipeline_->Finish();
    } catch (...) {
      failed = std::current_exception();
    }
    pipeline_.reset();
    engines_.clear();
  }
  raster_.reset();
  standard_ = nullptr;
  lastRow_ = 0;
  printer_.End_Page();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace qv::imaging
