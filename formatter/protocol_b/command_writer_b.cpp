// The protocol-B command writer (commands drawn in protocol_b.h).
#include "protocol_b/command_writer_b.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "formatter/compression.h"
#include "global_memory.h"
#include "models/formatter_tables.h"
#include "protocol_b/output_b.h"
#include "protocol_b/protocol_b.h"

namespace qv::formatter {
namespace pb = protocol_b;

namespace {

constexpr DWORD kMediaSizeEnvelope = 2, kMediaSizeBanner = 3;
constexpr DWORD kMediaSourceTwo = 2, kMediaSourceThree = 3;
constexpr DWORD kMediaTypeSpecial = 2;
constexpr uint8_t kSheetModeOn = 1;
constexpr WORD kLineBytes300 = 300, kLineBytes1200 = 1200, kLineBytes2400 = 2400, kLineBytes4800 = 4800;

// Carriage positions (4800 per inch): the black pen's offset from the left
// margin by media source, the colour pen's from the black pen's.
constexpr uint16_t kBlackPenOffsetSource2 = 56, kBlackPenOffset = 130;
constexpr uint16_t kColourPenOffset = 5560, kColourPenTrimFine = 4;
constexpr int32_t kHorizontalCentre = 7, kHorizontalStep = 8;
constexpr int32_t kLeftMarginScale = 16, kTopMarginHeaderScale = 4, kTopFeedScale = 2;

// The printer's look-ahead reaches this far past the next swath's end;
// a colour swath's own plane spread adds kColourReach.
constexpr uint16_t kNextEndReach = 48, kNextEndReachPaired = 36, kColourReach = 768;
// The paper overshoots long advances by one or two rows.
constexpr uint32_t kAdvanceTrim2From = 1200, kAdvanceTrim1From = 600;

// Bidirectional correction: four carriage units per step around 10.
constexpr int32_t kBidiStep = 4, kBidiCentre = 40, kBidiLowResExtra = 7, kBidiLowResMax = 80;

constexpr uint8_t kPenByteLowRes = 6, kPenByteColour = 2, kPenByteBlack = 4;

// Density check: windows of 600 rows (300 at resolution code 0), at most
// 51 % of the window's dots set.
constexpr uint32_t kDensityWindow = 600, kDensityWindowLowRes = 300;
constexpr uint64_t kDensityPercent = 51;
constexpr uint32_t kRowMultiple = 6;

// Swath header density: dot index = dots × 100 / these.
constexpr uint64_t kColourDensityDivisor = 768000, kBlackDensityDivisor = 1536000;
constexpr std::array<uint8_t, pb::kDensityLevels> makeDensityLevels() {
  // First index of each level 0..15.
  constexpr uint8_t kFrom[16] = {0, 1, 2, 3, 5, 7, 10, 15, 20, 26, 33, 42, 52, 62, 73, 85};
  std::array<uint8_t, pb::kDensityLevels> t{};
  for (size_t i = 0; i < t.size(); ++i)
    for (uint8_t level = 0; level < 16; ++level)
      if (i >= kFrom[level]) t[i] = level;
  return t;
}
constexpr auto kDensityLevel = makeDensityLevels();

// Dot counts that reach past the table's last index print at the highest
// level rather than reading past it.
uint8_t densityLevel(uint64_t dots, uint64_t divisor) {
  const uint64_t index = dots * 100 / divisor;
  return kDensityLevel[std::min<uint64_t>(index, pb::kDensityLevels - 1)];
}

void be16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void be32(uint8_t* p, uint32_t v) {
  be16(p, v >> 16);
  be16(p + 2, v);
}
void le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool isPairedMiddle(int32_t res) { return res == kResPairedMiddle || res == 6; }

uint8_t modeValueA(int32_t mode) {
  switch (mode) {
    case kModeCmy: return 3;
    case kModeCmyk: return 4;
    case kModeCmy2Bit:
    case kModeSixColour:
    case kModeCmyHigh: return 6;
    case kModeCmyk2Bit:
    case kModeCmykHigh: return 7;
    case kModeCmyMedia: return 12;
    case kModeCmykMedia: return 13;
    default: return 1;
  }
}

uint8_t modeValueB(int32_t mode) {
  return mode == kModeCmy2Bit || mode == kModeCmyk2Bit || mode == kModeCmyMedia || mode == kModeCmykMedia ? 2 : 1;
}

uint8_t resolutionByte(WORD lineBytes) {
  if (lineBytes == kLineBytes300) return 0;
  if (lineBytes == kLineBytes1200) return 2;
  if (lineBytes == kLineBytes2400 || lineBytes == kLineBytes4800) return 3;
  return 1;
}

// The resolution byte of the swath-start positioning and of the swath header.
uint8_t positioningResolution(int32_t res) {
  if (res == kRes600) return 2;
  if (res == kRes1200 || res == kRes1200Paired) return 3;
  if (res >= kRes2400 && res <= kRes2400Media) return 4;
  return 1;
}
uint8_t headerResolution(int32_t res) {
  if (res == kRes300) return 1;
  if (res == kRes600) return 2;
  if (res == kRes1200 || res == kRes1200Paired) return 3;
  return 4;
}

uint32_t roundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }

}  // namespace

