// Pass masks and bit transposers over a swath-sized row: bytes per second of
// masking, and nozzle groups per second of transposing.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "masks/bit_transposer.h"
#include "masks/mask_factory.h"

namespace qv::formatter {
namespace {

constexpr size_t kRowBytes = 600;  // one row of an 8-inch swath at 600 dpi

std::vector<uint8_t> randomRow(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> row(n);
  for (auto& b : row) b = static_cast<uint8_t>(rng());
  return row;
}

void BM_MaskApply(benchmark::State& state) {
  const auto kind = static_cast<MaskKind>(state.range(0));
  PassMask* mask = NewPassMask(kind);
  const std::vector<uint8_t> source = randomRow(kRowBytes, 1);
  std::vector<uint8_t> row(kRowBytes);
  uint16_t pass = 0;
  for (auto _ : state) {
    row = source;
    int32_t dots = 0;
    mask->Apply(pass, pass, pass, dots, row.data(), row.data() + row.size());
    ++pass;
    benchmark::DoNotOptimize(dots);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes));
  DeletePassMask(mask);
}
BENCHMARK(BM_MaskApply)
    ->ArgName("kind")
    ->DenseRange(static_cast<int>(MaskKind::Full), static_cast<int>(MaskKind::InvertedSwathPairChecker));

using TransposeFn = bool (*)(const uint8_t* const*, uint8_t*, uint16_t, uint16_t, uint16_t, size_t);

bool eightFast(const uint8_t* const* rows, uint8_t* out, uint16_t first, uint16_t stride, uint16_t bits, size_t room) {
  static const EightRowTransposer t;
  return t.Transpose(rows, 0, out, first, stride, bits, room);
}
bool fourFast(const uint8_t* const* rows, uint8_t* out, uint16_t first, uint16_t stride, uint16_t bits, size_t room) {
  static const FourRowTransposer t;
  return t.Transpose(rows, 0, out, first, stride, bits, room);
}

// One nozzle group of a swath: eight rows of kRowBytes, written 24 bytes apart
// as the colour pen's columns are.
void transposeBench(benchmark::State& state, TransposeFn fn, uint32_t perByte) {
  std::array<std::vector<uint8_t>, 8> rows;
  const uint8_t* p[8];
  for (int i = 0; i < 8; ++i) {
    rows[i] = randomRow(kRowBytes, 10 + i);
    p[i] = rows[i].data();
  }
  const uint16_t stride = 24;
  const auto bits = static_cast<uint16_t>(kRowBytes * perByte);
  std::vector<uint8_t> out(size_t(bits) * stride);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(p, out.data(), 0, stride, bits, out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes) * 8);
}

void BM_EightRowTransposer(benchmark::State& s) { transposeBench(s, eightFast, 8); }
void BM_EightRowReference(benchmark::State& s) { transposeBench(s, TransposeEightRowsReference, 8); }
void BM_FourRowTransposer(benchmark::State& s) { transposeBench(s, fourFast, 4); }
void BM_FourRowReference(benchmark::State& s) { transposeBench(s, TransposeFourRowsReference, 4); }
BENCHMARK(BM_EightRowTransposer);
BENCHMARK(BM_EightRowReference);
BENCHMARK(BM_FourRowTransposer);
BENCHMARK(BM_FourRowReference);

}  // namespace
}  // namespace qv::formatter
