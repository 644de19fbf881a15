// A page's stages side by side give the bytes of the stages one after
// another: pages of every printing model, through the core's exports and
// the real formatter, with one thread and with several, compared byte for
// byte. And a stage that fails stops the others: a receiver that takes no
// more bytes, a formatter that throws, a printer destroyed mid-page.
// Kept small: it also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "formatter/formatter_api.h"
#include "job/inkjet_printer.h"
#include "support/color_test_support.h"
#include "support/core_harness.h"

namespace qv::testing {
namespace {

using Bytes = std::vector<BYTE>;

// Enough rows for many batches, a white gap the caller leaves out, and a
// second page; narrow, so the page stays quick. A tall page holds more rows
// than the stages hold at once.
constexpr DWORD kRows = 150, kTallRows = 1200, kGapFrom = 60, kGapTo = 90, kWidth = 480, kPages = 2;

void scenePixel(DWORD x, DWORD y, BYTE* rgb) {
  const DWORD grain = (x * 2654435761u ^ y * 40503u) >> 27;
  rgb[0] = BYTE((x * 255 / kWidth + grain) & 0xFF);
  rgb[1] = BYTE((y * 5 + x / 16 + grain) & 0xFF);
  rgb[2] = BYTE((255 - x * 200 / kWidth + y) & 0xFF);
  if ((x + 2 * y) % 61 < 4) rgb[0] = rgb[1] = rgb[2] = 0;
}

struct Sink {
  Bytes bytes;
  size_t limit = SIZE_MAX;      // bytes taken at most; the write that passes it takes none
  size_t offeredAfterRefusal = 0;
  bool refused = false;
};

DWORD sinkWrite(void* context, const BYTE* data, DWORD length) {
  auto& s = *static_cast<Sink*>(context);
  if (s.refused || s.bytes.size() + length > s.limit) {
    s.refused = true;
    s.offeredAfterRefusal += length;
    return 0;
  }
  s.bytes.insert(s.bytes.end(), data, data + length);
  return length;
}

struct ThreadsCase {
  const char* name;
  ModelId model;
  DWORD quality, media, inkset;
  bool borderless;  // family A only
};

const ThreadsCase kCases[] = {
    {"kd_normal_plain_cmyk", ModelId::kd, kQualityNormal, kMediaPlain, kInkCMYK, false},
    {"kd_best_glossy_six_borderless", ModelId::kd, kQualityBest, kMediaGlossy, kInkCMYKcm, true},
    {"kf_normal_glossy_six", ModelId::kf, kQualityNormal, kMediaGlossy, kInkCMYKcm, false},
    {"kf_draft_plain_cmy", ModelId::kf, kQualityDraft, kMediaPlain, kInkCMY, false},
    {"rh_best_plain_seven", ModelId::rh, kQualityBest, kMediaPlain, kInkCMYK, false},
    {"rj_normal_plain_cmyk", ModelId::rj, kQualityNormal, kMediaPlain, kInkCMYK, false},
    {"rn_presentation_plain_black", ModelId::rn, kQualityPresentation, kMediaPlain, kInkBlack, false},
};

// Prints the case's pages with `threads` threads into `sink`; `formatter`
// replaces the model's own. Returns the results of every call in order.
struct Run {
  const FormatterApi* formatter = nullptr;  // the model's own when null
  DWORD rows = kRows;
  bool destroyMidPage = false;
};

// Prints the case's pages with `threads` threads into `sink`. Returns the
// results of every call in order.
template <class Family>
std::vector<BYTE> printPages(const ThreadsCase& c, unsigned threads, Sink& sink, const Run& run) {
  CoreHarness<Family> h(ColorDataKind::Good, c.model);
  h.core = {&model(c.model), run.formatter ? run.formatter : &formatter::formatterFor(c.model)};
  h.callback = {&sinkWrite, &sink};
  // The model's own colour data: the pages hold colour and real ink.
  const std::string path = imaging::testing::Color_Data_Path(std::string(model(c.model).prefix), 1);
  h.path.fill(0);
  std::copy(path.begin(), path.end(), h.path.begin());
  h.b.dwQuality = c.quality;
  h.b.dwInkset = c.inkset;
  std::vector<BYTE> results;
  results.push_back(imaging::IPCcreate_printer(h.core, &h.b));
  if (h.b.pPrinter == nullptr) return results;
  static_cast<imaging::Inkjet_Printer*>(h.b.pPrinter)->Set_Page_Threads(threads);
  results.push_back(h.createJob());
  const DWORD dpi = c.quality == kQualityDraft ? 300 : 600;
  std::vector<BYTE> pixels(size_t{kWidth} * 3);
  for (DWORD page = 0; page < kPages; ++page) {
    h.setPage(dpi);
    h.b.dwMediaType = c.media;
    if constexpr (Family::kIsA) h.b.bBorderless = c.borderless ? 1 : 0;
    results.push_back(h.startPage());
    for (DWORD y = 0; y < run.rows; ++y) {
      if (y >= kGapFrom && y < kGapTo) continue;
      for (DWORD x = 0; x < kWidth; ++x) scenePixel(x, y + 7 * page, &pixels[3 * x]);
      h.b.pBandData = pixels.data();
      h.b.dwBandHeight = 1;
      h.b.dwBandLength = kWidth;
      h.b.dwBandRowBytes = kWidth * 3;
      h.b.dwColorMode = 1;
      h.b.dwBandY = y;
      results.push_back(h.sendImage());
      if (run.destroyMidPage && y == run.rows / 2) {
        h.destroyPrinter();
        return results;
      }
    }
    results.push_back(h.endPage());
  }
  results.push_back(h.endJob());
  return results;
}

std::vector<BYTE> printCase(const ThreadsCase& c, unsigned threads, Sink& sink, const Run& run = {}) {
  return model(c.model).coreRecord == CoreRecord::IPC_Block ? printPages<FamilyA>(c, threads, sink, run)
                                                            : printPages<FamilyB>(c, threads, sink, run);
}

bool allSucceeded(const std::vector<BYTE>& results) {
  return std::all_of(results.begin(), results.end(), [](BYTE r) { return r == 1; });
}

// The model's formatter, counting its strips; its strip call throws from
// strip gThrowFrom on.
std::atomic<int> gStrips{0};
int gThrowFrom = INT32_MAX;
const FormatterApi* gReal = nullptr;
WORD countedStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end) {
  if (++gStrips >= gThrowFrom) throw std::bad_alloc();
  return gReal->outputStrip(r, line, y, first, end);
}
FormatterApi countingFormatter(ModelId m, int throwFrom) {
  gReal = &formatter::formatterFor(m);
  gStrips = 0;
  gThrowFrom = throwFrom;
  FormatterApi api = *gReal;
  api.outputStrip = &countedStrip;
  return api;
}

TEST(PageThreads, OneThreadAndSeveralGiveTheSameBytesOnEveryModel) {
  for (const ThreadsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Sink one;
    const std::vector<BYTE> oneResults = printCase(c, 1, one);
    ASSERT_TRUE(allSucceeded(oneResults));
    ASSERT_GT(one.bytes.size(), 10000u);
    // One converter beside the halftone and the formatter, and several.
    for (unsigned threads : {3u, 6u}) {
      SCOPED_TRACE(threads);
      Sink many;
      EXPECT_EQ(printCase(c, threads, many), oneResults);
      EXPECT_TRUE(many.bytes == one.bytes) << "streams of " << one.bytes.size() << " and " << many.bytes.size()
                                           << " bytes differ";
    }
  }
}

TEST(PageThreads, AReceiverThatTakesNoMoreStopsEveryStage) {
  const ThreadsCase& c = kCases[0];
  Sink whole;
  FormatterApi counting = countingFormatter(c.model, INT32_MAX);
  printCase(c, 1, whole, {&counting, kTallRows});
  const int allStrips = gStrips.load();
  // The receiver takes the document's start and nothing of the pages.
  Sink cut;
  cut.limit = 1;
  counting = countingFormatter(c.model, INT32_MAX);
  const std::vector<BYTE> results = printCase(c, 6, cut, {&counting, kTallRows});
  ASSERT_TRUE(cut.refused);
  // The stages stopped soon after: the strips under way when the refusal
  // came, not the rest of the rows.
  EXPECT_LT(gStrips.load(), allStrips / 2);
  // The calls answer as on one thread: the receiver's refusal is the caller's to learn.
  Sink cutOnOne;
  cutOnOne.limit = 1;
  EXPECT_EQ(results, printCase(c, 1, cutOnOne, {nullptr, kTallRows}));
}

TEST(PageThreads, AStageThatThrowsFailsTheCallerAndStopsTheOthers) {
  const ThreadsCase& c = kCases[0];
  const FormatterApi throwing = countingFormatter(c.model, 10);
  Sink sink;
  const std::vector<BYTE> results = printCase(c, 6, sink, {&throwing});
  // Created, job, page: then the page's calls; the failure reaches the
  // caller at a later row or at the page's end, and the job still ends.
  ASSERT_GE(results.size(), 4u);
  EXPECT_TRUE(allSucceeded({results.begin(), results.begin() + 3}));
  EXPECT_NE(std::find(results.begin() + 3, results.end(), BYTE{0}), results.end());
  EXPECT_EQ(results.back(), 1) << "the job ends";
  // The stage that threw stopped: no strip after the one that threw, on
  // either page (the second page's first strip throws again).
  EXPECT_EQ(gStrips.load(), 11);
}

TEST(PageThreads, APrinterDestroyedMidPageStopsItsStages) {
  for (unsigned threads : {1u, 6u}) {
    SCOPED_TRACE(threads);
    Sink sink;
    EXPECT_TRUE(allSucceeded(printCase(kCases[4], threads, sink, {nullptr, kRows, true})));
  }
}

}  // namespace
}  // namespace qv::testing
