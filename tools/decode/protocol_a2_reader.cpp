// Protocol A of the three-group family-B printers (models rn and rt) read
// back: the 8-byte units of protocol A with their checksums, 2,400 carriage
// units per inch, a page start without data, the print-swath command telling
// compressed from raw and a raster block that carries its own start position.
// Each swath is expanded, put back in carriage order and placed by the
// three-group head; each page is handed on as soon as the next page header
// or the stream's end closes it.
//
// Units (1B, command, p1..p5, sum of bytes 1..6; numbers big-endian):
//   2A  80 start of document (the resident-program block follows) / 82 end
//   21  print-mode select, all zero
//   22  eject: 80 (00 for banners) | 16800 u16 | 00 00
//   23  paper advance: 80 | rows u16 | 00 00
//   63  page start: 00 | 200 u16 | 370 u16
//   33  carriage home; 31 carriage move: class flags (+04 rightward) | target / 16 u16 | 00 00
//   40  print swath, compressed data; 41 raw: flags | groups u16 | travel end / 16 u16
//   42  advance and move: flags | target / 16 u16 | rows u16 (after the swath)
//   43  raster block: length u24 | start position u16, then `length` data bytes
//   30  service; 32 wipe: the dots-fired units after them spit, not print
//   80  dots fired: channel 1..4 | count u32
// The 32-byte page header (little-endian numbers) precedes its page's units;
// the first one precedes even the start of the document.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_group_expander.h"
#include "models/formatter_tables.h"
#include "page_stream_reader.h"
#include "protocol_a_units.h"
#include "resident_program.h"
#include "three_group_head.h"

namespace qv::decode {
namespace {

using namespace unit_a;
using namespace three_group;

constexpr uint8_t kPageStartA2 = 0x63;
constexpr uint8_t kSwathCompressed = 0x40, kSwathRaw = 0x41;
constexpr uint8_t kRasterBlockA2 = 0x43;
constexpr uint8_t kWipe = 0x32;
constexpr uint8_t kPageStartValues[5] = {0x00, 0x00, 0xC8, 0x01, 0x72};
constexpr uint16_t kEjectPosition = 16800;
constexpr uint8_t kEjectForms[2] = {0x80, 0x00};
// p1 of the print swath: groups other than 24 bytes.
constexpr uint8_t kSwathNarrowGroups = 0x10;
constexpr uint8_t kWideGroupBytes = 24;
// Class flags of a carriage move, and its rightward bit.
constexpr uint8_t kMoveFlags = 0x08 | 0x10 | 0x04;
constexpr int kLastChannel = 4;

// Page header: "KE", mode bytes A and B per print-mode code 10..14.
constexpr uint8_t kModelLetters[2] = {'K', 'E'};
constexpr int32_t kLastPrintMode = formatter::kModeCmyk2Bit;
constexpr int32_t kHeaderTopOffset = 22, kHeaderModeA = 12, kHeaderModeB = 18, kHeaderSheetAcross = 14;
constexpr uint16_t modeByteA(int32_t code) {
  switch (code) {
    case formatter::kModeCmy: return 3;
    case formatter::kModeCmyk: return 4;
    case formatter::kModeCmy2Bit: return 6;
    case formatter::kModeCmyk2Bit: return 7;
    default: return 1;
  }
}
constexpr uint16_t modeByteB(int32_t code) {
  return code == formatter::kModeCmy2Bit || code == formatter::kModeCmyk2Bit ? 2 : 1;
}
constexpr int32_t kLeftOffsetScale = 4, kTopOffsetScale = 2;

// Where a pen's first column lies on the carriage (carriage units), and the
// alignment terms that move it.
constexpr int32_t kColumnOrigin = 10948, kPenOffset = 1748;
constexpr int32_t kColourHorizontalBase = 28, kSideTwoShift = 16;
constexpr int32_t kBidiCentre = 10, kBidiCentre300Black = 2, kBidiCentre300Colour = 4;
// A start position this far left of the page wrapped past 16 bits.
constexpr int32_t kWrapSlack = 8192;

std::string hex(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}

class ProtocolA2Reader final : public PageStreamReader {
 public:
  DecodeResult read(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) override;

