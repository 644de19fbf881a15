// Multi-plane halftone kernels: time per pixel-line (one pixel of one output
// line, every plane, sub-dot and pass) on photo-like rows at 2400 and 4800
// pixels, for each kernel and table set as the module dispatches it, with
// the reference beside a few for comparison; and whole colour pages through
// the imaging core's exports into a formatter that only counts strips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "halftone/halftone_cmy.h"
#include "halftone/halftone_cmyk.h"
#include "halftone/halftone_module.h"
#include "halftone/halftone_six.h"
#include "bench_support.h"
#include "imaging/core_api.h"
#include "models/model.h"
#include "platform/machine/test_machine.h"

namespace qv::imaging {
namespace {

using A = Halftone_Algorithm;
constexpr uint32_t kCMY = 1, kCMYK = 2, kSix = 3;
constexpr int kLineVariety = 16;  // distinct input lines cycled through

// Photo-like planes: slow random walks with scattered zeros, each plane its own.
std::vector<uint8_t> Photo_Like_Lines(size_t planes, size_t width) {
  std::mt19937 rng(4242);
  std::vector<uint8_t> lines(kLineVariety * planes * width);
  for (size_t l = 0; l < kLineVariety; ++l)
    for (size_t p = 0; p < planes; ++p) {
      int level = static_cast<int>(rng() % 256);
      uint8_t* row = lines.data() + (l * planes + p) * width;
      for (size_t x = 0; x < width; ++x) {
        level = std::clamp(level + static_cast<int>(rng() % 21) - 10, 0, 255);
        row[x] = rng() % 12 == 0 ? 0 : static_cast<uint8_t>(level);
      }
    }
  return lines;
}

struct Module_Deleter {
  void operator()(Halftone_Module* m) const { Delete_Halftone_Module(m); }
};

size_t Planes_Of(uint32_t ink) { return ink == kCMY ? 3 : ink == kCMYK ? 4 : 6; }
size_t Rows_Of(const Halftone_Module& m) {
  const bool layered = Halftone_Variant(m) != Halftone_Kernel_Variant::Plain;
  switch (m.Ink()) {
    case kCMY: return layered ? 6 : 3;
    case kCMYK: return layered ? 7 : 4;
    default: return layered ? 9 : 6;
  }
}

// `reference` null: the module's own kernel through Halftone_Line.
void Run(benchmark::State& state, uint32_t ink, uint32_t type, uint32_t kind, A algorithm,
         Halftone_Kernel reference) {
  const auto width = static_cast<int32_t>(state.range(0));
  std::unique_ptr<Halftone_Module, Module_Deleter> m(
      Create_Halftone_Module(Halftone_Rules::Family_A(), ink, algorithm, width, type, kind));
  if (!m || !m->Kernel()) {
    state.SkipWithError("set-up refused the combination");
    return;
  }
  const size_t planes = Planes_Of(ink);
  const std::vector<uint8_t> in = Photo_Like_Lines(planes, static_cast<size_t>(width));
  std::vector<uint8_t> out(Rows_Of(*m) * m->Row_Bytes());
  uint32_t line = 0;
  for (auto _ : state) {
    const uint8_t* input = in.data() + (line % kLineVariety) * planes * static_cast<size_t>(width);
    if (reference) {
      m->Noise_Position() = static_cast<uint32_t>(line & 1023);
      reference(*m, input, out.data(), line, 0, width);
    } else {
      m->Halftone_Line(input, out.data(), line, 0, width);
    }
    benchmark::DoNotOptimize(out.data());
    ++line;
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * width,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // One diffusion step is one plane at one sub-dot in one pass.
  const bool diffusion = algorithm == A::Quality_Diffusion_Algorithm || algorithm == A::Speed_Diffusion_Algorithm;
  const int passes = m->Two_Pass() && algorithm == A::Quality_Diffusion_Algorithm ? 2 : 1;
  if (diffusion)
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * m->Dots_Per_Pixel() * passes *
                               static_cast<double>(planes),
                           benchmark::Counter::kIsRate);
  state.counters["table_set"] = m->Table_Set();
  state.counters["sub_dots"] = m->Dots_Per_Pixel();
}

void Args(benchmark::internal::Benchmark* b) { b->Arg(2400)->Arg(4800)->Unit(benchmark::kMicrosecond); }

constexpr uint32_t T1 = kTypeStandard, T3 = kTypeFine;
constexpr A Q = A::Quality_Diffusion_Algorithm, SP = A::Speed_Diffusion_Algorithm, B = A::Bayer_Matrix_Algorithm;

// Three planes. Table set by kind: 6 -> 3, 3 -> 5, 5 -> 8 (two passes), 9 -> 11.
BENCHMARK_CAPTURE(Run, cmy_set3_kind6, kCMY, T1, 6u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_set5_kind3, kCMY, T1, 3u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_set8_kind5, kCMY, T1, 5u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_set11_kind9, kCMY, T1, 9u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_speed_kind6, kCMY, T1, 6u, SP, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_bayer_kind6, kCMY, T1, 6u, B, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_two_bit_set2_kind0, kCMY, T1, 0u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_two_bit_set2_kind10, kCMY, T1, 10u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_mode11_set3, kCMY, T1, 11u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmy_reference_set3_kind6, kCMY, T1, 6u, Q, &Halftone_CMY_Reference)->Apply(Args);

// Four planes; set 7 is type 3 at kind 5.
BENCHMARK_CAPTURE(Run, cmyk_set3_kind6, kCMYK, T1, 6u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_set5_kind3, kCMYK, T1, 3u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_set7_kind5, kCMYK, T3, 5u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_set8_kind5, kCMYK, T1, 5u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_set11_kind8, kCMYK, T1, 8u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_speed_kind6, kCMYK, T1, 6u, SP, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_bayer_kind6, kCMYK, T1, 6u, B, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_two_bit_set2_kind0, kCMYK, T1, 0u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_mode11_set3, kCMYK, T1, 11u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_reference_mode11_set3, kCMYK, T1, 11u, Q, &Halftone_CMYK_Mode_11_Reference)
    ->Apply(Args);
BENCHMARK_CAPTURE(Run, cmyk_reference_set8_kind5, kCMYK, T1, 5u, Q, &Halftone_CMYK_Reference)->Apply(Args);

// Six planes; set 10 at kinds 8 and 9.
BENCHMARK_CAPTURE(Run, six_set3_kind6, kSix, T1, 6u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, six_set5_kind3, kSix, T1, 3u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, six_set8_kind5, kSix, T1, 5u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, six_set10_kind9, kSix, T1, 9u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, six_two_bit_set2_kind0, kSix, T1, 0u, Q, nullptr)->Apply(Args);
BENCHMARK_CAPTURE(Run, six_reference_set3_kind6, kSix, T1, 6u, Q, &Halftone_CMYKcm_Reference)->Apply(Args);

// ---------------------------------------------------------------------------
// Whole pages: a 600-dpi Letter page (5100 x 6600 pixels) of a photo-like
// RGB image through IPCcreate_printer ... IPCend_page, one scan line per band.

// A colour-table block: every entry one smooth ramp per inkset.
std::vector<BYTE> Color_Table_Block() {
  using bench::kTableGrid;
  return bench::colorTableBlock([](DWORD p, DWORD i) {
    const DWORD level = (i / (kTableGrid * kTableGrid)) * (p + 1) + (i / kTableGrid) % kTableGrid + i % kTableGrid;
    return static_cast<BYTE>(level * 255 / (16 * (p + 3)));
  });
}

// Caller codes: quality 2 Normal, 4 Best; media 1 plain, 3 glossy; inkset 2
// CMYK, 3 CMYKcm; document type 1 graphic, 0 photo.
void Colour_Page(benchmark::State& state, DWORD quality, DWORD media, DWORD inkset, DWORD document) {
  constexpr DWORD kDpi = 600;
  constexpr DWORD kWidth = 8 * kDpi + kDpi / 2;  // 8.5 in
  constexpr DWORD kRows = 11 * kDpi;
  platform::ScopedMachine machine;
  const std::vector<BYTE> table = Color_Table_Block();
  std::vector<BYTE> rows(size_t{kLineVariety} * kWidth * 3);
  std::mt19937 rng(99);
  for (size_t l = 0; l < kLineVariety; ++l) {
    int r = 128, g = 128, b = 128;
    for (DWORD x = 0; x < kWidth; ++x) {
      r = std::clamp(r + static_cast<int>(rng() % 9) - 4, 0, 255);
      g = std::clamp(g + static_cast<int>(rng() % 9) - 4, 0, 255);
      b = std::clamp(b + static_cast<int>(rng() % 9) - 4, 0, 255);
      BYTE* px = rows.data() + (l * kWidth + x) * 3;
      px[0] = static_cast<BYTE>(r), px[1] = static_cast<BYTE>(g), px[2] = static_cast<BYTE>(b);
    }
  }
  std::array<BYTE, kAlignmentValueCount> alignment{};
  IPC_Block blk = bench::pageBlock({quality, inkset, media, document, kWidth, kRows}, table, alignment);
  const CoreBinding core{&model(ModelId::kd), &bench::kStripCountingFormatter};
  if (!IPCcreate_printer(core, &blk) || !IPCcreate_job(core, &blk)) {
    state.SkipWithError("core refused the job");
    return;
  }
  bench::gStrips = 0;
  for (auto _ : state)
    bench::sendPage(core, blk, kWidth, kRows, [&](DWORD y) { return rows.data() + (y % kLineVariety) * kWidth * 3; });
  IPCend_job(core, &blk);
  IPCdestroy_printer(core, &blk);
  state.counters["ms_per_page"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["strips_per_page"] = static_cast<double>(bench::gStrips) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(Colour_Page, cmyk_normal_plain, 2, 1, 2, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Colour_Page, cmyk_best_plain, 4, 1, 2, 0)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Colour_Page, cmykcm_best_glossy, 4, 3, 3, 0)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace qv::imaging
