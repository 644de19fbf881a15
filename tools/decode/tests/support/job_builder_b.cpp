#include "support/job_builder_b.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "global_memory.h"
#include "models/nozzle_tables_rh.h"
#include "protocol_b/command_writer_b.h"

namespace qv::decode::testing {
namespace {

using namespace qv::formatter;
namespace head = head_rh;

constexpr DWORD kSwathBytes = 600, kMarginBytes = 4;
constexpr size_t kPlaneRows = (kSwathBytes + 2 * kMarginBytes) * 8;
constexpr size_t kBufferBytes = kPlaneRows * 80;

struct Geometry {
  int32_t across, rowsDown, nozzleRes;
  int32_t subRows() const { return across / nozzleRes; }
  int32_t unitsPerDot() const { return 4800 / across; }
  int32_t unitsPerColumn() const { return 4800 / nozzleRes; }
  int32_t rowsPerBase() const { return rowsDown / 600; }
  int32_t upr() const { return 2400 / rowsDown; }
};

Geometry geometry(int32_t res) {
  switch (res) {
    case 0: return {300, 600, 300};
    case 2: return {1200, 1200, 600};
    case 3: return {1200, 600, 600};
    case 7: return {2400, 600, 600};
    case 8: return {2400, 1200, 600};
    default: return {600, 600, 600};
  }
}

// The planner's nozzle windows and the rows the vertical adjustment holds a
// pen back, for the print mode of the job.
struct Window {
  int32_t first, last, hold;
};
Window window(const JobSettingsB& j, uint32_t pen) {
  const int32_t mode = j.printModeCode, res = j.resolutionCode;
  int32_t ca = 152, ba = 304;
  if (mode == 10 || mode == 11) ca = 160, ba = 320;
  else if (mode == 18 || mode == 19) ca = 152, ba = 304;
  else if (res == 0) ca = 160, ba = 320;
  else if (res == 2) ca = 148, ba = 296;
  const bool colour = pen == kPenColour;
  const int32_t n = colour ? 160 : 320, a = colour ? ca : ba;
  Window w{n - a, n - 1, 0};
  if (mode == 10 || mode == 11 || mode == 13 || mode == 16 || mode == 18) return w;
  const int32_t v = std::min<int32_t>(j.vertical, 14);
  if (res == 0) {
    int32_t hold = 0;
    if (colour && v < 7) hold = 7 - v;
    if (!colour && v >= 7) hold = v - 7;
    w.hold = hold - hold % 2;
    return w;
  }
  const int32_t g = (160 - ca) / 2;
  w.first = n - g - a;
  w.last = n - g - 1;
  int32_t move = 0;
  if (v < 7) move = colour ? (7 - v + 1) / 2 : -((7 - v) / 2);
  if (v > 7) move = colour ? -((v - 7) / 2) : (v - 7 + 1) / 2;
  w.first += move;
  w.last += move;
  return w;
}

int32_t shiftOf(const Geometry& g, const uint16_t* shifts, int32_t n) {
  const int32_t v = shifts[n];
  if (g.nozzleRes >= 600) return v;
  return v == 1 ? 1 : v / 2;
}

struct PenTables {
  const uint16_t* order;
  size_t entries;
  const uint16_t* shifts[3];
};
PenTables tables(const JobSettingsB& j, uint32_t pen) {
  if (pen == kPenColour)
    return {head::colourNozzleOrder().data(), head::kColourNozzles, {head::kColourShifts[0], head::kColourShifts[1], head::kColourShifts[2]}};
  const head::BlackTables t = head::blackTablesFor(j.skewAdjust, j.resolutionCode == 0);
  const uint16_t* s = head::kBlackShifts[static_cast<size_t>(t.shift)].data();
  return {head::blackNozzleOrder(t.order).data(), head::kBlackOrderEntries, {s, s, s}};
}

Ink inkOf(uint32_t pen, int c) {
  static constexpr Ink kColour[3] = {Ink::Cyan, Ink::Magenta, Ink::Yellow};
  return pen == kPenBlack ? Ink::Black : kColour[c];
}

DWORD write(void* ctx, const BYTE* data, DWORD n) {
  auto* out = static_cast<Bytes*>(ctx);
  out->insert(out->end(), data, data + n);
  return n;
}

// The swath's first pixel: its carriage start over the grid's dot.
int32_t basePixel(const SwathSpecB& s) { return s.subRow; }

}  // namespace

DecodeSettings JobBuilderB::settings() const {
  DecodeSettings s;
  s.model = &model(ModelId::rh);
  s.resolutionCode = job_.resolutionCode;
  s.mediaTypeClass = static_cast<int32_t>(job_.mediaType);
  s.leftMargin = job_.leftMargin;
  s.topMargin = job_.topMargin;
  return s;
}

std::set<Dot> JobBuilderB::randomDots(const SwathSpecB& s, std::mt19937& rng, int count) const {
  const Geometry g = geometry(job_.resolutionCode);
  const Window w = window(job_, s.pen);
  const PenTables t = tables(job_, s.pen);
  const bool colour = s.pen == kPenColour;
  std::set<Dot> dots;
  for (int i = 0; i < count; ++i) {
    const int c = colour ? static_cast<int>(rng() % 3) : 0;
    const int32_t nozzle = w.first + static_cast<int32_t>(rng() % static_cast<uint32_t>(w.last - w.first + 1));
    const int32_t n = colour ? nozzle : nozzle + (rng() % 2 ? head::kBlackNozzles : 0);
    const int32_t x = 40 + static_cast<int32_t>(rng() % 600);
    const int32_t row = (nozzle - w.last) * g.rowsPerBase() + s.row - w.hold;
    const int32_t pixel = basePixel(s) + ((colour ? x : 2 * x) - shiftOf(g, t.shifts[c], n)) * g.subRows();
    if (row >= 0 && pixel >= 0) dots.insert({inkOf(s.pen, c), row, pixel});
  }
  return dots;
}

Bytes JobBuilderB::build(const std::vector<SwathSpecB>& swaths, const std::vector<std::set<Dot>>& dots,
                         bool abort) const {
  const Geometry g = geometry(job_.resolutionCode);
  Bytes out;
  CommandWriter* w = createCommandWriterB(model(ModelId::rh));
  if (!w) throw std::runtime_error("no protocol-B writer");
  const BYTE align[kAlignmentRecordBytes] = {10, 10, job_.colourBidi, job_.monoBidi, job_.horizontal, job_.vertical};
  w->StartDoc(align, &out, write, 1);
  w->SetBlackSkewAdjust(job_.skewAdjust);
  PageSetup page{};
  page.dwPageLength = job_.pageLines;
  page.dwLineDots = job_.lineBytes * 8u;
  page.wLeftMargin = job_.leftMargin;
  page.wTopMargin = job_.topMargin;
  page.dwPrintMode = static_cast<DWORD>(job_.printModeCode);
  page.dwMediaTypeClass = job_.mediaType;
  page.dwMediaSourceClass = job_.mediaSource;
  page.dwResolutionCode = static_cast<DWORD>(job_.resolutionCode);
  page.dwSwathBufferSize = kBufferBytes;
  w->StartPage(page, &out, write, job_.lineBytes);

  int32_t lastRow = -1;
  for (size_t i = 0; i < swaths.size(); ++i) {
    const SwathSpecB& s = swaths[i];
    const bool colour = s.pen == kPenColour;
    const uint8_t rowBytes = colour ? 20 : 80;
    const Window win = window(job_, s.pen);
    const PenTables t = tables(job_, s.pen);
    // Where each (plane, swath column) row lies, and its bits.
    std::map<std::pair<int, int32_t>, std::vector<uint8_t>> rows;
    for (const auto& [ink, row, pixel] : dots[i]) {
      int c = 0;
      if (colour) c = ink == Ink::Cyan ? 0 : ink == Ink::Magenta ? 1 : ink == Ink::Yellow ? 2 : -1;
      if (c < 0 || (!colour && ink != Ink::Black)) throw std::runtime_error("dot of another pen");
      const int32_t down = row - s.row + win.hold;
      if (down % g.rowsPerBase() != 0) throw std::runtime_error("dot between the nozzle rows");
      const int32_t nozzle = win.last + down / g.rowsPerBase();
      if (nozzle < win.first || nozzle > win.last) throw std::runtime_error("dot outside the nozzle window");
      const int32_t across = pixel - basePixel(s);
      if (across % g.subRows() != 0) throw std::runtime_error("dot off the swath's sub-row");
      int32_t n = nozzle, x = across / g.subRows() + shiftOf(g, t.shifts[c], n);
      if (!colour && x % 2 != 0) {
        n = nozzle + head::kBlackNozzles;
        x = across / g.subRows() + shiftOf(g, t.shifts[c], n);
      }
      if (!colour) x /= 2;
      if (x < 0) throw std::runtime_error("dot left of the swath");
      const size_t entry = static_cast<size_t>(std::find(t.order, t.order + t.entries, n + 1) - t.order);
      auto& bits = rows[{c, x}];
      bits.resize(rowBytes);
      bits[entry / 8] = static_cast<uint8_t>(bits[entry / 8] | 1u << (entry % 8));
    }

    std::vector<uint8_t> buffer(kBufferBytes);
    SwathDescriptor d{};
    d.pBuffer = buffer.data();
    d.pData = buffer.data() + kMarginBytes * 8 * rowBytes;
    d.bRowBytes = rowBytes;
    d.bCompressible = job_.compress;
    d.dwPen = s.pen;
    d.dwDirection = s.direction;
    int32_t firstX[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, lastX[3] = {-1, -1, -1};
    for (const auto& [key, bits] : rows) {
      firstX[key.first] = std::min(firstX[key.first], key.second);
      lastX[key.first] = std::max(lastX[key.first], key.second);
    }
    int32_t widest = 0;
    for (int c = 0; c < 3; ++c) {
      if (lastX[c] < 0) continue;
      widest = std::max(widest, lastX[c]);
      if (colour) {
        d.wPlaneStart[c] = static_cast<WORD>(firstX[c]);
        d.wPlaneRows[c] = static_cast<WORD>(lastX[c] - firstX[c] + 1);
      } else {
        d.wRows = static_cast<WORD>(lastX[c] + 1);
      }
    }
    for (const auto& [key, bits] : rows) {
      const size_t at = colour ? key.first * kPlaneRows + static_cast<size_t>(key.second) : static_cast<size_t>(key.second);
      std::copy(bits.begin(), bits.end(), d.pData + at * rowBytes);
    }
    const int32_t start = s.subRow * g.unitsPerDot();
    d.wStart = static_cast<WORD>(start);
    d.wEnd = static_cast<WORD>(start + widest * g.unitsPerColumn() * (colour ? 1 : 2));
    d.dwAdvanceBefore = static_cast<DWORD>((s.row - lastRow) * g.upr());
    lastRow = s.row;
    const bool last = i + 1 == swaths.size();
    d.dwNextPen = last ? s.pen : swaths[i + 1].pen;
    d.dwNextDirection = last ? (s.direction == 1 ? 2 : 1) : swaths[i + 1].direction;
    d.wNextStart = d.wStart;
    d.wNextEnd = d.wEnd;
    d.dwDots[0] = d.dwDots[1] = d.dwDots[2] = 1000;
    w->OutputSwath(d, &out, kSwathBytes, kMarginBytes);
  }
  w->EndPage(&out);
  w->EndDoc(&out, abort ? 1 : 0);
  globalDelete(w);
  return out;
}

}  // namespace qv::decode::testing
