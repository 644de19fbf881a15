// The protocol-A command writer (units and page header drawn in
// formatter/protocol_a.h).
#include "command_writer_a.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "formatter/protocol_a.h"
#include "global_memory.h"

namespace qv::formatter {
namespace pa = protocol_a;

namespace {

constexpr int kSide1 = 1;  // left to right
constexpr int kSide2 = 2;  // right to left
constexpr DWORD kNoDirection = 6;

// Maintenance schedule of the first page: dot limits, amounts, counts.
constexpr uint32_t kColourDotLimit = 36096000, kBlackDotLimit = 9984000, kPhotoDotLimit = 36096000;
constexpr uint32_t kColourAmount = 608, kBlackAmount = 384, kPhotoAmount = 608;
// Service amounts.
constexpr uint32_t kAmountA = 608, kPhotoAmountB = 608, kBlackAmountB = 384;
constexpr uint32_t kFirstPageC = 2400, kFirstPageBlackD = 768, kFirstPagePhotoD = 2400, kFirstPageE = 2;
constexpr uint32_t kLaterPageC = 608, kLaterPageBlackD = 384, kLaterPagePhotoD = 608, kLaterPageE = 1;
constexpr uint32_t kWipeColourDots = 2048, kWipeBlackDots = 6656, kWipePhotoDots = 2048;
constexpr uint16_t kColourWipeDistance = 8000, kBlackWipeDistance = 6000;

constexpr int32_t kLeftLimitMargin = 100;
constexpr int32_t kMinimumMove = 1024;  // R2
constexpr int32_t kRamp = 960, kRampKindOne = 1600;
constexpr int32_t kShortMove = 3200;  // R1
constexpr int32_t kMoveThreshold = 100;
constexpr int32_t kParkBackoff = 300;

constexpr uint8_t kClassFlag[3] = {0x08, 0x10, 0x00};
constexpr int32_t kSpanRight[3] = {1280, 768, 608};  // carriage coasts past a move right
constexpr int32_t kSpanLeft[3] = {1536, 832, 608};

constexpr uint16_t kPaperPositionBase = 13200, kPaperPositionSizeClass3 = 16800;
constexpr uint16_t kBorderlessPageStartExtra = 1500;
constexpr uint32_t kMaxAdvanceUnit = 0xFFFF, kSplitAdvanceAbove = 0x1FFFD;

constexpr uint64_t kBlackDensityDivisor = 1001728, kOtherDensityDivisor = 924672;

// Speed bits of the print-swath unit.
constexpr uint8_t kSpeed00 = 0x00, kSpeed20 = 0x20, kSpeed40 = 0x40, kSpeed60 = 0x60;
constexpr uint8_t kWideGroupBytes = 24;

bool isRampKindOneCode(DWORD res) { return res == 1 || res == 2 || res == 4 || res == 9; }

int32_t floorStep(int32_t v) { return (v >= 0 ? v : v - (kPositionStep - 1)) / kPositionStep * kPositionStep; }
int32_t roundUp(int32_t v) { return floorStep(v + kPositionStep - 1); }
int32_t roundDown(int32_t v) { return floorStep(v); }
uint16_t lo16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }
int32_t s16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The advance a single unit may carry, the rest staying for later units.
uint32_t advancePortion(uint32_t remaining) {
  if (remaining <= kMaxAdvanceUnit) return remaining;
  return remaining > kSplitAdvanceAbove ? kMaxAdvanceUnit : remaining / 2;
}

}  // namespace

CommandWriter* createCommandWriterA(const ModelDescriptor& model) {
  const ProtocolAModel* row = protocolAModel(model);
  const std::span<const uint8_t> block = downloadBlock(model);
  if (!row || block.size() != kDownloadBlockBytes) return nullptr;
  return globalNew<CommandWriterA>(*row, block);
}

CommandWriterA::CommandWriterA(const ProtocolAModel& model, std::span<const uint8_t> downloadBlock)
    : model_(model), k_(&model.id0), downloadBlock_(downloadBlock) {}

CommandWriterA::~CommandWriterA() {
  globalRelease(cmd_);
  globalRelease(comp_);
  globalRelease(split_);
}

void CommandWriterA::emit(const uint8_t* bytes, size_t n) {
  if (output_ && n) output_(context_, bytes, static_cast<DWORD>(n));
}

void CommandWriterA::flush() {
  if (!cmd_ || cmdLen_ == 0) return;
  emit(cmd_, cmdLen_);
  cmdLen_ = 0;
}

void CommandWriterA::put(const uint8_t* bytes, size_t n) {
  if (!cmd_) return;  // no document open: nothing can be written
  // A full buffer goes out early rather than overrunning.
  if (cmdLen_ + n > kCommandBufferBytes) flush();
  if (n > kCommandBufferBytes) {
    emit(bytes, n);
    return;
  }
  std::memcpy(cmd_ + cmdLen_, bytes, n);
  cmdLen_ += n;
}

void CommandWriterA::unit(uint8_t cmd, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5) {
  uint8_t u[pa::kUnitBytes] = {pa::kEscape, cmd, p1, p2, p3, p4, p5, 0};
  u[pa::kChecksumByte] = pa::unitChecksum(u);
  put(u, sizeof u);
}

