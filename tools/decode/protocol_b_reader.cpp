// Protocol B read back (model rh): each swath header announces its planes and
// blocks, the blocks are expanded and every nozzle's bits are placed at their
// page row and column, undoing the pen offsets, the bidirectional correction,
// the head's plane spacing, the nozzle shifts and the paper advances. Each
// page is handed on as soon as the next page header or the stream's end
// closes it, so only one page is held at a time.
//
// Commands (numbers big-endian unless marked LE):
//   1B 2A 81 00 26 ...        page header, 38 bytes (LE): 8 print mode, 10 line bytes,
//                             14 line dots, 16 page length, 20 left margin × 16,
//                             22 top margin × 4, 24 horizontal adj., 26 vertical adj. + 3,
//                             28 mono bidi, 30 colour bidi, 32 black skew adj.
//   1B 2A 07 c [data]         control: 80 geometry (10), 'w' 't' 's' 'y' (1), 'd' (2), 'c' 'e' (0)
//   1B 2A 03 n n              paper advance continuation
//   1B 2A 05 05 p p d k r     swath-start positioning
//   1B 2A 14 00 ...           swath header, 90 bytes
//   1B 2A 14 01 00 00 L L 00 00 R R f 00 00 00   raster block (L = data + 16, R = raw)
//   1B 2A 14 02 00 00 00 01   swath end
//   1B 2A 82 00 00 00 00 AC   end of document
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "models/nozzle_tables_rh.h"
#include "protocol_reader.h"
#include "word_group_expander.h"