CommandWriter* createCommandWriterB(const ModelDescriptor& model) {
  if (model.protocol != Protocol::B) return nullptr;
  return globalNew<CommandWriterB>();
}

CommandWriterB::~CommandWriterB() {
  globalRelease(comp_);
  globalRelease(block_);
  globalRelease(split_);
}

void CommandWriterB::out(const uint8_t* bytes, size_t n) const { pb::Output{output_, context_}.bytes(bytes, n); }

void CommandWriterB::control(uint8_t command, const uint8_t* data, size_t n) const {
  pb::Output{output_, context_}.control(command, data, n);
}

int32_t CommandWriterB::StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE /*flag*/) {
  context_ = context;
  output_ = output;
  firstPagePending_ = true;
  colourBidiDraft_ = std::min(alignment[kColourBidiDraft], kMaxBidi);
  monoBidiDraft_ = std::min(alignment[kMonoBidiDraft], kMaxBidi);
  colourBidi_ = std::min(alignment[kColourBidi], kMaxBidi);
  monoBidi_ = std::min(alignment[kMonoBidi], kMaxBidi);
  horizontalAdj_ = std::min(alignment[kHorizontal], kMaxHorizontal);
  verticalAdjPlus3_ = alignment[kVerticalPlus3];
  if (!comp_) comp_ = static_cast<uint8_t*>(globalAllocate(kCompressionBufferBytes));
  if (!block_) block_ = static_cast<uint8_t*>(globalAllocate(kBlockBufferBytes));
  return comp_ && block_ ? 0 : -1;
}

int32_t CommandWriterB::StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) {
  context_ = context;
  output_ = output;
  firstSwathPending_ = true;
  secondHalfPending_ = false;
  printMode_ = static_cast<int32_t>(page.dwPrintMode);
  mediaSize_ = page.dwMediaSizeClass;
  resolution_ = static_cast<int32_t>(page.dwResolutionCode);
  mediaType_ = page.dwMediaTypeClass;
  // 300 dpi prints with the first black tables whatever the document asked,
  // so its pages send the skew values of those tables; later pages go back
  // to the document's.
  const bool lowRes = resolution_ == kRes300;
  skewPattern_ = lowRes ? 0 : skewPatternDoc_;
  skewAdjust_ = lowRes ? 2 : skewAdjustDoc_;

  topFeed_ = uint32_t{page.wTopMargin} * kTopFeedScale;
  page.wLeftMargin = static_cast<WORD>(page.wLeftMargin * kLeftMarginScale);

  pageSwathBufferSize_ = page.dwSwathBufferSize;
  if (!split_ || splitSize_ < page.dwSwathBufferSize) {
    globalRelease(split_);
    split_ = static_cast<uint8_t*>(globalAllocate(std::max<size_t>(page.dwSwathBufferSize, 1)));
    splitSize_ = split_ ? page.dwSwathBufferSize : 0;
  }

  blackPenOffset_ = static_cast<uint16_t>(
      page.wLeftMargin + (page.dwMediaSourceClass == kMediaSourceTwo ? kBlackPenOffsetSource2 : kBlackPenOffset));
  int32_t colour = blackPenOffset_ + kColourPenOffset + kHorizontalStep * (horizontalAdj_ - kHorizontalCentre);
  if (resolution_ == kRes1200 || resolution_ == kRes2400Paired ||
      (resolution_ == kRes2400Media && mediaType_ != kMediaTypeSpecial))
    colour -= kColourPenTrimFine;
  colourPenOffset_ = static_cast<uint16_t>(colour);

  pageHeader(page, lineBytes);
  paperGeometry();
  if (firstPagePending_) {
    const uint8_t res = resolutionByte(lineBytes);
    control(pb::kResolution, &res, 1);
    if (mediaSize_ == kMediaSizeBanner) control(pb::kSheetMode, &kSheetModeOn, 1);
    firstPagePending_ = false;
  }
  const uint8_t source = page.dwMediaSourceClass == kMediaSourceTwo     ? '2'
                         : page.dwMediaSourceClass == kMediaSourceThree ? '3'
                                                                         : '0';
  control(pb::kMediaSource, &source, 1);
  return comp_ && block_ && split_ ? 0 : -1;
}