void CommandWriterA::unitWord(uint8_t cmd, uint8_t p1, uint16_t w23, uint16_t w45) {
  unit(cmd, p1, uint8_t(w23 >> 8), uint8_t(w23), uint8_t(w45 >> 8), uint8_t(w45));
}

int32_t CommandWriterA::StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE /*flag*/) {
  context_ = context;
  output_ = output;
  colourBidiDoc_ = colourBidi_ = alignment[2];
  monoBidi_ = alignment[3];
  horizontalAdj_ = alignment[4];
  verticalAdj_ = alignment[5];
  // Id 3 is the second id of the printer with id 1 (the configuration reads it
  // so too); ids the writer has no constants for print as id 0.
  const uint8_t id = alignment[kAlignmentPrinterIdByte];
  printerId_ = id == 3 ? 1 : id > 2 ? 0 : id;

  if (!comp_) comp_ = static_cast<uint8_t*>(globalAllocate(kCompressionBufferBytes));
  if (!cmd_) cmd_ = static_cast<uint8_t*>(globalAllocate(kCommandBufferBytes));
  if (!comp_ || !cmd_) {
    globalRelease(comp_);
    globalRelease(cmd_);
    comp_ = cmd_ = nullptr;
    return -1;
  }

  k_ = &printerConstants(model_, printerId_);
  position_ = spanLow_ = spanHigh_ = kHomePosition;
  rightLimit_ = kHomePosition + k_->travelWidth;
  columnOrigin_ = kHomePosition + k_->columnReference;
  leftLimit_ = k_->leftService - kLeftLimitMargin;

  unit(pa::kDocument, pa::kStartOfDocument, 0, 0, 0, 0);
  put(downloadBlock_.data(), downloadBlock_.size());
  firstPagePending_ = true;
  return 0;
}

int32_t CommandWriterA::StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) {
  if (!cmd_) return -1;  // no open document: its buffers are missing
  context_ = context;
  output_ = output;
  lineBytes_ = lineBytes;
  ejectTotal_ = serviceTotal_ = 0;
  firstSwathPending_ = true;

  printMode_ = page.dwPrintMode;
  mediaSize_ = page.dwMediaSizeClass;
  mediaType_ = page.dwMediaTypeClass;
  resolution_ = page.dwResolutionCode;
  join_ = page.bJoinPages;
  borderless_ = page.bBorderless != 0;
  const int32_t extentScale[4] = {4, 4, 16, 16};
  for (int i = 0; i < 4; ++i) borderlessExtent_[i] = borderless_ ? page.wBorderless[i] * extentScale[i] : 0;

  if (printerId_ == 1) {
    join_ = 0;
    page.bJoinPages = 0;
    joinBefore_ = 0;
  }
  if (firstPagePending_) joinBefore_ = join_;

  // Derived from the document's value on every page, so a long document
  // cannot walk it down to 0.
  colourBidi_ = colourBidiDoc_;
  if (isRampKindOneCode(resolution_) && mediaType_ == 2 && colourBidi_ > 0) --colourBidi_;

  const uint32_t lengthScale = resolution_ == 1 ? 2 : (resolution_ == 2 || resolution_ == 4 || resolution_ == 9 ||
                                                       resolution_ == 10) ? 1 : 4;
  pageLength_ = page.dwPageLength * lengthScale;

  int32_t top = page.wTopMargin * 4 + k_->topConstant;
  if (printMode_ == 10) top += (resolution_ == 2 || resolution_ == 4 || resolution_ == 9) ? 68 : 40;
  int32_t left = page.wLeftMargin * 16;
  page.wLeftMargin = static_cast<WORD>(page.wLeftMargin * 16);
  if (borderless_) top = left = 0;
  left += k_->carriageOffset + (borderless_ ? 84 : 0);
  topOffset_ = top;
  leftOffset_ = left;

  pageSwathBufferSize_ = page.dwSwathBufferSize;
  if (!split_ || splitSize_ < page.dwSwathBufferSize) {
    globalRelease(split_);
    split_ = static_cast<uint8_t*>(globalAllocate(std::max<size_t>(page.dwSwathBufferSize, 1)));
    splitSize_ = split_ ? page.dwSwathBufferSize : 0;
    if (!split_) return -1;
  }

  pageHeader();

  if (firstPagePending_) {
    colourSchedule_ = {kColourDotLimit, kColourAmount, 1};
    blackSchedule_ = {kBlackDotLimit, kBlackAmount, 1};
    photoSchedule_ = {kPhotoDotLimit, kPhotoAmount, 1};
    std::fill(std::begin(dotTotals_), std::end(dotTotals_), 0u);
    servicePending_ = colourWipePending_ = blackWipePending_ = false;
  }

  ejectTotal_ = 0;
  secondPen_ = (printMode_ == 15 || printMode_ == 20) ? kPenPhoto : kPenBlack;
  const bool photo = secondPen_ == kPenPhoto;
  amountA_ = kAmountA;
  countF_ = 1;
  amountB_ = photo ? kPhotoAmountB : kBlackAmountB;
  if (firstPagePending_) {
    amountC_ = kFirstPageC;
    amountD_ = photo ? kFirstPagePhotoD : kFirstPageBlackD;
    countE_ = kFirstPageE;
    servicePending_ = true;
    serviceSequence();
  } else {
    amountC_ = kLaterPageC;
    amountD_ = photo ? kLaterPagePhotoD : kLaterPageBlackD;
    countE_ = kLaterPageE;
    if (servicePending_) serviceSequence();
  }

  colourDistance_ = blackDistance_ = 0;
  servicePending_ = colourWipePending_ = blackWipePending_ = false;
  flush();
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
    case 11: modeA = 3; break;
    case 12: modeA = 4; break;
    case 13: case 15: modeA = 6; break;
    case 14: modeA = 7; break;
    case 20: modeA = 9; break;
    default: break;
  }
  const int modeB = (printMode_ == 13 || printMode_ == 14 || printMode_ == 20) ? 2 : 1;
  le(8, static_cast<int32_t>(printMode_));
  le(10, lineBytes_);
  le(12, modeA);
  le(14, 4800);
  le(16, 6600);
  le(18, modeB);
  le(20, leftOffset_ / 4);  // a negative offset goes out modulo 2^16
  le(22, topOffset_ / 2);
  le(24, verticalAdj_);
  le(26, horizontalAdj_);
  le(28, colourBidi_);
  le(30, monoBidi_);
  emit(h, sizeof h);
}

