#include "protocol_b/command_writer_b2.h"

#include <algorithm>
#include <span>

#include "formatter/compression.h"
#include "global_memory.h"
#include "models/formatter_tables.h"
#include "protocol_a/column_groups.h"
#include "protocol_b/protocol_b.h"

namespace qv::formatter {

namespace pb = protocol_b;

namespace {

// The top value grows for black-only pages, more so at the finer resolutions.
constexpr uint32_t kBlackTopExtra = 40, kBlackFineTopExtra = 28;
// Colour swaths left to right on coated media at 600 and 1200 dpi start a
// little further right.
constexpr uint16_t kCoatedColourShift = 3;
constexpr DWORD kCoatedMedia = 2;
constexpr uint8_t kPageHeaderTail[2] = {0x08, 0x00};

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void putBe32(uint8_t* p, uint32_t v) {
  putBe16(p, v >> 16);
  putBe16(p + 2, v);
}

uint16_t modeValueA(DWORD code) {
  switch (code) {
    case kModeCmy: return 3;
    case kModeCmyk: return 4;
    case kModeCmy2Bit:
    case kModeSixColour: return 6;
    case kModeCmyk2Bit: return 7;
    case kModeSixColour2Bit: return 9;
    default: return 1;
  }
}

uint16_t modeValueB(DWORD code) {
  return (code == kModeCmy2Bit || code == kModeCmyk2Bit || code == kModeSixColour2Bit) ? 2 : 1;
}

uint8_t penCode(WORD resolution, DWORD pen) {
  if (resolution == 300) return pb::b2::kPenCode300;
  return pen == kPenColour ? pb::b2::kPenCodeColour : pb::b2::kPenCodeOther;
}

uint8_t isBlackOrPhoto(DWORD pen) { return pen == kPenColour ? 0 : 1; }

// 'm' values: by media-size class, and for the ordinary sizes by media type.
struct MediaValues {
  uint16_t first, second;
};
MediaValues mediaValues(DWORD sizeClass, DWORD typeClass) {
  if (sizeClass == kSizeSmallPhoto) return {900, 428};
  if (sizeClass == kSizeEnvelope) return {1152, 433};
  switch (typeClass) {
    case 0: case 1: case 3: return {448, 420};
    case 2: return {448, 440};
    default: return {448, 464};
  }
}

}  // namespace

CommandWriterB2::~CommandWriterB2() {
  globalRelease(comp_);
  globalRelease(split_);
}

void CommandWriterB2::advance(uint32_t rows) const {
  if (rows != 0) out().continuations(rows);
}

int32_t CommandWriterB2::StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE) {
  context_ = context;
  output_ = output;
  verticalAdj_ = alignment ? alignment[kVerticalByte] : 0;
  firstPage_ = true;
  if (!comp_) comp_ = static_cast<uint8_t*>(globalAllocate(kCompressionBufferBytes));
  return comp_ ? 0 : -1;
}

int32_t CommandWriterB2::StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) {
  context_ = context;
  output_ = output;
  setupDonePending_ = true;
  pageSeen_ = true;
  printMode_ = page.dwPrintMode;
  resolution_ = page.dwResolutionCode;
  mediaSize_ = page.dwMediaSizeClass;
  mediaType_ = page.dwMediaTypeClass;
  mediaSource_ = page.dwMediaSourceClass;
  page.wLeftMargin = static_cast<WORD>(page.wLeftMargin * 8);
  positionOffset_ = static_cast<uint16_t>(page.wLeftMargin + kPositionLead);
  topValue_ = uint32_t{page.wTopMargin} * 2;
  if (printMode_ == kModeBlack) {
    topValue_ += kBlackTopExtra;
    if (resolution_ == kRes1200 || resolution_ == kRes2400) topValue_ += kBlackFineTopExtra;
  }
  carry_ = topValue_;

  if (!split_ || splitSize_ < page.dwSwathBufferSize) {
    globalRelease(split_);
    split_ = static_cast<uint8_t*>(globalAllocate(page.dwSwathBufferSize));
    // A size recorded for a copy that was never had would let a later page
    // split through null.
    splitSize_ = split_ ? page.dwSwathBufferSize : 0;
    if (!split_) return -1;
  }

  pageHeader(page, lineBytes);
  const pb::Output o = out();
  if (firstPage_ && resolution_ == kRes300) {
    const uint8_t on = 1;
    o.control(pb::b2::kVariant, &on, 1);
  }
  const uint8_t source = mediaSource_ == 1 ? '0' : '1';
  o.control(pb::b2::kMediaSource, &source, 1);
  if (firstPage_ && mediaSize_ == kSizeBanner) {
    const uint8_t on = 1;
    o.control(pb::b2::kSheetMode, &on, 1);
  }
  mediaSetup();
  o.control(pb::b2::kSetupDone);
  setupDonePending_ = false;
  return 0;
}

