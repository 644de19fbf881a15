// Protocol A read back (units drawn in formatter/protocol_a.h): every unit's
// checksum is verified, each swath is expanded and every nozzle's bits are
// placed at their page row and column, undoing the nozzle shifts, the print
// direction and the paper advances.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formatter/compression.h"
#include "formatter/download_block.h"
#include "formatter/protocol_a.h"
#include "formatter/protocol_a_model.h"
#include "models/nozzle_tables_a.h"
#include "protocol_reader.h"

namespace qv::decode {
namespace {

namespace pa = formatter::protocol_a;
using formatter::PrinterConstants;

constexpr uint32_t kPenColour = 1, kPenBlack = 2, kPenPhoto = 5;
constexpr uint32_t kLeftToRight = 1, kRightToLeft = 2;
constexpr int kChannels = 7;
constexpr uint32_t kPaperUnitsPerInch = 1200;
constexpr uint32_t kCarriageUnitsPerInch = 4800;
constexpr int32_t kHeadBaseRows = 600;
constexpr int32_t kSpecial1200 = 10;
constexpr int32_t kColumnOriginSlack = 8192;  // a carriage position this far left of column 0 wrapped

std::string hex(unsigned v, int digits = 2) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

// The page grid of a resolution code (the formatter's resolution record).
struct Grid {
  uint16_t across, linesDown, rasterAcross, rowsDown, nozzleRes;
  uint8_t unitsPerDot, subRows;
};

Grid gridFor(int32_t res) {
  switch (res) {
    case 1: return {600, 600, 600, 600, 600, 8, 1};
    case 2: return {1200, 1200, 1200, 1200, 600, 4, 2};
    case 4: return {2400, 1200, 2400, 1200, 600, 2, 4};
    case 9: return {4800, 1200, 4800, 1200, 600, 1, 8};
    case kSpecial1200: return {1200, 1200, 600, 1200, 600, 4, 2};
    default: return {300, 300, 300, 600, 300, 8, 1};
  }
}

class ProtocolAReader final : public ProtocolReader {
 public:
  DecodeResult read(std::span<const uint8_t> stream, const DecodeSettings& settings) override;

 private:
  struct Failure {
    size_t offset;
    std::string message;
  };
  struct PendingSwath {
    bool present = false;
    uint8_t flags = 0;
    uint16_t groups = 0;
    uint32_t direction = 0;
    int64_t paperY = 0;
  };

  bool fail(size_t at, std::string msg) {
    failure_ = {at, std::move(msg)};
    return false;
  }
  bool pageHeader(size_t at);
  bool unit(size_t at, const uint8_t* u);
  bool startOfDocument(size_t at);
  bool pageStart(size_t at, const uint8_t* u);
  bool dotsFired(size_t at, const uint8_t* u);
  bool rasterBlock(size_t at, const uint8_t* u);
  bool place(size_t at, const std::vector<uint8_t>& groups, uint8_t groupBytes, uint32_t pen, int32_t startColumn);
  int32_t positionOffset(uint32_t pen, uint32_t side) const;
  DecodedPage* page() { return job_.pages.empty() ? nullptr : &job_.pages.back(); }

  std::span<const uint8_t> s_;
  size_t at_ = 0;
  DecodeSettings set_;
  const formatter::ProtocolAModel* model_ = nullptr;
  const PrinterConstants* k_ = nullptr;
  DecodedJob job_;
  Failure failure_;

  // Page state, from the page header and the settings.
  Grid grid_{};
  int32_t printMode_ = 0;
  uint8_t vAdj_ = 7, hAdj_ = 7, colourBidi_ = 10, monoBidi_ = 10;
  int32_t leftOffset_ = 0, topOffset_ = 0;
  int32_t borderlessTop_ = 0, borderlessLeft_ = 0;
  bool pageStarted_ = false;
  int64_t paperY_ = 0;  // paper units since the top of the page's print area

