// Formatter speed: storing a line with de-interleaving, and whole family-A
// pages through the exports into a writer that only counts the swaths.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "planning/byte_ring.h"
#include "formatter_job.h"
#include "global_memory.h"
#include "planning/row_slot.h"
#include "formatter/formatter_api.h"

namespace {

using namespace qv::formatter;

// Line bytes of one plane at 4800 dpi across on an 8-inch line.
constexpr WORD kLineBytes = 4800;

void BM_StoreLine(benchmark::State& state) {
  const BYTE k = static_cast<BYTE>(state.range(0));
  std::mt19937 rng(3);
  std::vector<BYTE> line(kLineBytes);
  for (auto& b : line) b = static_cast<BYTE>(rng());
  ByteRing store;
  if (!store.Configure(kLineBytes, 64, 4)) {
    state.SkipWithError("no memory");
    return;
  }
  RowSlot slot;
  DWORD row = 0;
  for (auto _ : state) {
    slot.Store(store, row++, static_cast<WORD>(kLineBytes / k), k, line.data(), line.data() + kLineBytes, line.data(),
               line.data() + kLineBytes);
    benchmark::DoNotOptimize(slot.First());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreLine)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

int swathsWritten = 0;

class CountingWriter final : public CommandWriter {
 public:
  int32_t EndPage(void*) override { return 0; }
  int32_t EndDoc(void*, BYTE) override { return 0; }
  int32_t StartPage(PageSetup&, void*, DV_OUTPUT_FN, WORD) override { return 0; }
  int32_t StartDoc(const BYTE*, void*, DV_OUTPUT_FN, BYTE) override { return 0; }
  bool IsSwathTooDense(const SwathDescriptor&, DWORD, DWORD) override { return false; }
  void SplitSwath(SwathDescriptor&, DWORD, DWORD) override {}
  void SetDensityCheck(BYTE) override {}
  void SetBlackSkewPattern(DWORD) override {}
  void SetBlackSkewAdjust(DWORD) override {}
  int32_t OutputSwath(SwathDescriptor&, void*, DWORD, DWORD) override {
    ++swathsWritten;
    return 0;
  }
};

CommandWriter* makeCountingWriter(const qv::ModelDescriptor&) { return globalNew<CountingWriter>(); }

enum Density { kBlank, kText, kRandomHalf };

// A letter page (8 × 11 inches) at 600 dpi in CMYK.
struct PageImage {
  static constexpr WORD kWidth = 2400;
  static constexpr DWORD kLines = 6600;
  static constexpr int kPlanes = 4;
  DWORD stride = kWidth * 2 / 8;
  std::vector<std::vector<BYTE>> lines;
  std::vector<std::pair<DWORD, DWORD>> spans;

  explicit PageImage(Density density) {
    std::mt19937 rng(5);
    for (DWORD y = 0; y < kLines; ++y) {
      std::vector<BYTE> bytes(size_t{stride} * kPlanes, 0);
      DWORD first = 0, end = 0;
      if (density == kRandomHalf) {
        for (auto& b : bytes) b = static_cast<BYTE>(rng());
        end = stride;
      } else if (density == kText && (y / 24) % 3 != 2 && y % 24 < 18) {
        // Lines of black text with a little colour, 36 points high with leading.
        first = 75;
        end = stride - 75;
        for (DWORD b = first; b < end; ++b) {
          if (rng() % 3 == 0) bytes[3 * stride + b] = static_cast<BYTE>(rng());
          if (rng() % 40 == 0) bytes[rng() % 3 * stride + b] = static_cast<BYTE>(rng());
        }
      }
      lines.push_back(std::move(bytes));
      spans.emplace_back(first, end);
    }
  }
};

void BM_FamilyAPage(benchmark::State& state) {
  const PageImage page(static_cast<Density>(state.range(0)));
  const qv::ModelDescriptor& kf = qv::model(qv::ModelId::kf);
  int swaths = 0;
  for (auto _ : state) {
    DVDATAREC r = {};
    r.wSwathWidth = PageImage::kWidth;
    r.bQuality = 2;
    r.bColorPlanes = PageImage::kPlanes;
    r.bBitsPerPixel = 1;
    r.bCompress = 1;
    r.bVerticalAdj = r.bHorizontalAdj = 7;
    r.bColorBidiAlign = r.bMonoBidiAlign = 10;
    r.dwBottomRasterLineNumber = 3300;
    swathsWritten = 0;
    startDocWith(kf, &r, makeCountingWriter);
    FCStartPage(kf, &r);
    for (DWORD y = 0; y < PageImage::kLines; ++y)
      if (page.spans[y].second > page.spans[y].first)
        FCOutputStrip(kf, &r, page.lines[y].data(), y, page.spans[y].first, page.spans[y].second);
    FCEndPage(kf, &r);
    FCEndDoc(kf, &r);
    swaths = swathsWritten;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * PageImage::kLines,
                                                 benchmark::Counter::kIsRate);
  state.counters["swaths/page"] = swaths;
}
BENCHMARK(BM_FamilyAPage)->Arg(kBlank)->Arg(kText)->Arg(kRandomHalf)->Unit(benchmark::kMillisecond);

}  // namespace