int32_t CommandWriterA::EndPage(void* context) {
  context_ = context;
  if (!cmd_) return 0;
  if (firstSwathPending_) {
    if (joinBefore_ == 1 && !firstPagePending_) paperPosition();
    firstPagePending_ = false;
    printModeSelect();
    firstSwathPending_ = false;
  }
  if (joinBefore_ != 1) eject();
  flush();
  return 0;
}

int32_t CommandWriterA::EndDoc(void* context, BYTE abort) {
  context_ = context;
  if (cmd_) {
    if (joinBefore_ == 1) eject();
    carriageHome();
    if (abort != 1) put(pa::kEndOfDocumentUnit, sizeof pa::kEndOfDocumentUnit);
    flush();
  }
  globalRelease(cmd_);
  globalRelease(comp_);
  globalRelease(split_);
  cmd_ = comp_ = split_ = nullptr;
  cmdLen_ = 0;
  splitSize_ = 0;
  return 0;
}

void CommandWriterA::Park(void* context) {
  context_ = context;
  carriageHome();
  carriageMove(rightLimit_ - kParkBackoff, true, kSlow);
  serviceAction(pa::kParkAction[0], pa::kParkAction[1]);
  carriageHome();
  flush();
}

void CommandWriterA::SetDensityCheck(BYTE enabled) { densityCheck_ = enabled != 0; }

void CommandWriterA::eject() {
  if (isRampKindOneCode(resolution_)) {
    carriageReturn();
    paperPosition();
  } else {
    paperPosition();
    carriageReturn();
  }
}

void CommandWriterA::printModeSelect() {
  uint8_t v;
  if (printerId_ == 1) {
    v = 1;
    if (resolution_ == 0 && ((mediaType_ <= 1 && mediaSize_ == 0) || mediaSize_ == 3)) v = 0;
    const bool two = model_.modeSelect == PrintModeSelectRule::TwoOnlyForSizeClass1
                         ? mediaSize_ == 1
                         : (mediaSize_ == 1 || mediaType_ == 2 || mediaType_ == 5);
    if (two) v = 2;
  } else {
    v = (mediaSize_ == 1 || mediaSize_ == 2 || mediaType_ == 3 || mediaType_ == 4 || mediaType_ == 5) ? 1 : 0;
  }
  unit(pa::kPrintModeSelect, 0, v, 0, 0, 0);
}

void CommandWriterA::paperPosition() {
  const bool size3 = mediaSize_ == 3;
  const uint16_t p = size3 ? kPaperPositionSizeClass3 : lo16(int32_t(kPaperPositionBase + pageLength_ - ejectTotal_));
  unitWord(pa::kPaperPosition, size3 ? 0x00 : pa::kPaperPositionForm, p, 0);
}

void CommandWriterA::paperPositionWithAdvance(uint32_t advance) {
  const bool size3 = mediaSize_ == 3;
  const uint16_t p = size3 ? kPaperPositionSizeClass3 : lo16(int32_t(kPaperPositionBase + pageLength_ - ejectTotal_));
  const uint32_t total = advance + carry_;
  const uint32_t sent = std::min(total, kMaxAdvanceUnit);
  carry_ = total - sent;  // never silently dropped
  unitWord(pa::kPaperPosition, size3 ? 0x00 : pa::kPaperPositionWithAdvance, p, static_cast<uint16_t>(sent));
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
    unitWord(pa::kPaperAdvance, pa::kPaperAdvanceForm, static_cast<uint16_t>(n), 0);
    remaining -= n;
  }
}

int CommandWriterA::pageStartMediaRow() const {
  if (mediaSize_ == 2) return kSizeClass2;
  if (mediaSize_ == 1) return kSizeClass1;
  if (mediaType_ == 2 || mediaType_ == 3 || mediaType_ == 5) return kTypeClass235;
  return kStandardMedia;
}

