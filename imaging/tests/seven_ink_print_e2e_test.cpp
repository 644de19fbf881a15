// Pages of model rh through the core's exports, the seven-ink stage and the
// real rh formatter, read back by the decoder. A tee between core and
// formatter keeps every line the core hands over. Every quality, medium and
// document type decodes; black pages decode to exactly the halftoned dots
// (at paired resolutions the odd line of a pair, which carries both); so do
// the seven-ink pages, ink by ink, after the formatter's composite black at
// 300 dpi, its choice of a colour's plane by nozzle, its sub-rows and its
// row-pair merge. Only the checkerboard-thinned colour planes of Normal on
// other media are bounded (no dot outside the colour's rows) rather than
// exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/color_test_support.h"
#include "row_pair_merge.h"
#include "support/core_harness.h"

namespace qv::testing {
namespace {

using Bytes = std::vector<uint8_t>;

struct Strip {
  DWORD first = 0, end = 0;
  Bytes rows;
};

// The real formatter of rh behind a table that keeps each strip's rows.
class Tee {
 public:
  Tee() : previous_(current_) { current_ = this; }
  ~Tee() { current_ = previous_; }
  Tee(const Tee&) = delete;
  Tee& operator=(const Tee&) = delete;

  static const FormatterApi& api() {
    static const FormatterApi table{startDoc, startPage, outputStrip, endPage, getInkUsage, endDoc};
    return table;
  }

  DWORD keptBytes = 0;  // rows x row bytes of each Raster_Line
  int32_t resolution = -1;
  int32_t printMode = -1;  // the formatter's print-mode code of the page
  int documentClass = -1;
  int mediaTypeClass = -1;  // as the formatter classes the record's medium
  int verticalAdj = 4;
  std::map<DWORD, Strip> strips;

 private:
  static const FormatterApi& real() { return formatter::formatterFor(ModelId::rh); }
  static WORD startDoc(DVDATAREC* r) { return real().startDoc(r); }
  static WORD startPage(DVDATAREC* r) {
    const WORD result = real().startPage(r);
    current_->printMode = r->wRasterType;
    current_->documentClass = r->bDocumentType;
    current_->mediaTypeClass = r->bMediaType >= 1 && r->bMediaType <= 5 ? r->bMediaType : 0;
    current_->verticalAdj = r->bVerticalAdj;
    if (result & 0xFF)
      current_->resolution =
          static_cast<int32_t>(static_cast<const formatter::FormatterJob*>(r->hFormatterJob)->ResolutionCode());
    return result;
  }
  static WORD outputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end) {
    current_->strips[y] = {first, end, Bytes(line, line + current_->keptBytes)};
    return real().outputStrip(r, line, y, first, end);
  }
  static void endPage(DVDATAREC* r) { real().endPage(r); }
  static void getInkUsage(DVDATAREC* r, DWORD* usage) { real().getInkUsage(r, usage); }
  static void endDoc(DVDATAREC* r) { real().endDoc(r); }

