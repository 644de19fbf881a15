// The protocol-A writer of models rn and rt (units drawn in protocol_a.h;
// this writer's own command bytes below).
#include "protocol_a/command_writer_a2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "global_memory.h"
#include "protocol_a/column_groups.h"
#include "protocol_a/protocol_a.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

// Commands of this writer that differ from the family-A writer's.
constexpr uint8_t kPageStartA2 = 0x63;
constexpr uint8_t kPrintSwathCompressed = 0x40, kPrintSwathRaw = 0x41;
constexpr uint8_t kRasterBlockA2 = 0x43;
constexpr uint16_t kPageStartValue1 = 200, kPageStartValue2 = 370;
constexpr uint16_t kEjectPosition = 16800;
constexpr uint8_t kEjectBannerForm = 0x00;
constexpr uint8_t kWipe[2] = {0x01, 0x01};
constexpr uint8_t kNoMoveFlag = 0x10;

constexpr int kSide1 = 1, kSide2 = 2;
constexpr uint32_t kMaxAdvanceUnit = 0xFFFF, kSplitAdvanceAbove = 0x1FFFD;

// Print-mode codes with their own header bytes and maintenance rules.
constexpr int32_t kModeBlackOnly = 10, kModeCode11 = 11, kModeCode12 = 12, kModeCode13 = 13, kModeCode14 = 14;
constexpr DWORD kMediaSizeBannerClass = 3;

// Page geometry.
constexpr int32_t kTopScale = 4, kTopConstant = 36, kBlackTopExtra = 40, kBlackTopExtraFine = 68;
constexpr int32_t kLeftScale = 8, kLeftConstant = 248;

// Maintenance.
constexpr uint32_t kFirstPageAmountC = 2400, kFirstPageAmountD = 768, kFirstPageCountE = 2;
constexpr uint32_t kSpitUnit = 32;
constexpr uint8_t kSpitCountMark = 0xF8;
constexpr uint32_t kColourNozzles = 64, kBlackNozzles = 208;
constexpr uint32_t kWipeDots = 32;
constexpr uint16_t kColourWipeDistance = 8000, kBlackWipeDistance = 6000;
enum Channel : uint8_t { kCyan = 1, kMagenta = 2, kYellow = 3, kBlack = 4 };

// Print-swath flags.
constexpr uint8_t kSpeed00 = 0x00, kSpeed20 = 0x20, kSpeed40 = 0x40, kSpeed60 = 0x60;
constexpr uint8_t kWideGroupBytes = 24;
constexpr WORD kSwath300Dpi = 300;
constexpr uint64_t kBlackDensityDivisor = 1001728, kColourDensityDivisor = 924672;
constexpr uint8_t kDensityTop = 0x0E;
constexpr int32_t kTravelUnitFast = 96, kTravelUnit = 48;
constexpr uint32_t kAdvanceTravelDivisor = 12;

uint16_t lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }

uint32_t advancePortion(uint32_t remaining) {
  if (remaining <= kMaxAdvanceUnit) return remaining;
  return remaining > kSplitAdvanceAbove ? kMaxAdvanceUnit : remaining / 2;
}

bool isFineResolution(int32_t res) { return res == 2 || res == 4; }

}  // namespace

CommandWriter* createCommandWriterA2(const ModelDescriptor& model) {
  const std::span<const uint8_t> block = downloadBlock(model);
  if (model.protocol != Protocol::A2 || block.empty()) return nullptr;
  return globalNew<CommandWriterA2>(block);
}

CommandWriterA2::CommandWriterA2(std::span<const uint8_t> downloadBlock) : downloadBlock_(downloadBlock) {}

CommandWriterA2::~CommandWriterA2() {
  globalRelease(comp_);
  globalRelease(split_);
}