void CommandWriterB::pageHeader(const PageSetup& page, WORD lineBytes) const {
  uint8_t h[pb::kPageHeaderBytes] = {};
  std::memcpy(h, pb::kPageHeaderLead, sizeof pb::kPageHeaderLead);
  std::memcpy(h + 5, pb::kModelLetters, sizeof pb::kModelLetters);
  uint8_t colourBidi = colourBidi_;
  if (mediaType_ == kMediaTypeSpecial && colourBidi > 0) --colourBidi;
  le16(h + 8, static_cast<uint32_t>(printMode_));
  le16(h + 10, lineBytes);
  le16(h + 12, modeValueA(printMode_));
  le16(h + 14, page.dwLineDots);
  le16(h + 16, page.dwPageLength);
  le16(h + 18, modeValueB(printMode_));
  le16(h + 20, page.wLeftMargin);
  le16(h + 22, uint32_t{page.wTopMargin} * kTopMarginHeaderScale);
  le16(h + 24, horizontalAdj_);
  le16(h + 26, verticalAdjPlus3_);
  le16(h + 28, monoBidi_);
  le16(h + 30, colourBidi);
  le16(h + 32, skewAdjust_);
  le16(h + 34, monoBidiDraft_);
  le16(h + 36, colourBidiDraft_);
  out(h, sizeof h);
}

void CommandWriterB::paperGeometry() const {
  uint8_t d[2 * std::size(pb::kPaperGeometryValues)];
  for (size_t i = 0; i < std::size(pb::kPaperGeometryValues); ++i) be16(d + 2 * i, pb::kPaperGeometryValues[i]);
  if (mediaType_ == kMediaTypeSpecial) be16(d + sizeof d - 2, pb::kPaperGeometryLastMedia2);
  control(pb::kPaperGeometry, d, sizeof d);
}

// The first advance of a page: 'd' up to 0xFFFE rows; from 0xFFFF on, 'd'
// carries 0xFFFF and continuations the rest, the last one possibly 0.
void CommandWriterB::firstAdvance(uint32_t rows) const {
  if (rows == 0) return;
  uint8_t d[2];
  be16(d, std::min<uint32_t>(rows, pb::kMaxAdvanceField));
  control(pb::kFirstAdvance, d, sizeof d);
  if (rows >= pb::kMaxAdvanceField) continuations(rows - pb::kMaxAdvanceField);
}

void CommandWriterB::advance(uint32_t rows) const {
  if (rows == 0) return;
  continuations(rows);
}

void CommandWriterB::continuations(uint32_t rows) const { pb::Output{output_, context_}.continuations(rows); }

uint16_t CommandWriterB::penOffset(DWORD pen) const { return pen == kPenColour ? colourPenOffset_ : blackPenOffset_; }

