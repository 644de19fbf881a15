// Protocol A read back: every unit's checksum is verified, each swath is
// expanded and every nozzle's bits are placed at their page row and column,
// undoing the nozzle shifts, the print direction and the paper advances. Each
// page is handed on as soon as the next page header or the stream's end
// closes it, so only one page is held at a time.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "byte_group_expander.h"
#include "models/nozzle_tables_a.h"
#include "protocol_a_printer.h"
#include "page_stream_reader.h"
#include "protocol_a_units.h"
#include "resident_program.h"

namespace qv::decode {
namespace {

using namespace unit_a;

constexpr uint32_t kPenColour = 1, kPenBlack = 2, kPenPhoto = 5;
constexpr uint32_t kLeftToRight = 1, kRightToLeft = 2;
constexpr uint32_t kPaperUnitsPerInch = 1200;
constexpr uint32_t kCarriageUnitsPerInch = 4800;
constexpr int32_t kHeadBaseRows = 600;
constexpr int32_t kRes300 = 0, kSpecial1200 = 10;
constexpr int32_t kBlackOnlyMode = 10;
constexpr int32_t kColumnOriginSlack = 8192;
// A swath's dots lie at most this many rows above its reference nozzle (the
// head's 247 rows of 600-dpi pitch, at two rows each on the fine grids).
constexpr int64_t kHeadReachRows = 600;  // a carriage position this far left of column 0 wrapped
constexpr uint8_t kLastPrinterId = 3;
constexpr uint8_t kSecondIdOfPrinter1 = 3;
// The borderless extents: top and bottom in 1/300 inch × 4 paper units,
// left and right × 16 carriage units; the printer starts a borderless line
// this far further right.
constexpr int32_t kBorderlessTopScale = 4, kBorderlessLeftScale = 16, kBorderlessCarriageShift = 84;
constexpr int32_t kMarginTopScale = 4, kMarginLeftScale = 16;
constexpr int32_t kLeftOffsetScale = 4;
// The black-only mode starts its top this much lower: 68 at the fine grids, else 40.
constexpr int32_t kBlackOnlyTopFine = 68, kBlackOnlyTop = 40;

std::string hex(unsigned v, int digits = 2) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

// The page grid of a resolution code: plane columns and rows per inch, the
// nozzle pitch of the swaths, and how a carriage column splits into sub-rows.
struct Grid {
  uint16_t across, rowsDown, nozzleRes;
  uint8_t unitsPerDot, subRows;
  uint8_t rowsPerLine;  // print rows of one raster line
  bool fine;            // the fine grids start the black-only mode lower
};

struct GridRow {
  int32_t resolutionCode;
  Grid grid;
};

constexpr GridRow kGrids[] = {
    {kRes300, {300, 600, 300, 8, 1, 2, false}},  {1, {600, 600, 600, 8, 1, 1, false}},
    {2, {1200, 1200, 600, 4, 2, 1, true}},       {4, {2400, 1200, 600, 2, 4, 1, true}},
    {9, {4800, 1200, 600, 1, 8, 1, true}},       {kSpecial1200, {1200, 1200, 600, 4, 2, 1, false}},
};

// Null for a code the protocol-A printers do not print at.
const Grid* gridFor(int32_t res) {
  for (const GridRow& row : kGrids)
    if (row.resolutionCode == res) return &row.grid;
  return nullptr;
}

class ProtocolAReader final : public PageStreamReader {
 public:
  DecodeResult read(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) override;

 private:
  struct PendingSwath {
    bool present = false;
    uint8_t flags = 0;
    uint16_t groups = 0;
    uint32_t direction = 0;
    int64_t paperY = 0;
  };