int32_t CommandWriterA2::StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE /*flag*/) {
  encoder_.setOutput(context, output);
  colourBidiDoc_ = colourBidi_ = alignment[2];
  monoBidi_ = alignment[3];
  horizontalAdj_ = alignment[4];
  verticalAdj_ = alignment[5];
  if (!comp_) comp_ = static_cast<uint8_t*>(globalAllocate(kCompressionBufferBytes));
  if (!comp_ || !encoder_.open(kCommandBufferBytes)) {
    globalRelease(comp_);
    comp_ = nullptr;
    encoder_.close();
    return -1;
  }
  carriage_.placeAt(CarriageA2::kHome);
  carriage_.startPage(resolution_, colourBidi_, monoBidi_, horizontalAdj_);
  encoder_.unit(pa::kDocument, pa::kStartOfDocument, 0, 0, 0, 0);
  encoder_.put(downloadBlock_.data(), downloadBlock_.size());
  firstPage_ = true;
  return 0;
}

int32_t CommandWriterA2::StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) {
  if (!encoder_.isOpen()) return -1;  // no open document: its buffers are missing
  encoder_.setOutput(context, output);
  lineBytes_ = lineBytes;
  firstSwath_ = true;
  printMode_ = static_cast<int32_t>(page.dwPrintMode);
  resolution_ = static_cast<int32_t>(page.dwResolutionCode);
  mediaSize_ = page.dwMediaSizeClass;
  const DWORD mediaType = page.dwMediaTypeClass;

  // Derived from the document's value on every page, so a long document
  // cannot walk it down to 0.
  colourBidi_ = colourBidiDoc_;
  if (resolution_ == 1 && mediaType == 2)
    colourBidi_ = static_cast<uint8_t>(colourBidi_ > 2 ? colourBidi_ - 2 : 0);
  else if (isFineResolution(resolution_) && (mediaType == 0 || mediaType == 2) && colourBidi_ > 0)
    --colourBidi_;

  topOffset_ = page.wTopMargin * kTopScale + kTopConstant;
  if (printMode_ == kModeBlackOnly) topOffset_ += isFineResolution(resolution_) ? kBlackTopExtraFine : kBlackTopExtra;
  page.wLeftMargin = static_cast<WORD>(page.wLeftMargin * kLeftScale);
  leftOffset_ = page.wLeftMargin + kLeftConstant;
  carriage_.startPage(resolution_, colourBidi_, monoBidi_, horizontalAdj_);

  if (!split_ || splitSize_ < page.dwSwathBufferSize) {
    globalRelease(split_);
    split_ = static_cast<uint8_t*>(globalAllocate(std::max<size_t>(page.dwSwathBufferSize, 1)));
    // Recorded only when the copy exists: a later page must not split into nothing.
    splitSize_ = split_ ? page.dwSwathBufferSize : 0;
    if (!split_) return -1;
  }

  pageHeader();
  if (firstPage_) {
    colour_ = kColourSchedule;
    black_ = kBlackSchedule;
    std::fill(std::begin(dotTotals_), std::end(dotTotals_), 0);
    servicePending_ = false;
  }
  carry_ = static_cast<uint32_t>(topOffset_);
  encoder_.unitWord(kPageStartA2, 0, kPageStartValue1, kPageStartValue2);

  amountA_ = kColourSchedule.amount;
  amountB_ = kBlackSchedule.amount;
  countF_ = kBlackSchedule.count;
  if (firstPage_) {
    amountC_ = kFirstPageAmountC;
    amountD_ = kFirstPageAmountD;
    countE_ = kFirstPageCountE;
    servicePending_ = true;
    serviceSequence();
  } else {
    amountC_ = kColourSchedule.amount;
    amountD_ = kBlackSchedule.amount;
    countE_ = 1;
  }
  servicePending_ = colourWipePending_ = blackWipePending_ = false;
  colourDistance_ = blackDistance_ = 0;
  encoder_.flush();
  return 0;
}

