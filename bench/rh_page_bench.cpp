// Pages of the long-head model through the formatter exports and the
// protocol-B writer: a whole page, and its tail alone, where the steps shrink
// towards one row and the swaths come thick and fast.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "formatter/formatter_api.h"

namespace {

using namespace qv;
using namespace qv::formatter;

// Counts the stream's bytes and its swaths (each opens with a swath header).
struct Sink {
  static constexpr BYTE kSwathHeaderLead[4] = {0x1B, 0x2A, 0x14, 0x00};
  uint64_t bytes = 0, swaths = 0;
  static DWORD write(void* context, const BYTE* data, DWORD length) {
    auto* s = static_cast<Sink*>(context);
    s->bytes += length;
    if (length >= 4 && std::equal(data, data + 4, kSwathHeaderLead)) ++s->swaths;
    return length;
  }
};

constexpr WORD kWidth = 2400;        // 8 inches in 1/300 inch
constexpr DWORD kPageLength = 3000;  // 10 inches in 1/300 inch
constexpr int kPatterns = 32;        // distinct lines the page cycles through

// Qualities and media of the resolution codes: 1200 (code 2), 2400 paired
// (code 7) and 2400 (code 8), colour with black.
struct Mode {
  BYTE quality, mediaType;
  int32_t resolution;
};
constexpr Mode kModes[] = {{4, 1, kRes1200}, {5, 0, kRes2400Paired}, {5, 1, kRes2400Media}};

struct Lines {
  DWORD stride = 0;
  std::vector<std::vector<BYTE>> patterns;
  explicit Lines(BYTE multiplier) : stride(DWORD{kWidth} / 8 * multiplier) {
    std::mt19937 rng(11);
    for (int i = 0; i < kPatterns; ++i) {
      std::vector<BYTE> line(size_t{stride} * 7, 0);
      for (auto& b : line)
        if (rng() % 4 == 0) b = static_cast<BYTE>(rng());
      patterns.push_back(std::move(line));
    }
  }
};

// Prints one page whose lines from fromFraction of it on hold dots; false when
// the formatter refused the document or the page.
bool printPage(const Mode& mode, const Lines& lines, double fromFraction, Sink& sink) {
  const ModelDescriptor& rh = model(ModelId::rh);
  DVDATAREC r = {};
  r.pfnOutput = Sink::write;
  r.pOutputContext = &sink;
  r.wSwathWidth = kWidth;
  r.dwBottomRasterLineNumber = kPageLength;
  r.dwPaperWidth = 2550;
  r.bQuality = mode.quality;
  r.bMediaType = mode.mediaType;
  r.bColorPlanes = 4;
  r.bBitsPerPixel = 1;
  r.bCompress = 1;
  r.bVerticalAdj = 4;
  r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = r.bColorBidiDraftAlign = r.bMonoBidiDraftAlign = 10;
  r.bBlackSkewAdjust = 2;
  if (FCStartDoc(rh, &r) != 1 || FCStartPage(rh, &r) != 1) {
    FCEndDoc(rh, &r);
    return false;
  }
  // Every line the page accepts; a paired page takes two input lines for each.
  const DWORD outputLines = kPageLength * linesPerGridLine(mode.resolution);
  const DWORD inputLines = isPairedResolution(mode.resolution) ? outputLines * 2 : outputLines;
  const auto first = static_cast<DWORD>(inputLines * fromFraction);
  for (DWORD y = first; y < inputLines; ++y) {
    const std::vector<BYTE>& line = lines.patterns[y % kPatterns];
    FCOutputStrip(rh, &r, line.data(), y, 0, lines.stride);
  }
  FCEndPage(rh, &r);
  FCEndDoc(rh, &r);
  return true;
}

void runPages(benchmark::State& state, double fromFraction) {
  const Mode& mode = kModes[state.range(0)];
  const Lines lines(mode.quality == 5 ? 8 : 4);
  Sink sink;
  for (auto _ : state) {
    if (!printPage(mode, lines, fromFraction, sink)) {
      state.SkipWithError("the formatter refused the page");
      return;
    }
  }
  state.counters["swaths/page"] = benchmark::Counter(static_cast<double>(sink.swaths), benchmark::Counter::kAvgIterations);
  state.counters["bytes/page"] = benchmark::Counter(static_cast<double>(sink.bytes), benchmark::Counter::kAvgIterations);
}

// A whole 8 × 10-inch page.
void BM_RhPage(benchmark::State& state) { runPages(state, 0.0); }
// The last half inch of the same page: the end-of-page steps.
void BM_RhPageTail(benchmark::State& state) { runPages(state, 0.95); }

BENCHMARK(BM_RhPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RhPageTail)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
