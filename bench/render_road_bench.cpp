// A Letter page at 600 dpi on model kd, every line inked, two ways:
//
//   BM_CoreDirect  the page's scan lines through the core deliverable's
//                  exports, with the record fields the rendering plug-in sets,
//                  into a counting callback
//   BM_RenderRoad  the same page through the framework host: the rendering
//                  library loaded by name, a device enabled on a printer of
//                  the model, the page drawn and filtered line by line, the
//                  bytes landing in a spooler job's spool file; "x_core" is
//                  its time over BM_CoreDirect's (the road's target is 1.10);
//                  /1 enables and disables the device around every document,
//                  /0 enables it once, so only the documents are timed
//
// Both run in one process on one private machine, the core run first.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "imaging/ipc_block.h"
#include "platform/modules.h"
#include "platform/spool_files.h"
#include "platform/spooler.h"
#include "platform/test_machine.h"
#include "unidrv/render_host.h"

namespace {

namespace sp = qv::platform::spooler;
using qv::unidrv::DeviceSetup;
using qv::unidrv::PageImage;
using qv::unidrv::RenderHost;

constexpr LONG kDpi = 600;
constexpr LONG kPhysicalWidth = 5100, kPhysicalHeight = 6600;  // 8.5 x 11 inches
constexpr LONG kOffset = 75;                                    // an eighth of an inch all round
constexpr LONG kWidth = kPhysicalWidth - 2 * kOffset, kHeight = kPhysicalHeight - 2 * kOffset;
constexpr char16_t kPrinter[] = u"QV kd";

uint32_t hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h;
}

// Colour ramps with grain; no pixel is white, so every line reaches the core.
const PageImage& page() {
  static const PageImage p = [] {
    PageImage img;
    img.width = kWidth;
    img.height = kHeight;
    img.rgb.resize(size_t{kWidth} * kHeight * 3);
    for (LONG y = 0; y < kHeight; ++y) {
      for (LONG x = 0; x < kWidth; ++x) {
        uint8_t* px = &img.rgb[(size_t{static_cast<size_t>(y)} * kWidth + x) * 3];
        const uint32_t grain = hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 16;
        px[0] = static_cast<uint8_t>(20 + (x * 200 / kWidth) + grain);
        px[1] = static_cast<uint8_t>(20 + (y * 200 / kHeight) + grain);
        px[2] = static_cast<uint8_t>(120 + grain);
      }
    }
    return img;
  }();
  return p;
}

std::vector<uint8_t> readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private machine with a local kd printer, its cartridges, their
// alignment values and its colour data.
struct Machine {
  qv::platform::ScopedMachine machine;
  bool ready = false;

