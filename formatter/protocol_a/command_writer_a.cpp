// The protocol-A command writer (units and page header drawn in
// formatter/protocol_a.h).
#include "protocol_a/command_writer_a.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "protocol_a/column_groups.h"
#include "protocol_a/protocol_a.h"
#include "global_memory.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

constexpr int kSide1 = 1;  // left to right
constexpr int kSide2 = 2;  // right to left

// Paper position of an eject or load, in paper units (1200 per inch).
constexpr uint16_t kPaperPositionBase = 13200, kPaperPositionBanner = 16800;
constexpr uint8_t kPaperPositionBannerForm = 0x00;
// Media-size classes: a few small photo sizes, envelopes and small sizes, banners.
constexpr DWORD kMediaSizePhoto = 1, kMediaSizeEnvelope = 2, kMediaSizeBanner = 3;
constexpr uint16_t kBorderlessPageStartExtra = 1500;
constexpr uint32_t kMaxAdvanceUnit = 0xFFFF, kSplitAdvanceAbove = 0x1FFFD;

// Page geometry: the borderless extents arrive in 1/300 inch (top, bottom)
// and 1/300 inch of 16 carriage units (left, right).
constexpr int32_t kBorderlessExtentScale[4] = {4, 4, 16, 16};
constexpr int32_t kTopMarginScale = 4, kLeftMarginScale = 16;
constexpr int32_t kBlackTopExtra = 40, kBlackTopExtraFine = 68;
constexpr int32_t kBorderlessLeftExtra = 84;
constexpr int kBorderlessLeftExtent = 2;

constexpr uint64_t kBlackDensityDivisor = 1001728, kOtherDensityDivisor = 924672;

// Speed bits of the print-swath unit.
constexpr uint8_t kSpeed00 = 0x00, kSpeed20 = 0x20, kSpeed40 = 0x40, kSpeed60 = 0x60;
constexpr uint8_t kWideGroupBytes = 24;
constexpr WORD kSwath300Dpi = 300, kSwath1200Dpi = 1200;
// Carriage travel counts toward the wipes in these carriage units.
constexpr int32_t kTravelUnitFast = 96, kTravelUnit = 48;
constexpr uint32_t kAdvanceTravelDivisor = 12;

// Printer id 1 leaves part of the first advance to the paper-advance unit
// after the page start: by resolution code, whether the advance is a multiple
// of 8, black-only pages and borderless pages.
struct PageStartReserveRow {
  int32_t resolution;
  uint16_t uneven, even;                     // other print modes
  uint16_t blackUneven, blackEven;           // print-mode code 10
  uint16_t borderlessUneven, borderlessEven;
};
constexpr PageStartReserveRow kPageStartReserves[] = {
    {kRes1200, 31, 64, 95, 192, 15, 32},
    {kRes2400, 15, 32, 47, 96, 7, 16},
    {kRes4800, 7, 16, 23, 48, 3, 8},
};

// Extra blank groups every swath gains, and the carriage units of a group.
constexpr int32_t kExtraGroups = 1, kExtraGroupsSpecial1200 = 2;
constexpr int32_t kGroupUnits300 = 16, kGroupUnits = 8;

uint16_t lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }

// The advance a single unit may carry, the rest staying for later units.
uint32_t advancePortion(uint32_t remaining) {
  if (remaining <= kMaxAdvanceUnit) return remaining;
  return remaining > kSplitAdvanceAbove ? kMaxAdvanceUnit : remaining / 2;
}

// Page length in paper units from the page-length limit in output lines.
uint32_t pageLengthScale(int32_t resolution) {
  switch (resolution) {
    case kRes600: return 2;
    case kRes1200: case kRes2400: case kRes4800: case kResSpecial1200: return 1;
    default: return 4;
  }
}

bool isSixColour(int32_t printMode) { return printMode == kModeSixColour || printMode == kModeSixColour2Bit; }

}  // namespace