void CommandWriterA2::pageHeader() {
  uint8_t h[pa::kPageHeaderBytes] = {};
  std::memcpy(h, pa::kPageHeaderLead, sizeof pa::kPageHeaderLead);
  h[5] = 'K';
  h[6] = 'E';
  auto le = [&](size_t at, int32_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  };
  int modeA = 1;
  switch (printMode_) {
    case kModeCode11: modeA = 3; break;
    case kModeCode12: modeA = 4; break;
    case kModeCode13: modeA = 6; break;
    case kModeCode14: modeA = 7; break;
    default: break;
  }
  le(8, printMode_);
  le(10, lineBytes_);
  le(12, modeA);
  le(14, 4800);
  le(16, 6600);
  le(18, printMode_ == kModeCode13 || printMode_ == kModeCode14 ? 2 : 1);
  le(20, leftOffset_ / 4);
  le(22, topOffset_ / 2);
  le(24, verticalAdj_);
  le(26, horizontalAdj_);
  le(28, colourBidi_);
  le(30, monoBidi_);
  encoder_.emit(h, sizeof h);
}

void CommandWriterA2::dotsFired(uint8_t channel, uint32_t count) { encoder_.unitLong(pa::kDotsFired, channel, count); }

void CommandWriterA2::serviceSequence() {
  if (amountA_ == 0 && amountB_ == 0) return;
  carriage_.approachService();
  for (int i = 0; i < 3; ++i) dotTotals_[i] = 0;
  if (countF_ > 0) dotTotals_[3] = 0;
  const uint8_t counts = static_cast<uint8_t>((((countF_ | kSpitCountMark) * 16) & 0xFF) | countE_);
  encoder_.unit(pa::kService, uint8_t(amountB_ / kSpitUnit), uint8_t(amountA_ / kSpitUnit),
                uint8_t(amountD_ / kSpitUnit), uint8_t(amountC_ / kSpitUnit), counts);
  carriage_.placeAt(CarriageA2::kLeftService);
  const uint32_t colour = ((countF_ * amountA_ + countE_ * amountC_) / 2) * kColourNozzles;
  const uint32_t black = ((countF_ * amountB_ + countE_ * amountD_) / 2) * kBlackNozzles;
  for (uint8_t ch = kCyan; ch <= kYellow; ++ch) dotsFired(ch, colour);
  dotsFired(kBlack, black);
}

void CommandWriterA2::checkMaintenance(DWORD pen) {
  if (servicePending_) return;
  const bool overLimit = pen == kPenColour
                             ? std::any_of(dotTotals_, dotTotals_ + 3, [&](uint32_t t) { return t > colour_.dotLimit; })
                             : dotTotals_[3] > black_.dotLimit;
  if (overLimit) {
    servicePending_ = true;
    amountA_ = colour_.amount;
    amountB_ = black_.amount;
    countF_ = black_.count;
  }
  if (printMode_ != kModeBlackOnly && colourDistance_ > kColourWipeDistance) colourWipePending_ = true;
  if (printMode_ != kModeCode11 && printMode_ != kModeCode13 && blackDistance_ > kBlackWipeDistance)
    blackWipePending_ = true;
}

void CommandWriterA2::actOnMaintenance() {
  if (servicePending_ && carriage_.position() <= CarriageA2::kColumnOrigin) {
    serviceSequence();
    servicePending_ = colourWipePending_ = blackWipePending_ = false;
    colourDistance_ = blackDistance_ = 0;
  } else if ((colourWipePending_ || blackWipePending_) && carriage_.position() <= CarriageA2::kLeftService) {
    encoder_.unit(pa::kServiceAction, kWipe[0], kWipe[1], 0, 0, 0);
    for (uint8_t ch = kCyan; ch <= kBlack; ++ch) dotsFired(ch, kWipeDots);
    colourWipePending_ = blackWipePending_ = false;
    colourDistance_ = blackDistance_ = 0;
  }
}

void CommandWriterA2::addDistance(int32_t d) {
  colourDistance_ = static_cast<uint16_t>(colourDistance_ + d);
  blackDistance_ = static_cast<uint16_t>(blackDistance_ + d);
}