int32_t CommandWriterB::OutputSwath(SwathDescriptor& swath, void* context, DWORD swathBytes, DWORD marginBytes) {
  context_ = context;
  swath.wNextEnd = static_cast<WORD>(swath.wNextEnd + (isPairedMiddle(resolution_) ? kNextEndReachPaired : kNextEndReach));
  if (resolution_ == kRes600 && swath.dwPen == kPenBlack && densityCheck_ &&
      IsSwathTooDense(swath, swathBytes, marginBytes))
    SplitSwath(swath, swathBytes, marginBytes);
  printSwath(swath, swathBytes, marginBytes, true);
  if (secondHalfPending_) {
    BYTE* const data = swath.pData;
    BYTE* const buffer = swath.pBuffer;
    swath.dwAdvanceBefore = 0;
    swath.pData = split_ + (data - buffer);
    swath.pBuffer = split_;
    printSwath(swath, swathBytes, marginBytes, false);
    swath.pData = data;
    swath.pBuffer = buffer;
    secondHalfPending_ = false;
  }
  return 0;
}

void CommandWriterB::bidiCorrection(SwathDescriptor& swath) const {
  int32_t x = kBidiStep * (colourBidi_ - (mediaType_ == kMediaTypeSpecial && colourBidi_ > 0 ? 1 : 0));
  if (resolution_ == kRes300) x = std::min(x + kBidiLowResExtra, kBidiLowResMax);
  const int32_t colourShift = x - kBidiCentre;
  const int32_t monoShift = kBidiStep * monoBidi_ - kBidiCentre;
  // A move left is made only when the start lies far enough right to take it.
  auto shift = [&](DWORD pen, WORD& start, WORD& end) {
    const bool colour = pen == kPenColour;
    const int32_t s = colour ? colourShift : monoShift;
    if (s < 0 && (colour ? start < -s : start <= -s)) return;
    start = static_cast<WORD>(start + s);
    end = static_cast<WORD>(end + s);
  };
  if (swath.dwDirection == kRightToLeft) shift(swath.dwPen, swath.wStart, swath.wEnd);
  if (swath.dwNextDirection == kRightToLeft) shift(swath.dwNextPen, swath.wNextStart, swath.wNextEnd);
}

// Swath-start positioning:  1B 2A 05 05 | position (u16) | direction | pen | resolution
// A right-to-left swath starts at its own right end.
void CommandWriterB::positioning(const SwathDescriptor& swath) const {
  const bool rightToLeft = swath.dwDirection == kRightToLeft;
  uint32_t position = rightToLeft ? swath.wEnd : swath.wStart;
  if (isPairedMiddle(resolution_)) position = position * 4 / 3;
  uint8_t c[pb::kPositioningBytes] = {pb::kLead[0], pb::kLead[1], pb::kPositioning, pb::kPositioningSub};
  be16(c + 4, position);
  c[6] = rightToLeft ? 2 : 1;
  c[7] = resolution_ == kRes300 ? kPenByteLowRes : swath.dwPen == kPenColour ? kPenByteColour : kPenByteBlack;
  c[8] = positioningResolution(resolution_);
  out(c, sizeof c);
}

uint8_t CommandWriterB::speedCode(DWORD pen, DWORD direction) const {
  const bool colour = pen == kPenColour;
  const bool rightToLeft = direction == kRightToLeft;
  if (resolution_ == kRes300) return 6;
  if (resolution_ == kRes1200) return colour && rightToLeft ? 1 : 4;
  if (resolution_ == kRes2400Paired || resolution_ == kRes2400Media) {
    if (!colour) return 4;
    if (mediaType_ == kMediaTypeSpecial) return 2;
    return rightToLeft ? 1 : 4;
  }
  return colour ? 2 : 4;
}