CommandWriter* createCommandWriterA(const ModelDescriptor& model) {
  const ProtocolARow* row = protocolAModel(model);
  const std::span<const uint8_t> block = downloadBlock(model);
  if (!row || block.size() != kDownloadBlockBytes) return nullptr;
  return globalNew<CommandWriterA>(*row, block);
}

CommandWriterA::CommandWriterA(const ProtocolARow& model, std::span<const uint8_t> downloadBlock)
    : model_(model), k_(&model.base), downloadBlock_(downloadBlock) {}

CommandWriterA::~CommandWriterA() {
  globalRelease(comp_);
  globalRelease(split_);
}

int32_t CommandWriterA::StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE /*flag*/) {
  encoder_.setOutput(context, output);
  colourBidiDoc_ = colourBidi_ = alignment[2];
  monoBidi_ = alignment[3];
  horizontalAdj_ = alignment[4];
  verticalAdj_ = alignment[5];
  // Id 3 is the second id of the printer with id 1 (the configuration reads it
  // so too); ids the writer has no constants for print as id 0.
  const uint8_t id = alignment[kAlignmentPrinterIdByte];
  if (id == kPrinterIdAltStepsAlias)
    printerId_ = kPrinterIdAltSteps;
  else
    printerId_ = id > kPrinterIdLongBlack ? uint8_t{kPrinterIdBase} : id;

  if (!comp_) comp_ = static_cast<uint8_t*>(globalAllocate(kCompressionBufferBytes));
  if (!comp_ || !encoder_.open()) {
    globalRelease(comp_);
    comp_ = nullptr;
    encoder_.close();
    return -1;
  }

  k_ = &printerConstants(model_, printerId_);
  carriage_.startDocument(*k_, isAltStepsPrinter());
  // Until the first page says otherwise, positions use the document's alignment.
  carriage_.startPage(resolution_, borderlessExtent_[kBorderlessLeftExtent], colourBidi_, monoBidi_, horizontalAdj_);

  encoder_.unit(pa::kDocument, pa::kStartOfDocument, 0, 0, 0, 0);
  encoder_.put(downloadBlock_.data(), downloadBlock_.size());
  firstPagePending_ = true;
  return 0;
}

int32_t CommandWriterA::StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) {
  if (!encoder_.isOpen()) return -1;  // no open document: its buffers are missing
  encoder_.setOutput(context, output);
  lineBytes_ = lineBytes;
  ejectTotal_ = serviceTotal_ = 0;
  firstSwathPending_ = true;

  printMode_ = static_cast<int32_t>(page.dwPrintMode);
  mediaSize_ = page.dwMediaSizeClass;
  mediaType_ = page.dwMediaTypeClass;
  resolution_ = static_cast<int32_t>(page.dwResolutionCode);
  join_ = page.bJoinPages;
  borderless_ = page.bBorderless != 0;
  for (int i = 0; i < 4; ++i)
    borderlessExtent_[i] = borderless_ ? page.wBorderless[i] * kBorderlessExtentScale[i] : 0;

  // This printer ejects every page.
  if (isAltStepsPrinter()) {
    join_ = 0;
    page.bJoinPages = 0;
    joinBefore_ = 0;
  }
  if (firstPagePending_) joinBefore_ = join_;

  // Derived from the document's value on every page, so a long document
  // cannot walk it down to 0.
  colourBidi_ = colourBidiDoc_;
  if (isRampKindOne(resolution_) && mediaType_ == 2 && colourBidi_ > 0) --colourBidi_;

  pageLength_ = page.dwPageLength * pageLengthScale(resolution_);

  int32_t top = page.wTopMargin * kTopMarginScale + k_->topConstant;
  if (printMode_ == kModeBlack)
    top += (resolution_ == kRes1200 || resolution_ == kRes2400 || resolution_ == kRes4800) ? kBlackTopExtraFine
                                                                                         : kBlackTopExtra;
  int32_t left = page.wLeftMargin * kLeftMarginScale;
  page.wLeftMargin = static_cast<WORD>(page.wLeftMargin * kLeftMarginScale);
  if (borderless_) top = left = 0;
  left += k_->carriageOffset + (borderless_ ? kBorderlessLeftExtra : 0);
  topOffset_ = top;
  leftOffset_ = left;
  carriage_.startPage(resolution_, borderlessExtent_[kBorderlessLeftExtent], colourBidi_, monoBidi_, horizontalAdj_);

  pageSwathBufferSize_ = page.dwSwathBufferSize;
  if (!split_ || splitSize_ < page.dwSwathBufferSize) {
    globalRelease(split_);
    split_ = static_cast<uint8_t*>(globalAllocate(std::max<size_t>(page.dwSwathBufferSize, 1)));
    splitSize_ = split_ ? page.dwSwathBufferSize : 0;
    if (!split_) return -1;
  }

  pageHeader();
  ejectTotal_ = 0;
  maintenance_.startPage(printMode_, firstPagePending_);
  encoder_.flush();
  return 0;
}

