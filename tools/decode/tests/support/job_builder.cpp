#include "support/job_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "protocol_a/protocol_a_model.h"
#include "global_memory.h"
#include "models/nozzle_tables_a.h"

namespace qv::decode::testing {
namespace {

using namespace qv::formatter;

constexpr size_t kMarginGroups = 4;
constexpr size_t kSwathBufferBytes = 200000;

struct Geometry {
  int32_t rowsPerBase, m, unitsPerDot, subRows, nozzleRes, upr;
};

Geometry geometry(int32_t res) {
  switch (res) {
    case 1: return {1, 8, 8, 1, 600, 2};
    case 2: return {2, 8, 4, 2, 600, 1};
    case 4: return {2, 8, 2, 4, 600, 1};
    case 9: return {2, 8, 1, 8, 600, 1};
    default: return {1, 16, 8, 1, 300, 2};
  }
}

DWORD write(void* ctx, const BYTE* data, DWORD n) {
  auto* out = static_cast<Bytes*>(ctx);
  out->insert(out->end(), data, data + n);
  return n;
}

Ink inkOf(uint32_t pen, int c) {
  static constexpr Ink kColour[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  static constexpr Ink kPhoto[3] = {Ink::LightCyan, Ink::LightMagenta, Ink::Black};
  return pen == kPenBlack ? Ink::Black : pen == kPenPhoto ? kPhoto[c] : kColour[c];
}

}  // namespace

JobBuilder::JobBuilder(const JobSettings& settings) : job_(settings) {}
JobBuilder::~JobBuilder() = default;

DecodeSettings JobBuilder::settings() const {
  DecodeSettings s;
  s.model = &model(job_.model);
  s.printerId = job_.printerId;
  s.resolutionCode = job_.resolutionCode;
  s.leftMargin = job_.leftMargin;
  s.topMargin = job_.topMargin;
  s.borderless = job_.borderless;
  s.overspill = job_.overspill;
  return s;
}

std::vector<int32_t> JobBuilder::nozzleRows(uint32_t pen, int c, int32_t planningRow) const {
  const Geometry g = geometry(job_.resolutionCode);
  const bool black = pen == kPenBlack;
  const int32_t nozzles =
      black ? head_a::BlackActiveNozzles(job_.resolutionCode, job_.printModeCode, job_.borderless) : 64;
  const int32_t offset = black ? head_a::BlackRowOffset(job_.resolutionCode, job_.printModeCode, job_.borderless)
                               : head_a::kColourGroupOffsets[c];
  const int32_t v = job_.vertical;
  int32_t hold = 0;
  if (pen == kPenColour && v < 7) hold = (7 - v) * g.rowsPerBase;
  if (pen != kPenColour && v >= 8 && v <= 13) hold = (v - 7) * g.rowsPerBase;
  if (job_.resolutionCode == 0) hold -= hold % 2;
  std::vector<int32_t> rows;
  for (int32_t n = 0; n < nozzles; ++n) rows.push_back((n - (nozzles - 1) - offset) * g.rowsPerBase + planningRow - hold);
  return rows;
}

std::set<Dot> JobBuilder::randomDots(const SwathSpec& s, std::mt19937& rng, int count) const {
  const Geometry g = geometry(job_.resolutionCode);
  const int colours = s.pen == kPenBlack ? 1 : 3;
  std::set<Dot> dots;
  std::uniform_int_distribution<int> colour(0, colours - 1), px(0, 150);
  for (int i = 0; i < count; ++i) {
    const int c = colour(rng);
    const auto rows = nozzleRows(s.pen, c, s.row);
    const int32_t row = rows[std::uniform_int_distribution<size_t>(0, rows.size() - 1)(rng)];
    if (row < 0) continue;
    dots.insert({inkOf(s.pen, c), row, px(rng) * g.subRows + s.subRow});
  }
  return dots;
}

JobBuilder::Laid JobBuilder::lay(const SwathSpec& s, const std::set<Dot>& dots) const {
  const Geometry g = geometry(job_.resolutionCode);
  const bool black = s.pen == kPenBlack;
  const int colours = black ? 1 : 3;
  const uint8_t groupBytes = static_cast<uint8_t>(
      black ? head_a::BlackActiveNozzles(job_.resolutionCode, job_.printModeCode, job_.borderless) / 8 : 24);
  const uint16_t* order = black ? head_a::kBlackNozzleOrder.data() : head_a::kColourNozzleOrder.data();
  const uint16_t* shift = black ? head_a::kBlackNozzleShift.data() : head_a::kColourNozzleShift.data();
  const int32_t shiftScale = g.nozzleRes / head_a::kShiftResolution;

  // (X, byte, bit) of every dot, X in swath columns of the sub-row.
  struct Bit {
    int32_t x;
    size_t byte;
    int bit;
  };
  std::vector<Bit> bits;
  for (int c = 0; c < colours; ++c) {
    const auto rows = nozzleRows(s.pen, c, s.row);
    for (size_t n = 0; n < rows.size(); ++n) {
      // The byte and bit that drive nozzle n.
      size_t byte = 0;
      int bit = -1;
      for (size_t i = 0; i < rows.size(); ++i)
        if (order[i] - 1u == n) {
          byte = (black ? 0 : 8 * size_t(c)) + i / 8;
          bit = static_cast<int>(i % 8);
        }
      if (bit < 0) throw std::logic_error("nozzle without a bit");
      for (const Dot& d : dots) {
        if (std::get<0>(d) != inkOf(s.pen, c) || std::get<1>(d) != rows[n]) continue;
        const int32_t pixel = std::get<2>(d);
        if (pixel % g.subRows != s.subRow) throw std::logic_error("dot off the swath's sub-row");
        bits.push_back({pixel / g.subRows + shift[n] * shiftScale, byte, bit});
      }
    }
  }
  int32_t first = 0, last = 0;
  if (!bits.empty()) {
    first = last = bits[0].x;
    for (const Bit& b : bits) first = std::min(first, b.x), last = std::max(last, b.x);
  }
  first -= first % 8;  // the planner's swaths start on a byte of the row
  const size_t groups = size_t(last - first + 1);

  Laid l;
  l.buffer.assign(kSwathBufferBytes, 0);
  if ((groups + 2 * kMarginGroups) * groupBytes > kSwathBufferBytes) throw std::logic_error("swath too wide");
  SwathDescriptor& d = l.d;
  d.pBuffer = l.buffer.data();
  d.pData = l.buffer.data() + kMarginGroups * groupBytes;
  for (const Bit& b : bits) d.pData[size_t(b.x - first) * groupBytes + b.byte] |= uint8_t(1u << b.bit);
  d.wResolution = static_cast<WORD>(g.nozzleRes);
  d.wGroupCount = static_cast<WORD>(groups);
  d.bGroupBytes = groupBytes;
  d.bCompressible = job_.compress;
  d.dwPen = s.pen;
  d.dwDirection = s.direction;
  const int32_t o = s.subRow * g.unitsPerDot;
  d.wStart = static_cast<WORD>(o + first * g.m);
  d.wEnd = static_cast<WORD>(o + (first + int32_t(groups) - 1) * g.m);
  for (const Bit& b : bits) {
    const int c = black ? 0 : int(b.byte / 8);
    ++d.dwDots[c];
  }
  return l;
}

Bytes JobBuilder::build(const std::vector<SwathSpec>& swaths, const std::vector<std::set<Dot>>& dots, bool abort) {
  return buildPages({{swaths, dots}}, abort);
}

Bytes JobBuilder::buildPages(const std::vector<PageSpec>& pages, bool abort) {
  const Geometry g = geometry(job_.resolutionCode);
  Bytes out;
  CommandWriter* w = createCommandWriterA(model(job_.model));
  if (!w) throw std::logic_error("no writer");
  std::array<BYTE, kAlignmentRecordBytes> align{job_.colourBidi, job_.monoBidi, job_.colourBidi, job_.monoBidi,
                                                job_.horizontal, job_.vertical, 7, 7, 10, 10, 10, 10,
                                                job_.printerId};
  w->StartDoc(align.data(), &out, write, 0);
  for (const PageSpec& spec : pages) {
    const std::vector<SwathSpec>& swaths = spec.swaths;
    PageSetup page{};
    page.dwPageLength = 3300;
    page.wLeftMargin = job_.leftMargin;
    page.wTopMargin = job_.topMargin;
    page.dwPrintMode = static_cast<DWORD>(job_.printModeCode);
    page.dwResolutionCode = static_cast<DWORD>(job_.resolutionCode);
    page.dwSwathBufferSize = kSwathBufferBytes;
    page.bBorderless = job_.borderless;
    page.bJoinPages = job_.joinPages;
    for (int i = 0; i < 4; ++i) page.wBorderless[i] = job_.overspill[i];
    w->SetDensityCheck(1);
    w->StartPage(page, &out, write, job_.lineBytes);

    std::vector<Laid> laid;
    for (size_t i = 0; i < swaths.size(); ++i) laid.push_back(lay(swaths[i], spec.dots[i]));
    int32_t paper = 0;
    for (size_t i = 0; i < laid.size(); ++i) {
      SwathDescriptor& d = laid[i].d;
      const int32_t at = (swaths[i].row + 1) * g.upr;
      if (i == 0) d.dwAdvanceBefore = static_cast<DWORD>(at);
      paper = at;
      if (i + 1 < laid.size()) {
        const SwathDescriptor& n = laid[i + 1].d;
        d.wNextStart = n.wStart;
        d.wNextEnd = n.wEnd;
        d.dwNextPen = n.dwPen;
        d.dwNextDirection = n.dwDirection;
        d.dwAdvanceAfter = static_cast<DWORD>((swaths[i + 1].row + 1) * g.upr - paper);
      } else {
        d.wNextStart = d.wStart;
        d.wNextEnd = d.wEnd;
        d.dwNextPen = d.dwPen;
        d.dwNextDirection = d.dwDirection == 1 ? 2 : 1;
      }
    }
    for (Laid& l : laid) w->OutputSwath(l.d, &out, 600, 4);
    w->EndPage(&out);
  }
  w->EndDoc(&out, abort ? 1 : 0);
  formatter::globalDelete(w);
  return out;
}

}  // namespace qv::decode::testing