  // Swath state.
  bool maintenanceRun_ = false;
  uint32_t runPen_ = 0;  // pen named by the dots-fired units since the last raster block
  uint32_t lastPen_ = 0;
  std::array<uint64_t, kChannels> reported_{};
  PendingSwath swath_;
};

DecodeResult ProtocolAReader::read(std::span<const uint8_t> stream, const DecodeSettings& settings) {
  s_ = stream;
  set_ = settings;
  model_ = formatter::protocolAModel(*settings.model);
  DecodeResult r;
  if (!model_) {
    r.error = {0, "model " + std::string(settings.model->prefix) + " does not speak protocol A"};
    return r;
  }
  if (settings.printerId > 3) {
    r.error = {0, "printer id " + std::to_string(settings.printerId) + " is not 0, 1, 2 or 3"};
    return r;
  }
  // Id 3 is the second id of the printer with id 1.
  if (set_.printerId == 3) set_.printerId = 1;
  k_ = &formatter::printerConstants(*model_, settings.printerId);

  bool ok = true;
  while (ok && at_ < s_.size()) {
    const size_t start = at_;
    if (s_[at_] != pa::kEscape) {
      ok = fail(start, "expected an escape (0x1B), found " + hex(s_[at_]));
      break;
    }
    if (s_.size() - at_ >= 2 && s_[at_ + 1] == pa::kPageHeaderLead[1]) {
      ok = pageHeader(start);
      continue;
    }
    if (s_.size() - at_ < pa::kUnitBytes) {
      ok = fail(start, "stream ends inside a command unit (" + std::to_string(s_.size() - at_) + " of 8 bytes)");
      break;
    }
    const uint8_t* u = s_.data() + at_;
    if (pa::unitChecksum(u) != u[pa::kChecksumByte]) {
      ok = fail(start, "command " + hex(u[1]) + " has checksum " + hex(u[7]) + ", expected " +
                           hex(pa::unitChecksum(u)));
      break;
    }
    at_ += pa::kUnitBytes;
    ok = unit(start, u);
  }
  if (ok && swath_.present) ok = fail(s_.size(), "print-swath unit without its raster block at the end of the stream");
  if (ok && !job_.sawStartOfDocument) ok = fail(0, "no start-of-document unit");
  r.ok = ok;
  r.job = std::move(job_);
  if (!ok) r.error = {failure_.offset, failure_.message};
  return r;
}

bool ProtocolAReader::pageHeader(size_t at) {
  if (s_.size() - at < pa::kPageHeaderBytes)
    return fail(at, "stream ends inside a page header (" + std::to_string(s_.size() - at) + " of 32 bytes)");
  const uint8_t* h = s_.data() + at;
  if (std::memcmp(h, pa::kPageHeaderLead, sizeof pa::kPageHeaderLead) != 0 || h[5] != 'N' || h[6] != 'V' || h[7] != 0)
    return fail(at, "malformed page header lead");
  if (swath_.present) return fail(at, "page header between a print-swath unit and its raster block");
  at_ += pa::kPageHeaderBytes;
  auto le = [&](size_t o) { return uint16_t(h[o] | h[o + 1] << 8); };

  DecodedPage p;
  p.printModeCode = le(8);
  p.lineBytes = le(10);
  printMode_ = p.printModeCode;
  if (printMode_ < 10 || printMode_ > 20) return fail(at + 8, "print-mode code " + std::to_string(printMode_) + " is outside 10..20");
  vAdj_ = static_cast<uint8_t>(le(24));
  hAdj_ = static_cast<uint8_t>(le(26));
  colourBidi_ = static_cast<uint8_t>(le(28));
  monoBidi_ = static_cast<uint8_t>(le(30));

  grid_ = gridFor(set_.resolutionCode);
  p.dotsAcrossPerInch = grid_.across;
  p.rowsDownPerInch = grid_.rowsDown;
  p.rowsPerLine = static_cast<uint16_t>(grid_.rowsDown / grid_.linesDown);
  p.joinedRows = set_.resolutionCode == kSpecial1200;

  const bool bl = set_.borderless;
  borderlessTop_ = bl ? set_.overspill[0] * 4 : 0;
  borderlessLeft_ = bl ? set_.overspill[2] * 16 : 0;
  int32_t top = set_.topMargin * 4 + k_->topConstant;
  if (printMode_ == 10) top += (set_.resolutionCode == 2 || set_.resolutionCode == 4 || set_.resolutionCode == 9) ? 68 : 40;
  int32_t left = set_.leftMargin * 16;
  if (bl) top = left = 0;
  left += k_->carriageOffset + (bl ? 84 : 0);
  topOffset_ = top;
  leftOffset_ = left;
  if (static_cast<int16_t>(le(20)) != static_cast<int16_t>(left / 4))
    return fail(at + 20, "page header left offset " + std::to_string(static_cast<int16_t>(le(20))) +
                             " does not match the settings' " + std::to_string(left / 4));

  pageStarted_ = false;
  paperY_ = 0;
  runPen_ = lastPen_ = 0;
  reported_ = {};
  job_.pages.push_back(std::move(p));
  return true;
}

bool ProtocolAReader::unit(size_t at, const uint8_t* u) {
  const uint8_t cmd = u[1];
  if (cmd != pa::kDotsFired) maintenanceRun_ = false;
  const uint16_t w23 = uint16_t(u[3] << 8 | u[4]);
  const uint16_t w45 = uint16_t(u[5] << 8 | u[6]);
  if (!job_.sawStartOfDocument && !(cmd == pa::kDocument && u[2] == pa::kStartOfDocument))
    return fail(at, "command " + hex(cmd) + " before the start-of-document unit");
  if (job_.endedNormally) return fail(at, "command after the end-of-document unit");
  if (swath_.present && cmd != pa::kAdvanceAndMove && cmd != pa::kRasterBlock)
    return fail(at, "command " + hex(cmd) + " between a print-swath unit and its raster block");

  switch (cmd) {
    case pa::kDocument:
      if (u[2] == pa::kStartOfDocument) return startOfDocument(at);
      if (u[2] == pa::kEndOfDocument) {
        job_.endedNormally = true;
        if (at_ != s_.size())
          return fail(at_, std::to_string(s_.size() - at_) + " bytes follow the end-of-document unit");
        return true;
      }
      return fail(at, "document command with p1 " + hex(u[2]));
    case pa::kPrintModeSelect:
      if (u[3] > 2) return fail(at, "print-mode select value " + std::to_string(u[3]) + " is not 0, 1 or 2");
      return true;
    case pa::kPaperPosition:
      paperY_ += w45;  // the plain form carries 0
      return true;
    case pa::kPaperAdvance:
      if (u[2] != pa::kPaperAdvanceForm) return fail(at, "paper advance with p1 " + hex(u[2]));
      paperY_ += w23;
      return true;
    case pa::kPageStart:
      return pageStart(at, u);
    case pa::kCarriageHome:
    case pa::kCarriageMove:
      return true;
    case pa::kService:
    case pa::kServiceAction:
      maintenanceRun_ = true;
      return true;
    case pa::kDotsFired:
      return dotsFired(at, u);
    case pa::kPrintSwath:
      if (!page() || !pageStarted_) return fail(at, "print-swath unit before the page start");
      swath_ = {true, u[2], w23, (u[2] & pa::kSwathLeftToRight) ? kLeftToRight : kRightToLeft, paperY_};
      return true;
    case pa::kAdvanceAndMove:
      if (!swath_.present) return fail(at, "advance-and-move unit without a print-swath unit");
      paperY_ += w45;
      return true;
    case pa::kRasterBlock:
      return rasterBlock(at, u);
    default:
      return fail(at, "unknown command " + hex(cmd));
  }
}

bool ProtocolAReader::startOfDocument(size_t at) {
  if (job_.sawStartOfDocument) return fail(at, "second start-of-document unit");
  job_.sawStartOfDocument = true;
  const std::span<const uint8_t> want = formatter::downloadBlock(*set_.model);
  if (s_.size() - at_ < want.size() || s_.size() - at_ < 2)
    return fail(at_, "stream ends inside the download block (" + std::to_string(s_.size() - at_) + " of " +
                         std::to_string(want.size()) + " bytes)");
  const uint8_t* b = s_.data() + at_;
  if (b[0] != formatter::kDownloadBlockEscape[0] || b[1] != formatter::kDownloadBlockEscape[1])
    return fail(at_, "download block does not begin with its escape");
  if (!std::equal(want.begin(), want.end(), b))
    return fail(at_, "download block differs from model " + std::string(set_.model->prefix) + "'s");
  at_ += want.size();
  return true;
}

bool ProtocolAReader::pageStart(size_t at, const uint8_t* u) {
  if (!page()) return fail(at, "page start without a page header");
  const size_t n = u[3];
  if (n != pa::kPageStartDataBytes && n != pa::kPageStartBorderlessDataBytes)
    return fail(at, "page start announces " + std::to_string(n) + " data bytes, not 4 or 6");
  if (s_.size() - at_ < n) return fail(at_, "stream ends inside the page-start data");
  const uint8_t* d = s_.data() + at_;
  at_ += n;
  const uint16_t v2 = uint16_t(d[2] << 8 | d[3]);
  formatter::PageStartMedia row = formatter::kStandardMedia;
  if (set_.mediaSizeClass == 2)
    row = formatter::kSizeClass2;
  else if (set_.mediaSizeClass == 1)
    row = formatter::kSizeClass1;
  else if (set_.mediaTypeClass == 2 || set_.mediaTypeClass == 3 || set_.mediaTypeClass == 5)
    row = formatter::kTypeClass235;
  // Value 2 = base + the first swath's advance + the top offset − the top
  // overspill; what is left of it is where the first swath prints.
  paperY_ = int64_t{v2} - k_->pageStart2[row] - topOffset_ + borderlessTop_;
  pageStarted_ = true;
  return true;
}

bool ProtocolAReader::dotsFired(size_t at, const uint8_t* u) {
  const uint8_t ch = u[2];
  if (ch < 1 || ch > kChannels) return fail(at, "dots-fired channel " + std::to_string(ch) + " is not 1..7");
  const uint32_t count = uint32_t(u[3]) << 24 | uint32_t(u[4]) << 16 | uint32_t(u[5]) << 8 | u[6];
  if (maintenanceRun_) {
    job_.maintenanceDots[ch - 1] += count;
    return true;
  }
  if (runPen_ == 0) runPen_ = ch == 1 ? kPenColour : ch == 4 ? kPenBlack : ch == 5 ? kPenPhoto : 0;
  if (runPen_ == 0) return fail(at, "dots-fired run of a swath begins with channel " + std::to_string(ch));
  reported_[ch - 1] += count;
  return true;
}

int32_t ProtocolAReader::positionOffset(uint32_t pen, uint32_t side) const {
  const int32_t res = set_.resolutionCode;
  const bool id1 = set_.printerId == 1;
  int32_t p = formatter::kHomePosition + k_->columnReference - borderlessLeft_;
  auto s16 = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(v))); };
  if (pen != kPenColour) {
    p += k_->blackPhotoPenOffset;
    if (side == kRightToLeft) {
      const int32_t m = monoBidi_;
      p += s16(res != 0 ? 4 * (k_->k3 + m) - 40 : id1 ? (k_->k3 + m - 10) * 208 / 20 : 4 * (k_->k3 + k_->k1 + m) - 40);
    }
  } else {
    p += -k_->colourPenOffset + s16(8 * (hAdj_ + k_->colourShift - 7 + (res == 0 ? 1 : 0)));
    if (side == kRightToLeft) {
      const int32_t v = colourBidi_;
      p += s16(res != 0 ? 4 * (k_->k3 + v) - 40 : id1 ? (k_->k3 + v - 10) * 208 / 30 : 4 * (k_->k3 + k_->k2 + v) - 40);
    }
  }
  return p;
}