  bool pageHeader(size_t at);
  // The left margin (1/300 inch) whose offset a page header states, if any.
  std::optional<int32_t> statedLeftMargin(int16_t sentLeft) const;
  bool unit(size_t at, const uint8_t* u);
  bool document(size_t at, const uint8_t* u);
  bool residentProgram();
  bool paperPosition(const uint8_t* u);
  bool paperAdvance(size_t at, const uint8_t* u);
  bool pageStart(size_t at, const uint8_t* u);
  bool dotsFired(size_t at, const uint8_t* u);
  bool printSwath(size_t at, const uint8_t* u);
  bool advanceAndMove(size_t at, const uint8_t* u);
  bool rasterBlock(size_t at, const uint8_t* u);
  bool place(size_t at, const std::vector<uint8_t>& groups, uint8_t groupBytes, uint32_t pen, int32_t startColumn);
  int32_t positionOffset(uint32_t pen, uint32_t side) const;

  const PrinterGeometry* k_ = nullptr;
  Grid grid_{};
  int32_t printMode_ = 0;
  uint8_t vAdj_ = 7, hAdj_ = 7, colourBidi_ = 10, monoBidi_ = 10;
  int32_t leftOffset_ = 0, topOffset_ = 0;
  int32_t borderlessTop_ = 0, borderlessLeft_ = 0;
  uint32_t sheetRows_ = 0, sheetColumns_ = 0;
  bool pageStarted_ = false;
  // Set from the page start to the page's first swath: a paper position
  // with advance in between repeats the lead the page start already gave.
  bool leadGiven_ = false;
  int64_t paperY_ = 0;  // paper units since the top of the page's print area