void CommandWriterA::pageHeader() {
  uint8_t h[pa::kPageHeaderBytes] = {};
  std::memcpy(h, pa::kPageHeaderLead, sizeof pa::kPageHeaderLead);
  h[5] = 'N';
  h[6] = 'V';
  auto le = [&](size_t at, int32_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  };
  int modeA = 1;
  switch (printMode_) {
    case kModeCmy: modeA = 3; break;
    case kModeCmyk: modeA = 4; break;
    case kModeCmy2Bit: case kModeSixColour: modeA = 6; break;
    case kModeCmyk2Bit: modeA = 7; break;
    case kModeSixColour2Bit: modeA = 9; break;
    default: break;
  }
  const bool twoBit = printMode_ == kModeCmy2Bit || printMode_ == kModeCmyk2Bit || printMode_ == kModeSixColour2Bit;
  le(8, printMode_);
  le(10, lineBytes_);
  le(12, modeA);
  le(14, 4800);
  le(16, 6600);
  le(18, twoBit ? 2 : 1);
  le(20, leftOffset_ / 4);  // a negative offset goes out modulo 2^16
  le(22, topOffset_ / 2);
  le(24, verticalAdj_);
  le(26, horizontalAdj_);
  le(28, colourBidi_);
  le(30, monoBidi_);
  encoder_.emit(h, sizeof h);
}

int32_t CommandWriterA::EndPage(void* context) {
  encoder_.setContext(context);
  if (!encoder_.isOpen()) return 0;
  if (firstSwathPending_) {
    if (joinBefore_ == 1 && !firstPagePending_) paperPosition();
    firstPagePending_ = false;
    printModeSelect();
    firstSwathPending_ = false;
  }
  if (joinBefore_ != 1) eject();
  encoder_.flush();
  return 0;
}

int32_t CommandWriterA::EndDoc(void* context, BYTE abort) {
  encoder_.setContext(context);
  if (encoder_.isOpen()) {
    if (joinBefore_ == 1) eject();
    carriage_.home();
    if (abort != 1) encoder_.put(pa::kEndOfDocumentUnit, sizeof pa::kEndOfDocumentUnit);
    encoder_.flush();
  }
  encoder_.close();
  globalRelease(comp_);
  globalRelease(split_);
  comp_ = split_ = nullptr;
  splitSize_ = 0;
  return 0;
}

void CommandWriterA::Park(void* context) {
  encoder_.setContext(context);
  carriage_.home();
  carriage_.move(carriage_.rightLimit() - CarriagePlanner::kParkBackoff, true, kSlow);
  encoder_.unit(pa::kServiceAction, pa::kParkAction[0], pa::kParkAction[1], 0, 0, 0);
  carriage_.home();
  encoder_.flush();
}

void CommandWriterA::SetDensityCheck(BYTE enabled) { densityCheck_ = enabled != 0; }

void CommandWriterA::eject() {
  if (isRampKindOne(resolution_)) {
    carriage_.returnToService();
    paperPosition();
  } else {
    paperPosition();
    carriage_.returnToService();
  }
}