void CommandWriterA::pageStartUnit(SwathDescriptor& swath) {
  const int row = pageStartMediaRow();
  const uint16_t v1 = k_->pageStart1[row];
  uint16_t v2 = lo16(int32_t(k_->pageStart2[row] + swath.dwAdvanceBefore + topOffset_ - borderlessExtent_[0]));
  serviceTotal_ += swath.dwAdvanceBefore;
  carry_ = 0;
  if (printerId_ == 1) {
    const bool multipleOf8 = swath.dwAdvanceBefore % 8 == 0;
    const bool mode10 = printMode_ == 10;
    uint16_t reserve = 0;
    if (borderless_) {
      if (resolution_ == 2) reserve = multipleOf8 ? 32 : 15;
      else if (resolution_ == 4) reserve = multipleOf8 ? 16 : 7;
      else if (resolution_ == 9) reserve = multipleOf8 ? 8 : 3;
    } else if (resolution_ == 2) {
      reserve = multipleOf8 ? (mode10 ? 192 : 64) : (mode10 ? 95 : 31);
    } else if (resolution_ == 4) {
      reserve = multipleOf8 ? (mode10 ? 96 : 32) : (mode10 ? 47 : 15);
    } else if (resolution_ == 9) {
      reserve = multipleOf8 ? (mode10 ? 48 : 16) : (mode10 ? 23 : 7);
    }
    if (v2 >= reserve) v2 = static_cast<uint16_t>(v2 - reserve);
    swath.dwAdvanceBefore = reserve;
  }
  const size_t dataBytes = borderless_ ? pa::kPageStartBorderlessDataBytes : pa::kPageStartDataBytes;
  unit(pa::kPageStart, 0, static_cast<uint8_t>(dataBytes), 0, 0, 0);
  const uint16_t v3 = lo16(borderlessExtent_[1] + kBorderlessPageStartExtra);
  const uint8_t data[6] = {uint8_t(v1 >> 8), uint8_t(v1), uint8_t(v2 >> 8), uint8_t(v2), uint8_t(v3 >> 8), uint8_t(v3)};
  put(data, dataBytes);
}

void CommandWriterA::carriageHome() {
  unit(pa::kCarriageHome, 0, 0, 0, 0, 0);
  position_ = spanLow_ = spanHigh_ = kHomePosition;
}

void CommandWriterA::carriageMove(int32_t target, bool right, SpeedClass speed) {
  const int32_t x = right ? roundUp(target) : roundDown(target);
  position_ = x;
  if (right) {
    spanLow_ = x;
    spanHigh_ = x + kSpanRight[speed];
  } else {
    spanLow_ = x - kSpanLeft[speed];
    spanHigh_ = x;
  }
  unitWord(pa::kCarriageMove, uint8_t(kClassFlag[speed] | (right ? pa::kMoveRightFlag : 0)), lo16(x / kPositionStep),
           0);
}

void CommandWriterA::dotsFired(uint8_t channel, uint32_t count) {
  unit(pa::kDotsFired, channel, uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count));
}

void CommandWriterA::serviceSequence() {
  if (amountA_ == 0 && amountB_ == 0) return;
  if (position_ > k_->leftService + kFastMoveDistance) carriageMove(k_->leftService, false, kFast);
  const bool photo = secondPen_ == kPenPhoto;
  for (int i = 0; i < 3; ++i) dotTotals_[i] = 0;
  if (photo)
    for (int i = 4; i < 7; ++i) dotTotals_[i] = 0;
  else
    dotTotals_[3] = 0;
  const uint8_t counts = static_cast<uint8_t>((((countF_ | 0xF8) * 16) & 0xFF) | countE_);
  unit(pa::kService, uint8_t(amountB_ / 32), uint8_t(amountA_ / 32), uint8_t(amountD_ / 32), uint8_t(amountC_ / 32),
       counts);
  position_ = spanLow_ = spanHigh_ = k_->leftService;
  const uint32_t colour = ((countF_ * amountA_ + countE_ * amountC_) / 2) * 64;
  const uint32_t second = (countF_ * amountB_ + countE_ * amountD_) / 2;
  for (uint8_t ch = 1; ch <= 3; ++ch) dotsFired(ch, colour);
  if (photo)
    for (uint8_t ch = 5; ch <= 7; ++ch) dotsFired(ch, second * 64);
  else
    dotsFired(4, second * 208);
}

void CommandWriterA::serviceAction(uint8_t p1, uint8_t p2) { unit(pa::kServiceAction, p1, p2, 0, 0, 0); }

void CommandWriterA::carriageReturn() {
  const int32_t beyond = position_ - k_->leftService;
  if (beyond > kFastMoveDistance)
    carriageMove(k_->leftService, false, kFast);
  else if (beyond > shortMoveDistance())
    carriageMove(k_->leftService, false, kMedium);
}

bool CommandWriterA::currentIsColour() const { return curPen_ == kPenColour; }
bool CommandWriterA::rampKindOne() const { return isRampKindOneCode(resolution_); }

