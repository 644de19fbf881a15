#include "formatter_job.h"

#include <algorithm>
#include <cstring>

#include "global_memory.h"

namespace qv::formatter {

namespace {

constexpr BYTE kSkewAdjustWithoutPattern = 2;
constexpr BYTE kSkewPattern = 0xF0;
constexpr BYTE kPrinterIdAlias = 3;  // starts documents as printer id 1
constexpr int32_t kMediaSizeBanner = 3;
constexpr int32_t kMediaTypeThickPaper = 2;  // rh pages end 18 lines early on it
constexpr DWORD kThickPaperLines = 18;

struct QualityRow {
  BYTE multiplier;
  int32_t resolutionCode;
};

BYTE printerIdOf(const DVDATAREC& r) { return r.bPrinterId == kPrinterIdAlias ? 1 : r.bPrinterId; }

QualityRow qualityRow(const ModelDescriptor& model, const DVDATAREC& r) {
  const bool paired = model.formatter.pairedLines;
  switch (r.bQuality) {
    case 0: case 1: return {1, 0};
    case 2: return {2, 1};
    case 3: case 4:
      if (paired) return {4, r.bMediaType == 0 ? 3 : 2};
      if (model.isFamilyA() && printerIdOf(r) == 1 && r.bColorPlanes == 6 && r.bMediaType == 2) return {4, 10};
      return {4, 2};
    case 5:
      if (paired) return {8, r.bMediaType == 0 ? 7 : 8};
      return {8, 4};
    case 6: return model.isFamilyA() ? QualityRow{16, 9} : QualityRow{2, 1};
    default: return {2, 1};
  }
}

DWORD limitScale(int32_t resolutionCode) {
  switch (resolutionCode) {
    case 1: case 3: case 5: case 7: return 2;
    case 2: case 4: case 6: case 8: case 9: case 10: return 4;
    default: return 1;
  }
}

}  // namespace

int32_t mediaSizeClass(const ModelDescriptor& model, BYTE size, BYTE printerId) {
  if (model.formatter.photoSizesByPrinterId && (size == 18 || size == 19 || size == 22 || size == 51 || size == 52))
    return printerId == 1 ? 1 : 0;
  if (size == 7 || size == 8 || size == 35) return 1;
  if ((size >= 9 && size <= 17) || (size >= 23 && size <= 28) || (size >= 32 && size <= 34) ||
      (size >= 39 && size <= 46) || size == 253)
    return 2;
  if (size == 20 || size == 21 || size == 254) return kMediaSizeBanner;
  return 0;
}

int32_t printModeCodeFor(const ModelDescriptor& model, BYTE planes, BYTE q, BYTE bpp, BYTE mediaType) {
  const bool rhRules = model.formatter.pairedLines;
  switch (planes) {
    case 1: return 10;
    case 3:
    case 4: {
      const int32_t base = planes == 3 ? 11 : 12;
      if (q == 0) return base;
      if (q == 2) {
        if (rhRules) return planes == 3 ? (mediaType == 0 ? 16 : 18) : (mediaType == 0 ? 17 : 19);
        if (bpp == 1) return base;
        if (bpp == 2) return base + 2;
        return 10;
      }
      if (q == 4 || q == 5) return rhRules ? (planes == 3 ? 16 : 17) : base;
      if (q == 6) return model.isFamilyA() ? base : 10;
      return 10;
    }
    case 6:
      if (rhRules) return 10;
      if (q == 2 && bpp == 2) return 20;
      if (q == 0) return 15;
      break;
    default:
      break;
  }
  if (!rhRules && (q == 4 || q == 5 || (q == 6 && model.isFamilyA()))) return 15;
  return 10;
}

FormatterJob::~FormatterJob() {
  globalDelete(document_);
  globalRelease(heldLine_);
}

WORD FormatterJob::StartDoc(const ModelDescriptor& model, DVDATAREC* r, CommandWriterFactory makeWriter) {
  FormatterJob* job = globalNew<FormatterJob>();
  r->bBlackSkewPattern = r->bBlackSkewAdjust == kSkewAdjustWithoutPattern ? 0 : kSkewPattern;
  if (!job) return 0;
  r->hFormatterJob = job;
  job->pairedLines_ = model.formatter.pairedLines;
  job->context_ = r->pOutputContext;
  job->document_ = globalNew<FormatterDocument>(model, makeWriter);
  if (!job->document_) {
    job->failed_ = 1;
    return 0;
  }
  AlignmentInput alignment;
  alignment.blackSkewAdjust = r->bBlackSkewAdjust;
  alignment.blackSkewPattern = r->bBlackSkewPattern;
  alignment.verticalAdj = r->bVerticalAdj;
  alignment.horizontalAdj = r->bHorizontalAdj;
  alignment.monoBidiDraftAlign = r->bMonoBidiDraftAlign;
  alignment.colourBidiDraftAlign = r->bColorBidiDraftAlign;
  alignment.monoBidiAlign = r->bMonoBidiAlign;
  alignment.colourBidiAlign = r->bColorBidiAlign;
  alignment.printerId = model.isFamilyA() ? printerIdOf(*r) : 0;
  return job->document_->StartDoc(r->pOutputContext, r->pfnOutput, alignment) & 0xFF;
}

WORD FormatterJob::StartPage(const ModelDescriptor& model, DVDATAREC* r) {
  const QualityRow quality = qualityRow(model, *r);
  dotMultiplier_ = quality.multiplier;
  const DWORD lineDots = DWORD{r->wSwathWidth} * dotMultiplier_;
  const int32_t mediaType = r->bMediaType >= 1 && r->bMediaType <= 5 ? r->bMediaType : 0;
  const int32_t sizeClass = mediaSizeClass(model, r->bMediaSize, printerIdOf(*r));

  // Computed in 64 bits: a banner page plus its overspills must not wrap.
  uint64_t limit = sizeClass == kMediaSizeBanner ? 0 : r->dwBottomRasterLineNumber;
  // The overspills lengthen a page with a limit; "no limit" stays no limit.
  if (model.isFamilyA() && r->bBorderless && limit != 0) limit += uint64_t{r->wTopOverspill} + r->wBottomOverspill;
  if (model.formatter.pairedLines && mediaType == kMediaTypeThickPaper && limit != 0)
    limit = limit > kThickPaperLines ? limit - kThickPaperLines : 1;
  const int32_t sourceClass = r->bMediaSource == 0 ? 0 : r->bMediaSource == 3 ? 2 : r->bMediaSource == 5 ? 3 : 1;
  const int32_t documentClass = r->bDocumentType == 2 ? 2 : 0;
  const int32_t printMode = printModeCodeFor(model, r->bColorPlanes, r->bQuality, r->bBitsPerPixel, r->bMediaType);
  r->wRasterType = static_cast<WORD>(printMode);
  limit *= limitScale(quality.resolutionCode);

  resolutionCode_ = static_cast<DWORD>(quality.resolutionCode);
  printModeCode_ = static_cast<DWORD>(printMode);
  mediaTypeClass_ = static_cast<DWORD>(mediaType);
  pageLimit_ = static_cast<DWORD>(std::min<uint64_t>(limit, UINT32_MAX));
  const DWORD planeBytes = lineDots / 8;
  heldSize_ = planeBytes * (printMode == 16 ? 6 : printMode == 17 ? 7 : 1);
  heldNumber_ = -1;

  const DWORD rowBytes = (lineDots + 7) / 8;
  if (rowBytes % 2 != 0 || rowBytes * 8 != lineDots || rowBytes > 0xFFFF) return 0;
  rowBytes_ = static_cast<WORD>(rowBytes);
  stride_ = DWORD{static_cast<WORD>((r->wSwathWidth + 7) / 8)} * dotMultiplier_;
  nextLine_ = 0;
  context_ = r->pOutputContext;
  if (!document_) {
    failed_ = 1;
    return 0;
  }
  // The held copy of a paired mode is as long as the line it holds.
  if (IsPairedMode() && heldCapacity_ < heldSize_) {
    globalRelease(heldLine_);
    heldLine_ = static_cast<BYTE*>(globalAllocate(heldSize_));
    heldCapacity_ = heldLine_ ? heldSize_ : 0;
    if (!heldLine_) return 0;
  }

  PageRequest page;
  page.topMargin = r->wTopMargin;
  page.leftMargin = r->wLeftMargin;
  page.mediaTypeClass = mediaType;
  page.mediaSizeClass = sizeClass;
  page.mediaSourceClass = sourceClass;
  page.documentTypeClass = documentClass;
  page.resolutionCode = quality.resolutionCode;
  page.printModeCode = printMode;
  page.compress = r->bCompress;
  page.pageLengthLimit = pageLimit_;
  page.paperWidth = r->dwPaperWidth;
  page.rowBytes = rowBytes_;
  page.blackOnEnvelopes = r->bBlackOnEnvelopes;
  page.edgeDetect = r->bEdgeDetect;
  if (model.isFamilyA()) {
    page.pageOption = r->bPageOption;
    page.borderless = r->bBorderless;
    page.overspill[0] = r->wTopOverspill;
    page.overspill[1] = r->wBottomOverspill;
    page.overspill[2] = r->wLeftOverspill;
    page.overspill[3] = r->wRightOverspill;
  }
  return document_->StartPage(r->pOutputContext, r->pfnOutput, page) & 0xFF;
}

bool FormatterJob::IsPairedMode() const {
  return pairedLines_ && (resolutionCode_ == 3 || resolutionCode_ == 5 || resolutionCode_ == 7);
}

void FormatterJob::Feed(const BYTE* line, DWORD number, DWORD first, DWORD end) {
  if (number > nextLine_) document_->SkipLines(context_, number - nextLine_);
  document_->AddLine(context_, line, number, first, end, stride_);
  nextLine_ = number + 1;
}

void FormatterJob::FeedHeld() {
  if (heldNumber_ < 0) return;
  Feed(heldLine_, static_cast<DWORD>(heldNumber_), heldFirst_, heldEnd_);
  heldNumber_ = -1;
}

WORD FormatterJob::OutputStrip(const BYTE* line, DWORD y, DWORD first, DWORD end) {
  // A page whose set-up failed takes no lines: accepting them would report
  // dots as printed that never reach the writer.
  if (failed_ || !document_ || !document_->PageReady()) return 0;
  const bool paired = IsPairedMode();
  const DWORD number = paired ? y / 2 : y;
  const bool holdIt = paired && y % 2 == 0;
  if (paired && mediaTypeClass_ == kMediaTypeThickPaper && pageLimit_ != 0 && number > pageLimit_) return 1;
  if (number < nextLine_ || (pageLimit_ != 0 && number > pageLimit_)) return 0;
  if (number == UINT32_MAX) return 0;  // no line can follow it: next line would wrap to 0

  if (heldNumber_ >= 0 && (holdIt || static_cast<DWORD>(heldNumber_) != number)) FeedHeld();
  if (!holdIt) {
    Feed(line, number, first, end);
    heldNumber_ = -1;
    return 1;
  }
  if (line && heldLine_) std::memcpy(heldLine_, line, std::min(heldSize_, heldCapacity_));
  heldNumber_ = static_cast<int32_t>(number);
  heldFirst_ = static_cast<WORD>(first);
  heldEnd_ = static_cast<WORD>(end);
  return 1;
}

void FormatterJob::EndPage() {
  if (heldNumber_ >= 0 && document_) FeedHeld();
  if (!document_) {
    failed_ = 1;
    return;
  }
  if (!document_->EndPage(context_)) failed_ = 1;
}

void FormatterJob::GetInkUsage(DWORD* inkUsage) const {
  if (document_) document_->GetInkUsage(inkUsage);
}

void FormatterJob::EndDoc(BYTE abort) {
  globalRelease(heldLine_);
  heldLine_ = nullptr;
  heldCapacity_ = 0;
  if (document_) document_->EndDoc(context_, abort);
}

void FormatterJob::ProductReturns() const {
  if (document_) document_->Park();
}

}  // namespace qv::formatter