void CommandWriterB::printSwath(SwathDescriptor& swath, DWORD swathBytes, DWORD marginBytes, bool firstPass) {
  if (swath.dwAdvanceBefore >= kAdvanceTrim2From)
    swath.dwAdvanceBefore -= 2;
  else if (swath.dwAdvanceBefore >= kAdvanceTrim1From)
    swath.dwAdvanceBefore -= 1;
  if (firstPass) {
    swath.wStart = static_cast<WORD>(swath.wStart + penOffset(swath.dwPen));
    swath.wEnd = static_cast<WORD>(swath.wEnd + penOffset(swath.dwPen));
    swath.wNextStart = static_cast<WORD>(swath.wNextStart + penOffset(swath.dwNextPen));
    swath.wNextEnd = static_cast<WORD>(swath.wNextEnd + penOffset(swath.dwNextPen));
    bidiCorrection(swath);
  }
  if (firstSwathPending_) {
    const bool special =
        mediaSize_ == kMediaSizeEnvelope || mediaSize_ == kMediaSizeBanner || mediaType_ == kMediaTypeSpecial;
    if (special != specialMediaOn_) {
      const uint8_t on = special ? 1 : 0;
      control(pb::kSpecialMedia, &on, 1);
      specialMediaOn_ = special;
    }
    positioning(swath);
    firstAdvance(swath.dwAdvanceBefore + topFeed_);
    firstSwathPending_ = false;
  } else {
    advance(swath.dwAdvanceBefore);
  }

  const bool colour = swath.dwPen == kPenColour;
  const uint8_t rowBytes = colour ? kColourRowBytes : kBlackRowBytes;
  // Rows of the data before pData, and of the whole buffer: the planes' reads
  // stay inside their own part of it.
  const int64_t before = swath.pData && swath.pBuffer ? (swath.pData - swath.pBuffer) / rowBytes : 0;
  const int64_t bufferRows = swath.pData ? int64_t{pageSwathBufferSize_} / rowBytes : 0;
  const int64_t planeStride = (int64_t{swathBytes} + 2 * int64_t{marginBytes}) * 8;

  pb::PlanePlan plans[kSwathPlanes];
  int planCount = 0;
  size_t blocks = 0;
  auto budget = [&](pb::PlanePlan& p) {
    p.blockCount = static_cast<uint8_t>(std::min<size_t>(p.blockCount, pb::kMaxBlocks - blocks));
    blocks += p.blockCount;
  };
  if (colour) {
    for (int c = 0; c < kSwathPlanes; ++c) {
      plans[c] = pb::planColourPlane(c, swath.wPlaneRows[c], swath.wPlaneStart[c],
                                     c * planeStride + swath.wPlaneStart[c], resolution_ == kRes300);
      budget(plans[c]);
      swath.wPlaneRows[c] = static_cast<WORD>(plans[c].rows);
    }
    planCount = kSwathPlanes;
    swath.wNextEnd = static_cast<WORD>(swath.wNextEnd + kColourReach);
  } else {
    plans[0] = pb::planBlackPlane(swath.wRows);
    budget(plans[0]);
    planCount = 1;
  }
  swathHeader(swath, plans, planCount);
  for (int c = 0; c < planCount; ++c) {
    const int64_t first = colour ? c * planeStride - before : -before;
    const int64_t end = std::min(colour ? (c + 1) * planeStride - before : bufferRows - before, bufferRows - before);
    writeBlocks(swath, plans[c], rowBytes, first, end);
  }
  out(pb::kSwathEndBytes, sizeof pb::kSwathEndBytes);
}