int32_t CommandWriterA::rampDistance() const {
  if (!rampKindOne()) return kRamp;
  return currentIsColour() ? k_->rampColour : kRampKindOne;
}

int32_t CommandWriterA::shortMoveDistance() const { return currentIsColour() ? k_->shortMoveColour : kShortMove; }

int32_t CommandWriterA::pos(DWORD pen, int32_t column, int side) const {
  int32_t p = column + columnOrigin_ - (borderless_ ? borderlessExtent_[2] : 0);
  const bool id1 = printerId_ == 1 || printerId_ == 3;
  if (pen != kPenColour) {
    p += k_->blackPhotoPenOffset;
    if (side == kSide2) {
      const int32_t m = monoBidi_;
      const int32_t ck = resolution_ != 0 ? 4 * (k_->k3 + m) - 40
                         : id1            ? (k_->k3 + m - 10) * 208 / 20
                                          : 4 * (k_->k3 + k_->k1 + m) - 40;
      p += s16(ck);
    }
  } else {
    const int32_t c = resolution_ == 0 ? 1 : 0;
    p += -k_->colourPenOffset + s16(8 * (horizontalAdj_ + k_->colourShift - 7 + c));
    if (side == kSide2) {
      const int32_t v = colourBidi_;
      const int32_t cc = resolution_ != 0 ? 4 * (k_->k3 + v) - 40
                         : id1            ? (k_->k3 + v - 10) * 208 / 30
                                          : 4 * (k_->k3 + k_->k2 + v) - 40;
      p += s16(cc);
    }
  }
  return p;
}

bool CommandWriterA::IsSwathTooDense(const SwathDescriptor& swath, DWORD, DWORD) {
  if (swath.dwPen == kPenColour || !swath.pData || swath.bGroupBytes == 0) return false;
  const uint32_t limit = swath.dwPen == kPenBlack ? kBlackWindowDots : kOtherWindowDots;
  for (unsigned g0 = 0; g0 < swath.wGroupCount; g0 += kDensityWindowGroups) {
    const unsigned groups = std::min<unsigned>(kDensityWindowGroups, swath.wGroupCount - g0);
    const uint8_t* p = swath.pData + size_t{g0} * swath.bGroupBytes;
    uint32_t dots = 0;
    for (size_t i = 0; i < size_t{groups} * swath.bGroupBytes; ++i) dots += static_cast<uint32_t>(std::popcount(p[i]));
    if (dots > limit) return true;
  }
  return false;
}

void CommandWriterA::SplitSwath(SwathDescriptor& swath, DWORD, DWORD) {
  // Without a copy (its allocation failed) the swath prints whole.
  if (!split_ || swath.bGroupBytes == 0 || !swath.pBuffer) return;
  const uint32_t size = std::min(splitSize_, pageSwathBufferSize_);
  const uint64_t dataEnd = uint64_t(swath.pData - swath.pBuffer) + uint64_t{swath.wGroupCount} * swath.bGroupBytes;
  // The walk leaves the buffer's last two groups alone, and the copy may hold
  // an earlier page's bytes there: a swath reaching into them prints whole.
  const int64_t groups = int64_t{size / swath.bGroupBytes} - 2;
  if (swath.pData < swath.pBuffer || groups <= 0 || dataEnd > uint64_t(groups) * swath.bGroupBytes) return;
  secondHalfPending_ = true;
  for (int64_t g = 0; g < groups; ++g) {
    const uint8_t keep = g % 2 ? 0x55 : 0xAA;
    uint8_t* src = swath.pBuffer + g * swath.bGroupBytes;
    uint8_t* dst = split_ + g * swath.bGroupBytes;
    for (unsigned i = 0; i < swath.bGroupBytes; ++i) {
      dst[i] = static_cast<uint8_t>(src[i] & ~keep);
      src[i] &= keep;
    }
  }
}

