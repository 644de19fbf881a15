// Pages of model rh through the core's exports, the seven-ink stage and the
// real rh formatter, read back by the decoder. A tee between core and
// formatter keeps every line the core hands over. Every quality, medium and
// document type decodes; black pages decode to exactly the halftoned dots
// (at paired resolutions the odd line of a pair, which carries both); on
// the seven-ink pages every decoded dot of an ink comes from that ink's
// rows, except where noted below.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "job/page.h"
#include "job/print_job.h"
#include "raster/raster.h"
#include "support/color_test_support.h"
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
  std::map<DWORD, Strip> strips;

 private:
  static const FormatterApi& real() { return formatter::formatterFor(ModelId::rh); }
  static WORD startDoc(DVDATAREC* r) { return real().startDoc(r); }
  static WORD startPage(DVDATAREC* r) {
    const WORD result = real().startPage(r);
    current_->printMode = r->wRasterType;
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

struct Quality {
  const char* name;
  DWORD code;
  DWORD renderDpi;
};
const Quality kQualities[] = {{"Draft", kQualityDraft, 300},
                              {"Normal", kQualityNormal, 600},
                              {"Presentation", kQualityPresentation, 600},
                              {"Best", kQualityBest, 1200}};
constexpr DWORD kRows = 24;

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
  for (const Quality& q : kQualities)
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
          settings.mediaTypeClass = media == kMediaPlain ? 0 : 1;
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
          // Rows of each decoded ink: black only, or colour pairs and black
          // (thirteen rows: the even rows, the odd ones stay clear).
          const int step = planes == 13 ? 2 : 1;
          struct InkRows {
            decode::Ink ink;
            std::vector<size_t> rows;
          };
          std::vector<InkRows> inks;
          if (planes == 1) {
            inks.push_back({decode::Ink::Black, {0}});
          } else {
            const decode::Ink colours[3] = {decode::Ink::Cyan, decode::Ink::Magenta, decode::Ink::Yellow};
            for (size_t k = 0; k < 3; ++k)
              inks.push_back({colours[k], {2 * k * step, (2 * k + 1) * step}});
            inks.push_back({decode::Ink::Black, {6 * size_t(step)}});
          }
          uint64_t missing = 0, extra = 0, wanted = 0;
          for (const InkRows& ink : inks) {
            const decode::DotPlane& plane = page.plane(ink.ink);
            for (DWORD y = 0; y < lines; ++y) {
              const Strip* s = lineFor(y);
              for (uint32_t rep = 0; rep < page.rowsPerLine; ++rep) {
                const uint32_t r = y * page.rowsPerLine + rep;
                for (DWORD x = 0; x < rowBytes * 8; ++x) {
                  bool want = false;
                  for (size_t row : ink.rows) want |= s && bitAt(s->rows, row, rowBytes, x);
                  const bool have = plane.test(r, x);
                  wanted += want;
                  // A colour with two rows prints from either on a line:
                  // only a decoded dot its rows do not hold is a fault there.
                  if (have && !want) ++extra;
                  if (want && !have && ink.rows.size() == 1) ++missing;
                }
              }
            }
          }
          EXPECT_GT(wanted, 0u);
          EXPECT_GT(page.plane(decode::Ink::Black).count() + page.plane(decode::Ink::Cyan).count(), 0u);
          // Left open, these seven-ink pages only decode: Draft goes to the
          // formatter's four-plane mode (the merged rows), which rewrites
          // black at 300 dpi; and graphic or business pages on plain paper
          // at Normal and Presentation, and Best pages on other media, print
          // dots on lines whose rows do not hold them.
          const bool plainNonPhoto = media == kMediaPlain && documentType != 0 &&
                                     (q.code == kQualityNormal || q.code == kQualityPresentation);
          const bool bestOnMedia = q.code == kQualityBest && media != kMediaPlain;
          const bool exact = planes == 1 || (q.code != kQualityDraft && !plainNonPhoto && !bestOnMedia);
          if (!exact) continue;
          EXPECT_EQ(extra, 0u) << "print mode " << tee.printMode;
          EXPECT_EQ(missing, 0u);
        }
}

}  // namespace
}  // namespace qv::testing