// Swath header (big-endian numbers):
//    0  1B 2A 14 00 00 00 00 5A     8 resolution   9 direction   10 speed   11 3 colour / 1 black
//   12  black rows                 14 colour plane rows ×3       20 wStart
//   22  colour plane start rows ×3 28 wNextStart   30 wNextEnd   32 next direction
//   33  next speed   34 next pen 1 black / 3 colour   35 media type 1..5 else 0   36 00 00
//   38  colour: plane 2 density level   39 colour: level × 16; black: black level
//   40  black dots (u32)   44 colour dots / 2 ×3 (u32)   56 0 (u32)   60 colour dots / 2 ×3 again
//   72  black skew pattern   73 00   74 block count   75 block tags ×15 (1..3 colour plane, 0 black, FF none)
void CommandWriterB::swathHeader(const SwathDescriptor& swath, const pb::PlanePlan* plans, int planCount) const {
  const bool colour = swath.dwPen == kPenColour;
  uint8_t h[pb::kSwathHeaderBytes] = {};
  std::memcpy(h, pb::kSwathHeaderLead, sizeof pb::kSwathHeaderLead);
  h[8] = headerResolution(resolution_);
  h[9] = swath.dwDirection == kLeftToRight ? 1 : 2;
  h[10] = speedCode(swath.dwPen, swath.dwDirection);
  h[11] = colour ? 3 : 1;
  if (colour) {
    for (int c = 0; c < kSwathPlanes; ++c) {
      be16(h + 14 + 2 * c, plans[c].rows);
      be16(h + 22 + 2 * c, plans[c].startRow);
    }
  } else {
    be16(h + 12, plans[0].rows);
  }
  be16(h + 20, swath.wStart);
  be16(h + 28, swath.wNextStart);
  be16(h + 30, swath.wNextEnd);
  h[32] = swath.dwNextDirection == kLeftToRight ? 1 : 2;
  h[33] = speedCode(swath.dwNextPen, swath.dwNextDirection);
  h[34] = swath.dwNextPen == kPenBlack ? 1 : 3;
  h[35] = mediaType_ >= 1 && mediaType_ <= 5 ? static_cast<uint8_t>(mediaType_) : 0;
  if (colour) {
    const uint8_t level = densityLevel(swath.dwDots[2], kColourDensityDivisor);
    h[38] = level;
    h[39] = static_cast<uint8_t>(level * 16);
    for (int c = 0; c < kSwathPlanes; ++c) {
      be32(h + 44 + 4 * c, swath.dwDots[c] / 2);
      be32(h + 60 + 4 * c, swath.dwDots[c] / 2);
    }
  } else {
    h[39] = densityLevel(swath.dwDots[0], kBlackDensityDivisor);
    be32(h + 40, swath.dwDots[0]);
  }
  h[72] = skewPattern_;
  size_t n = 0;
  for (int c = 0; c < planCount; ++c)
    for (size_t b = 0; b < plans[c].blockCount; ++b) h[75 + n++] = plans[c].planeByte;
  h[74] = static_cast<uint8_t>(n);
  for (; n < pb::kMaxBlocks; ++n) h[75 + n] = pb::kNoBlock;
  out(h, sizeof h);
}

// Each block goes out as its header and its rows: the plane's own rows as
// they lie in the swath, padding as zeros (never the rows of the next plane
// or what lies past the buffer).
void CommandWriterB::writeBlocks(const SwathDescriptor& swath, const pb::PlanePlan& plan, uint8_t rowBytes,
                                 int64_t regionFirst, int64_t regionEnd) {
  uint32_t sent = 0;
  for (size_t b = 0; b < plan.blockCount; ++b) {
    const uint32_t rows = plan.blockRows[b];
    const size_t raw = size_t{rows} * rowBytes;
    if (!block_ || raw > kBlockBufferBytes) return;
    for (uint32_t k = 0; k < rows; ++k) {
      const uint32_t r = sent + k;
      const int64_t source = plan.sourceRow + r;
      uint8_t* dst = block_ + size_t{k} * rowBytes;
      const bool own = r >= plan.leadRows && r < plan.leadRows + plan.dataRows;
      if (own && source >= regionFirst && source < regionEnd && swath.pData)
        std::memcpy(dst, swath.pData + source * rowBytes, rowBytes);
      else
        std::memset(dst, 0, rowBytes);
    }
    sent += rows;

    uint16_t coded = 0;
    if (swath.bCompressible && comp_)
      coded = compressWordGroups({comp_, kCompressionBufferBytes}, {block_, raw}, static_cast<uint16_t>(raw),
                                 static_cast<uint8_t>(swath.dwDirection));
    const uint8_t* data = coded ? comp_ : block_;
    const size_t length = coded ? coded : raw;
    uint8_t h[pb::kBlockHeaderBytes] = {pb::kLead[0], pb::kLead[1], pb::kSwath, pb::kRasterBlock};
    be16(h + 6, static_cast<uint32_t>(length + pb::kBlockHeaderBytes));
    be16(h + 10, static_cast<uint32_t>(raw));
    h[12] = coded ? 1 : 0;
    out(h, sizeof h);
    out(data, length);
  }
}

