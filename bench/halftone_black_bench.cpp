// Single-plane halftone kernels: time per pixel-line (one pixel of one
// output line, all its sub-dots and passes) on a photo-like row, at 2400
// and 4800 pixels. Each kernel runs as the module dispatches it; the
// reference is timed beside the fast quality kernel for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "halftone/halftone_black.h"
#include "halftone/halftone_module.h"

namespace qv::imaging {
namespace {

using A = Halftone_Algorithm;

std::vector<uint8_t> Photo_Like_Row(size_t width) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> row(width);
  int level = 128;
  for (auto& v : row) {
    level = std::clamp(level + static_cast<int>(rng() % 21) - 10, 0, 255);
    v = rng() % 12 == 0 ? 0 : static_cast<uint8_t>(level);
  }
  return row;
}

struct Module_Deleter {
  void operator()(Halftone_Module* m) const { Delete_Halftone_Module(m); }
};

void Run(benchmark::State& state, A algorithm, uint32_t kind, bool reference) {
  const auto width = static_cast<int32_t>(state.range(0));
  std::unique_ptr<Halftone_Module, Module_Deleter> m(
      Create_Halftone_Module(Halftone_Rules::Family_A(), 0, algorithm, width, kTypeStandard, kind));
  if (!m) {
    state.SkipWithError("set-up refused the combination");
    return;
  }
  const std::vector<uint8_t> in = Photo_Like_Row(static_cast<size_t>(width));
  std::vector<uint8_t> out(m->Row_Bytes());
  uint32_t line = 0;
  for (auto _ : state) {
    if (reference) {
      m->Noise_Position() = line & 1023;
      Halftone_Black_Reference(*m, in.data(), out.data(), line, 0, width);
    } else {
      m->Halftone_Line(in.data(), out.data(), line, 0, width);
    }
    benchmark::DoNotOptimize(out.data());
    ++line;
  }
  // Reported as ns per pixel-line: the inverted rate of pixels per second.
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * width,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Args(benchmark::internal::Benchmark* b) { b->Arg(2400)->Arg(4800)->Unit(benchmark::kMicrosecond); }

// Draft (kind 6): one dot per pixel.
BENCHMARK_CAPTURE(Run, bayer_kind6, A::Bayer_Matrix_Algorithm, 6u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, cluster_kind6, A::Cluster_Matrix_Algorithm, 6u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, speed_kind6, A::Speed_Diffusion_Algorithm, 6u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, quality_kind6, A::Quality_Diffusion_Algorithm, 6u, false)->Apply(Args);
// Normal (kind 0), Presentation (kind 3, two sub-dots), Best (kind 5, four sub-dots, two passes).
BENCHMARK_CAPTURE(Run, quality_kind0, A::Quality_Diffusion_Algorithm, 0u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, quality_kind3, A::Quality_Diffusion_Algorithm, 3u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, quality_kind5_two_pass, A::Quality_Diffusion_Algorithm, 5u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, speed_kind5, A::Speed_Diffusion_Algorithm, 5u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, quality_kind4_two_pass, A::Quality_Diffusion_Algorithm, 4u, false)->Apply(Args);
BENCHMARK_CAPTURE(Run, reference_quality_kind0, A::Quality_Diffusion_Algorithm, 0u, true)->Apply(Args);
BENCHMARK_CAPTURE(Run, reference_quality_kind5, A::Quality_Diffusion_Algorithm, 5u, true)->Apply(Args);

}  // namespace
}  // namespace qv::imaging
