#include "formatter_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "global_memory.h"

namespace qv::formatter {

namespace {

// The alignment-record bytes the writer does not read but the record carries.
constexpr BYTE kRecordTail[6] = {7, 7, 10, 10, 10, 10};

BYTE clampAdjustment(BYTE v) { return v > kMaxAdjustment ? kMiddleAdjustment : v; }
BYTE clampBidi(BYTE v) { return v > kMaxBidiAlign ? kMiddleBidiAlign : v; }

// Short records limit the horizontal value to 10, 5 standing for a larger one.
constexpr BYTE kShortMaxHorizontal = 10;
constexpr BYTE kShortMiddleHorizontal = 5;

// The draft-alignment record carries the vertical value moved up by 3, so
// that the record's 4 is the configuration's centre 7.
constexpr BYTE kVerticalRecordLift = 3;

// Row-major swaths: nozzle-column bytes and dots per data byte of each pen.
constexpr BYTE kColourRowBytes = 20;
constexpr BYTE kBlackRowBytes = 80;
constexpr DWORD kColourDotsPerByte = 8;
constexpr DWORD kBlackDotsPerByte = 4;
// A colour span shorter than this many bytes is widened to it.
constexpr WORD kMinColourSpan = 39;
// Carriage units of one data byte, before the rows-per-line scale.
constexpr DWORD kUnitsPerByte = 64;
constexpr WORD kRowMajorResolution = 600;
// Dots across that a swath at the fine codes reports where its head fires them.
constexpr WORD kSwathFineResolution = 1200;
constexpr int kSwathDots = 3;

// At 2400 dpi across the colour swaths alternate a one-unit carriage offset,
// flipping after this many colour swaths; 0: no alternation.
WORD phasePeriod(int32_t resolutionCode) {
  switch (resolutionCode) {
    case kRes2400Paired: return 1;
    case kRes2400Media: return 2;
    default: return 0;
  }
}

}  // namespace

FormatterDocument::FormatterDocument(const ModelDescriptor& model, CommandWriterFactory makeWriter)
    : model_(model), makeWriter_(makeWriter) {
  rules_ = model.formatter;
}

void FormatterDocument::BuildDraftAlignmentRecord(const AlignmentInput& in, BYTE out[kAlignmentRecordBytes]) {
  std::memset(out, 0, kAlignmentRecordBytes);
  out[0] = in.colourBidiDraftAlign;
  out[1] = in.monoBidiDraftAlign;
  out[2] = in.colourBidiAlign;
  out[3] = in.monoBidiAlign;
  out[4] = in.horizontalAdj;
  out[5] = static_cast<BYTE>(in.verticalAdj + kVerticalRecordLift);
}

BYTE FormatterDocument::StartDocDraftAligned(DV_OUTPUT_FN output, const AlignmentInput& alignment) {
  BYTE record[kAlignmentRecordBytes];
  BuildDraftAlignmentRecord(alignment, record);
  if (writer_->StartDoc(record, context_, output, 1) < 0) return 0;
  writer_->SetBlackSkewPattern(alignment.blackSkewPattern);
  writer_->SetBlackSkewAdjust(alignment.blackSkewAdjust);
  config_->SetBlackSkewAdjust(alignment.blackSkewAdjust);
  config_->SetVerticalAdjustment(record[5]);
  horizontalAlign_ = alignment.horizontalAdj;
  return 1;
}

void FormatterDocument::BuildShortAlignmentRecord(const AlignmentInput& in, BYTE verticalCentre,
                                                  BYTE out[kAlignmentRecordBytes]) {
  std::memset(out, 0, kAlignmentRecordBytes);
  const BYTE colourBidi = clampBidi(in.colourBidiAlign);
  const BYTE monoBidi = clampBidi(in.monoBidiAlign);
  out[0] = colourBidi;
  out[1] = monoBidi;
  out[2] = colourBidi;
  out[3] = monoBidi;
  out[4] = in.horizontalAdj > kShortMaxHorizontal ? kShortMiddleHorizontal : in.horizontalAdj;
  // Past its limit the vertical value takes this head's own centre, not
  // family A's 7, which would move the colour pen.
  out[5] = in.verticalAdj > kMaxAdjustment ? verticalCentre : in.verticalAdj;
}

BYTE FormatterDocument::StartDocShortRecord(DV_OUTPUT_FN output, const AlignmentInput& alignment) {
  BYTE record[kAlignmentRecordBytes];
  BuildShortAlignmentRecord(alignment, model_.formatter.verticalCentre, record);
  if (writer_->StartDoc(record, context_, output, 0) < 0) return 0;
  config_->SetVerticalAdjustment(record[5]);
  horizontalAlign_ = record[4];
  return 1;
}

void FormatterDocument::BuildAlignmentRecord(const AlignmentInput& in, BYTE out[kAlignmentRecordBytes]) {
  const BYTE colourBidi = clampBidi(in.colourBidiAlign);
  const BYTE monoBidi = clampBidi(in.monoBidiAlign);
  out[0] = colourBidi;
  out[1] = monoBidi;
  out[2] = colourBidi;
  out[3] = monoBidi;
  out[4] = clampAdjustment(in.horizontalAdj);
  out[5] = clampAdjustment(in.verticalAdj);
  std::memcpy(out + 6, kRecordTail, sizeof kRecordTail);
  out[kAlignmentPrinterIdByte] = in.printerId;
}

BYTE FormatterDocument::StartDoc(void* context, DV_OUTPUT_FN output, const AlignmentInput& alignment) {
  context_ = context;
  printerId_ = alignment.printerId;
  writer_ = makeWriter_ ? makeWriter_(model_) : nullptr;
  config_ = NewPrintModeConfig(model_);
  if (!writer_ || !config_) return 0;
  if (model_.formatter.draftAlignmentRecord) return StartDocDraftAligned(output, alignment);
  if (model_.formatter.shortAlignmentRecord) return StartDocShortRecord(output, alignment);
  // Printers 1 and 2 report per-nozzle dot counts with each swath.
  if (printerId_ == kPrinterIdAltSteps || printerId_ == kPrinterIdLongBlack) {
    for (BYTE*& buffer : nozzleBuffers_) {
      buffer = static_cast<BYTE*>(globalAllocate(kNozzleBufferBytes));
      if (!buffer) return 0;
    }
  }
  config_->SetPrinterId(printerId_);

  BYTE record[kAlignmentRecordBytes];
  BuildAlignmentRecord(alignment, record);
  const BYTE vertical = record[5];
  if (writer_->StartDoc(record, context, output, 0) < 0) return 0;
  config_->SetVerticalAdjustment(vertical);

  if (vertical > kMiddleAdjustment) {
    delay_.depth = vertical - kMiddleAdjustment;
    delay_.direction = 0;
  } else {
    delay_.depth = kMiddleAdjustment - vertical;
    delay_.direction = 1;
  }
  horizontalAlign_ = record[4];

  // How the two head groups of the special 1200-dpi mode meet: the second
  // group lands joinBytes to the right, sometimes half a byte further.
  const int h = horizontalAlign_;
  int join = kSpecialEdgeBytes;
  bool shift = false;
  if (model_.formatter.wideJoin) {
    if (h != kMiddleAdjustment) {
      const int x = ((std::abs(h - kMiddleAdjustment) * 20) / 30) / 2;
      join = h < kMiddleAdjustment ? kSpecialEdgeBytes + x / 2 : kSpecialEdgeBytes - x / 2 - 1;
      shift = true;
    }
    delay_.rowTail = 536;
  } else {
    const int e = h + 5;
    if (e < 7) {
      const int g = (7 - e) / 2;
      join = kSpecialEdgeBytes + g / 2;
      shift = g % 2 == 1;
    } else if (e > 7) {
      const int f = (e - 7) / 2;
      join = kSpecialEdgeBytes - (f + 1) / 2;
      shift = f % 2 == 1;
    }
    delay_.rowTail = 270;
  }
  delay_.joinBytes = join;
  delay_.shiftSecond = shift;
  return 1;
}

void FormatterDocument::Park() const {
  if (writer_) writer_->Park(context_);
}

void FormatterDocument::AdjustPrintMode(int32_t mediaSizeClass, BYTE blackOnEnvelopes) {
  envelope_ = {};
  if (mediaSizeClass != kSizeEnvelope || blackOnEnvelopes != 0) return;
  switch (printModeCode_) {
    case kModeBlack:
      printModeCode_ = kModeCmy;
      envelope_ = {true, {0, 1, 2}, 0};
      break;
    case kModeCmyk:
      printModeCode_ = kModeCmy;
      envelope_ = {true, {0, 1, 2}, 3};
      break;
    case kModeCmyk2Bit:
      printModeCode_ = kModeCmy2Bit;
      envelope_ = {true, {0, 2, 4}, 6};
      break;
    case kModeCmykHigh:
      if (!model_.formatter.envelopeFoldsTwoBitModes) break;
      printModeCode_ = kModeCmyHigh;
      envelope_ = {true, {0, 2, 4}, 6};
      break;
    case kModeCmykMedia:
      if (!model_.formatter.envelopeFoldsTwoBitModes) break;
      printModeCode_ = kModeCmyMedia;
      envelope_ = {true, {0, 4, 8}, 12};
      break;
    default:
      break;
  }
}

// Row-major swaths keep each colour's columns in a block of its own, with
// a margin's worth of columns before it.
DWORD FormatterDocument::PenOffset(const PenDescriptor& pen, int colour) const {
  if (!model_.formatter.rowMajorSwaths) return 8u * static_cast<DWORD>(colour);
  const DWORD columnBytes = pen.ColumnBytes();
  const DWORD margin = res_.marginBytes;
  return columnBytes * (DWORD{res_.swathBytes} + 2 * margin) * 8 * static_cast<DWORD>(colour) +
         margin * columnBytes * 8;
}

// Row-major swaths: the colour pen counts its swaths within one phase of the
// carriage offset; the black pen only tells its first swath from the rest.
WORD FormatterDocument::PhaseCount(int32_t penKind) const {
  if (model_.formatter.maskPhaseIgnoresSwathCount) return 0;
  if (!model_.formatter.rowMajorSwaths) return SwathPlanner::PhaseCount(penKind);
  if (penKind == kPenColour) return colourPhaseCount_;
  return swathCounts_[KindSlot(penKind)] > 0 ? 1 : 0;
}

void FormatterDocument::SwathDoneRowMajor(int32_t penKind, BYTE shiftEntry, const DWORD counters[kRawInkCounters]) {
  DWORD folded[kInkUsageCounters];
  FoldCounters(printModeCode_, counters, 1, folded);
  slotWritten_[current_] = false;
  ++pending_;

  const bool colour = penKind == kPenColour;
  DWORD phase = 0;
  if (colour) {
    phase = phaseFlag_;
    ++colourPhaseCount_;
    const WORD period = phasePeriod(resolutionCode_);
    if (period != 0 && colourPhaseCount_ >= period) {
      phaseFlag_ ^= 1;
      colourPhaseCount_ = 0;
    }
    // The printer takes no colour block narrower than the minimum span.
    for (int c = 0; c < 3; ++c) {
      if (colourEnd_[c] <= colourFirst_[c]) continue;
      if (colourEnd_[c] - colourFirst_[c] >= kMinColourSpan) continue;
      if (colourFirst_[c] > kMinColourSpan) {
        colourFirst_[c] = static_cast<WORD>(colourEnd_[c] - kMinColourSpan);
        swathFirst_ = std::min(swathFirst_, colourFirst_[c]);
      } else {
        colourEnd_[c] = static_cast<WORD>(colourFirst_[c] + kMinColourSpan);
      }
    }
  }

  SwathDescriptor& swath = slots_[current_];
  swath = SwathDescriptor{};
  const DWORD rowBytes = colour ? kColourRowBytes : kBlackRowBytes;
  const DWORD dotsPerByte = colour ? kColourDotsPerByte : kBlackDotsPerByte;
  const DWORD first = swathFirst_;
  const DWORD end = std::max<DWORD>(swathEnd_, first);
  swath.pBuffer = swathBuffers_[current_];
  // pData is the swath's first column: past the margin block before the
  // first colour (the pen offset) and the margin columns of the row.
  const PenDescriptor* pen = pens_[colour ? 0 : 1];
  const DWORD leadBytes = pen ? PenOffset(*pen, 0) : 0;
  swath.pData = swath.pBuffer + leadBytes + rowBytes * (dotsPerByte * first + DWORD{res_.marginBytes} * 8);
  swath.wGroupCount = static_cast<WORD>((end - first) * dotsPerByte);
  swath.bGroupBytes = static_cast<BYTE>(rowBytes);
  swath.bRowBytes = static_cast<BYTE>(rowBytes);
  if (colour) {
    // Each plane keeps its own width beside its own start.
    for (int c = 0; c < kSwathPlanes; ++c) {
      const bool empty = colourEnd_[c] <= colourFirst_[c];
      swath.wPlaneRows[c] = empty ? 0 : static_cast<WORD>((colourEnd_[c] - colourFirst_[c]) * kColourDotsPerByte);
      swath.wPlaneStart[c] = empty ? 0 : static_cast<WORD>((colourFirst_[c] - first) * kColourDotsPerByte);
    }
  } else {
    swath.wRows = swath.wGroupCount;
  }
  const DWORD rowsPerLine = res_.lineResolutionY ? std::max(1, res_.rowResolutionY / res_.lineResolutionY) : 1;
  const DWORD origin = (DWORD{shiftEntry} * res_.carriageUnitsPerDot + phase) % 256;
  swath.wStart = static_cast<WORD>((origin + first * kUnitsPerByte) * rowsPerLine);
  swath.wEnd = static_cast<WORD>((origin + end * kUnitsPerByte) * rowsPerLine);
  swath.dwDataLength = 255;
  swath.dwAdvanceBefore = paperAdvance_;
  swath.dwPen = static_cast<DWORD>(penKind);
  swath.bCompressible = compress_;
  swath.wResolution = kRowMajorResolution;
  swath.dwDirection = static_cast<DWORD>(config_->ChooseDirection(penKind));
  std::copy(folded, folded + kSwathDots, swath.dwDots);

  // The waiting swath learns where the head goes next; the current swath
  // keeps its own advance, which the writer sends before it.
  SwathDescriptor& waiting = slots_[waiting_];
  waiting.wNextStart = swath.wStart;
  waiting.wNextEnd = swath.wEnd;
  waiting.dwAdvanceAfter = swath.dwAdvanceBefore;
  waiting.dwNextDirection = swath.dwDirection;
  waiting.dwNextPen = swath.dwPen;
  if (firstSwath_) {
    firstSwath_ = false;
  } else if (!slotWritten_[waiting_]) {
    SwathDescriptor copy = waiting;
    writer_->OutputSwath(copy, context_, res_.swathBytes, res_.marginBytes);
    slotWritten_[waiting_] = true;
    --pending_;
  }
  std::swap(current_, waiting_);
  paperAdvance_ = 0;
}

void FormatterDocument::SwathDone(int32_t penKind, BYTE shiftEntry, const DWORD counters[kRawInkCounters]) {
  if (model_.formatter.rowMajorSwaths) {
    SwathDoneRowMajor(penKind, shiftEntry, counters);
    return;
  }
  ++pending_;
  DWORD folded[kInkUsageCounters];
  if (config_->FoldsSwathCounters(penKind))
    FoldCounters(printModeCode_, counters, 1, folded);
  else
    std::copy(counters, counters + kInkUsageCounters, folded);
  slotWritten_[current_] = false;

  SwathDescriptor& swath = slots_[current_];
  const DWORD margin = res_.marginBytes;
  const PenDescriptor* colourPen = pens_[0];
  const PenDescriptor* secondPen = pens_[1];
  const BYTE groupBytes = static_cast<BYTE>(
      penKind == kPenBlack ? (secondPen ? secondPen->ActiveNozzles() / 8 : 0)
                           : 3 * (colourPen ? colourPen->ActiveNozzles() : 0) / 8);
  swath.pBuffer = swathBuffers_[current_];
  swath.pData = swath.pBuffer + size_t{groupBytes} * (margin + swathFirst_) * 8;
  switch (resolutionCode_) {
    case kRes300: swath.wResolution = 300; break;
    case kRes1200: case kRes2400:
      swath.wResolution = model_.formatter.fineSwathsAt1200 ? kSwathFineResolution : 600;
      break;
    case kRes600: case kRes4800: swath.wResolution = 600; break;
    // The joined head groups fire 1200 dots across; the writer moves the
    // carriage for that. Left unset, the slot kept whatever an earlier page
    // of the document wrote into it.
    case kResSpecial1200: swath.wResolution = 1200; break;
    default: break;
  }
  swath.wGroupCount = static_cast<WORD>((swathEnd_ - swathFirst_) * 8);
  const DWORD origin = (DWORD{shiftEntry} * res_.carriageUnitsPerDot) % 256;
  const DWORD unitsPerColumn = res_.nozzleResolution ? carriage_.carriageUnitsPerInch / res_.nozzleResolution : 1;
  swath.wStart = static_cast<WORD>(origin + DWORD{swathFirst_} * 8 * unitsPerColumn);
  swath.wEnd = static_cast<WORD>(origin + (DWORD{swathEnd_} * 8 - 1) * unitsPerColumn);
  swath.dwDataLength = 255;
  swath.dwAdvanceBefore = paperAdvance_;
  paperAdvance_ = 0;
  swath.dwPen = static_cast<DWORD>(penKind);
  swath.bGroupBytes = groupBytes;
  swath.bCompressible = compress_;
  swath.dwDirection = static_cast<DWORD>(config_->ChooseDirection(penKind));
  std::copy(folded, folded + kInkUsageCounters, swath.dwDots);
  swath.pNozzleDots = nozzleBuffers_[current_];

  if (firstSwath_) {
    firstSwath_ = false;
  } else if (!slotWritten_[waiting_]) {
    SwathDescriptor& waiting = slots_[waiting_];
    waiting.wNextStart = swath.wStart;
    waiting.wNextEnd = swath.wEnd;
    waiting.dwAdvanceAfter = swath.dwAdvanceBefore;
    waiting.dwNextDirection = swath.dwDirection;
    waiting.dwNextPen = swath.dwPen;
    swath.dwAdvanceBefore = 0;
    SwathDescriptor copy = waiting;
    writer_->OutputSwath(copy, context_, res_.swathBytes, res_.marginBytes);
    slotWritten_[waiting_] = true;
    --pending_;
  }
  swath.bEvenPass = lastRowEven_ ? 1 : 0;
  paperAdvance_ = 0;
  std::swap(current_, waiting_);
}

}  // namespace qv::formatter
