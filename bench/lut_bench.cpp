// LUT colour engine throughput (Mpixel/s) on an 8-inch 600-dpi row: a
// photo-like row (smooth gradients with grain, so most pixels miss the
// cache) and flat graphics (a few solid colours, served by the cache); the
// plain reference alongside for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "colour/lut_engine.h"

namespace {

using namespace qv::imaging;

constexpr WORD kWidth = 4800;

std::vector<BYTE> smoothTable(DWORD planes) {
  std::vector<BYTE> t(planes * kLutPlaneBytes);
  for (DWORD p = 0; p < planes; ++p)
    for (DWORD n = 0; n < kLutPlaneBytes; ++n) {
      const DWORD i0 = n / 289, i1 = n / 17 % 17, i2 = n % 17;
      t[p * kLutPlaneBytes + n] = BYTE((i0 * (p % 3 == 0 ? 9 : 3) + i1 * (p % 3 == 1 ? 9 : 3) +
                                        i2 * (p % 3 == 2 ? 9 : 3)) * 255 / (16 * 15));
    }
  return t;
}

std::vector<BYTE> photoRow() {
  std::mt19937 rng(1);
  std::vector<BYTE> px(3 * kWidth);
  for (int k = 0; k < kWidth; ++k) {
    const double x = k / double(kWidth);
    const int grain = int(rng() % 9) - 4;
    px[3 * k] = BYTE(std::clamp(int(128 + 100 * std::sin(6.0 * x)) + grain, 0, 255));
    px[3 * k + 1] = BYTE(std::clamp(int(90 + 80 * std::cos(4.0 * x)) + grain, 0, 255));
    px[3 * k + 2] = BYTE(std::clamp(int(60 + 150 * x) + grain, 0, 255));
  }
  return px;
}

std::vector<BYTE> flatRow() {
  const BYTE colours[4][3] = {{255, 255, 255}, {0, 0, 0}, {200, 30, 40}, {20, 60, 180}};
  std::vector<BYTE> px(3 * kWidth);
  for (int k = 0; k < kWidth; ++k) {
    const BYTE* c = colours[(k / 600) % 4];
    for (int b = 0; b < 3; ++b) px[3 * k + b] = c[b];
  }
  return px;
}

// A band of a photograph as the page benchmark prints it: coarser grain
// than photoRow and a different row each time, so the cache holds what a
// page leaves in it rather than one row's colours.
constexpr int kPhotoRows = 64;
std::vector<BYTE> photoBand() {
  const auto hash = [](uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
  };
  std::vector<BYTE> px(3 * size_t(kWidth) * kPhotoRows);
  for (int y = 0; y < kPhotoRows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double u = double(x) / kWidth, v = 0.4 + double(y) / 5000;
      const double du = u - 0.5, dv = v - 0.5;
      const double shade = 1.0 - 0.9 * (du * du + dv * dv);
      const int grain = int(hash(uint32_t(x), uint32_t(y)) % 25) - 12;
      const double c[3] = {128 + 110 * std::sin(5.1 * u + 2.3 * v) * shade,
                           120 + 100 * std::cos(3.7 * u - 4.1 * v + 0.7) * shade,
                           110 + 120 * std::sin(2.2 * u * v * 7.0 + 1.3) * shade};
      for (int b = 0; b < 3; ++b)
        px[3 * (size_t(y) * kWidth + x) + b] = BYTE(std::clamp(int(c[b]) + grain, 0, 255));
    }
  return px;
}

void report(benchmark::State& state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
  state.counters["Mpixel"] =
      benchmark::Counter(double(state.iterations()) * kWidth / 1e6, benchmark::Counter::kIsRate);
}

// Args: inkset key (1 CMY, 2 CMYK, 3 six inks), row kind (0 photo, 1 flat).
void BM_LutEngine(benchmark::State& state) {
  const DWORD key = DWORD(state.range(0));
  const DWORD planes = Lut_Planes_For_Key(Lut_Converter_Set::Standard, key);
  const auto table = smoothTable(planes);
  const auto px = state.range(1) == 0 ? photoRow() : flatRow();
  std::vector<BYTE> out(size_t(planes) * kWidth);
  const BYTE* slot = table.data();
  Color_LUT_Engine* engine = Create_Color_LUT_Engine(key, &slot, kWidth);
  for (auto _ : state) {
    engine->Convert(px.data(), out.data(), 0, kWidth);
    benchmark::DoNotOptimize(out.data());
  }
  Delete_Color_LUT_Engine(engine);
  report(state);
}
BENCHMARK(BM_LutEngine)->ArgNames({"key", "flat"})->ArgsProduct({{1, 2, 3}, {0, 1}});

// Args: inkset key, kernel (0 portable, 1 AVX2 where the processor has it).
void BM_LutEnginePhotoBand(benchmark::State& state) {
  const DWORD key = DWORD(state.range(0));
  const DWORD planes = Lut_Planes_For_Key(Lut_Converter_Set::Standard, key);
  const auto table = smoothTable(planes);
  const auto px = photoBand();
  std::vector<BYTE> out(size_t(planes) * kWidth);
  const BYTE* slot = table.data();
  Color_LUT_Engine* engine = Create_Color_LUT_Engine(key, &slot, kWidth);
  if (!engine->Use_Kernel(state.range(1) == 0 ? Lut_Kernel::Portable : Lut_Kernel::Avx2)) {
    Delete_Color_LUT_Engine(engine);
    state.SkipWithError("kernel not supported here");
    return;
  }
  int row = 0;
  for (auto _ : state) {
    engine->Convert(px.data() + 3 * size_t(kWidth) * row, out.data(), 0, kWidth);
    row = (row + 1) % kPhotoRows;
    benchmark::DoNotOptimize(out.data());
  }
  Delete_Color_LUT_Engine(engine);
  report(state);
}
BENCHMARK(BM_LutEnginePhotoBand)->ArgNames({"key", "avx2"})->ArgsProduct({{1, 2, 3}, {0, 1}});

void BM_LutGrey(benchmark::State& state) {
  std::vector<BYTE> table(256);
  for (int i = 0; i < 256; ++i) table[i] = BYTE(i);
  const auto px = photoRow();
  std::vector<BYTE> out(kWidth);
  const BYTE* slot = table.data();
  Color_LUT_Engine* engine = Create_Color_LUT_Engine(0, &slot, kWidth);
  for (auto _ : state) {
    engine->Convert(px.data(), out.data(), 0, kWidth);
    benchmark::DoNotOptimize(out.data());
  }
  Delete_Color_LUT_Engine(engine);
  report(state);
}
BENCHMARK(BM_LutGrey);

void BM_LutReference(benchmark::State& state) {
  const auto table = smoothTable(4);
  const auto px = photoRow();
  std::vector<BYTE> out(4 * size_t(kWidth));
  for (auto _ : state) {
    Convert_Reference(Lut_Converter_Set::Standard, 2, table.data(), px.data(), out.data(), kWidth, 0, kWidth);
    benchmark::DoNotOptimize(out.data());
  }
  report(state);
}
BENCHMARK(BM_LutReference);

}  // namespace
