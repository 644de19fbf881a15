// Protocol B2 read back (model rj): protocol-B framing around swaths of
// dot-column groups. Each swath command carries its own position and data;
// the groups are expanded, put back in carriage order and every nozzle's
// bits are placed at their page row and column, undoing the nozzle shifts,
// the pens' row offsets, the vertical alignment and the paper advances. Each
// page is handed on as soon as the next page header or the stream's end
// closes it, so only one page is held at a time.
//
// Commands (numbers big-endian unless marked LE):
//   1B 2A 81 00 1C "ZA" 00 01 00 ...   page header, 28 bytes (LE): 10 line bytes,
//                                      12 mode value A, 14 line dots, 16 page length,
//                                      18 mode value B, 20 left margin × 8, 22 top value,
//                                      24 vertical adj., 26 08 00
//   1B 2A 07 c [v]                     control: 'v' 's' 't' (1 byte), 'c' 'e' (none)
//   1B 2A 6D 00 14 m m 02 00 m m       media set-up
//   1B 2A 03 n n                       paper advance
//   1B 2A 24 L L L L ...               swath, 34-byte header then L - 34 data bytes
//   1B 2A 82 00 00 00 00 AC            end of document
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "byte_group_expander.h"
#include "models/formatter_tables.h"
#include "page_stream_reader.h"
#include "three_group_head.h"