  static thread_local Tee* current_;
  Tee* previous_;
};
thread_local Tee* Tee::current_ = nullptr;

struct SevenInkQuality {
  const char* name;
  DWORD code;
  DWORD renderDpi;
};
const SevenInkQuality kSevenInkQualities[] = {{"Draft", kQualityDraft, 300},
                              {"Normal", kQualityNormal, 600},
                              {"Presentation", kQualityPresentation, 600},
                              {"Best", kQualityBest, 1200}};
constexpr DWORD kRows = 24;

// The formatter's codes and the rh colour pen, as the expected dots use them.
constexpr int32_t kModeColour = 16, kModeColourBlack = 17;  // a colour's two planes through one pen
constexpr int32_t kRes600 = 1, kRes1200 = 2, kRes1200Paired = 3;
constexpr int kPhotoClass = 2;
constexpr uint32_t kColourPen = 1;
constexpr int32_t kColourNozzles = 160;  // a colour
constexpr int32_t kActiveNozzles = 152, kActiveNozzles1200 = 148;
constexpr int32_t kVerticalBias = 3, kVerticalCentre = 7, kVerticalMax = 14;
constexpr unsigned kNozzleDpi = 600;

// Rows with a white margin, colour that changes down the page, a blank row.
void sendPage(CoreHarness<FamilyB>& h, DWORD width) {
  h.pixels.assign(size_t{width} * kRows * 3, 255);
  for (DWORD y = 0; y < kRows; ++y) {
    if (y == 9) continue;
    for (DWORD x = 48; x < width - 16; ++x) {
      BYTE* p = h.pixels.data() + (size_t{y} * width + x) * 3;
      p[0] = static_cast<BYTE>((x * 7 + y * 13) % 256);
      p[1] = static_cast<BYTE>(90 + (y * 5) % 100);
      p[2] = static_cast<BYTE>((x / 3) % 200);
    }
  }
  h.b.pBandData = h.pixels.data();
  h.b.dwBandHeight = kRows;
  h.b.dwBandLength = width;
  h.b.dwBandRowBytes = width * 3;
  h.b.dwBandY = 0;
  ASSERT_EQ(h.sendImage(), 1);
}

bool bitAt(const Bytes& rows, size_t row, DWORD rowBytes, DWORD x) {
  return ((rows[row * rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0;
}

TEST(SevenInkPrintPath, PagesDecodeToTheirHalftonedDots) {
  for (const SevenInkQuality& q : kSevenInkQualities)
    for (DWORD media : {kMediaPlain, kMediaGlossy})
      for (DWORD documentType : {0u, 1u, 2u})
        for (DWORD inkset : {kInkBlack, kInkCMYK}) {
          const std::string name = std::string(q.name) + " media " + std::to_string(media) + " document " +
                                   std::to_string(documentType) + " inkset " + std::to_string(inkset);
          SCOPED_TRACE(name);
          Tee tee;
          CoreHarness<FamilyB> h(ColorDataKind::Good, ModelId::rh);
          h.core.formatter = &Tee::api();
          const std::string path = imaging::testing::Color_Data_Path("rh", 1);
          h.path.fill(0);
          std::copy(path.begin(), path.end(), h.path.begin());
          h.b.dwQuality = q.code;
          h.b.dwInkset = inkset;
          h.b.dwDocumentType = documentType;
          ASSERT_EQ(h.createPrinter(), 1);
          ASSERT_EQ(h.createJob(), 1);
          h.setPage(q.renderDpi);
          h.b.dwMediaType = media;
          ASSERT_EQ(h.startPage(), 1);
          const auto* raster = static_cast<imaging::Print_Job*>(h.b.pJob)->Current_Page()->Current_Page_Raster();
          ASSERT_NE(raster, nullptr);
          const DWORD planes = raster->Plane_Count(), rowBytes = raster->Row_Bytes();
          tee.keptBytes = planes * rowBytes;
          sendPage(h, 8 * q.renderDpi);
          ASSERT_EQ(h.endPage(), 1);
          ASSERT_EQ(h.endJob(), 1);
          ASSERT_FALSE(tee.strips.empty());

          decode::DecodeSettings settings;
          settings.model = &model(ModelId::rh);
          settings.resolutionCode = tee.resolution;
          settings.mediaTypeClass = tee.mediaTypeClass;
          const decode::DecodeResult result = decode::decodeStream(h.output.bytes, settings);
          ASSERT_TRUE(result) << result.error.offset << ": " << result.error.message;
          ASSERT_EQ(result.job.pages.size(), 1u);
          EXPECT_TRUE(result.job.endedNormally);
          const decode::DecodedPage& page = result.job.pages[0];
          EXPECT_EQ(page.dotsOffPage, 0u);

          // What the formatter prints for output line y: at paired
          // resolutions the odd line of the pair, else the line itself.
          const bool paired = formatter::isPairedResolution(tee.resolution);
          auto lineFor = [&](DWORD y) -> const Strip* {
            if (!paired) {
              auto it = tee.strips.find(y);
              return it == tee.strips.end() ? nullptr : &it->second;
            }
            auto odd = tee.strips.find(2 * y + 1);
            if (odd != tee.strips.end()) return &odd->second;
            auto even = tee.strips.find(2 * y);
            return even == tee.strips.end() ? nullptr : &even->second;
          };
          const DWORD lines = (tee.strips.rbegin()->first + 1) / (paired ? 2 : 1) + 1;
          // Rows of each decoded ink, by the formatter's print mode: black
          // only; code 12 takes one row per ink (the core's merged rows);
          // else two bit planes per colour and black (thirteen rows: the
          // even rows, the odd ones stay clear).
          struct InkRows {
            decode::Ink ink;
            std::vector<size_t> rows;
          };
          const decode::Ink colours[3] = {decode::Ink::Cyan, decode::Ink::Magenta, decode::Ink::Yellow};
          std::vector<InkRows> inks;
          if (planes == 1) {
            inks.push_back({decode::Ink::Black, {0}});
          } else if (tee.printMode == 12) {
            for (size_t k = 0; k < 3; ++k) inks.push_back({colours[k], {k}});
            inks.push_back({decode::Ink::Black, {3}});
          } else {
            const size_t step = planes == 13 ? 2 : 1;
            for (size_t k = 0; k < 3; ++k) inks.push_back({colours[k], {2 * k * step, (2 * k + 1) * step}});
            inks.push_back({decode::Ink::Black, {6 * step}});
          }
          auto rowOf = [&](const Strip* s, size_t row) {
            Bytes bits(rowBytes, 0);
            if (s) std::copy_n(s->rows.begin() + static_cast<ptrdiff_t>(row * rowBytes), rowBytes, bits.begin());
            return bits;
          };
          auto holdsDots = [](const Bytes& row) { return std::any_of(row.begin(), row.end(), [](BYTE b) { return b; }); };

          // What each ink's rows print on output line y. exact: the line is
          // known dot for dot; else (two planes a colour, without a merge)
          // the union of the colour's planes bounds what may print.
          struct Want {
            Bytes row;
            bool exact = true;
          };
          // 300 dpi, code 12: a line whose three colours all hold dots
          // prints its black through the colour pen, ORed into each colour.
          const bool composesBlack = tee.resolution == 0 && tee.printMode == 12;
          auto composed = [&](size_t ink, DWORD y) {
            const Strip* s = lineFor(y);
            Bytes row = rowOf(s, inks[ink].rows[0]);
            if (!composesBlack) return row;
            const Bytes black = rowOf(s, inks[3].rows[0]);
            bool folds = holdsDots(black);
            for (size_t k = 0; k < 3 && folds; ++k) folds = holdsDots(rowOf(s, inks[k].rows[0]));
            if (!folds) return row;
            if (ink == 3) return Bytes(rowBytes, 0);
            for (DWORD i = 0; i < rowBytes; ++i) row[i] |= black[i];
            return row;
          };
          // Codes 16 and 17 print a colour's two planes through one pen: an
          // even nozzle takes the colour's second plane, an odd one its
          // first. Where the grid across is finer than the nozzles, each
          // swath prints one sub-row of a line (every subRows-th dot) and a
          // line takes one print per sub-row. At 600 dpi and paired 1200 dpi
          // on documents other than photos the pen merges each pair of lines
          // and a print of either line counts for both. The decoded swaths
          // say where the head stood and which sub-row each printed.
          const bool twoPlanePen = tee.printMode == kModeColour || tee.printMode == kModeColourBlack;
          const bool merges = (tee.resolution == kRes600 || tee.resolution == kRes1200Paired) && twoPlanePen &&
                              tee.documentClass != kPhotoClass;
          const unsigned subRows = std::max(1u, page.dotsAcrossPerInch / kNozzleDpi);
          std::vector<Bytes> printed[3];
          if (planes != 1 && twoPlanePen) {
            // The colour window: the active nozzles centred, moved by the
            // vertical alignment when both pens print.
            const int32_t active = tee.resolution == kRes1200 ? kActiveNozzles1200 : kActiveNozzles;
            int32_t last = kColourNozzles - (kColourNozzles - active) / 2 - 1;
            const int32_t v = std::min(tee.verticalAdj + kVerticalBias, kVerticalMax);
            if (tee.printMode == kModeColourBlack && v < kVerticalCentre) last += (kVerticalCentre - v + 1) / 2;
            if (tee.printMode == kModeColourBlack && v > kVerticalCentre) last -= (v - kVerticalCentre) / 2;
            const int64_t rowsPerNozzle = page.rowsDownPerInch / kNozzleDpi;
            auto stored = [&](size_t ink, size_t second, int64_t row) {
              const size_t plane = inks[ink].rows[second];
              if (!merges) return rowOf(lineFor(static_cast<DWORD>(row)), plane);
              const DWORD even = static_cast<DWORD>(row - row % 2);
              return decode::testing::mergedRowPair(rowOf(lineFor(even), plane), rowOf(lineFor(even + 1), plane),
                                                    subRows);
            };
            std::map<std::tuple<size_t, size_t, int64_t>, unsigned> prints;
            for (auto& rows : printed) rows.assign(lines, Bytes(rowBytes, 0));
            for (const decode::SwathRecord& swath : page.swaths) {
              if (swath.pen != kColourPen) continue;
              const int32_t j = (swath.column % static_cast<int32_t>(subRows) + static_cast<int32_t>(subRows)) %
                                static_cast<int32_t>(subRows);
              for (int32_t n = last - active + 1; n <= last; ++n) {
                const int64_t row = int64_t{n - last} * rowsPerNozzle + swath.planningRow;
                if (row < 0 || row >= lines) continue;
                const size_t second = n % 2 == 0 ? 1 : 0;
                for (size_t k = 0; k < 3; ++k) {
                  const Bytes bits = stored(k, second, row);
                  if (!holdsDots(bits) || prints[{k, second, row}] >= subRows) continue;
                  for (DWORD x = static_cast<DWORD>(j); x < rowBytes * 8; x += subRows)
                    if (bitAt(bits, 0, rowBytes, x)) printed[k][row][x / 8] |= static_cast<BYTE>(0x80 >> x % 8);
                  ++prints[{k, second, row}];
                  if (merges) ++prints[{k, second, row ^ 1}];
                }
              }
            }
          }
          auto wantFor = [&](size_t ink, DWORD y) -> Want {
            const InkRows& rows = inks[ink];
            if (rows.rows.size() == 1) return {composed(ink, y), true};
            if (twoPlanePen) return {printed[ink][y], true};
            // Codes 18 and 19 thin the planes by checkerboards of the pass:
            // the union of a colour's planes bounds what may print.
            Bytes row = rowOf(lineFor(y), rows.rows[0]);
            const Bytes second = rowOf(lineFor(y), rows.rows[1]);
            for (DWORD i = 0; i < rowBytes; ++i) row[i] |= second[i];
            return {row, false};
          };
          uint64_t missing = 0, extra = 0, wanted = 0;
          for (size_t ink = 0; ink < inks.size(); ++ink) {
            const decode::DotPlane& plane = page.plane(inks[ink].ink);
            for (DWORD y = 0; y < lines; ++y) {
              const Want want = wantFor(ink, y);
              for (uint32_t rep = 0; rep < page.rowsPerLine; ++rep) {
                const uint32_t r = y * page.rowsPerLine + rep;
                for (DWORD x = 0; x < rowBytes * 8; ++x) {
                  const bool wants = bitAt(want.row, 0, rowBytes, x);
                  const bool have = plane.test(r, x);
                  wanted += wants;
                  if (have && !wants) ++extra;
                  if (wants && !have && want.exact) ++missing;
                }
              }
            }
          }
          EXPECT_GT(wanted, 0u);
          EXPECT_GT(page.plane(decode::Ink::Black).count() + page.plane(decode::Ink::Cyan).count(), 0u);
          EXPECT_EQ(extra, 0u) << "print mode " << tee.printMode;
          EXPECT_EQ(missing, 0u);
        }
}

}  // namespace
}  // namespace qv::testing
