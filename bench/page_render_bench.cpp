// The picture of a printed page, as the preview and the simulated printer
// draw it: a Letter page at 600 dpi, four inks in a dispersed pattern at
// about a third of the cells each (a dense photograph), read into the
// 150-dpi preview.
//
//   BM_RenderLetterPage    renderPage over the whole sheet
//   BM_RenderFineGridPatch a 2 x 2 in patch of a 2400 x 1200 page (seven-ink
//                          Best on glossy), whose drops are larger than
//                          their cells and land partly in the next pixel
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "decode/decoder.h"
#include "decode/page_render.h"

namespace {

using qv::decode::DecodedPage;

constexpr uint32_t kDpi = 600, kWidth = 8 * kDpi + kDpi / 2, kHeight = 11 * kDpi;
constexpr size_t kInks = 4;

// A page of `across` x `down` dpi whose every ink holds a dot in about one
// cell in `oneIn`, at random.
DecodedPage randomPage(uint32_t across, uint32_t down, uint32_t columns, uint32_t rows, uint32_t oneIn,
                       uint32_t seed) {
  DecodedPage p;
  p.dotsAcrossPerInch = across;
  p.rowsDownPerInch = down;
  p.sheetColumns = columns;
  p.sheetRows = rows;
  std::mt19937 noise(seed);
  std::uniform_int_distribution<uint32_t> pick(0, oneIn - 1);
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < columns; ++c)
      for (size_t i = 0; i < kInks; ++i)
        if (pick(noise) == 0) p.planes[i].set(r, c);
  return p;
}

const DecodedPage& letterPage() {
  static const DecodedPage page = randomPage(kDpi, kDpi, kWidth, kHeight, 3, 7);
  return page;
}

void BM_RenderLetterPage(benchmark::State& state) {
  const DecodedPage& page = letterPage();
  qv::decode::PictureFrame frame = qv::decode::ownFrame(page);
  frame.pixelsPerInch = 150;
  frame.width = kWidth / 4;
  frame.height = kHeight / 4;
  for (auto _ : state) benchmark::DoNotOptimize(qv::decode::renderPage(page, frame));
}
BENCHMARK(BM_RenderLetterPage)->Unit(benchmark::kMillisecond);

constexpr uint32_t kFineAcross = 2400, kFineDown = 1200, kFineInches = 2;

// The sparse dots of the larger drops: about one cell in eight each.
const DecodedPage& fineGridPatch() {
  static const DecodedPage page =
      randomPage(kFineAcross, kFineDown, kFineInches * kFineAcross, kFineInches * kFineDown, 8, 11);
  return page;
}

void BM_RenderFineGridPatch(benchmark::State& state) {
  const DecodedPage& page = fineGridPatch();
  qv::decode::PictureFrame frame;
  frame.pixelsPerInch = 150;
  frame.width = frame.height = kFineInches * 150;
  for (auto _ : state) benchmark::DoNotOptimize(qv::decode::renderPage(page, frame));
}
BENCHMARK(BM_RenderFineGridPatch)->Unit(benchmark::kMillisecond);

}  // namespace