namespace qv::decode {
namespace {

constexpr uint8_t kEsc = 0x1B, kStar = 0x2A;
constexpr uint8_t kClassControl = 0x07, kClassAdvance = 0x03, kClassMedia = 0x6D, kClassSwath = 0x24,
                  kClassPageHeader = 0x81, kClassDocumentEnd = 0x82;
constexpr size_t kPageHeaderBytes = 28, kSwathHeaderBytes = 34, kAdvanceBytes = 5, kMediaBytes = 11,
                 kDocumentEndBytes = 8;
constexpr uint8_t kPageHeaderLead[10] = {0x1B, 0x2A, 0x81, 0x00, 0x1C, 'Z', 'A', 0x00, 0x01, 0x00};
constexpr uint8_t kPageHeaderTail[2] = {0x08, 0x00};
constexpr uint8_t kMediaLead[5] = {0x1B, 0x2A, 0x6D, 0x00, 0x14};
constexpr uint8_t kDocumentEnd[8] = {0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};

using namespace three_group;

// Swath positions travel this far right of the left margin.
constexpr int32_t kPositionBase = 90;
// Colour swaths going right on coated media at 600 and 1200 dpi travel a
// little further.
constexpr int32_t kCoatedColourNudge = 3;
constexpr int32_t kCoatedMedia = 2;

std::string hex(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{be16(p)} << 16 | be16(p + 2); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The page header names the print mode by two values only.
struct ModeValues {
  uint16_t a, b;
  int32_t code;
};
constexpr ModeValues kModeValues[] = {{1, 1, formatter::kModeBlack},      {3, 1, formatter::kModeCmy},
                                      {4, 1, formatter::kModeCmyk},       {6, 2, formatter::kModeCmy2Bit},
                                      {7, 2, formatter::kModeCmyk2Bit},   {6, 1, formatter::kModeSixColour},
                                      {9, 2, formatter::kModeSixColour2Bit}};

class ProtocolB2Reader final : public PageStreamReader {
 public:
  DecodeResult read(StreamWindow& stream, const DecodeSettings& settings, const PageSink& sink) override;

 private:
  bool command(size_t at);
  bool pageHeader(size_t at);
  bool control(size_t at);
  bool media(size_t at);
  bool advance(size_t at);
  bool swath(size_t at);
  bool sixColour() const {
    return printMode_ == formatter::kModeSixColour || printMode_ == formatter::kModeSixColour2Bit;
  }

  const Grid* grid_ = nullptr;
  bool setUpEnded_ = false, pageEnded_ = false;
  bool emptyPageOpen_ = false;  // between the 'c' and 'e' of a page without a header
  int32_t printMode_ = 0;
  int32_t positionOffset_ = 0;
  uint8_t vAdj_ = kVerticalCentre;
  int64_t paperY_ = 0;  // paper units since the page's first row
};

DecodeResult ProtocolB2Reader::read(StreamWindow& stream, const DecodeSettings& settings,
                                    const PageSink& sink) {
  begin(stream, settings, sink);
  grid_ = gridFor(settings.resolutionCode);
  if (!grid_) {
    DecodeResult r;
    r.error = {0, "resolution code " + std::to_string(settings.resolutionCode) +
                      " is not one protocol B2 prints at (0, 1, 2, 4)"};
    return r;
  }
  bool ok = true;
  while (ok && at_ < s_->size()) ok = command(at_);
  if (ok && pagesRead_ == 0) ok = fail(0, "no page header");
  return finish(ok);
}

bool ProtocolB2Reader::command(size_t at) {
  if (!need(at, 3, "a command")) return false;
  if ((*s_)[at] != kEsc || (*s_)[at + 1] != kStar)
    return fail(at, "expected a command (1B 2A), found " + hex((*s_)[at]) + " " + hex((*s_)[at + 1]));
  if (job_.endedNormally) return fail(at, "command after the end of the document");
  const uint8_t cls = (*s_)[at + 2];
  if (cls != kClassPageHeader && cls != kClassDocumentEnd && cls != kClassControl && !page_)
    return fail(at, "command class " + hex(cls) + " before the first page header");
  switch (cls) {
    case kClassPageHeader: return pageHeader(at);
    case kClassControl: return control(at);
    case kClassMedia: return media(at);
    case kClassAdvance: return advance(at);
    case kClassSwath: return swath(at);
    case kClassDocumentEnd:
      if (!need(at, kDocumentEndBytes, "the end of the document")) return false;
      if (std::memcmp(s_->bytes(at, kDocumentEndBytes), kDocumentEnd, kDocumentEndBytes) != 0)
        return fail(at, "malformed end of the document");
      if ((page_ && !pageEnded_) || emptyPageOpen_)
        return fail(at, pageName() + " has no end-of-page command before the document ends");
      at_ = at + kDocumentEndBytes;
      job_.endedNormally = true;
      if (at_ != s_->size()) return fail(at_, std::to_string(s_->size() - at_) + " bytes follow the end of the document");
      return true;
    default: return fail(at, "unknown command class " + hex(cls));
  }
}

bool ProtocolB2Reader::pageHeader(size_t at) {
  if (!need(at, kPageHeaderBytes, "a page header")) return false;
  const uint8_t* h = s_->bytes(at, kPageHeaderBytes);
  if (std::memcmp(h, kPageHeaderLead, sizeof kPageHeaderLead) != 0 ||
      std::memcmp(h + 26, kPageHeaderTail, sizeof kPageHeaderTail) != 0)
    return fail(at, "malformed page header");
  if ((page_ && !pageEnded_) || emptyPageOpen_)
    return fail(at, pageName() + " has no end-of-page command before the next page header");
  if (page_ && !handOn()) return sinkStopped();
  at_ = at + kPageHeaderBytes;

  DecodedPage p;
  p.index = pagesRead_;
  p.lineBytes = le16(h + 10);
  const uint16_t a = le16(h + 12), b = le16(h + 18);
  const ModeValues* mode = nullptr;
  for (const ModeValues& m : kModeValues)
    if (m.a == a && m.b == b) mode = &m;
  if (!mode)
    return fail(at + 12, "page header mode values " + std::to_string(a) + " and " + std::to_string(b) +
                             " name no print mode");
  printMode_ = p.printModeCode = mode->code;
  vAdj_ = h[24];
  if (h[25] != 0 || vAdj_ > 2 * kVerticalCentre - 2)
    return fail(at + 24, "vertical adjustment " + std::to_string(le16(h + 24)) + " is outside 0..14");
  positionOffset_ = le16(h + 20) + kPositionBase;
  p.dotsAcrossPerInch = grid_->across;
  p.rowsDownPerInch = grid_->rowsDown;
  p.rowsPerLine = grid_->rowsPerLine;

  // The sheet bounds the page: the header's line dots across, its page
  // length (in raster lines; 0 for none) down.
  const uint16_t lineDots = le16(h + 14);
  const uint16_t length = le16(h + 16);
  const uint64_t rows = length ? uint64_t{length} * grid_->rowsPerLine : DotPlane::kMaxRows;
  // A 16-bit count never passes the columns a page holds.
  static_assert(DotPlane::kMaxColumns > 0xFFFF);
  if (lineDots == 0) return fail(at + 14, "page header's line of 0 dots");
  if (rows > DotPlane::kMaxRows)
    return fail(at + 16, "page header's page length " + std::to_string(length) + " is " + std::to_string(rows) +
                             " rows, more than " + std::to_string(DotPlane::kMaxRows));
  p.sheetColumns = lineDots;
  p.sheetRows = static_cast<uint32_t>(rows);

  // The top value reaches the paper as part of the page's first advance.
  paperY_ = -int64_t{le16(h + 22)};
  // The header loads the sheet.
  paperEvent(MachineEventKind::PaperPosition, at, le16(h + 22));
  setUpEnded_ = pageEnded_ = false;
  page_.emplace(std::move(p));
  ++pagesRead_;
  ++job_.pageCount;
  return true;
}

bool ProtocolB2Reader::control(size_t at) {
  if (!need(at, 4, "a control command")) return false;
  const uint8_t c = (*s_)[at + 3];
  switch (c) {
    // A page whose set-up failed before its header still ends with 'c' and
    // 'e': a page of nothing.
    case 'c':
      at_ = at + 4;
      if (!page_ || pageEnded_) {
        if (emptyPageOpen_) return fail(at, "end of a page set-up twice");
        emptyPageOpen_ = true;
        return true;
      }
      if (setUpEnded_) return fail(at, pageName() + ": end of its set-up twice");
      setUpEnded_ = true;
      return true;
    case 'e':
      at_ = at + 4;
      if (emptyPageOpen_) {
        emptyPageOpen_ = false;
        return true;
      }
      if (!page_ || pageEnded_) return fail(at, "end of page without a page");
      if (!setUpEnded_) return fail(at, pageName() + " ends before its set-up");
      pageEnded_ = true;
      return true;
    case 'v':
    case 's':
    case 't': {
      if (!need(at, 5, "a control command")) return false;
      at_ = at + 5;
      const uint8_t v = (*s_)[at + 4];
      const bool valid = c == 'v' ? v <= 1 : c == 's' ? (v == '0' || v == '1') : v == 1;
      if (!valid) return fail(at + 4, std::string("control '") + char(c) + "' with value " + hex(v));
      if (c != 'v' && (!page_ || setUpEnded_)) return fail(at, std::string("control '") + char(c) + "' outside a page set-up");
      return true;
    }
    default: return fail(at, "unknown control command " + hex(c));
  }
}

bool ProtocolB2Reader::media(size_t at) {
  if (!need(at, kMediaBytes, "a media set-up")) return false;
  const uint8_t* m = s_->bytes(at, kMediaBytes);
  if (std::memcmp(m, kMediaLead, sizeof kMediaLead) != 0 || m[7] != 0x02 || m[8] != 0x00)
    return fail(at, "malformed media set-up");
  if (setUpEnded_) return fail(at, pageName() + ": media set-up after the page's set-up");
  at_ = at + kMediaBytes;
  return true;
}

bool ProtocolB2Reader::advance(size_t at) {
  if (!need(at, kAdvanceBytes, "a paper advance")) return false;
  if (!setUpEnded_ || pageEnded_) return fail(at, pageName() + ": paper advance outside the page's printing");
  at_ = at + kAdvanceBytes;
  paperEvent(MachineEventKind::PaperAdvance, at, be16(s_->bytes(at + 3, 2)));
  paperY_ += be16(s_->bytes(at + 3, 2));
  return true;
}

// Swath header: 7 pen code (1 at 300 dpi, else 5 colour, 3 black or photo),
// 8 direction, 9 0 colour / 1 black or photo, 10 group bytes, 11 coverage,
// 12 compressed, 13 groups, 15 start, 17 end, 19 advance after, 21 dots / 64,
// 27..33 the next swath's pen, direction and extent.
bool ProtocolB2Reader::swath(size_t at) {
  if (!need(at, kSwathHeaderBytes, "a swath header")) return false;
  const uint8_t* h = s_->bytes(at, kSwathHeaderBytes);
  const uint32_t length = be32(h + 3);
  if (length < kSwathHeaderBytes)
    return fail(at + 3, "swath command length " + std::to_string(length) + " is below its 34-byte header");
  if (!need(at, length, "a swath")) return false;
  if (!setUpEnded_ || pageEnded_) return fail(at, pageName() + ": swath outside the page's printing");
  at_ = at + length;

  const uint8_t direction = h[8];
  if (direction != kLeftToRight && direction != kRightToLeft)
    return fail(at + 8, "swath direction " + std::to_string(direction) + " is not 1 or 2");
  if (h[9] > 1) return fail(at + 9, "swath pen byte " + std::to_string(h[9]) + " is not 0 or 1");
  const uint32_t pen = h[9] == 0 ? kPenColour : sixColour() ? kPenPhoto : kPenBlack;
  const uint8_t penCode = grid_->code == formatter::kRes300 ? 1 : pen == kPenColour ? 5 : 3;
  if (h[7] != penCode)
    return fail(at + 7, "swath pen code " + std::to_string(h[7]) + " is not the " + std::to_string(penCode) +
                            " of its pen");
  const uint8_t groupBytes = groupBytesOf(pen, grid_->code, printMode_);
  if (h[10] != groupBytes)
    return fail(at + 10, "swath of " + std::to_string(h[10]) + "-byte groups; its pen sends " +
                             std::to_string(groupBytes));
  if (h[12] > 1) return fail(at + 12, "swath compression flag " + std::to_string(h[12]) + " is not 0 or 1");
  const bool compressed = h[12] == 1;
  const uint16_t groups = be16(h + 13);
  const size_t dataBytes = length - kSwathHeaderBytes;

  // The lengths are checked before the groups are allocated, so a damaged
  // group count cannot make a short stream claim megabytes.
  const size_t rawBytes = size_t{groups} * groupBytes;
  if (compressed && dataBytes < size_t{groups} * kFlagWordBytes)
    return fail(at, "compressed swath of " + std::to_string(dataBytes) + " bytes cannot hold the flag words of " +
                        std::to_string(groups) + " groups");
  if (!compressed && dataBytes != rawBytes)
    return fail(at, "raw swath of " + std::to_string(dataBytes) + " bytes is not " + std::to_string(groups) +
                        " groups of " + std::to_string(groupBytes));
  // The header with as much of the data as decides the swath, in one piece.
  const size_t held = compressed ? std::min(dataBytes, maxCodedBytes(groups, groupBytes)) : dataBytes;
  h = s_->bytes(at, kSwathHeaderBytes + held);
  const std::span<const uint8_t> data(h + kSwathHeaderBytes, held);
  // Groups no dot is placed from are only checked, never written out.
  std::vector<uint8_t> raw(set_.placeDots ? rawBytes : 0);
  if (compressed) {
    const ExpandOutcome e = set_.placeDots ? expandByteGroupCoding(data, groupBytes, groups, raw, true)
                                           : checkByteGroupCoding(data, groupBytes, groups, true);
    const size_t dataAt = at + kSwathHeaderBytes;
    if (!e.ok) return fail(dataAt + e.failedAt, pageName() + ": compressed swath: " + e.error);
    if (e.consumed != dataBytes)
      return fail(dataAt + e.consumed, std::to_string(dataBytes - e.consumed) +
                                           " coded bytes remain after the swath's last group");
  } else if (set_.placeDots) {
    std::copy(data.begin(), data.end(), raw.begin());
  }
  // Right to left the groups arrive last first.
  if (direction == kRightToLeft && !raw.empty())
    for (size_t lo = 0, hi = groups; lo + 1 < hi; ++lo, --hi)
      std::swap_ranges(raw.begin() + static_cast<ptrdiff_t>(lo * groupBytes),
                       raw.begin() + static_cast<ptrdiff_t>((lo + 1) * groupBytes),
                       raw.begin() + static_cast<ptrdiff_t>((hi - 1) * groupBytes));

  // The start back to the carriage units of the swath's first column.
  int32_t start = be16(h + 15) - positionOffset_;
  const int32_t res = grid_->code;
  if (pen == kPenColour && direction == kLeftToRight && set_.mediaTypeClass == kCoatedMedia &&
      (res == formatter::kRes600 || res == formatter::kRes1200))
    start -= kCoatedColourNudge;
  if (start < 0)
    return fail(at + 15, pageName() + ": swath start " + std::to_string(be16(h + 15)) + " lies left of the margin's " +
                             std::to_string(positionOffset_));
  const int32_t unitsPerColumn = grid_->unitsPerColumn();
  const int32_t unitsPerDot = grid_->unitsPerDot();
  const int32_t within = start % unitsPerColumn;
  if (within % unitsPerDot != 0)
    return fail(at + 15, pageName() + ": swath start " + std::to_string(start) + " lies off the " +
                             std::to_string(grid_->across) + "-dpi dot grid");

  const uint32_t upr = kPaperUnitsPerInch / grid_->rowsDown;
  if (paperY_ < 0 || paperY_ % upr != 0)
    return fail(at, pageName() + ": paper position " + std::to_string(paperY_) + " is not a whole number of " +
                        std::to_string(grid_->rowsDown) + "-dpi rows below the top");
  const int64_t planningRow = paperY_ / upr - 1;
  if (planningRow > int64_t{page_->sheetRows} + kHeadReachRows)
    return fail(at, pageName() + ": swath at row " + std::to_string(planningRow) + " lies below the " +
                        std::to_string(page_->sheetRows) + "-row sheet");

  SwathRecord rec;
  rec.offset = at;
  rec.pen = pen;
  rec.direction = direction;
  rec.groups = groups;
  rec.groupBytes = groupBytes;
  rec.compressed = compressed;
  rec.planningRow = static_cast<int32_t>(planningRow);
  // The header counts dots in 64s.
  if (pen == kPenBlack) {
    rec.reportedDots[3] = uint64_t{be16(h + 21)} * 64;
  } else {
    static constexpr int kColourChannels[3] = {0, 1, 2}, kPhotoChannels[3] = {5, 6, 4};
    for (int c = 0; c < 3; ++c)
      rec.reportedDots[static_cast<size_t>((pen == kPenColour ? kColourChannels : kPhotoChannels)[c])] =
          uint64_t{be16(h + 21 + 2 * c)} * 64;
  }
  page_->swaths.push_back(rec);
  paperY_ += be16(h + 19);
  if (!set_.placeDots) return true;
  const std::string fault = placeSwath(*page_, *grid_, {pen, groupBytes, printMode_, vAdj_, start / unitsPerColumn,
                                                        within / unitsPerDot}, raw);
  return fault.empty() || fail(at, fault);
}

}  // namespace

std::unique_ptr<ProtocolReader> makeProtocolB2Reader() { return std::make_unique<ProtocolB2Reader>(); }

}  // namespace qv::decode