void CommandWriterA::printModeSelect() {
  uint8_t v;
  if (isAltStepsPrinter()) {
    v = 1;
    if (resolution_ == kRes300 && ((mediaType_ <= 1 && mediaSize_ == 0) || mediaSize_ == kMediaSizeBanner)) v = 0;
    const bool two = model_.modeSelect == PrintModeSelectRule::TwoOnlyForSizeClass1
                         ? mediaSize_ == kMediaSizePhoto
                         : (mediaSize_ == kMediaSizePhoto || mediaType_ == 2 || mediaType_ == 5);
    if (two) v = 2;
  } else {
    v = (mediaSize_ == kMediaSizePhoto || mediaSize_ == kMediaSizeEnvelope || mediaType_ == 3 || mediaType_ == 4 ||
         mediaType_ == 5)
            ? 1
            : 0;
  }
  encoder_.unit(pa::kPrintModeSelect, 0, v, 0, 0, 0);
}

uint16_t CommandWriterA::paperPositionValue() const {
  return mediaSize_ == kMediaSizeBanner ? kPaperPositionBanner
                                        : lo16(int32_t(kPaperPositionBase + pageLength_ - ejectTotal_));
}

void CommandWriterA::paperPosition() {
  const uint8_t form = mediaSize_ == kMediaSizeBanner ? kPaperPositionBannerForm : pa::kPaperPositionForm;
  encoder_.unitWord(pa::kPaperPosition, form, paperPositionValue(), 0);
}

void CommandWriterA::paperPositionWithAdvance(uint32_t advance) {
  const uint8_t form = mediaSize_ == kMediaSizeBanner ? kPaperPositionBannerForm : pa::kPaperPositionWithAdvance;
  const uint16_t p = paperPositionValue();
  const uint32_t total = advance + carry_;
  const uint32_t sent = std::min(total, kMaxAdvanceUnit);
  carry_ = total - sent;  // never silently dropped
  encoder_.unitWord(pa::kPaperPosition, form, p, static_cast<uint16_t>(sent));
  // What the unit cannot carry follows at once: the swath after it must
  // still print where it was planned.
  if (carry_) paperAdvance(0);
}

void CommandWriterA::paperAdvance(uint32_t rows) {
  uint32_t remaining = rows + carry_;
  carry_ = 0;
  if (remaining == 0) return;
  ejectTotal_ += remaining;
  while (remaining) {
    const uint32_t n = advancePortion(remaining);
    encoder_.unitWord(pa::kPaperAdvance, pa::kPaperAdvanceForm, static_cast<uint16_t>(n), 0);
    remaining -= n;
  }
}

int CommandWriterA::pageStartMediaRow() const {
  if (mediaSize_ == kMediaSizeEnvelope) return kSizeClass2;
  if (mediaSize_ == kMediaSizePhoto) return kSizeClass1;
  if (mediaType_ == 2 || mediaType_ == 3 || mediaType_ == 5) return kTypeClass235;
  return kStandardMedia;
}

uint16_t CommandWriterA::pageStartReserve(uint32_t advanceBefore) const {
  const bool even = advanceBefore % 8 == 0;
  for (const PageStartReserveRow& r : kPageStartReserves) {
    if (r.resolution != resolution_) continue;
    if (borderless_) return even ? r.borderlessEven : r.borderlessUneven;
    if (printMode_ == kModeBlack) return even ? r.blackEven : r.blackUneven;
    return even ? r.even : r.uneven;
  }
  return 0;
}

void CommandWriterA::pageStartUnit(SwathDescriptor& swath) {
  const int row = pageStartMediaRow();
  const uint16_t v1 = k_->pageStart1[row];
  uint16_t v2 = lo16(int32_t(k_->pageStart2[row] + swath.dwAdvanceBefore + topOffset_ - borderlessExtent_[0]));
  serviceTotal_ += swath.dwAdvanceBefore;
  carry_ = 0;
  if (isAltStepsPrinter()) {
    const uint16_t reserve = pageStartReserve(swath.dwAdvanceBefore);
    if (v2 >= reserve) v2 = static_cast<uint16_t>(v2 - reserve);
    swath.dwAdvanceBefore = reserve;
  }
  const size_t dataBytes = borderless_ ? pa::kPageStartBorderlessDataBytes : pa::kPageStartDataBytes;
  encoder_.unit(pa::kPageStart, 0, static_cast<uint8_t>(dataBytes), 0, 0, 0);
  const uint16_t v3 = lo16(borderlessExtent_[1] + kBorderlessPageStartExtra);
  const uint8_t data[6] = {uint8_t(v1 >> 8), uint8_t(v1), uint8_t(v2 >> 8), uint8_t(v2), uint8_t(v3 >> 8), uint8_t(v3)};
  encoder_.put(data, dataBytes);
}