void CommandWriterB2::pageHeader(const PageSetup& page, WORD lineBytes) const {
  uint8_t h[pb::b2::kPageHeaderBytes] = {};
  std::copy(std::begin(pb::b2::kPageHeaderLead), std::end(pb::b2::kPageHeaderLead), h);
  h[5] = pb::b2::kModelLetters[0];
  h[6] = pb::b2::kModelLetters[1];
  putLe16(h + 8, 1);
  putLe16(h + 10, lineBytes);
  putLe16(h + 12, modeValueA(printMode_));
  putLe16(h + 14, page.dwLineDots);
  putLe16(h + 16, page.dwPageLength);
  putLe16(h + 18, modeValueB(printMode_));
  putLe16(h + 20, page.wLeftMargin);
  putLe16(h + 22, topValue_);
  h[24] = verticalAdj_;
  h[26] = kPageHeaderTail[0];
  h[27] = kPageHeaderTail[1];
  out().bytes(h, sizeof h);
}

void CommandWriterB2::mediaSetup() const {
  const MediaValues v = mediaValues(mediaSize_, mediaType_);
  uint8_t m[pb::b2::kMediaSetupBytes] = {};
  std::copy(std::begin(pb::b2::kMediaSetupLead), std::end(pb::b2::kMediaSetupLead), m);
  putBe16(m + 5, v.first);
  m[7] = 0x02;
  putBe16(m + 9, v.second);
  out().bytes(m, sizeof m);
}

bool CommandWriterB2::IsSwathTooDense(const SwathDescriptor& swath, DWORD, DWORD) {
  if (swath.dwPen != kPenBlack) return false;
  const unsigned window = swath.wResolution == 300 ? kWindowGroups300 : kWindowGroups;
  return columnWindowTooDense(swath, window, kBlackNozzles * window * 50 / 100);
}

void CommandWriterB2::SplitSwath(SwathDescriptor& swath, DWORD, DWORD) {
  if (splitColumnsCheckerboard(swath, split_, splitSize_)) secondHalfPending_ = true;
}

int32_t CommandWriterB2::OutputSwath(SwathDescriptor& swath, void* context, DWORD a, DWORD b) {
  context_ = context;
  swath.wStart = static_cast<WORD>(swath.wStart + positionOffset_);
  swath.wEnd = static_cast<WORD>(swath.wEnd + positionOffset_);
  swath.wNextStart = static_cast<WORD>(swath.wNextStart + positionOffset_);
  swath.wNextEnd = static_cast<WORD>(swath.wNextEnd + positionOffset_);
  const DWORD advanceAfter = swath.dwAdvanceAfter;
  if (IsSwathTooDense(swath, a, b)) {
    SplitSwath(swath, a, b);
    // The first half leaves the paper where it is for the second.
    if (secondHalfPending_) swath.dwAdvanceAfter = 0;
  }
  printSwath(swath);
  if (secondHalfPending_) {
    secondHalfPending_ = false;
    swath.dwAdvanceAfter = advanceAfter;
    swath.dwAdvanceBefore = 0;
    BYTE* const data = swath.pData;
    BYTE* const buffer = swath.pBuffer;
    swath.pData = split_ + (data - buffer);
    swath.pBuffer = split_;
    printSwath(swath);
    swath.pData = data;
    swath.pBuffer = buffer;
  }
  return 0;
}