 private:
  struct PendingSwath {
    bool present = false;
    bool compressed = false;
    uint8_t flags = 0;
    uint16_t groups = 0;
    uint32_t direction = 0;
    int64_t paperY = 0;
  };

  bool pageHeader(size_t at);
  bool unit(size_t at, const uint8_t* u);
  bool document(size_t at, const uint8_t* u);
  bool residentProgram();
  bool dotsFired(size_t at, const uint8_t* u);
  bool printSwath(size_t at, const uint8_t* u);
  bool rasterBlock(size_t at, const uint8_t* u);
  int32_t positionOffset(uint32_t pen, uint32_t direction) const;

  const Grid* grid_ = nullptr;
  int32_t printMode_ = 0;
  uint8_t vAdj_ = kVerticalCentre, hAdj_ = 7, colourBidi_ = kBidiCentre, monoBidi_ = kBidiCentre;
  int32_t leftOffset_ = 0;
  bool pageStarted_ = false;
  int64_t paperY_ = 0;  // paper units below the page's first row
  bool maintenanceRun_ = false;
  std::array<uint64_t, kChannels> reported_{};
  PendingSwath swath_;
};

DecodeResult ProtocolA2Reader::read(StreamWindow& stream, const DecodeSettings& settings,
                                    const PageSink& sink) {
  begin(stream, settings, sink);
  grid_ = gridFor(settings.resolutionCode);
  if (!grid_) {
    DecodeResult r;
    r.error = {0, "resolution code " + std::to_string(settings.resolutionCode) +
                      " is not one protocol A2 prints at (0, 1, 2, 4)"};
    return r;
  }
  bool ok = true;
  while (ok && at_ < s_->size()) {
    const size_t start = at_;
    if ((*s_)[at_] != kEscape) {
      ok = fail(start, "expected an escape (0x1B), found " + hex((*s_)[at_]));
      break;
    }
    if (s_->size() - at_ >= 2 && (*s_)[at_ + 1] == kHeaderSecondByte) {
      ok = pageHeader(start);
      continue;
    }
    if (!need(at_, kUnitBytes, "a command unit")) {
      ok = false;
      break;
    }
    // Copied out: what the unit reads next may move the window.
    std::array<uint8_t, kUnitBytes> held;
    std::memcpy(held.data(), s_->bytes(at_, kUnitBytes), kUnitBytes);
    const uint8_t* u = held.data();
    if (unitSum(u) != u[kSumByte]) {
      ok = fail(start, "command " + hex(u[kCommandByte]) + " has checksum " + hex(u[kSumByte]) + ", expected " +
                           hex(unitSum(u)));
      break;
    }
    at_ += kUnitBytes;
    ok = unit(start, u);
  }
  if (ok && swath_.present) ok = fail(s_->size(), "print-swath unit without its raster block at the end of the stream");
  if (ok && !job_.sawStartOfDocument) ok = fail(0, "no start-of-document unit");
  return finish(ok);
}

// Page header (little-endian numbers):
//   0   1B 2F 81 00 20 "KE" 00     8  print-mode code 10..14   10 bytes per raster line
//   12  mode byte A                14 4800 (sheet across)       16 6600 (sheet down, 1/300 inch)
//   18  mode byte B                20 left offset / 4            22 top offset / 2
//   24  vertical adj.   26 horizontal adj.   28 colour bidi   30 mono bidi
bool ProtocolA2Reader::pageHeader(size_t at) {
  if (!need(at, kHeaderBytes, "a page header")) return false;
  const uint8_t* h = s_->bytes(at, kHeaderBytes);
  if (std::memcmp(h, kHeaderLead, sizeof kHeaderLead) != 0 ||
      std::memcmp(h + kHeaderLetters, kModelLetters, sizeof kModelLetters) != 0 || h[kHeaderZero] != 0)
    return fail(at, "malformed page header lead");
  if (swath_.present) return fail(at, "page header between a print-swath unit and its raster block");
  if (page_ && !handOn()) return sinkStopped();
  at_ = at + kHeaderBytes;

  DecodedPage p;
  p.index = pagesRead_;
  printMode_ = p.printModeCode = le16(h + kHeaderPrintMode);
  p.lineBytes = le16(h + kHeaderLineBytes);
  if (printMode_ < kMinPrintMode || printMode_ > kLastPrintMode)
    return fail(at + kHeaderPrintMode, "print-mode code " + std::to_string(printMode_) + " is outside " +
                                           std::to_string(kMinPrintMode) + ".." + std::to_string(kLastPrintMode));
  if (le16(h + kHeaderModeA) != modeByteA(printMode_) || le16(h + kHeaderModeB) != modeByteB(printMode_))
    return fail(at + kHeaderModeA, "page header mode bytes " + std::to_string(le16(h + kHeaderModeA)) + " and " +
                                       std::to_string(le16(h + kHeaderModeB)) + " do not belong to print-mode code " +
                                       std::to_string(printMode_));
  const uint16_t vertical = le16(h + kHeaderVertical);
  if (vertical > 2 * kVerticalCentre - 2)
    return fail(at + kHeaderVertical, "vertical adjustment " + std::to_string(vertical) + " is outside 0..14");
  vAdj_ = static_cast<uint8_t>(vertical);
  hAdj_ = static_cast<uint8_t>(le16(h + kHeaderHorizontal));
  colourBidi_ = static_cast<uint8_t>(le16(h + kHeaderColourBidi));
  monoBidi_ = static_cast<uint8_t>(le16(h + kHeaderMonoBidi));
  leftOffset_ = le16(h + kHeaderLeftOffset) * kLeftOffsetScale;
  // The top offset reaches the paper with the page's first advance.
  paperY_ = -int64_t{le16(h + kHeaderTopOffset)} * kTopOffsetScale;

  p.dotsAcrossPerInch = grid_->across;
  p.rowsDownPerInch = grid_->rowsDown;
  p.rowsPerLine = grid_->rowsPerLine;
  // The sheet bounds the page: its raster line across, the header's sheet
  // length down. Every dot must land on it.
  const uint16_t across = le16(h + kHeaderSheetAcross), down = le16(h + kHeaderSheetDown);
  const uint64_t columns = uint64_t{p.lineBytes} * 8;
  const uint64_t rows = uint64_t{down} * grid_->rowsDown / kSheetUnitsPerInch;
  if (columns == 0 || columns > uint64_t{across} * grid_->across / kSheetUnitsPerInch || columns > DotPlane::kMaxColumns)
    return fail(at + kHeaderLineBytes, "page header's raster line of " + std::to_string(p.lineBytes) +
                                           " bytes does not fit the sheet's " + std::to_string(across) +
                                           " (1/300 inch) at " + std::to_string(grid_->across) + " dpi");
  if (rows == 0 || rows > DotPlane::kMaxRows)
    return fail(at + kHeaderSheetDown, "page header's sheet length " + std::to_string(down) + " (1/300 inch) is " +
                                           std::to_string(rows) + " rows, not within 1.." +
                                           std::to_string(DotPlane::kMaxRows));
  p.sheetColumns = static_cast<uint32_t>(columns);
  p.sheetRows = static_cast<uint32_t>(rows);

  pageStarted_ = false;
  reported_ = {};
  page_.emplace(std::move(p));
  ++pagesRead_;
  ++job_.pageCount;
  return true;
}

bool ProtocolA2Reader::unit(size_t at, const uint8_t* u) {
  const uint8_t cmd = u[kCommandByte];
  if (cmd != kDotsFired) {
    maintenanceRun_ = false;
    closeEvent();
  }
  if (!job_.sawStartOfDocument && !(cmd == kDocument && u[kP1] == kDocumentStart))
    return fail(at, "command " + hex(cmd) + " before the start-of-document unit");
  if (job_.endedNormally) return fail(at, "command after the end-of-document unit");
  if (swath_.present && cmd != kAdvanceMove && cmd != kRasterBlockA2)
    return fail(at, "command " + hex(cmd) + " between a print-swath unit and its raster block");
  const bool zeroTail = u[kP2] == 0 && u[kP2 + 1] == 0 && u[kP4] == 0 && u[kP4 + 1] == 0;

  switch (cmd) {
    case kDocument: return document(at, u);
    case kModeSelect:
      if (u[kP1] != 0 || !zeroTail) return fail(at, "print-mode select with values other than 0");
      return true;
    case kPaperPosition:
      if (std::find(std::begin(kEjectForms), std::end(kEjectForms), u[kP1]) == std::end(kEjectForms) ||
          be16(u + kP2) != kEjectPosition)
        return fail(at, "eject with form " + hex(u[kP1]) + " to position " + std::to_string(be16(u + kP2)));
      pageStarted_ = false;
      paperEvent(MachineEventKind::PaperPosition, at, be16(u + kP2));
      return true;
    case kPaperAdvance:
      if (u[kP1] != kAdvanceForm) return fail(at, "paper advance with p1 " + hex(u[kP1]));
      if (!pageStarted_) return fail(at, "paper advance outside a page's printing");
      paperEvent(MachineEventKind::PaperAdvance, at, be16(u + kP2));
      paperY_ += be16(u + kP2);
      return true;
    case kPageStartA2:
      if (!page_) return fail(at, "page start without a page header");
      if (std::memcmp(u + kP1, kPageStartValues, sizeof kPageStartValues) != 0)
        return fail(at, "page start with values other than 200 and 370");
      pageStarted_ = true;
      return true;
    // The carriage's travel shows in each raster block's own start position.
    case kCarriageHome: return true;
    case kCarriageMove:
      if (u[kP1] & ~kMoveFlags) return fail(at, "carriage move with flags " + hex(u[kP1]));
      return true;
    case kService:
    case kWipe:
      maintenanceRun_ = true;
      openEvent(cmd == kService ? MachineEventKind::Service : MachineEventKind::Wipe, at);
      return true;
    case kDotsFired: return dotsFired(at, u);
    case kSwathCompressed:
    case kSwathRaw: return printSwath(at, u);
    case kAdvanceMove:
      if (!swath_.present) return fail(at, "advance-and-move unit without a print-swath unit");
      if (be16(u + kP4)) paperEvent(MachineEventKind::PaperAdvance, at, be16(u + kP4));
      paperY_ += be16(u + kP4);
      return true;
    case kRasterBlockA2: return rasterBlock(at, u);
    default: return fail(at, "unknown command " + hex(cmd));
  }
}

bool ProtocolA2Reader::document(size_t at, const uint8_t* u) {
  if (u[kP1] == kDocumentStart) {
    if (job_.sawStartOfDocument) return fail(at, "second start-of-document unit");
    job_.sawStartOfDocument = true;
    return residentProgram();
  }
  if (u[kP1] == kDocumentEnd) {
    job_.endedNormally = true;
    if (at_ != s_->size()) return fail(at_, std::to_string(s_->size() - at_) + " bytes follow the end-of-document unit");
    return true;
  }
  return fail(at, "document command with p1 " + hex(u[kP1]));
}

// Resident program:  1B 5F | formatter's model letters (2) | body length n (u32) | body (n) | body sum (u32)
bool ProtocolA2Reader::residentProgram() {
  const ProgramCheck c = checkResidentProgram(*s_, at_, model(set_.model->formatterModel).prefix);
  if (!c.fault.empty()) return fail(c.faultAt, c.fault);
  at_ += c.bytes;
  return true;
}

// A swath's own dots-fired units come before its print-swath unit; those
// after a service or a wipe spit at the station.
bool ProtocolA2Reader::dotsFired(size_t at, const uint8_t* u) {
  const uint8_t ch = u[kP1];
  if (ch < 1 || ch > kLastChannel)
    return fail(at, "dots-fired channel " + std::to_string(ch) + " is not 1.." + std::to_string(kLastChannel));
  const uint32_t count = be32(u + kP2);
  if (maintenanceRun_) {
    job_.maintenanceDots[ch - 1] += count;
    spat(ch, count);
  } else {
    reported_[ch - 1] += count;
  }
  return true;
}

bool ProtocolA2Reader::printSwath(size_t at, const uint8_t* u) {
  if (!page_ || !pageStarted_) return fail(at, "print-swath unit outside a page's printing");
  const uint8_t flags = u[kP1];
  swath_ = {true, u[kCommandByte] == kSwathCompressed, flags, be16(u + kP2),
            (flags & kSwathRightward) ? kLeftToRight : kRightToLeft, paperY_};
  return true;
}

// Carriage position of a pen's column: the column origin, the pen's place on
// the carriage and its alignment for the direction of travel.
int32_t ProtocolA2Reader::positionOffset(uint32_t pen, uint32_t direction) const {
  const bool res300 = grid_->code == formatter::kRes300;
  int32_t p = kColumnOrigin;
  if (pen != kPenColour) {
    p += kPenOffset;
    if (direction == kRightToLeft) p += 2 * (monoBidi_ - (res300 ? kBidiCentre300Black : kBidiCentre)) + kSideTwoShift;
  } else {
    p += 4 * hAdj_ - kColourHorizontalBase - kPenOffset;
    const int32_t c = res300 ? kBidiCentre300Colour : kBidiCentre;
    p += direction == kLeftToRight ? 2 * (c - colourBidi_) : kSideTwoShift;
  }
  return p;
}

bool ProtocolA2Reader::rasterBlock(size_t at, const uint8_t* u) {
  if (!swath_.present) return fail(at, "raster block without a print-swath unit");
  const uint32_t length = uint32_t{u[kP1]} << 16 | be16(u + kP2);
  const uint16_t start16 = be16(u + kP4);
  if (!need(at_, length, "a raster block's data")) return false;
  const size_t dataAt = at_;
  at_ += length;

  const uint32_t pen = (swath_.flags & kSwathColourPen) ? kPenColour : kPenBlack;
  const uint8_t groupBytes = groupBytesOf(pen, grid_->code, printMode_);
  const bool narrow = swath_.flags & kSwathNarrowGroups;
  if (narrow != (groupBytes != kWideGroupBytes))
    return fail(at, "print-swath flags " + hex(swath_.flags) + " disagree with the " + std::to_string(groupBytes) +
                        "-byte groups of the " + (pen == kPenColour ? "colour" : "black") + " pen in print-mode code " +
                        std::to_string(printMode_));

  // The lengths are checked before the groups are allocated, so a damaged
  // group count cannot make a short stream claim megabytes.
  const uint16_t groupCount = swath_.groups;
  const size_t rawBytes = size_t{groupCount} * groupBytes;
  if (swath_.compressed && length < size_t{groupCount} * kFlagWordBytes)
    return fail(at, "compressed swath of " + std::to_string(length) + " bytes cannot hold the flag words of " +
                        std::to_string(groupCount) + " groups");
  if (!swath_.compressed && length != rawBytes)
    return fail(at, "raw swath of " + std::to_string(length) + " bytes is not " + std::to_string(groupCount) +
                        " groups of " + std::to_string(groupBytes));
  // Groups no dot is placed from are only checked, never written out.
  std::vector<uint8_t> groups(set_.placeDots ? rawBytes : 0);
  if (swath_.compressed) {
    const std::span<const uint8_t> data =
        s_->span(dataAt, std::min<size_t>(length, maxCodedBytes(groupCount, groupBytes)));
    const ExpandOutcome e = set_.placeDots ? expandByteGroupCoding(data, groupBytes, groupCount, groups)
                                           : checkByteGroupCoding(data, groupBytes, groupCount);
    if (!e.ok) return fail(at_ - length + e.failedAt, pageName() + ": compressed swath: " + e.error);
    if (e.consumed != length)
      return fail(at_ - length + e.consumed,
                  std::to_string(length - e.consumed) + " coded bytes remain after the swath's last group");
  } else if (set_.placeDots) {
    std::copy_n(s_->bytes(dataAt, length), length, groups.begin());
  }
  // Right to left the groups arrive last first.
  const bool leftward = swath_.direction == kRightToLeft;
  if (leftward && !groups.empty())
    for (size_t lo = 0, hi = groupCount; lo + 1 < hi; ++lo, --hi)
      std::swap_ranges(groups.begin() + static_cast<ptrdiff_t>(lo * groupBytes),
                       groups.begin() + static_cast<ptrdiff_t>((lo + 1) * groupBytes),
                       groups.begin() + static_cast<ptrdiff_t>((hi - 1) * groupBytes));

  // The position of the first group to arrive back to its page column in
  // carriage units: the swath's start going right, its last column going
  // left. Only its low 16 bits travel; a value far left of the page wrapped.
  int32_t arrival = int32_t{start16} - positionOffset(pen, swath_.direction) - leftOffset_;
  if (arrival < -kWrapSlack) arrival += 0x10000;
  const int32_t unitsPerColumn = grid_->unitsPerColumn();
  const int32_t first = leftward ? arrival - (std::max<int32_t>(groupCount, 1) - 1) * unitsPerColumn : arrival;
  const int32_t column = first >= 0 ? first / unitsPerColumn : -((-first + unitsPerColumn - 1) / unitsPerColumn);
  const int32_t within = first - column * unitsPerColumn;
  if (within % grid_->unitsPerDot() != 0)
    return fail(at + kP4, pageName() + ": swath start " + std::to_string(first) + " lies off the " +
                              std::to_string(grid_->across) + "-dpi dot grid");

  const uint32_t upr = kPaperUnitsPerInch / grid_->rowsDown;
  if (swath_.paperY < 0 || swath_.paperY % upr != 0)
    return fail(at, pageName() + ": paper position " + std::to_string(swath_.paperY) + " is not a whole number of " +
                        std::to_string(grid_->rowsDown) + "-dpi rows below the top");
  const int64_t planningRow = swath_.paperY / upr - 1;
  if (planningRow > int64_t{page_->sheetRows} + kHeadReachRows)
    return fail(at, pageName() + ": swath at row " + std::to_string(planningRow) + " lies below the " +
                        std::to_string(page_->sheetRows) + "-row sheet");

  SwathRecord rec;
  rec.offset = at;
  rec.pen = pen;
  rec.direction = swath_.direction;
  rec.groups = groupCount;
  rec.groupBytes = groupBytes;
  rec.compressed = swath_.compressed;
  rec.planningRow = static_cast<int32_t>(planningRow);
  rec.reportedDots = reported_;
  page_->swaths.push_back(rec);
  reported_ = {};
  swath_ = {};
  if (!set_.placeDots) return true;
  const std::string fault = placeSwath(*page_, *grid_, {pen, groupBytes, printMode_, vAdj_, column,
                                                        within / grid_->unitsPerDot()}, groups);
  return fault.empty() || fail(at, fault);
}

}  // namespace

std::unique_ptr<ProtocolReader> makeProtocolA2Reader() { return std::make_unique<ProtocolA2Reader>(); }

}  // namespace qv::decode
