#include "formatter_job.h"

#include <algorithm>
#include <cstring>

#include "global_memory.h"

namespace qv::formatter {

namespace {

constexpr BYTE kSkewAdjustWithoutPattern = 2;
constexpr BYTE kSkewPattern = 0xF0;
constexpr int32_t kMediaTypeThickPaper = 2;  // cut short by FormatterRules::cutsThickPaper
constexpr DWORD kThickPaperLines = 18;
constexpr BYTE kSixPlanes = 6;
constexpr BYTE kMediaTypeSpecialPhoto = 2;
constexpr size_t kAboveLastQuality = 7;  // the row of every bQuality above 6

BYTE printerIdOf(const DVDATAREC& r) { return r.bPrinterId == kPrinterIdAlias ? kPrinterIdAltSteps : r.bPrinterId; }

bool holds(QualityCondition when, const DVDATAREC& r, bool readsRecordTail) {
  switch (when) {
    case QualityCondition::Never: return false;
    case QualityCondition::PlainMedia: return r.bMediaType == 0;
    case QualityCondition::SpecialSixInkPhoto:
      return readsRecordTail && printerIdOf(r) == kPrinterIdAltSteps && r.bColorPlanes == kSixPlanes &&
             r.bMediaType == kMediaTypeSpecialPhoto;
  }
  return false;
}

struct PageQuality {
  BYTE multiplier;
  int32_t resolutionCode;
};

PageQuality pageQuality(const FormatterRules& rules, const DVDATAREC& r) {
  const auto rows = rules.qualityRows;
  const QualityRow& row = rows[std::min<size_t>(r.bQuality, rows.size() - 1)];
  return {row.multiplier, holds(row.when, r, rules.readsRecordTail) ? row.codeWhen : row.resolutionCode};
}

// The held copy of a paired mode carries every plane of the line.
DWORD heldPlanes(int32_t printMode) {
  switch (printMode) {
    case kModeCmyHigh: return 6;
    case kModeCmykHigh: return 7;
    default: return 1;
  }
}

}  // namespace

int32_t mediaSizeClass(const ModelDescriptor& model, BYTE size, BYTE printerId) {
  for (const MediaSizeRow& row : model.formatter.mediaSizeClasses) {
    if (size < row.first || size > row.last) continue;
    if (row.printerId >= 0 && row.printerId != printerId) continue;
    return row.sizeClass;
  }
  return kSizeOrdinary;
}

int32_t printModeCodeFor(const ModelDescriptor& model, BYTE planes, BYTE q, BYTE bpp, BYTE mediaType) {
  const uint8_t qualityBitOf = qualityBit(std::min<int>(q, kAboveLastQuality));
  for (const PrintModeRow& row : model.formatter.printModeRows) {
    if (row.planes != 0 && row.planes != planes) continue;
    if (!(row.qualities & qualityBitOf)) continue;
    if (row.bitsPerPixel != 0 && row.bitsPerPixel != bpp) continue;
    if (row.plainMedia >= 0 && (row.plainMedia == 1) != (mediaType == 0)) continue;
    return row.code;
  }
  return kModeBlack;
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
  job->rules_ = &model.formatter;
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
  alignment.printerId = model.formatter.readsRecordTail ? printerIdOf(*r) : kPrinterIdPlain;
  return job->document_->StartDoc(r->pOutputContext, r->pfnOutput, alignment) & 0xFF;
}

WORD FormatterJob::StartPage(const ModelDescriptor& model, DVDATAREC* r) {
  const FormatterRules& rules = model.formatter;
  const PageQuality quality = pageQuality(rules, *r);
  dotMultiplier_ = quality.multiplier;
  const DWORD lineDots = DWORD{r->wSwathWidth} * dotMultiplier_;
  const int32_t mediaType = r->bMediaType >= 1 && r->bMediaType <= 5 ? r->bMediaType : 0;
  const int32_t sizeClass =
      mediaSizeClass(model, r->bMediaSize, rules.readsRecordTail ? printerIdOf(*r) : kPrinterIdPlain);

  // Computed in 64 bits: a banner page plus its overspills must not wrap.
  uint64_t limit = sizeClass == kSizeBanner ? 0 : r->dwBottomRasterLineNumber;
  // The overspills lengthen a page with a limit; "no limit" stays no limit.
  if (rules.readsRecordTail && r->bBorderless && limit != 0) limit += uint64_t{r->wTopOverspill} + r->wBottomOverspill;
  if (rules.cutsThickPaper && mediaType == kMediaTypeThickPaper && limit != 0)
    limit = limit > kThickPaperLines ? limit - kThickPaperLines : 1;
  const int32_t sourceClass = r->bMediaSource == 0 ? 0 : r->bMediaSource == 3 ? 2 : r->bMediaSource == 5 ? 3 : 1;
  const int32_t documentClass = r->bDocumentType == 2 ? 2 : 0;
  const int32_t printMode = printModeCodeFor(model, r->bColorPlanes, r->bQuality, r->bBitsPerPixel, r->bMediaType);
  r->wRasterType = static_cast<WORD>(printMode);
  limit *= linesPerGridLine(quality.resolutionCode);

  resolutionCode_ = static_cast<DWORD>(quality.resolutionCode);
  printModeCode_ = static_cast<DWORD>(printMode);
  mediaTypeClass_ = static_cast<DWORD>(mediaType);
  pageLimit_ = static_cast<DWORD>(std::min<uint64_t>(limit, UINT32_MAX));
  const DWORD planeBytes = lineDots / 8;
  heldSize_ = planeBytes * heldPlanes(printMode);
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
  if (rules.readsRecordTail) {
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
  return rules_ && rules_->holdsEvenLines && isPairedResolution(static_cast<int32_t>(resolutionCode_));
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
  if (rules_ && rules_->cutsThickPaper && mediaTypeClass_ == kMediaTypeThickPaper && pageLimit_ != 0 &&
      number > pageLimit_)
    return 1;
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
