// A page through the imaging core's exports, one scan line per band as the
// rendering plug-in sends it, into a formatter that only counts strips.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench_support.h"
#include "imaging/core_api.h"
#include "models/model.h"
#include "platform/machine/test_machine.h"

namespace {

// A colour-table block whose every entry is one ramp per inkset: ink grows with darkness.
std::vector<BYTE> colorTableBlock() {
  using qv::bench::kTableGrid;
  return qv::bench::colorTableBlock([](DWORD, DWORD i) {
    return static_cast<BYTE>((i / (kTableGrid * kTableGrid) + (i / kTableGrid) % kTableGrid + i % kTableGrid) * 255 /
                             48);
  });
}

void BM_CoreBlackPage(benchmark::State& state) {
  const DWORD qualityCode = static_cast<DWORD>(state.range(0));
  const DWORD renderDpi = qualityCode == 1 ? 300 : 600;
  constexpr DWORD kRows = 200;
  qv::platform::ScopedMachine machine;
  qv::bench::gStrips = 0;
  const std::vector<BYTE> table = colorTableBlock();
  // A photo-like gradient row: dark on the left fading to white.
  const DWORD width = 8 * renderDpi;
  std::vector<BYTE> row(size_t{width} * 3);
  for (DWORD x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(x * 255 / width);

  std::array<BYTE, kAlignmentValueCount> alignment{};
  IPC_Block b = qv::bench::pageBlock({qualityCode, 0, 1, 0, width, 10 * renderDpi}, table, alignment);
  const qv::imaging::CoreBinding core{&qv::model(qv::ModelId::kd), &qv::bench::kStripCountingFormatter};
  if (!qv::imaging::IPCcreate_printer(core, &b) || !qv::imaging::IPCcreate_job(core, &b)) {
    state.SkipWithError("core refused the job");
    return;
  }
  for (auto _ : state) qv::bench::sendPage(core, b, width, kRows, [&](DWORD) { return row.data(); });
  qv::imaging::IPCend_job(core, &b);
  qv::imaging::IPCdestroy_printer(core, &b);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * width);
  state.counters["strips_per_page"] = static_cast<double>(qv::bench::gStrips) / static_cast<double>(state.iterations());
}
// Caller quality codes: 1 Draft, 2 Normal, 3 Presentation, 4 Best.
BENCHMARK(BM_CoreBlackPage)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
