// A family-A page through FCStartDoc ... FCEndDoc for every resolution code
// and print-mode code, with the swaths captured: placing every captured bit by
// the nozzle-to-row and column rules must give back exactly the dots that went
// in, each printed once (twice under the double-printing mask), and the page's
// ink usage must be the sum of the swaths' counts. A second bit plane of a
// two-bit colour fires in every pass its mask allows (twice under the
// double-printing mask, once per pass under a full one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formatter/formatter_api.h"
#include "modes/print_mode_config_a.h"
#include "formatter_job.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"
#include "support/capturing_writer.h"
#include "support/line_stride.h"

namespace qv::formatter {
namespace {

using testing::Capture;
using testing::CaptureScope;
using testing::multiplierOf;
using Bytes = std::vector<uint8_t>;

struct PageCase {
  const char* name;
  ModelId model;
  BYTE printerId;
  BYTE quality;
  BYTE planes;
  BYTE bitsPerPixel;
  BYTE mediaType;
  BYTE documentType;
  BYTE borderless;
  BYTE verticalAdj;
  int expectResolution;
  int expectMode;
  DWORD firstLine = 0;  // number of the page's first generated line
  BYTE mediaSize = 0;
  WORD width = 0;  // 1/300 inch; 0: kWidth
  bool wholeLines = false;  // every line with dots spans the whole row
};

constexpr WORD kWidth = 320;        // 1/300 inch: small pages keep the check quick
constexpr DWORD kLines = 1100;      // output lines of the generated page
constexpr DWORD kGapFirst = 420;    // a blank stretch longer than the head
constexpr DWORD kGapEnd = 900;

WORD widthOf(const PageCase& c) { return c.width ? c.width : kWidth; }

bool twoBit(int mode) { return mode == 13 || mode == 14 || mode == 20; }

// Bit planes of a line by print-mode code: two-bit colours bring two planes each.
int linePlanes(int mode) {
  switch (mode) {
    case 10: return 1;
    case 11: return 3;
    case 12: return 4;
    case 13: return 6;
    case 14: return 7;
    case 20: return 9;
    default: return 6;
  }
}

// The input page: planes × stride bytes per line, and the span of each line.
struct InputPage {
  DWORD rowBytes = 0, stride = 0;
  int planes = 0;
  std::vector<Bytes> lines;
  std::vector<std::pair<DWORD, DWORD>> spans;  // first, end; first == end: blank
  bool plane(DWORD y, int p, DWORD byte, int bit) const {
    return (lines[y][p * stride + byte] >> (7 - bit)) & 1;
  }
};

InputPage makeInput(const PageCase& c, int mode, unsigned seed) {
  InputPage in;
  const WORD width = widthOf(c);
  in.rowBytes = DWORD{width} * multiplierOf(c.quality) / 8;
  in.stride = DWORD{static_cast<WORD>((width + 7) / 8)} * multiplierOf(c.quality);
  in.planes = linePlanes(mode);
  std::mt19937 rng(seed);
  const bool avoidComposite = mode == 12 && c.quality <= 1;
  // Where composite black takes a row's black into colour rows whether or
  // not they hold dots, the page leaves its black out at 300 dpi; the
  // decoder's pages of those models check that merge.
  const bool blackOut = avoidComposite && model(c.model).formatter.composesBlackOverAnyColour;
  for (DWORD y = 0; y < kLines; ++y) {
    Bytes line(size_t{in.stride} * in.planes, 0);
    DWORD first = in.rowBytes, end = 0;
    const bool blank = (y >= kGapFirst && y < kGapEnd) || rng() % 5 == 0;
    if (!blank) {
      const DWORD f = c.wholeLines ? 0 : rng() % in.rowBytes;
      const DWORD e = c.wholeLines ? in.rowBytes : f + 1 + rng() % (in.rowBytes - f);
      int coloursWithData = 0;
      for (int p = 0; p < in.planes; ++p) {
        if (rng() % 3 == 0) continue;
        if (avoidComposite && p < 3 && ++coloursWithData > 2) continue;
        if (blackOut && p == 3) continue;
        for (DWORD b = f; b < e; ++b) {
          uint8_t v = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0);
          // The two bit planes of a colour never hold the same pixel.
          if (twoBit(mode) && p % 2 == 1 && p < 6) v &= static_cast<uint8_t>(~line[(p - 1) * in.stride + b]);
          line[p * in.stride + b] = v;
          if (v) {
            first = std::min(first, b);
            end = std::max(end, b + 1);
          }
        }
      }
    }
    if (end <= first) first = end = 0;
    in.lines.push_back(std::move(line));
    in.spans.emplace_back(first, end);
  }
  return in;
}

struct ConfigDeleter {
  void operator()(PrintModeConfig* c) const { DeletePrintModeConfig(c); }
};

// Dots placed per output colour, per row, per pixel at full resolution.
struct Placement {
  DWORD pixels = 0;
  std::map<std::pair<int, int64_t>, std::vector<uint8_t>> counts;  // (colour key, row) -> prints per pixel
  void add(int key, int64_t row, int64_t pixel) {
    auto& v = counts[{key, row}];
    if (v.empty()) v.assign(pixels, 0);
    ASSERT_GE(pixel, 0) << "colour " << key << " row " << row;
    ASSERT_LT(pixel, pixels) << "colour " << key << " row " << row;
    ++v[pixel];
  }
};

class FormatterE2E : public ::testing::TestWithParam<PageCase> {};

TEST_P(FormatterE2E, CapturedSwathsGiveBackEveryDotOnce) {
  const PageCase& c = GetParam();
  const ModelDescriptor& m = model(c.model);
  const SIZE_T heapBefore = qv::platform::heap::bytesInUse();

  DVDATAREC r = {};
  r.wSwathWidth = widthOf(c);
  r.bQuality = c.quality;
  r.bColorPlanes = c.planes;
  r.bBitsPerPixel = c.bitsPerPixel;
  r.bMediaType = c.mediaType;
  r.bDocumentType = c.documentType;
  r.bCompress = 1;
  r.bVerticalAdj = c.verticalAdj;
  r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  r.bPrinterId = c.printerId;
  r.bBorderless = c.borderless;
  r.bMediaSize = c.mediaSize;
  if (c.borderless) {
    r.wTopOverspill = 12;
    r.wBottomOverspill = 20;
  }
  // A page-length limit just past the generated lines (in 1/300 inch).
  const DWORD scale = c.expectResolution == 0 ? 1 : c.expectResolution == 1 ? 2 : 4;
  r.dwBottomRasterLineNumber = (c.firstLine + kLines + scale - 1) / scale + 2 - (c.borderless ? 32 : 0);

  Capture capture;
  CaptureScope scope(capture);
  ASSERT_EQ(startDocWith(m, &r, testing::makeCapturingWriter), 1);
  ASSERT_EQ(FCStartPage(m, &r), 1);
  auto* job = static_cast<FormatterJob*>(r.hFormatterJob);
  ASSERT_EQ(static_cast<int>(job->ResolutionCode()), c.expectResolution);
  const int mode = static_cast<int>(capture.pages.at(0).dwPrintMode);
  ASSERT_EQ(mode, c.expectMode);
  const InputPage in = makeInput(c, mode, 1234u + c.quality * 7 + c.planes);
  ASSERT_EQ(job->RowBytes(), in.rowBytes);
  for (DWORD y = 0; y < kLines; ++y) {
    if (in.spans[y].second > in.spans[y].first) {
      ASSERT_EQ(FCOutputStrip(m, &r, in.lines[y].data(), c.firstLine + y, in.spans[y].first, in.spans[y].second), 1)
          << y;
    }
  }
  FCEndPage(m, &r);
  DWORD usage[kInkUsageCounters];
  FCGetInkUsage(m, &r, usage);
  const DWORD pageLimit = job->PageLimit();
  FCEndDoc(m, &r);
  EXPECT_EQ(r.hFormatterJob, nullptr);
  EXPECT_EQ(qv::platform::heap::bytesInUse(), heapBefore);

  // The geometry oracle: the same configuration, set up for the same page.
  std::unique_ptr<PrintModeConfig, ConfigDeleter> oracle(NewPrintModeConfig(m));
  ASSERT_TRUE(oracle);
  oracle->SetPrinterId(c.printerId == 3 ? 1 : c.printerId);
  oracle->SetVerticalAdjustment(c.verticalAdj);
  const PageSetup& page = capture.pages.at(0);
  ASSERT_TRUE(oracle->SetupPage(static_cast<int32_t>(page.dwMediaTypeClass), c.expectResolution,
                                c.documentType == 2 ? 2 : 0, mode, pageLimit, static_cast<WORD>(in.rowBytes),
                                c.borderless, r.wTopOverspill, r.wBottomOverspill));

  ResolutionInfo res;
  CarriageInfo carriage;
  PenDescriptor* pens[2];
  oracle->GetResolutionInfo(res);
  oracle->GetCarriageInfo(carriage);
  oracle->GetPens(pens);
  // A second-plane dot fires in every pass its mask lets it through, over the
  // passes of the first plane's mask (two-bit colours print larger dots so).
  auto secondPlanePrints = [&](int colour, int64_t px) {
    const PassMask* second = oracle->GetSecondPlaneMask();
    const PassMask* firstMask = oracle->GetMask(kPenColour, static_cast<uint16_t>(colour));
    const int passes = firstMask ? firstMask->Period() : 1;
    if (!second) return passes;
    int prints = 0;
    for (int i = 0; i < passes; ++i) prints += (second->Pattern()[i % second->Period()] >> (7 - px % 8)) & 1;
    return prints;
  };
  const bool colourInUse = pens[0]->Enabled() && pens[0]->PlaneCount() > 0;
  const int secondBase = colourInUse ? pens[0]->PlaneCount() : 0;
  const DWORD rowsPerLine = res.rowResolutionY / res.lineResolutionY;
  const DWORD rowsPerBase = res.rowResolutionY / res.headBaseResolution;
  const DWORD unitsPerRow = carriage.paperUnitsPerInch / res.rowResolutionY;
  const int subRows = std::max<int>(1, res.subRows);
  // Carriage units of one nozzle column: the sub-row offset of a swath lies within one.
  const int unitsPerColumn = carriage.carriageUnitsPerInch / res.nozzleResolution;
  // At 1200 special the colour groups are joined into wide rows; a black-only
  // page there prints its one plane as it came.
  const bool special = c.expectResolution == kResSpecial1200 && mode != kModeBlack;
  const DWORD joinedBytes = special ? in.rowBytes + (m.formatter.wideJoin ? 536 : 270) : in.rowBytes;

  // Output colours: key = pen slot × 3 + colour.
  Placement placed;
  placed.pixels = joinedBytes * 8;
  int64_t position = 0;
  DWORD summed[kInkUsageCounters] = {};
  const int blackIndex = mode == 10 ? 0 : 3;
  for (size_t s = 0; s < capture.swaths.size(); ++s) {
    const auto& sw = capture.swaths[s];
    const SwathDescriptor& d = sw.descriptor;
    if (s > 0) position += capture.swaths[s - 1].descriptor.dwAdvanceAfter;
    position += d.dwAdvanceBefore;
    ASSERT_EQ(position % unitsPerRow, 0);
    const int64_t current = -1 + position / unitsPerRow;
    const int slot = d.dwPen == kPenColour ? 0 : 1;
    const PenDescriptor& pen = *pens[slot];
    int32_t offsets[3] = {};
    pen.GetColourOffsets(offsets);
    const int subRow = subRows > 1 ? (d.wStart % unitsPerColumn) / res.carriageUnitsPerDot : 0;
    const int64_t columnStart = (d.pData - d.pBuffer) / d.bGroupBytes - int64_t{res.marginBytes} * 8;
    ASSERT_EQ(sw.data.size(), size_t{d.wGroupCount} * d.bGroupBytes);
    for (DWORD k = 0; k < d.wGroupCount; ++k) {
      for (int b = 0; b < d.bGroupBytes; ++b) {
        const uint8_t v = sw.data[size_t{k} * d.bGroupBytes + b];
        if (!v) continue;
        const int colour = pen.ColourCount() == 3 ? b / 8 : 0;
        const int group = pen.ColourCount() == 3 ? b % 8 : b;
        for (int t = 0; t < 8; ++t) {
          if (!((v >> (7 - t)) & 1)) continue;
          const uint16_t nozzle = static_cast<uint16_t>(group * 8 + t);
          const int64_t row = (int64_t{nozzle} - (pen.NozzleCount() - 1) - offsets[colour]) * rowsPerBase + current -
                              pen.VerticalOffset();
          const int64_t x = columnStart + k - pen.NozzleShift(static_cast<uint8_t>(colour), nozzle, res.nozzleResolution);
          placed.add(slot * 3 + colour, row, x * subRows + subRow);
        }
      }
    }
    // Ink: colour swaths count per colour, black counts its one plane, photo its three.
    if (d.dwPen == kPenColour) {
      for (int i = 0; i < kInkUsageCounters; ++i) summed[i] += d.dwDots[i];
    } else if (d.dwPen == kPenBlack) {
      summed[blackIndex] += d.dwDots[0];
    } else {
      for (int i = 0; i < 3; ++i) summed[3 + i] += d.dwDots[i];
    }
  }

  // Expected prints per colour, row and pixel.
  Placement expected;
  expected.pixels = placed.pixels;
  const int delayDepth = c.verticalAdj > 7 ? c.verticalAdj - 7 : 7 - c.verticalAdj;
  const int delayedGroup = c.verticalAdj > 7 ? 3 : 0;
  const int join = m.formatter.wideJoin ? 265 : 264;  // horizontal alignment 7
  auto planeBit = [&](int64_t y, int p, int64_t pixel) -> bool {
    if (y < 0 || y >= static_cast<int64_t>(kLines) || pixel < 0 || pixel >= int64_t{in.rowBytes} * 8) return false;
    const auto [f, e] = in.spans[y];
    const int64_t byte = pixel / 8;
    if (byte < f || byte >= e) return false;
    return in.plane(static_cast<DWORD>(y), p, static_cast<DWORD>(byte), static_cast<int>(pixel % 8));
  };
  const int64_t lastLine = kLines + (special ? 2 * delayDepth : 0);
  for (int64_t y = 0; y < lastLine; ++y) {
    for (int slot = 0; slot < 2; ++slot) {
      const PenDescriptor& pen = *pens[slot];
      if (!pen.Enabled() || pen.PlaneCount() == 0) continue;
      const int base = slot == 0 ? 0 : secondBase;
      const int perColour = std::max(1, pen.PlaneCount() / pen.ColourCount());
      for (int colour = 0; colour < pen.ColourCount(); ++colour) {
        for (int64_t px = 0; px < placed.pixels; ++px) {
          int prints = 0;
          if (special) {
            const int64_t ya = delayDepth && delayedGroup == 0 ? y - 2 * delayDepth : y;
            const int64_t yb = delayDepth && delayedGroup == 3 ? y - 2 * delayDepth : y;
            if (planeBit(ya, colour, px) || planeBit(yb, colour + 3, px - int64_t{join} * 8)) prints = 1;
          } else {
            const int p = base + colour * perColour;
            if (planeBit(y, p, px)) prints = 1;
            if (perColour == 2 && planeBit(y, p + 1, px)) prints = secondPlanePrints(colour, px);
          }
          if (!prints) continue;
          const int64_t pageLine = y + c.firstLine;
          for (DWORD rep = 0; rep < rowsPerLine; ++rep)
            for (int i = 0; i < prints; ++i) expected.add(slot * 3 + colour, pageLine * rowsPerLine + rep, px);
        }
      }
    }
  }

  int mismatches = 0;
  std::map<std::pair<int, int64_t>, std::vector<uint8_t>> all = expected.counts;
  for (const auto& [key, v] : placed.counts)
    if (!all.count(key)) all[key].assign(placed.pixels, 0);
  for (const auto& [key, want] : all) {
    auto it = placed.counts.find(key);
    const std::vector<uint8_t> none(placed.pixels, 0);
    const auto& got = it == placed.counts.end() ? none : it->second;
    const auto& exp = expected.counts.count(key) ? expected.counts.at(key) : none;
    for (DWORD px = 0; px < placed.pixels; ++px) {
      if (got[px] != exp[px] && ++mismatches <= 10)
        ADD_FAILURE() << "colour " << key.first << " row " << key.second << " pixel " << px << ": printed "
                      << int(got[px]) << " times, expected " << int(exp[px]);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_FALSE(capture.swaths.empty());

  if (special) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(usage[k] + usage[k + 3], summed[k]) << "colour " << k;
  } else {
    for (int i = 0; i < kInkUsageCounters; ++i) EXPECT_EQ(usage[i], summed[i]) << "counter " << i;
  }
}

const PageCase kCases[] = {
    // name, model, printer id, quality, planes, bpp, media type, document, borderless, vertical, res, mode
    {"kf_300_black", ModelId::kf, 0, 0, 1, 1, 0, 0, 0, 7, 0, 10},
    {"kd_300_cmy", ModelId::kd, 0, 0, 3, 1, 0, 0, 0, 7, 0, 11},
    {"kf_300_cmyk", ModelId::kf, 0, 0, 4, 1, 0, 0, 0, 7, 0, 12},
    {"kd_300_six", ModelId::kd, 0, 0, 6, 1, 0, 0, 0, 7, 0, 15},
    {"kf_600_black", ModelId::kf, 0, 2, 1, 1, 0, 0, 0, 7, 1, 10},
    {"kd_600_black_photo", ModelId::kd, 0, 2, 1, 1, 0, 2, 0, 7, 1, 10},
    {"kf_600_black_photo_id2", ModelId::kf, 2, 2, 1, 1, 0, 2, 0, 7, 1, 10},
    {"kf_600_cmy", ModelId::kf, 0, 2, 3, 1, 0, 0, 0, 7, 1, 11},
    {"kd_600_cmy_photo", ModelId::kd, 0, 2, 3, 1, 0, 2, 0, 7, 1, 11},
    {"kf_600_cmyk", ModelId::kf, 0, 2, 4, 1, 0, 0, 0, 7, 1, 12},
    {"kd_600_cmyk_photo", ModelId::kd, 1, 2, 4, 1, 0, 2, 0, 9, 1, 12},
    {"kf_600_cmy2", ModelId::kf, 0, 2, 3, 2, 0, 0, 0, 7, 1, 13},
    {"kd_600_cmyk2_photo", ModelId::kd, 0, 2, 4, 2, 0, 2, 0, 7, 1, 14},
    {"kf_300_six_photo", ModelId::kf, 0, 0, 6, 1, 0, 2, 0, 7, 0, 15},
    {"kd_600_six2", ModelId::kd, 0, 2, 6, 2, 0, 0, 0, 7, 1, 20},
    {"kf_600media_black", ModelId::kf, 0, 2, 1, 1, 2, 0, 0, 7, 1, 10},
    {"kd_600media_cmyk", ModelId::kd, 0, 2, 4, 1, 1, 0, 0, 4, 1, 12},
    {"kf_600media_cmyk2", ModelId::kf, 0, 2, 4, 2, 3, 0, 0, 7, 1, 14},
    {"kd_600media_six2", ModelId::kd, 0, 2, 6, 2, 2, 0, 0, 7, 1, 20},
    {"kf_600media_six2", ModelId::kf, 1, 2, 6, 2, 1, 0, 0, 7, 1, 20},
    {"kf_1200_black", ModelId::kf, 0, 4, 1, 1, 0, 0, 0, 7, 2, 10},
    {"kd_1200_cmy", ModelId::kd, 1, 4, 3, 1, 0, 0, 0, 7, 2, 11},
    {"kf_1200_cmyk", ModelId::kf, 0, 4, 4, 1, 0, 0, 0, 7, 2, 12},
    {"kd_1200_cmyk_id1", ModelId::kd, 1, 4, 4, 1, 0, 0, 0, 3, 2, 12},
    {"kf_1200_six", ModelId::kf, 0, 4, 6, 1, 0, 0, 0, 7, 2, 15},
    {"kd_2400_black", ModelId::kd, 0, 5, 1, 1, 0, 0, 0, 7, 4, 10},
    {"kf_2400_cmyk", ModelId::kf, 1, 5, 4, 1, 0, 0, 0, 7, 4, 12},
    {"kd_2400_six", ModelId::kd, 0, 5, 6, 1, 0, 0, 0, 7, 4, 15},
    {"kf_4800_black", ModelId::kf, 0, 6, 1, 1, 0, 0, 0, 7, 9, 10},
    {"kd_4800_cmy", ModelId::kd, 0, 6, 3, 1, 0, 0, 0, 7, 9, 11},
    {"kf_4800_cmyk", ModelId::kf, 0, 6, 4, 1, 0, 0, 0, 7, 9, 12},
    {"kd_4800_six", ModelId::kd, 0, 6, 6, 1, 0, 0, 0, 7, 9, 15},
    {"kf_special1200", ModelId::kf, 1, 4, 6, 1, 2, 0, 0, 7, 10, 15},
    {"kd_special1200", ModelId::kd, 1, 4, 6, 1, 2, 0, 0, 7, 10, 15},
    {"kf_special1200_delayed", ModelId::kf, 1, 4, 6, 1, 2, 0, 0, 5, 10, 15},
    {"kd_special1200_delayed_other_group", ModelId::kd, 1, 4, 6, 1, 2, 0, 0, 10, 10, 15},
    {"kf_special1200_black", ModelId::kf, 1, 3, 6, 1, 2, 0, 0, 7, 10, 10},
    {"kd_special1200_black_delayed", ModelId::kd, 1, 3, 6, 1, 2, 0, 0, 5, 10, 10},
    {"kf_borderless_600_cmyk", ModelId::kf, 0, 2, 4, 1, 0, 0, 1, 7, 1, 12},
    {"kd_borderless_600_cmy", ModelId::kd, 0, 2, 3, 1, 0, 0, 1, 7, 1, 11},
    {"kf_borderless_600_black", ModelId::kf, 0, 2, 1, 1, 0, 0, 1, 7, 1, 10},
    {"kd_borderless_1200_six", ModelId::kd, 0, 4, 6, 1, 0, 0, 1, 7, 2, 15},
    {"kf_borderless_300_cmy", ModelId::kf, 0, 0, 3, 1, 0, 0, 1, 7, 0, 11},
    {"kd_borderless_2400_cmyk", ModelId::kd, 0, 5, 4, 1, 0, 0, 1, 7, 4, 12},
    // Codes 12 and 14 step their top edge by the edge steps but announce the
    // table steps (29/35 against 31/33 here): no swath may pass the rows fed.
    {"kf_borderless_1200_cmyk", ModelId::kf, 0, 4, 4, 1, 0, 0, 1, 7, 2, 12},
    {"kd_borderless_600_cmyk2_photo", ModelId::kd, 0, 2, 4, 2, 0, 2, 1, 7, 1, 14},
    {"kf_borderless_600_six2", ModelId::kf, 1, 2, 6, 2, 0, 0, 1, 7, 1, 20},
    {"kd_borderless_4800_black", ModelId::kd, 0, 6, 1, 1, 0, 0, 1, 7, 9, 10},
    // Banners run past 65535 rows: the black pen's feed limit works in 32 bits.
    {"kf_banner_600_cmyk", ModelId::kf, 0, 2, 4, 1, 0, 0, 0, 7, 1, 12, 70000, 20},
    {"kd_banner_300_black", ModelId::kd, 0, 0, 1, 1, 0, 0, 0, 7, 0, 10, 66000, 21},
    {"kf_banner_borderless_600_black_photo", ModelId::kf, 0, 2, 1, 1, 0, 2, 1, 7, 1, 10, 40000, 20},
    // Lines whose bytes do not divide into whole sub-rows: 322 bytes in four,
    // 642 bytes in eight.
    {"kd_2400_cmyk_uneven_subrows", ModelId::kd, 0, 5, 4, 1, 0, 0, 0, 7, 4, 12, 0, 0, 322, true},
    {"kf_4800_six_uneven_subrows", ModelId::kf, 0, 6, 6, 1, 0, 0, 0, 7, 9, 15, 0, 0, 321, true},
    // The colour-and-black head of rn and rt (one formatter) at 300 and 600 dpi.
    {"rt_300_black", ModelId::rt, 0, 0, 1, 1, 0, 0, 0, 8, 0, 10},
    {"rn_300_cmyk", ModelId::rn, 0, 0, 4, 1, 0, 0, 0, 8, 0, 12},
    {"rt_600_cmy", ModelId::rt, 0, 2, 3, 1, 0, 0, 0, 8, 1, 11},
    {"rn_600_cmyk_photo", ModelId::rn, 0, 2, 4, 1, 0, 2, 0, 5, 1, 12},
    {"rt_600_black_photo", ModelId::rt, 0, 2, 1, 1, 0, 2, 0, 8, 1, 10},
    {"rn_600media_coated_cmy2", ModelId::rn, 0, 2, 3, 2, 2, 0, 0, 8, 1, 13},
    {"rt_600media_cmyk2", ModelId::rt, 0, 2, 4, 2, 1, 0, 0, 11, 1, 14},
    {"rn_600media_coated_black", ModelId::rn, 0, 2, 1, 1, 2, 0, 0, 8, 1, 10},
    {"rt_1200_black", ModelId::rt, 0, 4, 1, 1, 0, 0, 0, 8, 2, 10},
    {"rn_1200_cmyk", ModelId::rn, 0, 4, 4, 1, 0, 0, 0, 8, 2, 12},
    {"rt_2400_black", ModelId::rt, 0, 5, 1, 1, 0, 0, 0, 8, 4, 10},
    {"rn_2400_cmyk", ModelId::rn, 0, 5, 4, 1, 0, 0, 0, 8, 4, 12},
};

INSTANTIATE_TEST_SUITE_P(EveryCode, FormatterE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::formatter
