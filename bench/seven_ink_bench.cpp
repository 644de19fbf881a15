// The seven-ink stage of model rh: each kernel in time per dot step (one dot
// of one plane; a two-pass line counts both passes), fast and reference, and
// whole Letter pages through the core's exports at Presentation and Best
// with the generated colour data and a formatter that only counts strips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "halftone7/seven_ink_halftone_module.h"
#include "imaging/core_api.h"
#include "models/model.h"
#include "platform/machine/test_machine.h"

#ifndef QV_BENCH_DRIVER_DIR
#define QV_BENCH_DRIVER_DIR "drivers"
#endif

namespace {

namespace im = qv::imaging;

// A smooth photo-like line of seven planes with grain and white gaps.
std::vector<uint8_t> inputLine(int width, uint32_t line) {
  std::vector<uint8_t> in(size_t{im::kSevenInkPlanes} * static_cast<size_t>(width));
  for (int p = 0; p < im::kSevenInkPlanes; ++p)
    for (int x = 0; x < width; ++x) {
      const double t = double(x) / width;
      const double v = 127.5 + 127.5 * std::sin(6.283 * (t * (p + 1) + 0.01 * line));
      const bool white = (x / 300 + p) % 5 == 0;
      in[size_t(p) * size_t(width) + size_t(x)] = white ? 0 : static_cast<uint8_t>(v);
    }
  return in;
}

double dotStepsPerLine(const im::Seven_Ink_Halftone_Module& m) {
  const im::Seven_Ink_Layout& l = m.Layout();
  if (l.upscales) return l.lanes * 1.5 * m.Width();
  const int passes = m.Two_Pass() && l.honours_two_pass ? 2 : 1;
  return double(l.lanes) * m.Width() * m.Dots_Per_Pixel() * passes;
}

// `blank`: the line's right half holds no ink in any plane, as beside a
// picture narrower than the paper.
void BM_Kernel(benchmark::State& state, uint32_t mode, int32_t kind, int16_t width, qv::KernelPath path,
               bool blank = false) {
  auto m = im::Create_Seven_Ink_Module(0, width, mode, kind, path);
  if (!m) {
    state.SkipWithError("no module");
    return;
  }
  std::vector<std::vector<uint8_t>> lines;
  for (uint32_t y = 0; y < 16; ++y) {
    lines.push_back(inputLine(width, y));
    if (blank)
      for (int p = 0; p < im::kSevenInkPlanes; ++p)
        std::fill_n(lines.back().begin() + p * width + width / 2, width - width / 2, uint8_t{0});
  }
  std::vector<uint8_t> out(m->Output_Bytes() + 1);
  uint32_t line = 0;
  for (auto _ : state) {
    m->Halftone_Line(lines[line & 15].data(), out.data(), line, 0, width);
    benchmark::DoNotOptimize(out.data());
    ++line;
  }
  state.counters["ns_per_dot_step"] =
      benchmark::Counter(dotStepsPerLine(*m) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

#define QV_KERNEL(name, mode, kind, width)                                                           \
  BENCHMARK_CAPTURE(BM_Kernel, name##_fast, mode, kind, width, qv::KernelPath::Fast);               \
  BENCHMARK_CAPTURE(BM_Kernel, name##_reference, mode, kind, width, qv::KernelPath::Reference)

QV_KERNEL(seven_planes_mode2_normal, 2, 1, 4800);
QV_KERNEL(seven_planes_mode5_presentation, 5, 2, 4800);
QV_KERNEL(seven_planes_mode9_best, 9, 6, 9600);
BENCHMARK_CAPTURE(BM_Kernel, seven_planes_mode9_best_half_blank_fast, 9, 6, 9600, qv::KernelPath::Fast, true);
BENCHMARK_CAPTURE(BM_Kernel, seven_planes_mode2_normal_half_blank_fast, 2, 1, 4800, qv::KernelPath::Fast, true);
QV_KERNEL(four_merged_mode0_draft, 0, 0, 2400);
QV_KERNEL(thirteen_rows_mode3, 3, 1, 4800);
QV_KERNEL(single_plane_mode12, 12, 1, 4800);
QV_KERNEL(single_plane_mode18_best, 18, 6, 9600);
BENCHMARK_CAPTURE(BM_Kernel, upscale_seven_a_mode7, 7, 2, 4800, qv::KernelPath::Reference);
BENCHMARK_CAPTURE(BM_Kernel, upscale_seven_b_mode8, 8, 2, 4800, qv::KernelPath::Reference);
BENCHMARK_CAPTURE(BM_Kernel, upscale_single_mode16, 16, 2, 4800, qv::KernelPath::Reference);

// ---------------------------------------------------------------- pages

constexpr DWORD kQualityPresentation = 3, kQualityBest = 4;
constexpr DWORD kInkSeven = 2;
constexpr DWORD kMediaPlain = 1, kMediaGlossy = 3;
constexpr DWORD kPaperLetter = 1;

struct Page_Settings {
  DWORD quality;
  DWORD media;
  DWORD renderDpi;
  DWORD linesPerRow;
};

void BM_RhPage(benchmark::State& state, Page_Settings s) {
  qv::platform::ScopedMachine machine;
  const char* dir = std::getenv("QV_DRIVER_DIR");
  const std::string path = std::string(dir && *dir ? dir : QV_BENCH_DRIVER_DIR) + "/qvrhclr1.dll";
  std::array<char, kColorDataPathBytes> pathBytes{};
  std::array<BYTE, kAlignmentValueCount> alignment{};
  if (path.size() >= pathBytes.size()) {
    state.SkipWithError("colour-data path too long");
    return;
  }
  std::copy(path.begin(), path.end(), pathBytes.begin());
  const im::CoreBinding core{&qv::model(qv::ModelId::rh), &qv::bench::kStripCountingFormatter};
  const DWORD width = 8 * s.renderDpi, height = 10 * s.renderDpi;
  // A photo-like page: smooth colour gradients.
  std::vector<BYTE> rows(size_t{width} * 3 * 64);
  for (DWORD y = 0; y < 64; ++y)
    for (DWORD x = 0; x < width; ++x) {
      BYTE* p = rows.data() + (size_t{y} * width + x) * 3;
      const double t = double(x) / width;
      p[0] = static_cast<BYTE>(127 + 127 * std::sin(6.283 * t + 0.1 * y));
      p[1] = static_cast<BYTE>(127 + 127 * std::sin(6.283 * t * 2 + 2.1));
      p[2] = static_cast<BYTE>(127 + 127 * std::cos(6.283 * t * 3 + 0.05 * y));
    }
  bool ok = true;
  for (auto _ : state) {
    Output_Callback callback{[](void*, const BYTE*, DWORD n) { return n; }, nullptr};
    IPC_Block_B b{};
    b.pAlignmentValues = alignment.data();
    b.pColorDataPath = pathBytes.data();
    b.pOutputCallback = &callback;
    b.dwQuality = s.quality;
    b.dwInkset = kInkSeven;
    ok = im::IPCcreate_printer(core, &b) == 1;
    b.dwPaperSize = kPaperLetter;
    b.dwMediaType = s.media;
    b.dwRightMargin = width;
    b.dwBottomMargin = height;
    ok = ok && im::IPCcreate_job(core, &b) == 1 && im::IPCstart_page(core, &b) == 1;
    for (DWORD y = 0; ok && y < height; ++y) {
      b.pBandData = rows.data() + size_t{y % 64} * width * 3;
      b.dwBandHeight = 1;
      b.dwBandLength = width;
      b.dwBandRowBytes = width * 3;
      b.dwBandY = y;
      ok = im::IPCsend_rgb_image(core, &b) == 1;
    }
    ok = im::IPCend_page(core, &b) == 1 && ok;
    ok = im::IPCend_job(core, &b) == 1 && ok;
    im::IPCdestroy_printer(core, &b);
    if (!ok) break;
  }
  if (!ok) {
    state.SkipWithError("the core refused the page");
    return;
  }
  // Seven planes, two dots per pixel; Best diffuses every line twice.
  const double passes = s.quality == kQualityBest ? 2 : 1;
  const double steps = double(height) * s.linesPerRow * width * 2 * passes * im::kSevenInkPlanes;
  state.counters["dot_steps"] = steps;
  state.counters["ns_per_dot_step"] =
      benchmark::Counter(steps * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_RhPage, presentation_plain, Page_Settings{kQualityPresentation, kMediaPlain, 600, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RhPage, best_plain, Page_Settings{kQualityBest, kMediaPlain, 1200, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RhPage, best_glossy, Page_Settings{kQualityBest, kMediaGlossy, 1200, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