void CommandWriterA::addExtraGroups(SwathDescriptor& swath) {
  const int32_t n = (resolution_ == 10 && printerId_ != 0) ? 2 : 1;
  const int32_t u = resolution_ == 0 ? 16 : 8;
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
  context_ = context;
  if (!cmd_) return 0;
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
  if (resolution_ == 10) {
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

void CommandWriterA::printSwath(SwathDescriptor& swath, bool secondHalf) {
  swath.dwDataLength = uint32_t{swath.wGroupCount} * swath.bGroupBytes;
  curPen_ = swath.dwPen;

  compressedLength_ = 0;
  if (swath.bCompressible) {
    if (printerId_ != 0 && resolution_ == 10 && heldCompressed_ > 0)
      compressedLength_ = heldCompressed_;
    else
      compressedLength_ = compressSwath(swath);
  }
  heldCompressed_ = 0;
  compressed_ = compressedLength_ > 0;
  if (!compressed_ && swath.dwDirection == kRightToLeft) reverseGroups(swath);

  if (firstSwathPending_) {
    if (joinBefore_ == 1 && firstPagePending_) {
      firstPagePending_ = false;
      pageStartUnit(swath);
      swath.dwAdvanceBefore = 0;
      printModeSelect();
    } else if (joinBefore_ == 1) {
      pageStartUnit(swath);
      if (isRampKindOneCode(resolution_)) carriageReturn();
      paperPositionWithAdvance(swath.dwAdvanceBefore);
    } else {
      pageStartUnit(swath);
      printModeSelect();
      if (printerId_ == 1) paperAdvance(swath.dwAdvanceBefore);
      firstPagePending_ = false;
    }
    joinBefore_ = join_;
    firstSwathPending_ = false;
  } else {
    paperAdvance(swath.dwAdvanceBefore);
  }

  // The two halves of a split swath together fire the swath's dots once.
  if (!secondHalf) countDots(swath);
  if (!servicePending_) maintenanceCheck();
  maintenanceActions();

  if (cur_.end < cur_.start) {
    if (swath.dwAdvanceAfter) paperAdvance(swath.dwAdvanceAfter);
    flush();
    return;
  }

  position_ = swath.dwDirection == kLeftToRight ? spanHigh_ : spanLow_;
  planTravel(swath);
  const DWORD next = chooseNextDirection(swath);
  extendTravel(swath, next);
  planPostMove(swath, next);
  printSwathUnit(swath);
  advanceAndMoveUnit(swath);
  rasterBlockUnit(swath);
  flush();
  if (compressed_)
    emit(comp_, compressedLength_);
  else
    emit(swath.pData, swath.dwDataLength);
  flush();
}

void CommandWriterA::countDots(const SwathDescriptor& swath) {
  const DWORD* d = swath.dwDots;
  if (swath.dwPen == kPenColour) {
    for (int i = 0; i < 3; ++i) dotTotals_[i] += d[i];
    swathDots_ = d[0] + d[1] + d[2];
    dotsFired(1, d[0]);
    dotsFired(2, d[1]);
    dotsFired(3, d[2]);
    if (resolution_ == 10) {
      dotsFired(5, d[5]);
      dotsFired(6, d[3]);
      dotsFired(7, d[4]);
    }
  } else if (swath.dwPen == kPenPhoto) {
    for (int i = 0; i < 3; ++i) dotTotals_[4 + i] += d[i];
    swathDots_ = d[0] + d[1] + d[2];
    dotsFired(5, d[2]);
    dotsFired(6, d[0]);
    dotsFired(7, d[1]);
  } else {
    dotTotals_[3] += d[0];
    swathDots_ = d[0];
    dotsFired(4, d[0]);
  }
}

void CommandWriterA::maintenanceCheck() {
  auto anyAbove = [&](int first, int count, uint32_t limit) {
    for (int i = first; i < first + count; ++i)
      if (dotTotals_[i] > limit) return true;
    return false;
  };
  auto schedule = [&](const Schedule& second) {
    servicePending_ = true;
    amountB_ = second.amount;
    amountA_ = colourSchedule_.amount;
    countF_ = second.count;
  };
  if (curPen_ == kPenColour) {
    if (anyAbove(0, 3, colourSchedule_.dotLimit)) schedule(blackSchedule_);
  } else if (curPen_ == kPenPhoto) {
    if (anyAbove(4, 3, photoSchedule_.dotLimit)) schedule(photoSchedule_);
  } else if (anyAbove(3, 1, blackSchedule_.dotLimit)) {
    schedule(blackSchedule_);
  }
  if (printMode_ != 10 && colourDistance_ > kColourWipeDistance) colourWipePending_ = true;
  if (printMode_ != 11 && printMode_ != 13 && blackDistance_ > kBlackWipeDistance) blackWipePending_ = true;
}

void CommandWriterA::maintenanceActions() {
  if (servicePending_) {
    if (serviceTotal_ <= pageLength_ * 2 / 3) {
      serviceSequence();
      servicePending_ = colourWipePending_ = blackWipePending_ = false;
      colourDistance_ = blackDistance_ = 0;
    }
    return;
  }
  if (colourWipePending_ && position_ >= k_->rightService) {
    serviceAction(pa::kColourWipe[0], pa::kColourWipe[1]);
    for (uint8_t ch = 1; ch <= 3; ++ch) dotsFired(ch, kWipeColourDots);
    colourDistance_ = 0;
    colourWipePending_ = false;
  } else if (blackWipePending_ && position_ <= k_->leftService) {
    serviceAction(pa::kBlackWipe[0], pa::kBlackWipe[1]);
    if (secondPen_ == kPenPhoto)
      for (uint8_t ch = 5; ch <= 7; ++ch) dotsFired(ch, kWipePhotoDots);
    else
      dotsFired(4, kWipeBlackDots);
    blackDistance_ = 0;
    blackWipePending_ = false;
  }
}

void CommandWriterA::planTravel(const SwathDescriptor& swath) {
  const int32_t ra = rampDistance();
  const int32_t r1 = shortMoveDistance();
  auto classFor = [&](int32_t d) { return d >= kFastMoveDistance ? kFast : d >= r1 ? kMedium : kSlow; };
  if (swath.dwDirection == kLeftToRight) {
    int32_t s = pos(swath.dwPen, cur_.start, kSide1) - ra;
    int32_t t = pos(swath.dwPen, cur_.end, kSide1) + ra;
    if (!rampKindOne() && t - s < kFastMoveDistance) {
      if (s + kFastMoveDistance < rightLimit_)
        t = s + kFastMoveDistance;
      else
        s = t - kFastMoveDistance;
    }
    plannedDirection_ = kLeftToRight;
    const int32_t d = spanHigh_ - s;
    if (d > kMoveThreshold && position_ != k_->leftService) {
      const SpeedClass c = classFor(d);
      if (c == kSlow && d < kMinimumMove) {
        if (spanLow_ - kMinimumMove >= leftLimit_)
          s = spanHigh_ - kMinimumMove;
        else
          carriageMove(spanHigh_ + kMinimumMove, true, kSlow);
      }
      carriageMove(s, false, c);
    }
    travelEnd_ = t;
  } else {
    int32_t s = std::min(pos(swath.dwPen, cur_.end, kSide2) + ra, rightLimit_);
    int32_t t = pos(swath.dwPen, cur_.start, kSide2) - ra;
    if (!rampKindOne() && s - t < kFastMoveDistance) {
      if (s - kFastMoveDistance > leftLimit_)
        t = s - kFastMoveDistance;
      else
        s = t + kFastMoveDistance;
    }
    plannedDirection_ = kRightToLeft;
    const int32_t low = spanLow_;
    const int32_t d = s - low;
    if (d > kMoveThreshold) {
      const SpeedClass c = classFor(d);
      if (c == kSlow && d < kMinimumMove && spanHigh_ + kMinimumMove > rightLimit_)
        carriageMove(low - d, false, kSlow);
      carriageMove(s, true, c);
    }
    travelEnd_ = t;
  }
}

DWORD CommandWriterA::chooseNextDirection(const SwathDescriptor& swath) const {
  if (swath.dwNextDirection == kLeftToRight || swath.dwNextDirection == kRightToLeft) return swath.dwNextDirection;
  const int32_t toStart = std::abs(travelEnd_ - pos(swath.dwNextPen, cur_.nextStart, kSide1));
  const int32_t toEnd = std::abs(travelEnd_ - pos(swath.dwNextPen, cur_.nextEnd, kSide2));
  return toStart > toEnd ? kRightToLeft : kLeftToRight;
}

void CommandWriterA::extendTravel(const SwathDescriptor& swath, DWORD next) {
  if (cur_.nextEnd < cur_.nextStart) return;
  const int32_t ra = rampDistance();
  if ((servicePending_ || colourWipePending_) && plannedDirection_ == kLeftToRight)
    travelEnd_ = std::max(travelEnd_, k_->rightService);
  else if (blackWipePending_ && plannedDirection_ == kRightToLeft)
    travelEnd_ = std::min(travelEnd_, k_->leftService);
  else if (plannedDirection_ == kLeftToRight && next == kRightToLeft)
    travelEnd_ = std::max(travelEnd_, pos(swath.dwNextPen, cur_.nextEnd, kSide2) + ra);
  else if (plannedDirection_ == kRightToLeft && next == kLeftToRight)
    travelEnd_ = std::min(travelEnd_, pos(swath.dwNextPen, cur_.nextStart, kSide1) - ra);
}

void CommandWriterA::planPostMove(const SwathDescriptor& swath, DWORD next) {
  postMove_ = {};
  if (cur_.nextEnd < cur_.nextStart) return;
  const int32_t ra = rampDistance();
  const int32_t r1 = shortMoveDistance();
  const int32_t x = plannedDirection_ == kLeftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  if (next == kLeftToRight) {
    const int32_t target = pos(swath.dwNextPen, cur_.nextStart, kSide1) - ra;
    if (x <= target) return;
    const int32_t d = x - target;
    if (d >= kFastMoveDistance)
      postMove_ = {target, false, kFast};
    else if (d >= r1)
      postMove_ = {target, false, kMedium};
    else if (x - r1 >= leftLimit_)
      postMove_ = {x - r1, false, kMedium};
  } else {
    const int32_t target = pos(swath.dwNextPen, cur_.nextEnd, kSide2) + ra;
    if (x >= target) return;
    const int32_t d = target - x;
    if (target <= rightLimit_ && d >= kFastMoveDistance)
      postMove_ = {target, true, kFast};
    else if (target <= rightLimit_ && d >= r1)
      postMove_ = {target, true, kMedium};
    else if (x + r1 <= rightLimit_)
      postMove_ = {x + r1, true, kMedium};
  }
}

void CommandWriterA::printSwathUnit(const SwathDescriptor& swath) {
  const bool leftToRight = plannedDirection_ == kLeftToRight;
  uint8_t p1 = leftToRight ? pa::kSwathLeftToRight : 0;
  if (swath.dwPen == kPenColour) {
    const bool colourBit = resolution_ == 10 ? ((swath.bEvenPass == 1) == (swath.dwDirection == kLeftToRight)) : true;
    if (colourBit) p1 |= pa::kSwathColour;
  }
  SpeedClass spans;
  uint8_t speed;
  if (swath.wResolution == 300) {
    speed = resolution_ == 1 ? kSpeed40 : kSpeed60;
    spans = resolution_ == 1 ? kMedium : kFast;
  } else if (swath.wResolution == 1200) {
    speed = printerId_ == 0 ? kSpeed00 : kSpeed40;
    spans = kMedium;
  } else {
    speed = resolution_ == 0 ? kSpeed20 : kSpeed00;
    spans = resolution_ == 0 ? kFast : kMedium;
  }
  p1 |= speed;
  if (swath.bGroupBytes != kWideGroupBytes) p1 |= pa::kSwathNarrowGroups;
  const bool black = swath.dwPen == kPenBlack;
  const uint64_t level = uint64_t{swathDots_} * 16 / (black ? kBlackDensityDivisor : kOtherDensityDivisor);
  uint8_t density;
  if (black)
    density = level == 0 ? 0x00 : level == 1 ? 0x02 : level == 2 ? 0x04 : level <= 4 ? 0x06 : level <= 6 ? 0x08 : 0x0A;
  else
    density = level <= 6 ? static_cast<uint8_t>(2 * level) : 0x0E;
  p1 |= density;

  position_ = std::min(position_, rightLimit_);
  travelEnd_ = std::min(travelEnd_, rightLimit_);
  const int32_t distance = std::abs(travelEnd_ - position_);
  if (resolution_ != 0) {
    const int32_t add = distance / (speed == kSpeed60 ? 96 : 48);
    colourDistance_ = static_cast<uint16_t>(colourDistance_ + add);
    blackDistance_ = static_cast<uint16_t>(blackDistance_ + add);
  }
  const int32_t x = leftToRight ? roundUp(travelEnd_) : roundDown(travelEnd_);
  position_ = x;
  if (leftToRight) {
    spanLow_ = x;
    spanHigh_ = x + kSpanRight[spans];
  } else {
    spanLow_ = x - kSpanLeft[spans];
    spanHigh_ = x;
  }
  unitWord(pa::kPrintSwath, p1, swath.wGroupCount, lo16(x / kPositionStep));
  travelEnd_ = 0;
  plannedDirection_ = kNoDirection;
}

void CommandWriterA::advanceAndMoveUnit(const SwathDescriptor& swath) {
  PendingMove move = postMove_;
  postMove_ = {};
  const bool plannedRight = move.target != 0 && move.right;
  if (move.target != 0) {
    const bool cancel = ((servicePending_ || blackWipePending_) && position_ <= columnOrigin_) ||
                        ((servicePending_ || colourWipePending_) && position_ >= k_->rightService);
    if (cancel) move.target = 0;
  }
  const int32_t distance = move.target != 0 ? std::abs(move.target - position_) : 0;
  uint8_t flag = kClassFlag[kMedium];  // no move counts as class 1
  uint16_t target32 = 0;
  if (move.target != 0) {
    if ((servicePending_ || colourWipePending_) && move.right && move.target < k_->rightService)
      move.target = k_->rightService;
    else if (blackWipePending_ && !move.right && move.target > k_->leftService)
      move.target = k_->leftService;
    const int32_t x = move.right ? roundUp(move.target) : roundDown(move.target);
    position_ = x;
    if (move.right) {
      spanLow_ = x;
      spanHigh_ = x + kSpanRight[move.speed];
    } else {
      spanLow_ = x - kSpanLeft[move.speed];
      spanHigh_ = x;
    }
    flag = kClassFlag[move.speed];
    target32 = lo16(x / kPositionStep);
  }
  const uint32_t advance = swath.dwAdvanceAfter;
  const uint32_t sent = advancePortion(advance);
  carry_ += advance - sent;
  ejectTotal_ += sent;
  serviceTotal_ += sent;

  uint8_t p1 = static_cast<uint8_t>(pa::kAdvanceMoveBase | flag);
  if (plannedRight) p1 |= pa::kMoveRightFlag;
  if (resolution_ == 10) p1 |= pa::kAdvanceMoveSpecial1200;
  if (resolution_ == 9 && swath.dwPen == kPenColour && printMode_ != 15 && printMode_ != 20)
    p1 |= pa::kAdvanceMove4800Colour;
  unitWord(pa::kAdvanceAndMove, p1, target32, static_cast<uint16_t>(sent));

  if (resolution_ != 0) {
    const int32_t add = distance / (flag == kClassFlag[kMedium] ? 48 : 96) + static_cast<int32_t>(2 * sent / 12);
    colourDistance_ = static_cast<uint16_t>(colourDistance_ + add);
    blackDistance_ = static_cast<uint16_t>(blackDistance_ + add);
  }
}

void CommandWriterA::rasterBlockUnit(const SwathDescriptor& swath) {
  const uint32_t length = compressed_ ? compressedLength_ : swath.dwDataLength;
  const int32_t start = swath.dwDirection == kLeftToRight ? pos(swath.dwPen, cur_.start, kSide1)
                                                          : pos(swath.dwPen, cur_.end, kSide2);
  const uint8_t p1 = static_cast<uint8_t>(((length >> 16) & 0xFF) | (compressed_ ? pa::kRasterCompressedFlag : 0));
  unitWord(pa::kRasterBlock, p1, static_cast<uint16_t>(length), lo16(start));
}

}  // namespace qv::formatter
