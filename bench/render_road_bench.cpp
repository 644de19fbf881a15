// A whole page, every line inked, two ways, on model kd (Letter at 600 dpi,
// Normal, CMYK) and on model rh (Letter at its Best resolution, 1200 dpi,
// seven inks):
//
//   BM_CoreDirect  the page's scan lines through the core deliverable's
//                  exports, with the record fields the rendering plug-in sets,
//                  into a counting callback
//   BM_RenderRoad  the same page through the framework host: the rendering
//                  library loaded by name, a device enabled on a printer of
//                  the model, the page's rows lent band by band where they
//                  lie (as qvprint lends them) and filtered line by line,
//                  the bytes landing in a spooler job's spool file, taken
//                  at once as qvprint -o takes it (not made durable for a
//                  spooler); /1 enables and disables the device around
//                  every document, /0 enables it once, so only the
//                  documents are timed
//
// A shared machine's speed swings by up to twice over tens of seconds, so the
// road is never divided by a core time taken earlier: each road iteration
// prints the core's page of its model first, outside the timing, then its
// own (core, road, core, road, ...). "x_core" is the median of the pairs'
// ratios, "x_core_min" the fastest road page over the fastest core page (the
// two at their least disturbed, the steadier of the two; the road's target
// is 1.10), with "core_ms" (the mean core page), "core_min_ms" and
// "road_min_ms" beside them; "cpu_x_core" the median pair's ratio of the
// calling thread's processor time, for a machine too busy for wall times.
//
// The page's rows cycle through a few hundred made beforehand, so neither
// road spends its time making pixels. Both run in one process on one
// private machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "models/ui_profile.h"
#include "drvcommon/printer_store.h"
#include "imaging/ipc_block.h"
#include "models/model.h"
#include "platform/modules.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"
#include "bench_pairs.h"

namespace {

namespace sp = qv::platform::spooler;
using qv::bench::Clock;
using qv::bench::Pairs;
using qv::bench::Times;
using qv::unidrv::DeviceSetup;
using qv::unidrv::RenderHost;

// A Letter sheet at the render resolution with an 8-inch printable width
// (the widest line the cores take) and a 10.25-inch printable height.
struct Road {
  qv::ModelId model;
  const char* prefix;
  LONG dpi;
  SHORT devmodeQuality;  // dmPrintQuality: 600, or -4 for the best
  DWORD quality;         // the job record's code the plug-in maps it to
  DWORD inkset;
  bool recordWithPrinterId;  // the job record of the plug-in (IPC_Block), else IPC_Block_B
  LONG physicalWidth() const { return dpi * 17 / 2; }
  LONG physicalHeight() const { return dpi * 11; }
  LONG offsetX() const { return dpi / 4; }
  LONG offsetY() const { return dpi / 4; }
  LONG width() const { return dpi * 8; }
  LONG height() const { return dpi * 41 / 4; }
};

constexpr Road kRoads[] = {
    {qv::ModelId::kd, "kd", 600, 600, 2, 2, true},
    {qv::ModelId::rh, "rh", 1200, -4, 4, 2, false},
};

uint32_t hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// Colour ramps with grain; no pixel is white, so every line reaches the
// core. Row y of the page is pattern y % kPatterns, with the page's own
// vertical ramp so the halftone sees a page, not a stripe.
constexpr LONG kPatterns = 256;
struct PageRows {
  LONG width = 0, height = 0;
  std::vector<uint8_t> patterns;
  explicit PageRows(const Road& r) : width(r.width()), height(r.height()) {
    patterns.resize(size_t(width) * kPatterns * 3);
    for (LONG p = 0; p < kPatterns; ++p)
      for (LONG x = 0; x < width; ++x) {
        uint8_t* px = &patterns[(size_t(p) * size_t(width) + size_t(x)) * 3];
        const uint32_t grain = hash(uint32_t(x), uint32_t(p)) % 16;
        px[0] = static_cast<uint8_t>(20 + (x * 200 / width) + grain);
        px[1] = static_cast<uint8_t>(20 + (p * 200 / kPatterns) + grain);
        px[2] = static_cast<uint8_t>(120 + grain);
      }
  }
  const uint8_t* row(LONG y) const { return &patterns[size_t(y % kPatterns) * size_t(width) * 3]; }
};

// A private machine with a printer of the model (its driver, colour data,
// and a black and a colour cartridge with alignment values).
struct Machine {
  qv::platform::ScopedMachine machine;
  std::u16string printer;
  bool ready = false;
  std::string error;