bool CommandWriterB::IsSwathTooDense(const SwathDescriptor& swath, DWORD swathBytes, DWORD marginBytes) {
  if (!swath.pData || !swath.pBuffer || swath.bRowBytes == 0) return false;
  const uint32_t rowBytes = swath.bRowBytes;
  const uint32_t window = resolution_ == kRes300 ? kDensityWindowLowRes : kDensityWindow;
  const bool colour = swath.dwPen == kPenColour;
  const uint64_t limit = colour ? rowBytes * 8 * window * kDensityPercent / 100 * 3
                                : rowBytes * 4 * window * kDensityPercent / 100;
  const int64_t before = (swath.pData - swath.pBuffer) / rowBytes;
  const int64_t bufferRows = int64_t{pageSwathBufferSize_} / rowBytes - before;
  const int64_t planeStride = (int64_t{swathBytes} + 2 * int64_t{marginBytes}) * 8;
  const int64_t origin = swath.wStart / 8;

  // Dots per window, the windows counted from the page's left edge.
  std::array<uint64_t, 1 + 0x10000 / kDensityWindowLowRes + 40> windows{};
  auto count = [&](int64_t firstRow, uint32_t rows, int64_t regionFirst, int64_t regionEnd) {
    for (uint32_t k = 0; k < rows; ++k) {
      const int64_t row = firstRow + k;
      if (row < regionFirst || row >= regionEnd) continue;
      const uint8_t* p = swath.pData + row * rowBytes;
      uint64_t dots = 0;
      for (uint32_t i = 0; i < rowBytes; ++i) dots += static_cast<uint64_t>(std::popcount(p[i]));
      const size_t w = static_cast<size_t>((origin + k) / window);
      if (w < windows.size()) windows[w] += dots;
    }
  };
  if (colour) {
    for (int c = 0; c < kSwathPlanes; ++c)
      count(c * planeStride + swath.wPlaneStart[c], swath.wPlaneRows[c], c * planeStride - before,
            std::min((c + 1) * planeStride - before, bufferRows));
  } else {
    count(0, roundUp(swath.wRows, kRowMultiple), -before, bufferRows);
  }
  return std::any_of(windows.begin(), windows.end(), [&](uint64_t d) { return d > limit; });
}

// The first row of each pair moves to the split copy, the second stays: the
// first pass prints rows 1, 3, 5, .., the second rows 0, 2, 4, .. Without a
// split copy (its allocation failed) the swath prints whole.
void CommandWriterB::SplitSwath(SwathDescriptor& swath, DWORD, DWORD) {
  if (!split_ || !swath.pBuffer || !swath.pData || swath.pData < swath.pBuffer || swath.bRowBytes == 0) return;
  const size_t rowBytes = swath.bRowBytes;
  const size_t span = std::min<size_t>(splitSize_, pageSwathBufferSize_);
  std::memset(split_, 0, span);
  for (size_t at = 0; at + 2 * rowBytes <= span; at += 2 * rowBytes) {
    std::memcpy(split_ + at, swath.pBuffer + at, rowBytes);
    std::memset(swath.pBuffer + at, 0, rowBytes);
  }
  secondHalfPending_ = true;
}

int32_t CommandWriterB::EndPage(void* context) {
  context_ = context;
  if (firstSwathPending_) control(pb::kEmptyPage);
  control(pb::kEndOfPage);
  return 0;
}

int32_t CommandWriterB::EndDoc(void* context, BYTE abort) {
  context_ = context;
  if (abort != 1) out(pb::kEndOfDocumentBytes, sizeof pb::kEndOfDocumentBytes);
  globalRelease(split_);
  globalRelease(comp_);
  globalRelease(block_);
  split_ = comp_ = block_ = nullptr;
  splitSize_ = 0;
  return 0;
}

}  // namespace qv::formatter