void CommandWriterA2::paperAdvance(uint32_t rows) {
  uint32_t remaining = rows + carry_;
  carry_ = 0;
  while (remaining) {
    const uint32_t n = advancePortion(remaining);
    encoder_.unitWord(pa::kPaperAdvance, pa::kPaperAdvanceForm, static_cast<uint16_t>(n), 0);
    remaining -= n;
  }
}

void CommandWriterA2::eject() {
  const uint8_t form = mediaSize_ == kMediaSizeBannerClass ? kEjectBannerForm : pa::kPaperPositionForm;
  encoder_.unitWord(pa::kPaperPosition, form, kEjectPosition, 0);
}

int32_t CommandWriterA2::EndPage(void* context) {
  encoder_.setContext(context);
  if (!encoder_.isOpen()) return 0;
  if (resolution_ == 0) {
    eject();
    carriage_.returnToService();
  } else {
    carriage_.returnToService();
    eject();
  }
  encoder_.flush();
  return 0;
}

int32_t CommandWriterA2::EndDoc(void* context, BYTE abort) {
  encoder_.setContext(context);
  if (encoder_.isOpen()) {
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

bool CommandWriterA2::IsSwathTooDense(const SwathDescriptor& swath, DWORD, DWORD) { return penWindowTooDense(swath); }

void CommandWriterA2::SplitSwath(SwathDescriptor& swath, DWORD, DWORD) {
  if (splitColumnsCheckerboard(swath, split_, splitSize_)) secondHalfPending_ = true;
}

int32_t CommandWriterA2::OutputSwath(SwathDescriptor& swath, void* context, DWORD a, DWORD b) {
  encoder_.setContext(context);
  if (!encoder_.isOpen()) return 0;
  cur_ = {swath.wStart + leftOffset_, swath.wEnd + leftOffset_, swath.wNextStart + leftOffset_,
          swath.wNextEnd + leftOffset_};
  swath.wStart = lo16(cur_.start);
  swath.wEnd = lo16(cur_.end);
  swath.wNextStart = lo16(cur_.nextStart);
  swath.wNextEnd = lo16(cur_.nextEnd);
  const DWORD advanceAfter = swath.dwAdvanceAfter;
  secondHalfPending_ = false;
  if (IsSwathTooDense(swath, a, b)) {
    SplitSwath(swath, a, b);
    if (secondHalfPending_) swath.dwAdvanceAfter = 0;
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
    printSwath(swath, true);
    swath.pData = data;
    swath.pBuffer = buffer;
  }
  return 0;
}

void CommandWriterA2::reverseGroups(SwathDescriptor& swath) {
  const size_t gb = swath.bGroupBytes;
  if (!swath.pData || gb == 0) return;
  uint8_t tmp[256];
  for (size_t i = 0, j = swath.wGroupCount; i + 1 < j; ++i, --j) {
    uint8_t* x = swath.pData + i * gb;
    uint8_t* y = swath.pData + (j - 1) * gb;
    std::memcpy(tmp, x, gb);
    std::memcpy(x, y, gb);
    std::memcpy(y, tmp, gb);
  }
}

void CommandWriterA2::printSwath(SwathDescriptor& swath, bool secondHalf) {
  swath.dwDataLength = uint32_t{swath.wGroupCount} * swath.bGroupBytes;
  carriage_.setSwathPen(swath.dwPen);
  compressedLength_ = 0;
  if (swath.bCompressible && comp_ && swath.pData)
    compressedLength_ = compressByteGroups({comp_, kCompressionBufferBytes}, {swath.pData, swath.dwDataLength},
                                           swath.bGroupBytes, swath.wGroupCount, swath.dwDataLength,
                                           static_cast<uint8_t>(swath.dwDirection));
  compressed_ = compressedLength_ > 0;
  if (!compressed_ && swath.dwDirection == kRightToLeft) reverseGroups(swath);

  if (firstSwath_) {
    encoder_.unit(pa::kPrintModeSelect, 0, 0, 0, 0, 0);
    firstPage_ = firstSwath_ = false;
  }
  paperAdvance(swath.dwAdvanceBefore);

  // The two halves of a split swath together fire the swath's dots once.
  if (!secondHalf) {
    const DWORD* d = swath.dwDots;
    if (swath.dwPen == kPenColour) {
      for (int i = 0; i < 3; ++i) dotTotals_[i] += d[i];
      swathDots_ = d[0] + d[1] + d[2];
      for (uint8_t ch = kCyan; ch <= kYellow; ++ch) dotsFired(ch, d[ch - 1]);
    } else {
      dotTotals_[3] += d[0];
      swathDots_ = d[0];
      dotsFired(kBlack, d[0]);
    }
  }
  checkMaintenance(swath.dwPen);
  actOnMaintenance();

  if (cur_.end < cur_.start) {
    if (swath.dwAdvanceAfter) paperAdvance(swath.dwAdvanceAfter);
    encoder_.flush();
    return;
  }

  carriage_.planTravel(swath, cur_);
  const DWORD next = carriage_.chooseNextDirection(swath, cur_);
  carriage_.extendTravel(swath, cur_, next, maintenanceDue());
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

void CommandWriterA2::printSwathUnit(const SwathDescriptor& swath) {
  uint8_t p1 = carriage_.plannedLeftToRight() ? pa::kSwathLeftToRight : 0;
  if (swath.dwPen == kPenColour) p1 |= pa::kSwathColour;
  uint8_t speed;
  SpeedClass spans;
  if (swath.wResolution == kSwath300Dpi) {
    speed = resolution_ == 1 ? kSpeed40 : kSpeed60;
    spans = resolution_ == 1 ? kMedium : kFast;
  } else {
    speed = resolution_ == 0 ? kSpeed20 : kSpeed00;
    spans = resolution_ == 0 ? kFast : kMedium;
  }
  p1 |= speed;
  if (swath.bGroupBytes != kWideGroupBytes) p1 |= pa::kSwathNarrowGroups;
  const uint64_t level = uint64_t{swathDots_} * 16 /
                         (swath.dwPen == kPenColour ? kColourDensityDivisor : kBlackDensityDivisor);
  p1 |= level <= 6 ? static_cast<uint8_t>(2 * level) : kDensityTop;

  int32_t travelEnd = 0;
  const int32_t distance = carriage_.travelSwath(spans, travelEnd);
  if (resolution_ != 0) addDistance(distance / (speed == kSpeed60 ? kTravelUnitFast : kTravelUnit));
  encoder_.unitWord(compressed_ ? kPrintSwathCompressed : kPrintSwathRaw, p1, swath.wGroupCount,
                    lo16(travelEnd / CarriageA2::kStep));
}

void CommandWriterA2::advanceAndMoveUnit(const SwathDescriptor& swath) {
  const PostMove move = carriage_.takePostMove(maintenanceDue());
  const uint32_t advance = swath.dwAdvanceAfter;
  const uint32_t sent = advancePortion(advance);
  carry_ += advance - sent;
  uint8_t p1 = move.target ? move.classFlag : kNoMoveFlag;
  if (move.plannedRight) p1 |= pa::kMoveRightFlag;
  encoder_.unitWord(pa::kAdvanceAndMove, p1, move.target, static_cast<uint16_t>(sent));
  if (resolution_ != 0) {
    const int32_t unit = (p1 & ~pa::kMoveRightFlag) == kNoMoveFlag ? kTravelUnit : kTravelUnitFast;
    addDistance(move.distance / unit + static_cast<uint16_t>(2 * sent) / int32_t{kAdvanceTravelDivisor});
  }
}

void CommandWriterA2::rasterBlockUnit(const SwathDescriptor& swath) {
  const uint32_t length = compressed_ ? compressedLength_ : swath.dwDataLength;
  const int32_t start = swath.dwDirection == kLeftToRight ? carriage_.pos(swath.dwPen, cur_.start, kSide1)
                                                          : carriage_.pos(swath.dwPen, cur_.end, kSide2);
  encoder_.unit(kRasterBlockA2, uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), uint8_t(lo16(start) >> 8),
                uint8_t(start));
}

}  // namespace qv::formatter