void CommandWriterB2::printSwath(SwathDescriptor& swath) {
  const uint32_t groupBytes = swath.bGroupBytes;
  swath.dwDataLength = groupBytes * swath.wGroupCount;
  uint32_t compressed = 0;
  if (swath.bCompressible && swath.pData && comp_) {
    compressed = compressByteGroupsEven(std::span(comp_, kCompressionBufferBytes),
                                        std::span<const uint8_t>(swath.pData, swath.dwDataLength), swath.bGroupBytes,
                                        swath.wGroupCount, swath.dwDataLength,
                                        static_cast<uint8_t>(swath.dwDirection));
  }
  // Right to left, raw groups go last first: the printer takes them in the
  // order the head meets them, as the coded form's walk does.
  if (compressed == 0 && swath.dwDirection == kRightToLeft && swath.pData && groupBytes) {
    for (uint32_t lo = 0, hi = swath.wGroupCount ? swath.wGroupCount - 1u : 0; lo < hi; ++lo, --hi)
      std::swap_ranges(swath.pData + lo * groupBytes, swath.pData + (lo + 1) * groupBytes,
                       swath.pData + hi * groupBytes);
  }
  if (swath.dwPen == kPenColour && (resolution_ == kRes600 || resolution_ == kRes1200) &&
      swath.dwDirection == kLeftToRight && mediaType_ == kCoatedMedia) {
    swath.wStart = static_cast<WORD>(swath.wStart + kCoatedColourShift);
    swath.wEnd = static_cast<WORD>(swath.wEnd + kCoatedColourShift);
  }
  advance(swath.dwAdvanceBefore + carry_);
  carry_ = 0;
  if (swath.wEnd < swath.wStart) {
    advance(swath.dwAdvanceAfter);
    return;
  }
  const bool sendCompressed = swath.bCompressible && compressed > 0;
  const uint32_t length = sendCompressed ? compressed : swath.dwDataLength;
  swathHeader(swath, length, sendCompressed);
  if (sendCompressed) {
    out().bytes(comp_, compressed);
  } else if (swath.pData) {
    out().bytes(swath.pData, swath.dwDataLength);
  }
}

void CommandWriterB2::swathHeader(const SwathDescriptor& swath, uint32_t dataLength, bool compressed) const {
  uint8_t h[pb::b2::kSwathHeaderBytes] = {};
  std::copy(std::begin(pb::b2::kSwathLead), std::end(pb::b2::kSwathLead), h);
  putBe32(h + 3, static_cast<uint32_t>(pb::b2::kSwathHeaderBytes) + dataLength);
  h[7] = penCode(swath.wResolution, swath.dwPen);
  h[8] = static_cast<uint8_t>(swath.dwDirection);
  h[9] = isBlackOrPhoto(swath.dwPen);
  h[10] = swath.bGroupBytes;
  const bool black = swath.dwPen == kPenBlack;
  const uint64_t dots = black ? uint64_t{swath.dwDots[0]}
                              : uint64_t{swath.dwDots[0]} + swath.dwDots[1] + swath.dwDots[2];
  const uint64_t full = uint64_t{swath.wGroupCount} * (black ? kBlackNozzles : kColourNozzles);
  // A swath without groups has no coverage (and nothing to divide by).
  h[11] = static_cast<uint8_t>(full ? dots * 64 / full : 0);
  h[12] = compressed ? 1 : 0;
  putBe16(h + 13, swath.wGroupCount);
  putBe16(h + 15, swath.wStart);
  putBe16(h + 17, swath.wEnd);
  putBe16(h + 19, swath.dwAdvanceAfter);
  putBe16(h + 21, swath.dwDots[0] / 64);
  if (!black) {
    putBe16(h + 23, swath.dwDots[1] / 64);
    putBe16(h + 25, swath.dwDots[2] / 64);
  }
  h[27] = penCode(swath.wResolution, swath.dwNextPen);
  h[28] = static_cast<uint8_t>(swath.dwNextDirection);
  h[29] = isBlackOrPhoto(swath.dwNextPen);
  putBe16(h + 30, swath.wNextStart);
  putBe16(h + 32, swath.wNextEnd);
  out().bytes(h, sizeof h);
}

int32_t CommandWriterB2::EndPage(void* context) {
  context_ = context;
  const pb::Output o = out();
  if (setupDonePending_) {
    o.control(pb::b2::kSetupDone);
    setupDonePending_ = false;
  }
  o.control(pb::b2::kEndOfPage);
  firstPage_ = false;
  return 0;
}

int32_t CommandWriterB2::EndDoc(void* context, BYTE abort) {
  context_ = context;
  if (pageSeen_ && resolution_ == kRes300) {
    const uint8_t off = 0;
    out().control(pb::b2::kVariant, &off, 1);
  }
  if (abort != 1) out().bytes(pb::kEndOfDocumentBytes, sizeof pb::kEndOfDocumentBytes);
  globalRelease(comp_);
  globalRelease(split_);
  comp_ = split_ = nullptr;
  splitSize_ = 0;
  pageSeen_ = false;
  return 0;
}

CommandWriter* createCommandWriterB2(const ModelDescriptor& model) {
  if (model.protocol != Protocol::B2) return nullptr;
  return globalNew<CommandWriterB2>();
}

}  // namespace qv::formatter
