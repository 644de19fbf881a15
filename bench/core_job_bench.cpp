// A page through the imaging core's exports, one scan line per band as the
// rendering plug-in sends it, into a formatter that only counts strips.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "imaging/core_api.h"
#include "models/model.h"
#include "platform/test_machine.h"

namespace {

DWORD gStrips = 0;
WORD startDoc(DVDATAREC*) { return 1; }
WORD startPage(DVDATAREC*) { return 1; }
WORD outputStrip(DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD) {
  ++gStrips;
  return 1;
}
void endPage(DVDATAREC*) {}
void getInkUsage(DVDATAREC*, DWORD* usage) {
  for (int i = 0; i < kInkUsageCounters; ++i) usage[i] = 0;
}
void endDoc(DVDATAREC*) {}
const qv::FormatterApi kNullFormatter{&startDoc, &startPage, &outputStrip, &endPage, &getInkUsage, &endDoc};

void put32(std::vector<BYTE>& out, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A colour-table block whose every entry is one ramp per inkset: ink grows with darkness.
std::vector<BYTE> colorTableBlock() {
  constexpr DWORD kDims[5] = {4, 6, 2, 4, 2};
  constexpr DWORD kPlanes[4] = {0, 3, 4, 6};
  constexpr DWORD kGrid = 17, kGridBytes = kGrid * kGrid * kGrid;
  const DWORD n = 4 * 6 * 2 * 4 * 2, h = 4 + 20 + 8 * n;
  std::vector<BYTE> out(4 + h);
  put32(out, 0, h);
  put32(out, 4, 5);
  for (int i = 0; i < 5; ++i) put32(out, 8 + 4 * i, kDims[i]);
  for (DWORD inkset = 0; inkset < 4; ++inkset) {
    std::vector<BYTE> t;
    if (kPlanes[inkset] == 0)
      for (DWORD d = 0; d < 256; ++d) t.push_back(static_cast<BYTE>(d));
    for (DWORD p = 0; p < kPlanes[inkset]; ++p)
      for (DWORD i = 0; i < kGridBytes; ++i)
        t.push_back(static_cast<BYTE>((i / (kGrid * kGrid) + (i / kGrid) % kGrid + i % kGrid) * 255 / 48));
    const DWORD offset = static_cast<DWORD>(out.size() - (4 + h));
    out.insert(out.end(), t.begin(), t.end());
    for (DWORD e = inkset * n / 4; e < (inkset + 1) * n / 4; ++e) {
      put32(out, 28 + 4 * e, offset);
      put32(out, 28 + 4 * n + 4 * e, static_cast<DWORD>(t.size()));
    }
  }
  return out;
}

void BM_CoreBlackPage(benchmark::State& state) {
  const DWORD qualityCode = static_cast<DWORD>(state.range(0));
  const DWORD renderDpi = qualityCode == 1 ? 300 : 600;
  constexpr DWORD kRows = 200;
  qv::platform::ScopedMachine machine;
  gStrips = 0;
  const std::vector<BYTE> table = colorTableBlock();
  // A photo-like gradient row: dark on the left fading to white.
  const DWORD width = 8 * renderDpi;
  std::vector<BYTE> row(size_t{width} * 3);
  for (DWORD x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(x * 255 / width);

  std::array<BYTE, kAlignmentValueCount> alignment{};
  IPC_Block b{};
  b.pColorTable = table.data();
  b.pAlignmentValues = alignment.data();
  b.dwPrinterId = 1;
  b.dwQuality = qualityCode;
  b.dwInkset = 0;
  b.dwPaperSize = 1;
  b.dwMediaType = 1;
  b.dwRightMargin = width;
  b.dwBottomMargin = 10 * renderDpi;
  const qv::imaging::CoreBinding core{&qv::model(qv::ModelId::kd), &kNullFormatter};
  if (!qv::imaging::IPCcreate_printer(core, &b) || !qv::imaging::IPCcreate_job(core, &b)) {
    state.SkipWithError("core refused the job");
    return;
  }
  for (auto _ : state) {
    b.dwBandY = 0;
    qv::imaging::IPCstart_page(core, &b);
    for (DWORD y = 0; y < kRows; ++y) {
      b.pBandData = row.data();
      b.dwBandHeight = 1;
      b.dwBandLength = width;
      b.dwBandRowBytes = width * 3;
      b.dwBandY = y;
      qv::imaging::IPCsend_rgb_image(core, &b);
    }
    qv::imaging::IPCend_page(core, &b);
  }
  qv::imaging::IPCend_job(core, &b);
  qv::imaging::IPCdestroy_printer(core, &b);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * width);
  state.counters["strips_per_page"] = static_cast<double>(gStrips) / static_cast<double>(state.iterations());
}
// Caller quality codes: 1 Draft, 2 Normal, 3 Presentation, 4 Best.
BENCHMARK(BM_CoreBlackPage)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