bool CommandWriterA::IsSwathTooDense(const SwathDescriptor& swath, DWORD, DWORD) { return penWindowTooDense(swath); }

void CommandWriterA::SplitSwath(SwathDescriptor& swath, DWORD, DWORD) {
  if (splitColumnsCheckerboard(swath, split_, std::min(splitSize_, pageSwathBufferSize_))) secondHalfPending_ = true;
}

void CommandWriterA::addExtraGroups(SwathDescriptor& swath) {
  const int32_t n = (isSpecial1200() && printerId_ != kPrinterIdBase) ? kExtraGroupsSpecial1200 : kExtraGroups;
  const int32_t u = resolution_ == kRes300 ? kGroupUnits300 : kGroupUnits;
  const size_t gb = swath.bGroupBytes;
  const size_t oldBytes = size_t{swath.wGroupCount} * gb;
  swath.wGroupCount = static_cast<WORD>(swath.wGroupCount + n);
  if (swath.dwDirection == kLeftToRight) {
    cur_.end += n * u;
    if (swath.pData) std::memset(swath.pData + oldBytes, 0, n * gb);
  } else {
    cur_.start -= n * u;
    if (swath.pData) {
      std::memmove(swath.pData + n * gb, swath.pData, oldBytes);
      std::memset(swath.pData, 0, n * gb);
    }
  }
  if (swath.dwNextDirection == kLeftToRight)
    cur_.nextEnd += n * u;
  else
    cur_.nextStart -= n * u;
}

int32_t CommandWriterA::OutputSwath(SwathDescriptor& swath, void* context, DWORD a, DWORD b) {
  encoder_.setContext(context);
  if (!encoder_.isOpen()) return 0;
  const DWORD advanceAfter = swath.dwAdvanceAfter;
  cur_ = {swath.wStart + leftOffset_, swath.wEnd + leftOffset_, swath.wNextStart + leftOffset_,
          swath.wNextEnd + leftOffset_};
  heldCompressed_ = 0;
  secondHalfPending_ = false;

  const bool tooDense = densityCheck_ && IsSwathTooDense(swath, a, b);
  addExtraGroups(swath);
  // The descriptor keeps the wire's 16-bit view of the positions.
  swath.wStart = lo16(cur_.start);
  swath.wEnd = lo16(cur_.end);
  swath.wNextStart = lo16(cur_.nextStart);
  swath.wNextEnd = lo16(cur_.nextEnd);
  if (tooDense) {
    SplitSwath(swath, a, b);
    if (secondHalfPending_) swath.dwAdvanceAfter = 0;
  }

  compressed_ = false;
  if (isSpecial1200()) {
    swath.dwDataLength = uint32_t{swath.wGroupCount} * swath.bGroupBytes;
    const uint32_t n = compressSwath(swath);
    if (n > 0 && n < kSpecial1200CompressedLimit) {
      heldCompressed_ = n;
    } else if (!secondHalfPending_) {
      SplitSwath(swath, a, b);
      if (secondHalfPending_) swath.dwAdvanceAfter = 0;
    }
  }

  printSwath(swath, false);

  if (secondHalfPending_) {
    secondHalfPending_ = false;
    swath.dwAdvanceBefore = 0;
    swath.dwAdvanceAfter = advanceAfter;
    BYTE* const data = swath.pData;
    BYTE* const buffer = swath.pBuffer;
    swath.pData = split_ + (data - buffer);
    swath.pBuffer = split_;
    heldCompressed_ = 0;
    printSwath(swath, true);
    swath.pData = data;
    swath.pBuffer = buffer;
  }
  return 0;
}

