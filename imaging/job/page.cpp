#include "job/page.h"

#include <exception>

#include "job/band_image.h"
#include "job/formatter_bridge.h"
#include "job/inkjet_printer.h"
#include "halftone7/seven_ink_raster.h"
#include "job/margin.h"
#include "raster/raster.h"

namespace qv::imaging {
namespace {

constexpr DWORD kLineInches = 8;

template <class E>
E asEnum(DWORD value, E last) {
  return value <= index(last) ? static_cast<E>(value) : last;
}

}  // namespace

Page::Page(Inkjet_Printer& printer) : printer_(printer) {}

Page::~Page() = default;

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
  return 0;
}

void Page::Emit(const BYTE* line, DWORD outputLine, DWORD firstByte, DWORD endByte) {
  const DWORD lineBytes = DWORD{raster_->Plane_Count()} * raster_->Row_Bytes();
  printer_.Output_Strip(line, lineBytes, outputLine, firstByte, endByte);
}

DWORD Page::Send_Band(DWORD x, DWORD y, Band_Image& image) {
  if (!raster_) return kNoConverter;
  const Color_Table_Resource table{printer_.Color_Table(), printer_.Color_Table_Bytes()};
  if (image.Create_Converter(mediaType_, raster_.get(), table, quality_, documentType_) != kConverterReady)
    return kNoConverter;
  if (y < lastRow_) return kBandAboveLastRow;
  const Resolution_Row res = printer_.Row(quality_);
  if (image.Height() == 0) return kBandWithoutRows;

  const bool borderless = printer_.Is_Borderless();
  Page_Raster& raster = *raster_;
  const uint8_t* buffer = nullptr;
  for (DWORD m = 0; m < image.Height(); ++m) {
    const DWORD r = y + m;
    image.Convert_Row(m, x);
    if (res.renderY == res.printY) {
      if (borderless && standard_) {
        uint16_t first = 0, end = 0;
        uint32_t out = 0;
        bool repeat = false;
        standard_->Halftone_Scaled_Row(&buffer, &first, &end, r, &out, &repeat, true);
        if (first < end) Emit(buffer, out, first, end);
        if (repeat) Emit(buffer, out + 1, first, end);
      } else {
        raster.Halftone_Row(&buffer, r);
        if (raster.First_Byte() < raster.End_Byte()) Emit(buffer, r, raster.First_Byte(), raster.End_Byte());
      }
    } else if (res.renderY < res.printY) {
      for (const DWORD line : {2 * r, 2 * r + 1}) {
        if (borderless && standard_) {
          uint16_t first = 0, end = 0;
          uint32_t out = 0;
          bool repeat = false;
          standard_->Halftone_Scaled_Row(&buffer, &first, &end, line, &out, &repeat, true);
          if (first < end) Emit(buffer, out, first, end);
          if (repeat) {
            uint32_t again = 0;
            standard_->Halftone_Scaled_Row(&buffer, &first, &end, out + 1, &again, &repeat, false);
            if (first < end) Emit(buffer, again, first, end);
          }
        } else {
          raster.Halftone_Row(&buffer, line);
          if (raster.First_Byte() < raster.End_Byte())
            Emit(buffer, line, raster.First_Byte(), raster.End_Byte());
        }
      }
    }
    raster.Clear_Lines();
    lastRow_ = r;
  }
  return kBandSent;
}

void Page::End_Page() {
  raster_.reset();
  standard_ = nullptr;
  lastRow_ = 0;
  printer_.End_Page();
}

}  // namespace qv::imaging