  // Swath state.
  bool maintenanceRun_ = false;
  uint32_t runPen_ = 0;  // pen named by the dots-fired units since the last raster block
  uint32_t lastPen_ = 0;
  std::array<uint64_t, kChannels> reported_{};
  PendingSwath swath_;
};

DecodeResult ProtocolAReader::read(StreamWindow& stream, const DecodeSettings& settings,
                                   const PageSink& sink) {
  begin(stream, settings, sink);
  DecodeResult r;
  if (settings.printerId > kLastPrinterId) {
    r.error = {0, "printer id " + std::to_string(settings.printerId) + " is not 0, 1, 2 or 3"};
    return r;
  }
  if (!gridFor(settings.resolutionCode)) {
    r.error = {0, "resolution code " + std::to_string(settings.resolutionCode) +
                      " is not one protocol A prints at (0, 1, 2, 4, 9, 10)"};
    return r;
  }
  if (set_.printerId == kSecondIdOfPrinter1) set_.printerId = 1;
  static constexpr PrinterBuild kBuilds[] = {PrinterBuild::Id0, PrinterBuild::Id1, PrinterBuild::Id2};
  k_ = printerGeometry(settings.model->id, kBuilds[set_.printerId]);
  if (!k_) {
    r.error = {0, "model " + std::string(settings.model->prefix) + " does not speak protocol A"};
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
    if (s_->size() - at_ < kUnitBytes) {
      ok = fail(start, "stream ends inside a command unit (" + std::to_string(s_->size() - at_) + " of " +
                           std::to_string(kUnitBytes) + " bytes)");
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

// Page header (little-endian numbers; layout in protocol_a_units.h):
//
//   0   1B 2F 81 00 20 "NV" 00     8  print-mode code   10  bytes per raster line
//   12  mode byte A                14 sheet across       16 sheet length (1/300 inch)
//   18  mode byte B                20 left offset / 4    22 top offset / 2
//   24  vertical adj.   26 horizontal adj.   28 colour bidi   30 mono bidi
std::optional<int32_t> ProtocolAReader::statedLeftMargin(int16_t sentLeft) const {
  // The header carries the offset a quarter at a time, so a margin is
  // looked for around the one that gives it back.
  const int32_t approx = (int32_t{sentLeft} * kLeftOffsetScale - k_->carriageOffset) / kMarginLeftScale;
  for (int32_t m = std::max(0, approx - 1); m <= std::max(0, approx + 1) && m <= UINT16_MAX; ++m)
    if ((m * kMarginLeftScale + k_->carriageOffset) / kLeftOffsetScale == sentLeft) return m;
  return std::nullopt;
}

bool ProtocolAReader::pageHeader(size_t at) {
  if (s_->size() - at < kHeaderBytes)
    return fail(at, "stream ends inside a page header (" + std::to_string(s_->size() - at) + " of " +
                        std::to_string(kHeaderBytes) + " bytes)");
  const uint8_t* h = s_->bytes(at, kHeaderBytes);
  if (std::memcmp(h, kHeaderLead, sizeof kHeaderLead) != 0 ||
      std::memcmp(h + kHeaderLetters, kHeaderModelLetters, sizeof kHeaderModelLetters) != 0 || h[kHeaderZero] != 0)
    return fail(at, "malformed page header lead");
  if (swath_.present) return fail(at, "page header between a print-swath unit and its raster block");
  if (page_ && !handOn()) return sinkStopped();
  at_ += kHeaderBytes;

  DecodedPage p;
  p.index = pagesRead_;
  p.printModeCode = le16(h + kHeaderPrintMode);
  p.lineBytes = le16(h + kHeaderLineBytes);
  printMode_ = p.printModeCode;
  if (printMode_ < kMinPrintMode || printMode_ > kMaxPrintMode)
    return fail(at + kHeaderPrintMode, "print-mode code " + std::to_string(printMode_) + " is outside " +
                                           std::to_string(kMinPrintMode) + ".." + std::to_string(kMaxPrintMode));
  vAdj_ = static_cast<uint8_t>(le16(h + kHeaderVertical));
  hAdj_ = static_cast<uint8_t>(le16(h + kHeaderHorizontal));
  colourBidi_ = static_cast<uint8_t>(le16(h + kHeaderColourBidi));
  monoBidi_ = static_cast<uint8_t>(le16(h + kHeaderMonoBidi));

  grid_ = *gridFor(set_.resolutionCode);
  p.dotsAcrossPerInch = grid_.across;
  p.rowsDownPerInch = grid_.rowsDown;
  p.rowsPerLine = grid_.rowsPerLine;
  p.joinedRows = set_.resolutionCode == kSpecial1200;

  // The sheet bounds the page: its raster line across, the header's sheet
  // length down. Every dot must land on it.
  const uint16_t down = le16(h + kHeaderSheetDown);
  const uint64_t columns = uint64_t{p.lineBytes} * 8;
  const uint64_t rows = uint64_t{down} * grid_.rowsDown / kSheetUnitsPerInch;
  if (columns > DotPlane::kMaxColumns)
    return fail(at + kHeaderLineBytes, "page header's raster line of " + std::to_string(p.lineBytes) +
                                           " bytes is wider than the " + std::to_string(DotPlane::kMaxColumns) +
                                           " columns a page holds");
  if (rows == 0 || rows > DotPlane::kMaxRows)
    return fail(at + kHeaderSheetDown, "page header's sheet length " + std::to_string(down) + " (1/300 inch) is " +
                                           std::to_string(rows) + " rows, not within 1.." +
                                           std::to_string(DotPlane::kMaxRows));
  sheetColumns_ = static_cast<uint32_t>(columns);
  sheetRows_ = static_cast<uint32_t>(rows);
  p.sheetColumns = sheetColumns_;
  p.sheetRows = sheetRows_;

  const bool bl = set_.borderless;
  borderlessTop_ = bl ? set_.overspill[0] * kBorderlessTopScale : 0;
  borderlessLeft_ = bl ? set_.overspill[2] * kBorderlessLeftScale : 0;
  const int16_t sentLeft = static_cast<int16_t>(le16(h + kHeaderLeftOffset));
  int32_t leftMargin = set_.leftMargin, topMargin = set_.topMargin;
  if (set_.marginsFromStream && !bl) {
    const std::optional<int32_t> stated = statedLeftMargin(sentLeft);
    if (!stated)
      return fail(at + kHeaderLeftOffset, "page header left offset " + std::to_string(sentLeft) +
                                              " is not that of a left margin");
    leftMargin = topMargin = *stated;
  }
  int32_t top = topMargin * kMarginTopScale + k_->topConstant;
  if (printMode_ == kBlackOnlyMode) top += grid_.fine ? kBlackOnlyTopFine : kBlackOnlyTop;
  int32_t left = leftMargin * kMarginLeftScale;
  if (bl) top = left = 0;
  left += k_->carriageOffset + (bl ? kBorderlessCarriageShift : 0);
  topOffset_ = top;
  leftOffset_ = left;
  if (sentLeft != static_cast<int16_t>(left / kLeftOffsetScale))
    return fail(at + kHeaderLeftOffset, "page header left offset " + std::to_string(sentLeft) +
                                            " does not match the settings' " + std::to_string(left / kLeftOffsetScale));

  pageStarted_ = false;
  leadGiven_ = false;
  paperY_ = 0;
  runPen_ = lastPen_ = 0;
  reported_ = {};
  page_.emplace(std::move(p));
  ++pagesRead_;
  ++job_.pageCount;
  return true;
}

bool ProtocolAReader::unit(size_t at, const uint8_t* u) {
  const uint8_t cmd = u[kCommandByte];
  if (cmd != kDotsFired) {
    maintenanceRun_ = false;
    closeEvent();
  }
  if (!job_.sawStartOfDocument && !(cmd == kDocument && u[kP1] == kDocumentStart))
    return fail(at, "command " + hex(cmd) + " before the start-of-document unit");
  if (job_.endedNormally) return fail(at, "command after the end-of-document unit");
  if (swath_.present && cmd != kAdvanceMove && cmd != kRasterBlock)
    return fail(at, "command " + hex(cmd) + " between a print-swath unit and its raster block");

  switch (cmd) {
    case kDocument:
      return document(at, u);
    // Mode select:  1B 21 | 00 | mode 0..2 | 00 00 00 | sum
    case kModeSelect:
      if (u[kP2] > kMaxModeSelect)
        return fail(at, "print-mode select value " + std::to_string(u[kP2]) + " is not 0, 1 or 2");
      return true;
    case kPaperPosition:
      paperEvent(MachineEventKind::PaperPosition, at, be16(u + kP2));
      return paperPosition(u);
    case kPaperAdvance:
      paperEvent(MachineEventKind::PaperAdvance, at, be16(u + kP2));
      return paperAdvance(at, u);
    case kPageStart:
      return pageStart(at, u);
    // Carriage home:  1B 33 | 00 00 00 00 00 | sum
    // Carriage move:  1B 31 | speed flags (+04 rightward) | target / 32 (u16) | 00 00 | sum
    // The carriage's travel shows in each raster block's own start position.
    case kCarriageHome:
    case kCarriageMove:
      return true;
    // Service:         1B 30 | B/32  A/32  D/32  C/32  counts | sum
    // Service action:  1B 32 | action (2 bytes) | 00 00 00 | sum
    // Both are followed by dots-fired units that spit or wipe, not print.
    case kService:
    case kServiceAction:
      maintenanceRun_ = true;
      openEvent(cmd == kService ? MachineEventKind::Service : MachineEventKind::Wipe, at);
      return true;
    case kDotsFired:
      return dotsFired(at, u);
    case kPrintSwath:
      return printSwath(at, u);
    case kAdvanceMove:
      return advanceAndMove(at, u);
    case kRasterBlock:
      return rasterBlock(at, u);
    default:
      return fail(at, "unknown command " + hex(cmd));
  }
}

// Document:  1B 2A | 80 start / 82 end | 00 00 00 00 | sum
// The start is followed by the resident-program block; the end is the last
// unit of the stream.
bool ProtocolAReader::document(size_t at, const uint8_t* u) {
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

// Resident program (layout in protocol_a_units.h):
//   1B 5F | model letters (2) | body length n (u32 BE) | body (n) | body sum (u32 BE)
bool ProtocolAReader::residentProgram() {
  const ProgramCheck c = checkResidentProgram(*s_, at_, set_.model->prefix);
  if (!c.fault.empty()) return fail(c.faultAt, c.fault);
  at_ += c.bytes;
  return true;
}

// Paper position:  1B 22 | form (80, C0 with advance; 00 for size class 3) | position (u16) | advance (u16) | sum
// The position ejects or loads the sheet; only the advance moves the print
// area. Right after a page start the advance is that page's lead again.
bool ProtocolAReader::paperPosition(const uint8_t* u) {
  if (!leadGiven_) paperY_ += be16(u + kP4);
  return true;
}

// Paper advance:  1B 23 | 80 | rows (u16) | 00 00 | sum
bool ProtocolAReader::paperAdvance(size_t at, const uint8_t* u) {
  if (u[kP1] != kAdvanceForm) return fail(at, "paper advance with p1 " + hex(u[kP1]));
  paperY_ += be16(u + kP2);
  return true;
}

// Page start:  1B 65 | 00 | 4 or 6 | 00 00 00 | sum
//   then (outside the sum)  value 1 (u16 BE) | value 2 (u16 BE) [| left extent + 1500 (u16 BE)]
bool ProtocolAReader::pageStart(size_t at, const uint8_t* u) {
  if (!page_) return fail(at, "page start without a page header");
  const size_t n = u[kP2];
  if (n != kPageStartData && n != kPageStartBorderlessData)
    return fail(at, "page start announces " + std::to_string(n) + " data bytes, not " +
                        std::to_string(kPageStartData) + " or " + std::to_string(kPageStartBorderlessData));
  if (s_->size() - at_ < n) return fail(at_, "stream ends inside the page-start data");
  const uint8_t* d = s_->bytes(at_, n);
  at_ += n;
  const uint16_t value2 = be16(d + 2);
  const uint16_t base = k_->paperStart[static_cast<size_t>(paperStartRow(set_.mediaSizeClass, set_.mediaTypeClass))];
  // Value 2 = base + the lead to the first swath + the top offset − the top
  // overspill; the lead is what is left.
  paperY_ = int64_t{value2} - base - topOffset_ + borderlessTop_;
  pageStarted_ = true;
  leadGiven_ = true;
  return true;
}

// Dots fired:  1B 80 | channel 1..7 | count (u32 BE) | sum
bool ProtocolAReader::dotsFired(size_t at, const uint8_t* u) {
  const uint8_t ch = u[kP1];
  if (ch < 1 || ch > kChannels)
    return fail(at, "dots-fired channel " + std::to_string(ch) + " is not 1.." + std::to_string(kChannels));
  const uint32_t count = be32(u + kP2);
  if (maintenanceRun_) {
    job_.maintenanceDots[ch - 1] += count;
    spat(ch, count);
    return true;
  }
  if (runPen_ == 0) runPen_ = ch == 1 ? kPenColour : ch == 4 ? kPenBlack : ch == 5 ? kPenPhoto : 0;
  if (runPen_ == 0) return fail(at, "dots-fired run of a swath begins with channel " + std::to_string(ch));
  reported_[ch - 1] += count;
  return true;
}

// Print swath:  1B 40 | flags (01 rightward, 80 colour pen, speed, density) | groups (u16) | end / 32 (u16) | sum
bool ProtocolAReader::printSwath(size_t at, const uint8_t* u) {
  if (!page_ || !pageStarted_) return fail(at, "print-swath unit before the page start");
  const uint8_t flags = u[kP1];
  swath_ = {true, flags, be16(u + kP2), (flags & kSwathRightward) ? kLeftToRight : kRightToLeft, paperY_};
  leadGiven_ = false;
  return true;
}

// Advance and move:  1B 42 | move flags | target / 32 (u16, 0 = none) | advance (u16) | sum
// The advance takes effect after the swath prints.
bool ProtocolAReader::advanceAndMove(size_t at, const uint8_t* u) {
  if (!swath_.present) return fail(at, "advance-and-move unit without a print-swath unit");
  if (be16(u + kP4)) paperEvent(MachineEventKind::PaperAdvance, at, be16(u + kP4));
  paperY_ += be16(u + kP4);
  return true;
}

int32_t ProtocolAReader::positionOffset(uint32_t pen, uint32_t side) const {
  const int32_t res = set_.resolutionCode;
  const bool id1 = set_.printerId == 1;
  int32_t p = kHomePosition + k_->columnReference - borderlessLeft_;
  auto s16 = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(v))); };
  if (pen != kPenColour) {
    p += k_->blackPhotoPen;
    if (side == kRightToLeft) {
      const int32_t m = monoBidi_;
      p += s16(res != kRes300 ? 4 * (k_->k3 + m) - 40
                              : id1 ? (k_->k3 + m - 10) * 208 / 20 : 4 * (k_->k3 + k_->k1 + m) - 40);
    }
  } else {
    p += -k_->colourPen + s16(8 * (hAdj_ + k_->colourTrim - 7 + (res == kRes300 ? 1 : 0)));
    if (side == kRightToLeft) {
      const int32_t v = colourBidi_;
      p += s16(res != kRes300 ? 4 * (k_->k3 + v) - 40
                              : id1 ? (k_->k3 + v - 10) * 208 / 30 : 4 * (k_->k3 + k_->k2 + v) - 40);
    }
  }
  return p;
}

// Raster block:  1B 46 | 40 if compressed + length bits 16..21 | length bits 0..15 (u16) | start position (u16) | sum
//   then (outside the sum) the swath's data, `length` bytes, groups in the order the carriage meets them
bool ProtocolAReader::rasterBlock(size_t at, const uint8_t* u) {
  if (!swath_.present) return fail(at, "raster block without a print-swath unit");
  if (u[kP1] & kRasterUnknownFlag) return fail(at, "raster block p1 " + hex(u[kP1]) + " sets an unknown flag");
  const bool compressed = u[kP1] & kRasterCompressed;
  const uint32_t length = uint32_t(u[kP1] & kRasterLengthHigh) << 16 | be16(u + kP2);
  const uint16_t start16 = be16(u + kP4);
  if (s_->size() - at_ < length)
    return fail(at_, "raster block announces " + std::to_string(length) + " bytes, " + std::to_string(s_->size() - at_) +
                         " remain");
  const size_t dataAt = at_;
  at_ += length;

  const uint32_t pen = runPen_ ? runPen_ : lastPen_;
  if (pen == 0) return fail(at, "swath without dots-fired units: its pen is unknown");
  const uint8_t groupBytes = pen == kPenBlack
      ? static_cast<uint8_t>(head_a::BlackActiveNozzles(set_.resolutionCode, printMode_, set_.borderless) / 8)
      : static_cast<uint8_t>(head_a::kColourGroups * head_a::kColourNozzles / 8);
  const bool colourFlag = swath_.flags & kSwathColourPen;
  // At resolution code 10 the colour flag tells the pass, not the pen.
  if (set_.resolutionCode != kSpecial1200 && colourFlag != (pen == kPenColour))
    return fail(at, "print-swath flags " + hex(swath_.flags) + " disagree with the " +
                        (pen == kPenColour ? "colour" : "black or photo") + " pen of its dots-fired units");

  // The lengths are checked before the groups are allocated, so a damaged
  // group count cannot make a short stream claim megabytes.
  const size_t rawBytes = size_t{swath_.groups} * groupBytes;
  if (compressed && length < size_t{swath_.groups} * kFlagWordBytes)
    return fail(at, "compressed swath of " + std::to_string(length) + " bytes cannot hold the flag words of " +
                        std::to_string(swath_.groups) + " groups");
  if (!compressed && length != rawBytes)
    return fail(at, "raw swath of " + std::to_string(length) + " bytes is not " + std::to_string(swath_.groups) +
                        " groups of " + std::to_string(groupBytes));
  // Groups no dot is placed from are only checked, never written out.
  std::vector<uint8_t> groups(set_.placeDots ? rawBytes : 0);
  if (compressed) {
    const std::span<const uint8_t> data =
        s_->span(dataAt, std::min<size_t>(length, maxCodedBytes(swath_.groups, groupBytes)));
    const ExpandOutcome e = set_.placeDots ? expandByteGroupCoding(data, groupBytes, swath_.groups, groups)
                                           : checkByteGroupCoding(data, groupBytes, swath_.groups);
    if (!e.ok) return fail(at_ - length + e.failedAt, "compressed swath: " + e.error);
    if (e.consumed != length)
      return fail(at_ - length + e.consumed,
                  std::to_string(length - e.consumed) + " coded bytes remain after the swath's last group");
  } else if (set_.placeDots) {
    std::copy_n(s_->bytes(dataAt, length), length, groups.begin());
  }

  // The carriage position of the first group to arrive, back to its column:
  // the swath's start going right, its end going left. Only its low 16 bits
  // travel; a value far left of the page wrapped.
  int32_t position = start16;
  const int32_t offset = positionOffset(pen, swath_.direction);
  if (position - offset < -kColumnOriginSlack) position += 0x10000;
  const int32_t column = position - offset - leftOffset_;

  SwathRecord rec;
  rec.offset = at;
  rec.pen = pen;
  rec.direction = swath_.direction;
  rec.groups = swath_.groups;
  rec.groupBytes = groupBytes;
  rec.compressed = compressed;
  rec.reportedDots = reported_;
  const uint32_t upr = kPaperUnitsPerInch / grid_.rowsDown;
  if (swath_.paperY % upr != 0)
    return fail(at, "paper position " + std::to_string(swath_.paperY) + " is not a whole number of " +
                        std::to_string(grid_.rowsDown) + "-dpi rows");
  const int64_t planningRow = swath_.paperY / upr - 1;
  if (planningRow > int64_t{sheetRows_} + kHeadReachRows)
    return fail(at, pageName() + ": swath at row " + std::to_string(planningRow) + " lies below the " +
                        std::to_string(sheetRows_) + "-row sheet");
  rec.planningRow = static_cast<int32_t>(planningRow);
  page_->swaths.push_back(rec);

  lastPen_ = pen;
  runPen_ = 0;
  reported_ = {};
  const bool ok = !set_.placeDots || place(at, groups, groupBytes, pen, column);
  swath_ = {};
  return ok;
}

bool ProtocolAReader::place(size_t at, const std::vector<uint8_t>& groups, uint8_t groupBytes, uint32_t pen,
                            int32_t startColumn) {
  DecodedPage& pg = *page_;
  SwathRecord& rec = pg.swaths.back();
  const int32_t res = set_.resolutionCode;
  const int32_t m = static_cast<int32_t>(kCarriageUnitsPerInch / grid_.nozzleRes);
  const int32_t rowsPerBase = grid_.rowsDown / kHeadBaseRows;

  // The pen's nozzle geometry.
  const bool black = pen == kPenBlack;
  const int32_t nozzles = black ? head_a::BlackActiveNozzles(res, printMode_, set_.borderless) : head_a::kColourNozzles;
  const int32_t last = nozzles - 1;
  int32_t offsets[head_a::kColourGroups] = {0, 0, 0};
  if (black)
    offsets[0] = head_a::BlackRowOffset(res, printMode_, set_.borderless);
  else
    std::copy(head_a::kColourGroupOffsets.begin(), head_a::kColourGroupOffsets.end(), offsets);
  const uint16_t* order = black ? head_a::kBlackNozzleOrder.data()
                          : pen == kPenPhoto ? head_a::kPhotoNozzleOrder.data() : head_a::kColourNozzleOrder.data();
  const uint16_t* shifts = black ? head_a::kBlackNozzleShift.data()
                           : pen == kPenPhoto ? head_a::kPhotoNozzleShift.data() : head_a::kColourNozzleShift.data();
  const uint16_t shiftScale = std::max<uint16_t>(1, grid_.nozzleRes / head_a::kShiftResolution);
  // Vertical alignment holds one pen back by whole rows.
  const int32_t v = vAdj_ > 14 ? 7 : vAdj_;
  int32_t hold = 0;
  if (pen == kPenColour && v < 7) hold = (7 - v) * rowsPerBase;
  if (pen != kPenColour && v >= 8 && v <= 13) hold = (v - 7) * rowsPerBase;
  if (res == kRes300) hold -= hold % 2;
  static constexpr Ink kColourInks[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  static constexpr Ink kPhotoInks[3] = {Ink::LightCyan, Ink::LightMagenta, Ink::Black};
  static constexpr int kColourChannels[3] = {1, 2, 3};
  static constexpr int kPhotoChannels[3] = {6, 7, 5};

  const int32_t step = rec.direction == kLeftToRight ? m : -m;
  for (size_t a = 0; a < rec.groups; ++a) {
    const uint8_t* grp = groups.data() + a * groupBytes;
    const int32_t col = startColumn + static_cast<int32_t>(a) * step;
    const int32_t x = col >= 0 ? col / m : -((-col + m - 1) / m);
    const int32_t within = col - x * m;
    if (within % grid_.unitsPerDot != 0 || within / grid_.unitsPerDot >= grid_.subRows) {
      bool any = false;
      for (size_t b = 0; b < groupBytes; ++b) any |= grp[b] != 0;
      if (any)
        return fail(at, "swath column " + std::to_string(col) + " lies off the " + std::to_string(grid_.across) +
                            "-dpi dot grid");
      continue;
    }
    const int32_t subRow = within / grid_.unitsPerDot;
    for (size_t b = 0; b < groupBytes; ++b) {
      const uint8_t byte = grp[b];
      if (!byte) continue;
      const int c = black ? 0 : static_cast<int>(b / 8);
      const size_t g = black ? b : b % 8;
      for (int i = 0; i < 8; ++i) {
        if (!(byte & (1u << i))) continue;
        const int32_t n = order[8 * g + i] - 1;
        const int32_t row = (n - last - offsets[c]) * rowsPerBase + rec.planningRow - hold;
        const int32_t q = x - shifts[n] * shiftScale;
        const int32_t pixel = q * grid_.subRows + subRow;
        const Ink ink = black ? Ink::Black : pen == kPenPhoto ? kPhotoInks[c] : kColourInks[c];
        const int channel = black ? 4 : pen == kPenPhoto ? kPhotoChannels[c] : kColourChannels[c];
        ++rec.decodedDots[channel - 1];
        if (row < 0 || pixel < 0) {
          ++pg.dotsOffPage;
          continue;
        }
        if (static_cast<uint32_t>(row) >= sheetRows_ || static_cast<uint32_t>(pixel) >= sheetColumns_)
          return fail(at, pageName() + ": " + inkName(ink) + " dot at row " + std::to_string(row) + ", column " +
                              std::to_string(pixel) + " lies beyond the " + std::to_string(sheetColumns_) + " x " +
                              std::to_string(sheetRows_) + " sheet");
        pg.plane(ink).set(static_cast<uint32_t>(row), static_cast<uint32_t>(pixel));
      }
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<ProtocolReader> makeProtocolAReader() { return std::make_unique<ProtocolAReader>(); }

}  // namespace qv::decode