uint32_t CommandWriterA::compressSwath(const SwathDescriptor& swath) {
  if (!comp_ || !swath.pData) return 0;
  const uint32_t length = uint32_t{swath.wGroupCount} * swath.bGroupBytes;
  return compressByteGroups({comp_, kCompressionBufferBytes}, {swath.pData, length}, swath.bGroupBytes,
                            swath.wGroupCount, length, static_cast<uint8_t>(swath.dwDirection));
}

void CommandWriterA::reverseGroups(SwathDescriptor& swath) {
  const size_t gb = swath.bGroupBytes;
  if (!swath.pData || gb == 0) return;
  uint8_t tmp[256];
  for (size_t i = 0, j = swath.wGroupCount; i + 1 < j; ++i, --j) {
    uint8_t* a = swath.pData + i * gb;
    uint8_t* b = swath.pData + (j - 1) * gb;
    std::memcpy(tmp, a, gb);
    std::memcpy(a, b, gb);
    std::memcpy(b, tmp, gb);
  }
}

void CommandWriterA::startFirstSwath(SwathDescriptor& swath) {
  if (joinBefore_ == 1 && firstPagePending_) {
    firstPagePending_ = false;
    pageStartUnit(swath);
    swath.dwAdvanceBefore = 0;
    printModeSelect();
  } else if (joinBefore_ == 1) {
    pageStartUnit(swath);
    if (isRampKindOne(resolution_)) carriage_.returnToService();
    paperPositionWithAdvance(swath.dwAdvanceBefore);
  } else {
    pageStartUnit(swath);
    printModeSelect();
    if (isAltStepsPrinter()) paperAdvance(swath.dwAdvanceBefore);
    firstPagePending_ = false;
  }
  joinBefore_ = join_;
  firstSwathPending_ = false;
}

void CommandWriterA::printSwath(SwathDescriptor& swath, bool secondHalf) {
  swath.dwDataLength = uint32_t{swath.wGroupCount} * swath.bGroupBytes;
  carriage_.setSwathPen(swath.dwPen);

  compressedLength_ = 0;
  if (swath.bCompressible) {
    if (printerId_ != kPrinterIdBase && isSpecial1200() && heldCompressed_ > 0)
      compressedLength_ = heldCompressed_;
    else
      compressedLength_ = compressSwath(swath);
  }
  heldCompressed_ = 0;
  compressed_ = compressedLength_ > 0;
  if (!compressed_ && swath.dwDirection == kRightToLeft) reverseGroups(swath);

  if (firstSwathPending_)
    startFirstSwath(swath);
  else
    paperAdvance(swath.dwAdvanceBefore);

  // The two halves of a split swath together fire the swath's dots once.
  if (!secondHalf) maintenance_.countDots(swath, isSpecial1200());
  maintenance_.check(swath.dwPen, printMode_);
  maintenance_.act(serviceTotal_, pageLength_);

  if (cur_.end < cur_.start) {
    if (swath.dwAdvanceAfter) paperAdvance(swath.dwAdvanceAfter);
    encoder_.flush();
    return;
  }

  carriage_.planTravel(swath, cur_);
  const DWORD next = carriage_.chooseNextDirection(swath, cur_);
  carriage_.extendTravel(swath, cur_, next, maintenance_.stops());
  carriage_.planPostMove(swath, cur_, next);
  printSwathUnit(swath);
  advanceAndMoveUnit(swath);
  rasterBlockUnit(swath);
  encoder_.flush();
  if (compressed_)
    encoder_.emit(comp_, compressedLength_);
  else
    encoder_.emit(swath.pData, swath.dwDataLength);
  encoder_.flush();
}