namespace qv::decode {
namespace {

namespace head = head_rh;

constexpr uint8_t kEsc = 0x1B, kStar = 0x2A;
constexpr uint8_t kClassControl = 0x07, kClassContinuation = 0x03, kClassPositioning = 0x05, kClassSwath = 0x14,
                  kClassPageHeader = 0x81, kClassDocumentEnd = 0x82;
constexpr uint8_t kPartHeader = 0x00, kPartBlock = 0x01, kPartEnd = 0x02;
constexpr size_t kPageHeaderBytes = 38, kSwathHeaderBytes = 90, kBlockHeaderBytes = 16, kSwathEndBytes = 8,
                 kPositioningBytes = 9, kContinuationBytes = 5, kControlBytes = 4, kDocumentEndBytes = 8;
constexpr uint8_t kPageHeaderLead[8] = {0x1B, 0x2A, 0x81, 0x00, 0x26, 'W', 'O', 0x00};
constexpr uint8_t kSwathHeaderLead[8] = {0x1B, 0x2A, 0x14, 0x00, 0x00, 0x00, 0x00, 0x5A};
constexpr uint8_t kSwathEnd[8] = {0x1B, 0x2A, 0x14, 0x02, 0x00, 0x00, 0x00, 0x01};
constexpr uint8_t kDocumentEnd[8] = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
constexpr size_t kMaxBlocks = 15;
constexpr uint8_t kNoBlock = 0xFF;

constexpr uint32_t kPenColour = 1, kPenBlack = 2;
constexpr uint32_t kLeftToRight = 1, kRightToLeft = 2;
constexpr uint8_t kColourRowBytes = 20, kBlackRowBytes = 80;
constexpr uint32_t kColourBlockRows = 1638, kBlackBlockRows = 408;
constexpr uint32_t kPaperUnitsPerInch = 2400;
constexpr uint32_t kCarriageUnitsPerInch = 4800;
constexpr int32_t kHeadBaseRows = 600;
// The paper overshoots long advances: the writer sends one or two rows less.
constexpr uint32_t kTrim2Sent = 1198, kTrim1Sent = 599;
// Carriage positions of the pens: the black pen past the left margin by
// media source, the colour pen past the black one.
constexpr int32_t kBlackPenOffsetSource2 = 56, kBlackPenOffset = 130, kColourPenOffset = 5560;
constexpr int32_t kColourPenTrimFine = 4;
constexpr int32_t kBidiStep = 4, kBidiCentre = 40, kBidiLowResExtra = 7, kBidiLowResMax = 80;
constexpr int32_t kMediaTypeSpecial = 2;
// Columns between the colour planes' nozzle rows on the head.
constexpr int32_t kPlaneLead[3] = {97, 55, 0}, kPlaneLeadLowRes[3] = {48, 27, 0};
// Print-mode codes whose two pens both print (the vertical adjustment moves them).
constexpr int32_t kModeBlack = 10, kModeCmy = 11, kModeCmy2Bit = 13, kModeCmyHigh = 16, kModeCmyMedia = 18;
constexpr int32_t kModeCmykMedia = 19, kMinPrintMode = 10, kMaxPrintMode = 19;
constexpr int32_t kVerticalCentre = 7, kVerticalMax = 14;

std::string hex(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{be16(p)} << 16 | be16(p + 2); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The page grid of a resolution code of model rh. On the 1200-dpi grids and
// plain paper's 2400 x 600 its halftones lay one drop of an ink in a 600-dpi
// pixel at full ink, as at 600 dpi (black among the seven inks on 2400 x 600
// twice, which its table allows for), and the head fires drops that fill that
// pixel.
struct Grid {
  int32_t code;
  uint16_t across, rowsDown, nozzleRes;
  uint8_t rowsPerLine;
  float dropCells = 0;  // 0: ink::dropCells of the grid
};
constexpr Grid kGrids[] = {{0, 300, 600, 300, 2},     {1, 600, 600, 600, 1},  {2, 1200, 1200, 600, 1, 4},
                           {3, 1200, 600, 600, 1, 2}, {7, 2400, 600, 600, 1, 4}, {8, 2400, 1200, 600, 1}};
const Grid* gridFor(int32_t code) {
  for (const Grid& g : kGrids)
    if (g.code == code) return &g;
  return nullptr;
}

// Active nozzles of each pen by print mode and resolution.
struct ActiveNozzles {
  int32_t colour, black;
};
ActiveNozzles activeNozzles(int32_t mode, int32_t res) {
  if (mode == kModeBlack || mode == kModeCmy) return {160, 320};
  if (mode == kModeCmyMedia || mode == kModeCmykMedia) return {152, 304};
  if (res == 0) return {160, 320};
  if (res == 2) return {148, 296};
  return {152, 304};
}

// A pen's nozzle window [first, last] and how many rows it is held back.
struct PenPlace {
  int32_t first = 0, last = 0, hold = 0;
};

class ProtocolBReader final : public ProtocolReader {
 public:
  DecodeResult read(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) override;

 private:
  struct Swath {
    bool open = false;
    size_t offset = 0;
    uint32_t pen = 0, direction = 0;
    int32_t column = 0;  // page column (dots at the grid's resolution) of the swath's first column
    int64_t planningRow = 0;
    uint8_t blocks = 0, blocksRead = 0;
    uint8_t tags[kMaxBlocks] = {};
    uint32_t planeRows[3] = {};
    int32_t planeColumn[3] = {};  // swath column of each plane's first row sent
    uint32_t rowsRead[3] = {};
  };

  bool fail(size_t at, std::string msg) {
    error_ = {at, std::move(msg)};
    return false;
  }
  bool need(size_t at, size_t n, const char* what) {
    if (s_->size() - at >= n) return true;
    return fail(at, std::string("stream ends inside ") + what + " (" + std::to_string(s_->size() - at) + " of " +
                        std::to_string(n) + " bytes)");
  }
  bool command(size_t at);
  bool pageHeader(size_t at);
  bool control(size_t at);
  bool continuation(size_t at);
  bool positioning(size_t at);
  bool swathHeader(size_t at);
  bool rasterBlock(size_t at);
  bool swathEnd(size_t at);
  bool place(size_t at, const uint8_t* rows, uint32_t rowCount, int plane, uint32_t firstRow);
  int32_t penOffset(uint32_t pen) const;
  int32_t bidiShift(uint32_t pen) const;
  PenPlace penPlace(uint32_t pen) const;
  bool handOn();
  bool sinkStopped() { return fail(at_, "the page receiver stopped the decoding after " + pageName()); }
  std::string pageName() const { return "page " + std::to_string(pagesRead_); }

  StreamWindow* s_ = nullptr;
  size_t at_ = 0;
  DecodeSettings set_;
  const Grid* grid_ = nullptr;
  const PageSink* sink_ = nullptr;
  DecodedJob job_;
  DecodeError error_;

  std::optional<DecodedPage> page_;
  size_t pagesRead_ = 0;
  bool pageEnded_ = false;
  int32_t printMode_ = 0;
  int32_t leftMargin16_ = 0, topFeed_ = 0;
  uint8_t hAdj_ = 7, vAdj_ = 7, monoBidi_ = 10, colourBidi_ = 10, skewAdjust_ = 2;
  uint8_t mediaSource_ = '0';
  bool firstSwath_ = true;
  uint32_t pendingAdvance_ = 0;  // sent since the last swath
  bool advanceStarted_ = false;
  int64_t paperY_ = 0;           // paper units since the page's first row
  Swath swath_;
};

DecodeResult ProtocolBReader::read(StreamWindow& stream, const DecodeSettings& settings,
                                   const PageSink& sink) {
  s_ = &stream;
  set_ = settings;
  sink_ = &sink;
  DecodeResult r;
  grid_ = gridFor(settings.resolutionCode);
  if (!grid_) {
    r.error = {0, "resolution code " + std::to_string(settings.resolutionCode) +
                      " is not one protocol B prints at (0, 1, 2, 3, 7, 8)"};
    return r;
  }
  bool ok = true;
  while (ok && at_ < s_->size()) ok = command(at_);
  if (ok && swath_.open) ok = fail(s_->size(), pageName() + ": the stream ends inside a swath");
  if (ok && pagesRead_ == 0) ok = fail(0, "no page header");
  // What was read of the last page goes on even after a fault; the stream's
  // own error is kept over the receiver's.
  if (page_ && !handOn() && ok) ok = sinkStopped();
  r.ok = ok;
  r.job = std::move(job_);
  if (!ok) r.error = error_;
  return r;
}

bool ProtocolBReader::handOn() {
  DecodedPage page = std::move(*page_);
  page_.reset();
  return (*sink_)(page);
}

bool ProtocolBReader::command(size_t at) {
  if (!need(at, 3, "a command")) return false;
  if ((*s_)[at] != kEsc || (*s_)[at + 1] != kStar)
    return fail(at, "expected a command (1B 2A), found " + hex((*s_)[at]) + " " + hex((*s_)[at + 1]));
  if (job_.endedNormally) return fail(at, "command after the end of the document");
  const uint8_t cls = (*s_)[at + 2];
  if (cls != kClassPageHeader && cls != kClassDocumentEnd && !page_)
    return fail(at, "command class " + hex(cls) + " before the first page header");
  const bool inSwath = swath_.open && !(cls == kClassSwath && s_->size() - at > 3 && (*s_)[at + 3] != kPartHeader);
  if (inSwath) return fail(at, pageName() + ": command class " + hex(cls) + " inside a swath");
  switch (cls) {
    case kClassPageHeader: return pageHeader(at);
    case kClassControl: return control(at);
    case kClassContinuation: return continuation(at);
    case kClassPositioning: return positioning(at);
    case kClassSwath: {
      if (!need(at, 4, "a swath command")) return false;
      switch ((*s_)[at + 3]) {
        case kPartHeader: return swathHeader(at);
        case kPartBlock: return rasterBlock(at);
        case kPartEnd: return swathEnd(at);
        default: return fail(at, "swath command with part " + hex((*s_)[at + 3]));
      }
    }
    case kClassDocumentEnd:
      if (!need(at, kDocumentEndBytes, "the end of the document")) return false;
      if (std::memcmp(s_->bytes(at, kDocumentEndBytes), kDocumentEnd, kDocumentEndBytes) != 0)
        return fail(at, "malformed end of the document");
      at_ = at + kDocumentEndBytes;
      job_.endedNormally = true;
      if (at_ != s_->size()) return fail(at_, std::to_string(s_->size() - at_) + " bytes follow the end of the document");
      return true;
    default: return fail(at, "unknown command class " + hex(cls));
  }
}

bool ProtocolBReader::pageHeader(size_t at) {
  if (!need(at, kPageHeaderBytes, "a page header")) return false;
  const uint8_t* h = s_->bytes(at, kPageHeaderBytes);
  if (std::memcmp(h, kPageHeaderLead, sizeof kPageHeaderLead) != 0) return fail(at, "malformed page header lead");
  if (page_ && !pageEnded_) return fail(at, pageName() + " has no end-of-page command before the next page header");
  if (page_ && !handOn()) return sinkStopped();
  at_ = at + kPageHeaderBytes;

  DecodedPage p;
  p.index = pagesRead_;
  p.printModeCode = le16(h + 8);
  p.lineBytes = le16(h + 10);
  printMode_ = p.printModeCode;
  if (printMode_ < kMinPrintMode || printMode_ > kMaxPrintMode)
    return fail(at + 8, "print-mode code " + std::to_string(printMode_) + " is outside " +
                            std::to_string(kMinPrintMode) + ".." + std::to_string(kMaxPrintMode));
  p.dotsAcrossPerInch = grid_->across;
  p.rowsDownPerInch = grid_->rowsDown;
  p.rowsPerLine = grid_->rowsPerLine;
  p.dropCells = grid_->dropCells;
  // The sheet: the raster line across, the page-length limit (the last line
  // accepted; 0 = no limit) down.
  const uint64_t columns = uint64_t{p.lineBytes} * 8;
  const uint16_t length = le16(h + 16);
  const uint64_t rows = length ? (uint64_t{length} + 1) * grid_->rowsPerLine : DotPlane::kMaxRows;
  if (columns == 0 || columns > DotPlane::kMaxColumns)
    return fail(at + 10, "page header's raster line of " + std::to_string(p.lineBytes) + " bytes is not within 1.." +
                             std::to_string(DotPlane::kMaxColumns / 8));
  if (rows > DotPlane::kMaxRows)
    return fail(at + 16, "page header's page length " + std::to_string(length) + " lines is " + std::to_string(rows) +
                             " rows, more than the " + std::to_string(DotPlane::kMaxRows) + " a page holds");
  p.sheetColumns = static_cast<uint32_t>(columns);
  p.sheetRows = static_cast<uint32_t>(rows);

  leftMargin16_ = le16(h + 20);
  topFeed_ = le16(h + 22) / 2;  // the header carries top margin × 4, the feed is × 2
  // The header loads the sheet to its top feed.
  if (set_.events) set_.events(MachineEvent{MachineEventKind::PaperPosition, at, static_cast<uint32_t>(topFeed_)});
  hAdj_ = static_cast<uint8_t>(le16(h + 24));
  vAdj_ = static_cast<uint8_t>(le16(h + 26));
  monoBidi_ = static_cast<uint8_t>(le16(h + 28));
  colourBidi_ = static_cast<uint8_t>(le16(h + 30));
  skewAdjust_ = static_cast<uint8_t>(le16(h + 32));
  mediaSource_ = '0';
  firstSwath_ = true;
  pendingAdvance_ = 0;
  advanceStarted_ = false;
  paperY_ = 0;
  pageEnded_ = false;
  page_.emplace(std::move(p));
  ++pagesRead_;
  ++job_.pageCount;
  return true;
}

bool ProtocolBReader::control(size_t at) {
  if (!need(at, kControlBytes, "a control command")) return false;
  const uint8_t c = (*s_)[at + 3];
  size_t data = 0;
  switch (c) {
    case 0x80: data = 10; break;
    case 'w': case 't': case 's': case 'y': data = 1; break;
    case 'd': data = 2; break;
    case 'c': case 'e': data = 0; break;
    default: return fail(at, "unknown control command " + hex(c));
  }
  if (!need(at, kControlBytes + data, "a control command")) return false;
  const uint8_t* d = s_->bytes(at + kControlBytes, data);
  at_ = at + kControlBytes + data;
  if (pageEnded_ && c != 'e') return fail(at, pageName() + ": control command " + hex(c) + " after its end");
  switch (c) {
    case 's':
      if (d[0] != '0' && d[0] != '2' && d[0] != '3') return fail(at + 4, "media source " + hex(d[0]) + " is not '0', '2' or '3'");
      mediaSource_ = d[0];
      return true;
    case 'd':
      if (!firstSwath_ || advanceStarted_) return fail(at, pageName() + ": a first paper advance after the page's first");
      pendingAdvance_ = be16(d);
      advanceStarted_ = true;
      return true;
    case 'e':
      if (pageEnded_) return fail(at, pageName() + " ends twice");
      pageEnded_ = true;
      return true;
    default: return true;
  }
}

bool ProtocolBReader::continuation(size_t at) {
  if (!need(at, kContinuationBytes, "a paper advance")) return false;
  at_ = at + kContinuationBytes;
  if (firstSwath_ && !advanceStarted_) return fail(at, pageName() + ": a continued advance before the first advance");
  pendingAdvance_ += be16(s_->bytes(at + 3, 2));
  advanceStarted_ = true;
  return true;
}

// The first swath's start on the carriage; the swath header says it again.
bool ProtocolBReader::positioning(size_t at) {
  if (!need(at, kPositioningBytes, "a swath-start positioning")) return false;
  if ((*s_)[at + 3] != 0x05) return fail(at, "swath-start positioning with sub-command " + hex((*s_)[at + 3]));
  at_ = at + kPositioningBytes;
  const uint8_t dir = (*s_)[at + 6];
  if (dir != kLeftToRight && dir != kRightToLeft) return fail(at + 6, "swath direction " + std::to_string(dir) + " is not 1 or 2");
  return true;
}

int32_t ProtocolBReader::penOffset(uint32_t pen) const {
  const int32_t black = leftMargin16_ + (mediaSource_ == '2' ? kBlackPenOffsetSource2 : kBlackPenOffset);
  if (pen != kPenColour) return black;
  int32_t colour = black + kColourPenOffset + 8 * (hAdj_ - 7);
  const int32_t res = set_.resolutionCode;
  if (res == 2 || res == 7 || (res == 8 && set_.mediaTypeClass != kMediaTypeSpecial)) colour -= kColourPenTrimFine;
  return colour;
}

// The page header's colour value already carries the media-type trim.
int32_t ProtocolBReader::bidiShift(uint32_t pen) const {
  if (pen != kPenColour) return kBidiStep * monoBidi_ - kBidiCentre;
  int32_t x = kBidiStep * colourBidi_;
  if (set_.resolutionCode == 0) x = std::min(x + kBidiLowResExtra, kBidiLowResMax);
  return x - kBidiCentre;
}

// The nozzle window the print mode gives a pen, and the rows the vertical
// alignment holds it back (300 dpi) or moves its window (the other grids).
PenPlace ProtocolBReader::penPlace(uint32_t pen) const {
  const int32_t res = set_.resolutionCode;
  const ActiveNozzles a = activeNozzles(printMode_, res);
  const bool colour = pen == kPenColour;
  const int32_t n = colour ? head::kColourNozzles : head::kBlackNozzles;
  const int32_t active = colour ? a.colour : a.black;
  PenPlace p{n - active, n - 1, 0};
  const bool onePen = printMode_ == kModeBlack || printMode_ == kModeCmy || printMode_ == kModeCmy2Bit ||
                      printMode_ == kModeCmyHigh || printMode_ == kModeCmyMedia;
  if (onePen) return p;
  const int32_t v = std::min<int32_t>(vAdj_, kVerticalMax);
  if (res == 0) {
    const int32_t m = grid_->rowsDown / kHeadBaseRows;
    int32_t hold = 0;
    if (colour && v < kVerticalCentre) hold = (kVerticalCentre - v) * m;
    if (!colour && v >= kVerticalCentre) hold = (v - kVerticalCentre) * m;
    p.hold = hold - hold % 2;
    return p;
  }
  const int32_t g = (head::kColourNozzles - a.colour) / 2;
  p.first = n - g - active;
  p.last = n - g - 1;
  int32_t move = 0;
  if (v < kVerticalCentre) {
    const int32_t d = kVerticalCentre - v;
    move = colour ? (d + 1) / 2 : -(d / 2);
  } else if (v > kVerticalCentre) {
    const int32_t d = v - kVerticalCentre;
    move = colour ? -(d / 2) : (d + 1) / 2;
  }
  p.first += move;
  p.last += move;
  return p;
}

// Swath header (big-endian): 8 resolution, 9 direction, 11 3 colour / 1 black,
// 12 black rows, 14 colour plane rows ×3, 20 start, 22 plane start rows ×3,
// 35 media-type class, 40 black dots, 44 colour dots / 2 ×3, 74 block count, 75 block tags.
bool ProtocolBReader::swathHeader(size_t at) {
  if (!need(at, kSwathHeaderBytes, "a swath header")) return false;
  const uint8_t* h = s_->bytes(at, kSwathHeaderBytes);
  if (std::memcmp(h, kSwathHeaderLead, sizeof kSwathHeaderLead) != 0) return fail(at, "malformed swath header lead");
  if (pageEnded_) return fail(at, pageName() + ": swath after the end of the page");
  at_ = at + kSwathHeaderBytes;

  Swath s;
  s.open = true;
  s.offset = at;
  if (h[11] != 1 && h[11] != 3) return fail(at + 11, "swath pen byte " + std::to_string(h[11]) + " is not 1 or 3");
  s.pen = h[11] == 3 ? kPenColour : kPenBlack;
  if (h[9] != kLeftToRight && h[9] != kRightToLeft) return fail(at + 9, "swath direction " + std::to_string(h[9]) + " is not 1 or 2");
  s.direction = h[9];
  s.blocks = h[74];
  if (s.blocks > kMaxBlocks) return fail(at + 74, "swath announces " + std::to_string(s.blocks) + " blocks, more than 15");
  for (size_t b = 0; b < kMaxBlocks; ++b) {
    const uint8_t tag = h[75 + b];
    if (b >= s.blocks) {
      if (tag != kNoBlock) return fail(at + 75 + b, "unused block tag " + hex(tag) + " is not 0xFF");
      continue;
    }
    const bool valid = s.pen == kPenColour ? tag >= 1 && tag <= 3 && (b == 0 || tag >= s.tags[b - 1]) : tag == 0;
    if (!valid) return fail(at + 75 + b, "block tag " + std::to_string(tag) + " does not fit the swath's planes in order");
    s.tags[b] = tag;
  }
  // The colour pen's place on the carriage depends on the media-type class
  // the writer was given; a decode under another class misplaces every
  // colour dot at 2400 dpi, so a mismatch is the caller's error, said here.
  const int32_t mediaClass = set_.mediaTypeClass >= 1 && set_.mediaTypeClass <= 5 ? set_.mediaTypeClass : 0;
  if (h[35] != mediaClass)
    return fail(at + 35, pageName() + ": swath header's media-type class " + std::to_string(h[35]) +
                             " is not the " + std::to_string(mediaClass) + " the settings give");
  const bool lowRes = set_.resolutionCode == 0;
  if (s.pen == kPenColour) {
    for (int c = 0; c < 3; ++c) {
      s.planeRows[c] = be16(h + 14 + 2 * c);
      s.planeColumn[c] = be16(h + 22 + 2 * c) - (lowRes ? kPlaneLeadLowRes : kPlaneLead)[c];
    }
  } else {
    s.planeRows[0] = be16(h + 12);
  }
  for (size_t b = 0; b < s.blocks; ++b) ++s.rowsRead[s.pen == kPenColour ? s.tags[b] - 1 : 0];  // blocks per plane
  for (int c = 0; c < 3; ++c) {
    const uint32_t limit = s.pen == kPenColour ? kColourBlockRows : kBlackBlockRows;
    if (s.planeRows[c] > uint64_t{s.rowsRead[c]} * limit || (s.planeRows[c] && !s.rowsRead[c]))
      return fail(at, pageName() + ": plane " + std::to_string(c + 1) + " of " + std::to_string(s.planeRows[c]) +
                          " rows does not fit its " + std::to_string(s.rowsRead[c]) + " blocks");
    s.rowsRead[c] = 0;
  }

  // The paper: what was sent since the last swath, less the top feed on the
  // page's first, back to the advance the writer was given.
  uint32_t sent = pendingAdvance_;
  if (firstSwath_) {
    if (sent < static_cast<uint32_t>(topFeed_))
      return fail(at, pageName() + ": first advance " + std::to_string(sent) + " is shorter than the top feed " +
                          std::to_string(topFeed_));
    sent -= topFeed_;
  }
  const uint32_t advance = sent >= kTrim2Sent ? sent + 2 : sent >= kTrim1Sent ? sent + 1 : sent;
  if (set_.events && advance) set_.events(MachineEvent{MachineEventKind::PaperAdvance, at, advance});
  paperY_ += advance;
  pendingAdvance_ = 0;
  advanceStarted_ = false;
  firstSwath_ = false;
  const uint32_t upr = kPaperUnitsPerInch / grid_->rowsDown;
  if (paperY_ % upr != 0)
    return fail(at, pageName() + ": paper position " + std::to_string(paperY_) + " is not a whole number of " +
                        std::to_string(grid_->rowsDown) + "-dpi rows");
  s.planningRow = paperY_ / upr - 1;
  if (s.planningRow > int64_t{page_->sheetRows} + head::kBlackNozzles * 2)
    return fail(at, pageName() + ": swath at row " + std::to_string(s.planningRow) + " lies below the " +
                        std::to_string(page_->sheetRows) + "-row sheet");

  // The carriage position of the swath's first column, back to a page column.
  int32_t start = be16(h + 20) - penOffset(s.pen);
  if (s.direction == kRightToLeft) start -= bidiShift(s.pen);
  start = static_cast<uint16_t>(start);
  s.column = start / static_cast<int32_t>(kCarriageUnitsPerInch / grid_->across);

  SwathRecord rec;
  rec.offset = at;
  rec.pen = s.pen;
  rec.direction = s.direction;
  rec.groups = static_cast<uint16_t>(s.planeRows[0] + s.planeRows[1] + s.planeRows[2]);  // dot columns
  rec.groupBytes = s.pen == kPenColour ? kColourRowBytes : kBlackRowBytes;
  rec.planningRow = static_cast<int32_t>(s.planningRow);
  rec.column = s.column;
  if (s.pen == kPenColour)
    for (int c = 0; c < 3; ++c) rec.reportedDots[c] = uint64_t{be32(h + 44 + 4 * c)} * 2;
  else
    rec.reportedDots[3] = be32(h + 40);
  page_->swaths.push_back(rec);
  swath_ = s;
  return true;
}

bool ProtocolBReader::rasterBlock(size_t at) {
  if (!need(at, kBlockHeaderBytes, "a raster block header")) return false;
  const uint8_t* h = s_->bytes(at, kBlockHeaderBytes);
  if (!swath_.open) return fail(at, pageName() + ": raster block outside a swath");
  static constexpr uint8_t kZeros[3] = {};
  if (h[4] || h[5] || h[8] || h[9] || std::memcmp(h + 13, kZeros, 3) != 0 || h[12] > 1)
    return fail(at, "malformed raster block header");
  if (swath_.blocksRead == swath_.blocks)
    return fail(at, pageName() + ": swath announced " + std::to_string(swath_.blocks) + " blocks, this is one more");
  const uint32_t field = be16(h + 6);
  if (field < kBlockHeaderBytes) return fail(at + 6, "raster block length field " + std::to_string(field) + " is below 16");
  const uint32_t length = field - kBlockHeaderBytes;
  const uint32_t raw = be16(h + 10);
  const bool compressed = h[12] == 1;
  const bool colour = swath_.pen == kPenColour;
  const uint8_t rowBytes = colour ? kColourRowBytes : kBlackRowBytes;
  const uint32_t maxRows = colour ? kColourBlockRows : kBlackBlockRows;
  const int plane = colour ? swath_.tags[swath_.blocksRead] - 1 : 0;
  // Lengths first: nothing is allocated for a size the stream cannot back.
  if (raw % rowBytes != 0 || raw / rowBytes > maxRows || raw == 0)
    return fail(at + 10, "raster block of " + std::to_string(raw) + " raw bytes is not 1.." + std::to_string(maxRows) +
                             " rows of " + std::to_string(rowBytes) + " bytes");
  if (!compressed && length != raw)
    return fail(at + 6, "raw raster block carries " + std::to_string(length) + " bytes, not " + std::to_string(raw));
  if (!need(at + kBlockHeaderBytes, length, "a raster block")) return false;
  const uint32_t rows = raw / rowBytes;
  if (swath_.rowsRead[plane] + rows > swath_.planeRows[plane])
    return fail(at, pageName() + ": blocks of plane " + std::to_string(plane + 1) + " carry more than its " +
                        std::to_string(swath_.planeRows[plane]) + " rows");
  const std::span<const uint8_t> data = s_->span(at + kBlockHeaderBytes, length);
  at_ = at + kBlockHeaderBytes + length;

  std::vector<uint8_t> block(raw);
  if (compressed) {
    const WordExpandOutcome e = expandWordGroupCoding(data, swath_.direction == kRightToLeft, block);
    if (!e.ok) return fail(at + kBlockHeaderBytes + e.failedAt, pageName() + ": compressed block: " + e.error);
    page_->swaths.back().compressed = true;
  } else {
    std::copy(data.begin(), data.end(), block.begin());
  }
  const uint32_t first = swath_.rowsRead[plane];
  swath_.rowsRead[plane] += rows;
  ++swath_.blocksRead;
  return !set_.placeDots || place(at, block.data(), rows, plane, first);
}

bool ProtocolBReader::swathEnd(size_t at) {
  if (!need(at, kSwathEndBytes, "a swath end")) return false;
  if (std::memcmp(s_->bytes(at, kSwathEndBytes), kSwathEnd, kSwathEndBytes) != 0) return fail(at, "malformed swath end");
  if (!swath_.open) return fail(at, pageName() + ": swath end without a swath header");
  at_ = at + kSwathEndBytes;
  if (swath_.blocksRead != swath_.blocks)
    return fail(at, pageName() + ": swath ends after " + std::to_string(swath_.blocksRead) + " of its " +
                        std::to_string(swath_.blocks) + " blocks");
  for (int c = 0; c < 3; ++c)
    if (swath_.rowsRead[c] != swath_.planeRows[c])
      return fail(at, pageName() + ": plane " + std::to_string(c + 1) + " sent " + std::to_string(swath_.rowsRead[c]) +
                          " of its " + std::to_string(swath_.planeRows[c]) + " rows");
  swath_ = {};
  return true;
}

// Row k of a plane is one dot column across the pen: bit i of byte b drives
// the nozzle that order entry 8b + i names. A black column covers two dots
// (its pen fires every other dot of a row).
bool ProtocolBReader::place(size_t at, const uint8_t* rows, uint32_t rowCount, int plane, uint32_t firstRow) {
  DecodedPage& pg = *page_;
  SwathRecord& rec = pg.swaths.back();
  const bool colour = swath_.pen == kPenColour;
  const uint8_t rowBytes = colour ? kColourRowBytes : kBlackRowBytes;
  const int32_t nozzles = colour ? head::kColourNozzles : head::kBlackNozzles;
  const PenPlace where = penPlace(swath_.pen);
  const head::BlackTables tables = head::blackTablesFor(skewAdjust_, set_.resolutionCode == 0);
  const uint16_t* order = colour ? head::colourNozzleOrder().data() : head::blackNozzleOrder(tables.order).data();
  const uint16_t* shifts = colour ? head::kColourShifts[static_cast<size_t>(plane)] : head::kBlackShifts[static_cast<size_t>(tables.shift)].data();
  const int32_t subRows = grid_->across / grid_->nozzleRes;
  const int32_t rowsPerBase = grid_->rowsDown / kHeadBaseRows;
  const int32_t dotStep = colour ? 1 : 2;
  const int32_t columnBase = colour ? swath_.planeColumn[plane] : 0;
  static constexpr Ink kColourInks[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  const Ink ink = colour ? kColourInks[plane] : Ink::Black;
  const size_t channel = colour ? static_cast<size_t>(plane) : 3;
  auto shiftOf = [&](int32_t n) {
    const int32_t v = shifts[n];
    if (grid_->nozzleRes >= head::kShiftResolution) return v * (grid_->nozzleRes / head::kShiftResolution);
    return v == 1 ? 1 : v / 2;  // 300 dpi: half the 600-dpi shift
  };

  for (uint32_t k = 0; k < rowCount; ++k) {
    const uint8_t* r = rows + size_t{k} * rowBytes;
    const int64_t x = int64_t{columnBase} + firstRow + k;
    for (uint32_t b = 0; b < rowBytes; ++b) {
      if (!r[b]) continue;
      for (uint32_t i = 0; i < 8; ++i) {
        if (!(r[b] & (1u << i))) continue;
        const int32_t n = order[8 * b + i] - 1;
        const int32_t nozzle = n % nozzles;
        ++rec.decodedDots[channel];
        if (nozzle < where.first || nozzle > where.last)
          return fail(at, pageName() + ": " + inkName(ink) + " dot from nozzle " + std::to_string(n + 1) +
                              ", outside the active nozzles " + std::to_string(where.first + 1) + ".." +
                              std::to_string(where.last + 1));
        const int64_t row = int64_t{nozzle - where.last} * rowsPerBase + swath_.planningRow - where.hold;
        const int64_t pixel = swath_.column + (x * dotStep - shiftOf(n)) * subRows;
        if (row < 0 || pixel < 0) {
          ++pg.dotsOffPage;
          continue;
        }
        if (row >= pg.sheetRows || pixel >= pg.sheetColumns)
          return fail(at, pageName() + ": " + inkName(ink) + " dot at row " + std::to_string(row) + ", column " +
                              std::to_string(pixel) + " lies beyond the " + std::to_string(pg.sheetColumns) + " x " +
                              std::to_string(pg.sheetRows) + " sheet");
        pg.plane(ink).set(static_cast<uint32_t>(row), static_cast<uint32_t>(pixel));
      }
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<ProtocolReader> makeProtocolBReader() { return std::make_unique<ProtocolBReader>(); }

}  // namespace qv::decode