  Machine() {
    ::setenv("QV_DRIVER_DIR", QV_BENCH_DRIVER_DIR, 1);
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = u"USB001";
    p.driver = u"QV kd Series";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL;
    ready = sp::addPort(u"USB001") && sp::addPrinter(p) &&
            qv::drv::WriteCartridgeTypes(kPrinter, nullptr, qv::drv::kCartBlack, qv::drv::kCartColour);
    for (char i = '0'; i <= '3'; ++i) {
      const std::u16string name = u"AlignCMYK_" + std::u16string(1, char16_t(i));
      ready = ready && qv::drv::WritePrinterBinary(kPrinter, nullptr, name.c_str(), DWORD{7});
    }
    for (char region = '0'; region <= '3'; ++region) {
      const std::string file = std::string("qvkdclr") + region + ".dll";
      std::vector<uint8_t> bytes = readHostFile(std::string(QV_BENCH_DRIVER_DIR) + "/" + file);
      if (!bytes.empty())
        machine.writeFile("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\" + file, bytes);
    }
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

double gCoreSecondsPerPage = 0;

void BM_CoreDirect(benchmark::State& state) {
  const PageImage& img = page();
  Machine m;
  HMODULE core = LoadLibraryW(u"qvkdcore.dll");
  HMODULE ui = LoadLibraryW(u"qvkdui.dll");
  if (!m.ready || core == nullptr || ui == nullptr) {
    state.SkipWithError("no kd printer, core or UI library");
    return;
  }
  using Call = BYTE (*)(IPC_Block*);
  auto createPrinter = exported<Call>(core, "IPCcreate_printer");
  auto destroyPrinter = exported<void (*)(IPC_Block*)>(core, "IPCdestroy_printer");
  auto send = exported<Call>(core, "IPCsend_rgb_image");
  auto endJob = exported<Call>(core, "IPCend_job");
  auto endPage = exported<Call>(core, "IPCend_page");
  auto createJob = exported<Call>(core, "IPCcreate_job");
  auto startPage = exported<Call>(core, "IPCstart_page");
  auto colourPath = exported<BOOL (*)(char*)>(ui, "GetColorDataDLLPath");
  uint64_t bytes = 0;
  double seconds = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::array<BYTE, kAlignmentValueCount> alignment{7, 7, 0, 0, 7, 7, 0};
    std::array<char, kColorDataPathBytes> path{};
    Output_Callback callback{&countBytes, &bytes};
    IPC_Block b{};
    b.pAlignmentValues = alignment.data();
    b.pColorDataPath = path.data();
    b.pOutputCallback = &callback;
    b.dwPrinterId = 1;
    b.dwQuality = 2;
    b.dwInkset = 2;
    ok = colourPath(path.data()) == 1 && createPrinter(&b) == 1 && createJob(&b) == 1;
    b.dwPaperSize = 29;
    b.dwMediaSource = 3;
    b.dwMediaType = 1;
    b.dwTopMargin = kOffset;
    b.dwLeftMargin = kOffset;
    b.dwBottomMargin = kHeight;
    b.dwRightMargin = kPhysicalWidth;
    ok = ok && startPage(&b) == 1;
    const DWORD rowBytes = kWidth * 3;
    for (LONG y = 0; ok && y < kHeight; ++y) {
      b.pBandData = const_cast<BYTE*>(&img.rgb[size_t{static_cast<size_t>(y)} * rowBytes]);
      b.dwBandY = static_cast<DWORD>(y);
      b.dwBandHeight = 1;
      b.dwBandRowBytes = rowBytes;
      b.dwBandLength = kWidth;
      ok = send(&b) == 1;
    }
    ok = ok && endPage(&b) == 1 && endJob(&b) == 1;
    destroyPrinter(&b);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) break;
  }
  FreeLibrary(ui);
  FreeLibrary(core);
  if (!ok) {
    state.SkipWithError("the core refused the page");
    return;
  }
  gCoreSecondsPerPage = seconds / static_cast<double>(state.iterations());
  state.counters["out_bytes"] = double(bytes) / double(state.iterations());
}

void BM_RenderRoad(benchmark::State& state) {
  const PageImage& img = page();
  Machine m;
  std::string error;
  auto host = m.ready ? RenderHost::load(u"qvkdrend.dll", &error) : nullptr;
  if (host == nullptr) {
    state.SkipWithError(("no kd printer or rendering library: " + error).c_str());
    return;
  }
  DeviceSetup setup;
  setup.printer = kPrinter;
  std::vector<uint8_t> dm(sizeof(DEVMODEW), 0);
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  d->dmSize = sizeof(DEVMODEW);
  d->dmOrientation = 1;
  d->dmPrintQuality = kDpi;
  d->dmColor = 2;
  d->dmMediaType = 1;
  setup.devmode = dm;
  setup.dpi = kDpi;
  setup.physical = {kPhysicalWidth, kPhysicalHeight};
  setup.offset = {kOffset, kOffset};
  setup.printable = {kWidth, kHeight};
  const bool enableEach = state.range(0) != 0;
  if (!enableEach && !host->enable(setup, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double seconds = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = (!enableEach || host->enable(setup, &error)) && host->startDoc(u"bench", &error) &&
                    host->printPage(img, &error) && host->endDoc(&error);
    if (enableEach) host->disable();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::error_code ec;
    const auto spool = sp::spoolFilePath(host->jobId());
    bytes += spool ? std::filesystem::file_size(*spool, ec) : 0;
  }
  if (!enableEach) host->disable();
  const double perPage = seconds / static_cast<double>(state.iterations());
  state.counters["out_bytes"] = double(bytes) / double(state.iterations());
  if (gCoreSecondsPerPage > 0) state.counters["x_core"] = perPage / gCoreSecondsPerPage;
}

BENCHMARK(BM_CoreDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderRoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