void CommandWriterA::printSwathUnit(const SwathDescriptor& swath) {
  const bool leftToRight = carriage_.plannedLeftToRight();
  uint8_t p1 = leftToRight ? pa::kSwathLeftToRight : 0;
  if (swath.dwPen == kPenColour) {
    // The two head groups of the special mode print on alternate passes.
    const bool colourBit =
        isSpecial1200() ? ((swath.bEvenPass == 1) == (swath.dwDirection == kLeftToRight)) : true;
    if (colourBit) p1 |= pa::kSwathColour;
  }
  SpeedClass spans;
  uint8_t speed;
  if (swath.wResolution == kSwath300Dpi) {
    speed = resolution_ == kRes600 ? kSpeed40 : kSpeed60;
    spans = resolution_ == kRes600 ? kMedium : kFast;
  } else if (swath.wResolution == kSwath1200Dpi) {
    speed = printerId_ == kPrinterIdBase ? kSpeed00 : kSpeed40;
    spans = kMedium;
  } else {
    speed = resolution_ == kRes300 ? kSpeed20 : kSpeed00;
    spans = resolution_ == kRes300 ? kFast : kMedium;
  }
  p1 |= speed;
  if (swath.bGroupBytes != kWideGroupBytes) p1 |= pa::kSwathNarrowGroups;
  const bool black = swath.dwPen == kPenBlack;
  const uint64_t level =
      uint64_t{maintenance_.swathDots()} * 16 / (black ? kBlackDensityDivisor : kOtherDensityDivisor);
  uint8_t density;
  if (black)
    density = level == 0 ? 0x00 : level == 1 ? 0x02 : level == 2 ? 0x04 : level <= 4 ? 0x06 : level <= 6 ? 0x08 : 0x0A;
  else
    density = level <= 6 ? static_cast<uint8_t>(2 * level) : 0x0E;
  p1 |= density;

  int32_t travelEnd = 0;
  const int32_t distance = carriage_.travelSwath(spans, travelEnd);
  if (resolution_ != kRes300) maintenance_.addTravel(distance / (speed == kSpeed60 ? kTravelUnitFast : kTravelUnit));
  encoder_.unitWord(pa::kPrintSwath, p1, swath.wGroupCount, lo16(travelEnd / kPositionStep));
}

void CommandWriterA::advanceAndMoveUnit(const SwathDescriptor& swath) {
  const PostMove move = carriage_.takePostMove(maintenance_.stops());
  const uint32_t advance = swath.dwAdvanceAfter;
  const uint32_t sent = advancePortion(advance);
  carry_ += advance - sent;
  ejectTotal_ += sent;
  serviceTotal_ += sent;

  uint8_t p1 = static_cast<uint8_t>(pa::kAdvanceMoveBase | move.classFlag);
  if (move.plannedRight) p1 |= pa::kMoveRightFlag;
  if (isSpecial1200()) p1 |= pa::kAdvanceMoveSpecial1200;
  if (resolution_ == kRes4800 && swath.dwPen == kPenColour && !isSixColour(printMode_))
    p1 |= pa::kAdvanceMove4800Colour;
  encoder_.unitWord(pa::kAdvanceAndMove, p1, move.target, static_cast<uint16_t>(sent));

  if (resolution_ != kRes300) {
    const int32_t unit = move.classFlag == CarriagePlanner::classFlag(kMedium) ? kTravelUnit : kTravelUnitFast;
    maintenance_.addTravel(move.distance / unit + static_cast<int32_t>(2 * sent / kAdvanceTravelDivisor));
  }
}

void CommandWriterA::rasterBlockUnit(const SwathDescriptor& swath) {
  const uint32_t length = compressed_ ? compressedLength_ : swath.dwDataLength;
  const int32_t start = swath.dwDirection == kLeftToRight ? carriage_.pos(swath.dwPen, cur_.start, kSide1)
                                                          : carriage_.pos(swath.dwPen, cur_.end, kSide2);
  const uint8_t p1 = static_cast<uint8_t>(((length >> 16) & 0xFF) | (compressed_ ? pa::kRasterCompressedFlag : 0));
  encoder_.unitWord(pa::kRasterBlock, p1, static_cast<uint16_t>(length), lo16(start));
}

}  // namespace qv::formatter