  explicit Machine(const Road& r) {
    ::setenv("QV_DRIVER_DIR", QV_BENCH_DRIVER_DIR, 1);
    const qv::ModelDescriptor& m = qv::model(r.model);
    printer = qv::unidrv::defaultPrinterName(m);
    const auto pair = qv::cartridgesForInkset(m, r.inkset);
    ready = qv::unidrv::ensureModelPrinter(m, printer, QV_BENCH_DRIVER_DIR, &error) && pair &&
            qv::drv::WriteCartridgeTypes(printer.c_str(), nullptr, pair->left, pair->right);
    for (char i = '0'; i <= '3'; ++i) {
      const std::u16string name = u"AlignCMYK_" + std::u16string(1, char16_t(i));
      ready = ready && qv::drv::WritePrinterBinary(printer.c_str(), nullptr, name.c_str(), DWORD{7});
    }
    if (!ready && error.empty()) error = "cannot set up the printer's cartridges";
  }
};

DWORD countBytes(void* context, const BYTE*, DWORD length) {
  *static_cast<uint64_t*>(context) += length;
  return length;
}

template <class Fn>
Fn exported(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// One page through the core's exports, with the job record the model's
// plug-in fills (family A carries a printer id).
template <class Block>
bool corePage(HMODULE core, HMODULE ui, const Road& r, const PageRows& rows, uint64_t& bytes) {
  using Call = BYTE (*)(void*);
  auto createPrinter = exported<Call>(core, "IPCcreate_printer");
  auto destroyPrinter = exported<void (*)(void*)>(core, "IPCdestroy_printer");
  auto send = exported<Call>(core, "IPCsend_rgb_image");
  auto endJob = exported<Call>(core, "IPCend_job");
  auto endPage = exported<Call>(core, "IPCend_page");
  auto createJob = exported<Call>(core, "IPCcreate_job");
  auto startPage = exported<Call>(core, "IPCstart_page");
  auto colourPath = exported<BOOL (*)(char*)>(ui, "GetColorDataDLLPath");
  std::array<BYTE, kAlignmentValueCount> alignment{7, 7, 0, 0, 7, 7, 0};
  std::array<char, kColorDataPathBytes> path{};
  Output_Callback callback{&countBytes, &bytes};
  Block b{};
  b.pAlignmentValues = alignment.data();
  b.pColorDataPath = path.data();
  b.pOutputCallback = &callback;
  if constexpr (requires { b.dwPrinterId; }) b.dwPrinterId = 1;
  b.dwQuality = r.quality;
  b.dwInkset = r.inkset;
  bool ok = colourPath(path.data()) == 1 && createPrinter(&b) == 1 && createJob(&b) == 1;
  b.dwPaperSize = 29;
  b.dwMediaSource = 3;
  b.dwMediaType = 1;
  b.dwTopMargin = DWORD(r.offsetY());
  b.dwLeftMargin = DWORD(r.offsetX());
  b.dwBottomMargin = DWORD(r.height());
  b.dwRightMargin = DWORD(r.physicalWidth());
  ok = ok && startPage(&b) == 1;
  const DWORD rowBytes = DWORD(rows.width) * 3;
  for (LONG y = 0; ok && y < rows.height; ++y) {
    b.pBandData = const_cast<BYTE*>(rows.row(y));
    b.dwBandY = DWORD(y);
    b.dwBandHeight = 1;
    b.dwBandRowBytes = rowBytes;
    b.dwBandLength = DWORD(rows.width);
    ok = send(&b) == 1;
  }
  ok = ok && endPage(&b) == 1 && endJob(&b) == 1;
  destroyPrinter(&b);
  return ok;
}

// The model's core and UI libraries, loaded for the core's page.
struct CoreLibraries {
  HMODULE core = nullptr;
  HMODULE ui = nullptr;
  explicit CoreLibraries(const Road& r) {
    const std::string prefix = std::string("qv") + r.prefix;
    core = LoadLibraryW(qv::platform::utf8ToUtf16(prefix + "core.dll").c_str());
    ui = LoadLibraryW(qv::platform::utf8ToUtf16(prefix + "ui.dll").c_str());
  }
  ~CoreLibraries() {
    if (ui != nullptr) FreeLibrary(ui);
    if (core != nullptr) FreeLibrary(core);
  }
  CoreLibraries(const CoreLibraries&) = delete;
  CoreLibraries& operator=(const CoreLibraries&) = delete;
  bool loaded() const { return core != nullptr && ui != nullptr; }

  // One core page's wall and processor time; nothing when the core refused it.
  std::optional<Times> timePage(const Road& r, const PageRows& rows, uint64_t& bytes) const {
    const Clock clock;
    const bool ok = r.recordWithPrinterId ? corePage<IPC_Block>(core, ui, r, rows, bytes)
                                          : corePage<IPC_Block_B>(core, ui, r, rows, bytes);
    return ok ? std::optional<Times>(clock.elapsed()) : std::nullopt;
  }
};

void BM_CoreDirect(benchmark::State& state, Road r) {
  const PageRows rows(r);
  Machine m(r);
  const CoreLibraries libraries(r);
  if (!m.ready || !libraries.loaded()) {
    state.SkipWithError(("no printer, core or UI library: " + m.error).c_str());
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    if (!libraries.timePage(r, rows, bytes)) {
      state.SkipWithError("the core refused the page");
      return;
    }
  }
  state.counters["out_bytes"] = double(bytes) / double(state.iterations());
}

void BM_RenderRoad(benchmark::State& state, Road r) {
  const PageRows rows(r);
  Machine m(r);
  const CoreLibraries libraries(r);
  std::string error;
  auto host = m.ready && libraries.loaded()
                  ? RenderHost::load(qv::platform::utf8ToUtf16(std::string("qv") + r.prefix + "rend.dll"), &error)
                  : nullptr;
  if (host == nullptr) {
    state.SkipWithError(("no printer, core, UI or rendering library: " + m.error + error).c_str());
    return;
  }
  DeviceSetup setup;
  setup.printer = m.printer;
  std::vector<uint8_t> dm(sizeof(DEVMODEW), 0);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmSize = sizeof(DEVMODEW);
  d->dmOrientation = 1;
  d->dmPrintQuality = r.devmodeQuality;
  d->dmColor = 2;
  d->dmMediaType = 1;
  setup.devmode = dm;
  setup.dpi = r.dpi;
  setup.physical = {r.physicalWidth(), r.physicalHeight()};
  setup.offset = {r.offsetX(), r.offsetY()};
  setup.printable = {r.width(), r.height()};
  // Lent where they lie, as qvprint lends its ring of bands: a band's rows
  // are whole patterns in a row, the host asking whole bands from row 0.
  static_assert(kPatterns % RenderHost::kBandRows == 0);
  const RenderHost::RowLender lend = [&](LONG first, LONG) { return rows.row(first); };
  const bool enableEach = state.range(0) != 0;
  if (!enableEach && !host->enable(setup, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Pairs pairs;
  uint64_t bytes = 0, coreBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::optional<Times> core = libraries.timePage(r, rows, coreBytes);
    state.ResumeTiming();
    if (!core) {
      state.SkipWithError("the core refused the page");
      return;
    }
    const Clock clock;
    const bool ok = (!enableEach || host->enable(setup, &error)) && host->startDoc(u"bench", &error) &&
                    host->printPage(rows.width, rows.height, lend, {}, &error) &&
                    host->endDoc(&error, /*queued=*/false);
    if (enableEach) host->disable();
    const Times road = clock.elapsed();
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
    pairs.add(*core, road);
    std::error_code ec;
    const auto spool = sp::spoolFilePath(host->jobId());
    bytes += spool ? std::filesystem::file_size(*spool, ec) : 0;
  }
  if (!enableEach) host->disable();
  state.counters["out_bytes"] = double(bytes) / double(state.iterations());
  pairs.wallCounters(state, "road");
  state.counters["cpu_x_core"] = pairs.ratio(&Times::cpu);
}

// Five pairs on a kd page, half a second a side; three on an rh Best page,
// some seconds a side.
BENCHMARK_CAPTURE(BM_CoreDirect, kd, kRoads[0])->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RenderRoad, kd, kRoads[0])->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_CoreDirect, rh_best_seven_ink, kRoads[1])->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RenderRoad, rh_best_seven_ink, kRoads[1])
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