bool ProtocolAReader::rasterBlock(size_t at, const uint8_t* u) {
  if (!swath_.present) return fail(at, "raster block without a print-swath unit");
  if (u[2] & 0x80) return fail(at, "raster block p1 " + hex(u[2]) + " sets an unknown flag");
  const bool compressed = u[2] & pa::kRasterCompressedFlag;
  const uint32_t length = uint32_t(u[2] & 0x3F) << 16 | uint32_t(u[3]) << 8 | u[4];
  const uint16_t start16 = uint16_t(u[5] << 8 | u[6]);
  if (s_.size() - at_ < length)
    return fail(at_, "raster block announces " + std::to_string(length) + " bytes, " + std::to_string(s_.size() - at_) +
                         " remain");
  const std::span<const uint8_t> data = s_.subspan(at_, length);
  at_ += length;

  const uint32_t pen = runPen_ ? runPen_ : lastPen_;
  if (pen == 0) return fail(at, "swath without dots-fired units: its pen is unknown");
  const bool borderless = set_.borderless;
  const uint8_t groupBytes = pen == kPenBlack
      ? static_cast<uint8_t>(head_a::BlackActiveNozzles(set_.resolutionCode, printMode_, borderless) / 8)
      : static_cast<uint8_t>(head_a::kColourGroups * head_a::kColourNozzles / 8);
  const bool colourFlag = swath_.flags & pa::kSwathColour;
  if (set_.resolutionCode != kSpecial1200 && colourFlag != (pen == kPenColour))
    return fail(at, "print-swath flags " + hex(swath_.flags) + " disagree with the " +
                        (pen == kPenColour ? "colour" : "black or photo") + " pen of its dots-fired units");

  const size_t rawBytes = size_t{swath_.groups} * groupBytes;
  std::vector<uint8_t> groups(rawBytes);
  if (compressed) {
    const formatter::ExpandResult e = formatter::expandByteGroups(data, groupBytes, swath_.groups, false, groups);
    if (!e) return fail(at_ - length, "compressed swath: " + e.error);
    if (e.consumed != length)
      return fail(at_ - length + e.consumed,
                  std::to_string(length - e.consumed) + " coded bytes remain after the swath's last group");
  } else {
    if (length != rawBytes)
      return fail(at, "raw swath of " + std::to_string(length) + " bytes is not " + std::to_string(swath_.groups) +
                          " groups of " + std::to_string(groupBytes));
    std::copy(data.begin(), data.end(), groups.begin());
  }

  // The carriage position of the first group to arrive, back to its column:
  // the swath's start going right, its end going left. Only its low 16 bits
  // travel; a value far left of the page wrapped.
  int32_t position = start16;
  const int32_t offset = positionOffset(pen, swath_.direction);
  if (position - offset < -kColumnOriginSlack) position += 0x10000;
  const int32_t column = position - offset - leftOffset_;

  DecodedPage& pg = *page();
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
  rec.planningRow = static_cast<int32_t>(swath_.paperY / upr) - 1;
  pg.swaths.push_back(rec);

  lastPen_ = pen;
  runPen_ = 0;
  reported_ = {};
  const bool ok = place(at, groups, groupBytes, pen, column);
  swath_ = {};
  return ok;
}

bool ProtocolAReader::place(size_t at, const std::vector<uint8_t>& groups, uint8_t groupBytes, uint32_t pen,
                            int32_t startColumn) {
  DecodedPage& pg = *page();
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
  if (res == 0) hold -= hold % 2;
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
        if (row < 0 || pixel < 0 || !pg.plane(ink).set(static_cast<uint32_t>(row), static_cast<uint32_t>(pixel)))
          ++pg.dotsOffPage;
      }
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<ProtocolReader> makeProtocolAReader() { return std::make_unique<ProtocolAReader>(); }

}  // namespace qv::decode
