// Whole Letter pages through the imaging core's exports, driven as the
// rendering plug-in drives them: create printer with the model's generated
// colour data, create job, start page, one IPCsend_rgb_image per non-blank
// scan line of a photo-like page, end page, end job, destroy printer.
//
// Two sinks: a null formatter that only counts lines (the cost of colour
// conversion and halftoning alone, with diffusion steps per second), and
// the model's real formatter writing into a counting output callback (the
// cost end to end, with the bytes written and the page's peak memory).
//
// Peak memory is measured in a separate untimed run of the page, the first
// of its benchmark: the live bytes of the C++ heap (counted by this
// program's operator new) and of the platform's global heap above what was
// live before the page, and the growth of the process's resident high-water
// mark (reset through /proc/self/clear_refs before the page; memory that an
// earlier page left in the allocator's free lists does not show in it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "job/core_enums.h"
#include "halftone/halftone_module.h"
#include "raster/raster.h"
#include "job/resolution_table.h"
#include "formatter/formatter_api.h"
#include "imaging/core_api.h"
#include "models/model.h"
#include "platform/heap.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

#ifndef QV_BENCH_DRIVER_DIR
#define QV_BENCH_DRIVER_DIR "drivers"
#endif

// ---------------------------------------------------------------- C++ heap

// Every block carries its size in a prefix as wide as its alignment, so the
// live bytes are known without asking the allocator.
namespace {
// Single-threaded program: plain counters.
size_t gLiveBytes = 0;
size_t gPeakLiveBytes = 0;
constexpr size_t kPlainPrefix = alignof(std::max_align_t);

void* countedNew(std::size_t bytes, std::size_t prefix) {
  const std::size_t total = (prefix + bytes + prefix - 1) / prefix * prefix;
  void* base = prefix == kPlainPrefix ? std::malloc(total) : std::aligned_alloc(prefix, total);
  if (!base) throw std::bad_alloc();
  std::memcpy(static_cast<char*>(base) + prefix - sizeof(size_t), &bytes, sizeof(size_t));
  gLiveBytes += bytes;
  gPeakLiveBytes = std::max(gPeakLiveBytes, gLiveBytes);
  return static_cast<char*>(base) + prefix;
}
void countedDelete(void* p, std::size_t prefix) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - prefix;
  std::size_t bytes;
  std::memcpy(&bytes, base + prefix - sizeof(size_t), sizeof(size_t));
  gLiveBytes -= bytes;
  std::free(base);
}
std::size_t prefixFor(std::align_val_t align) {
  return std::max(kPlainPrefix, static_cast<std::size_t>(align));
}
}  // namespace

void* operator new(std::size_t bytes) { return countedNew(bytes, kPlainPrefix); }
void* operator new[](std::size_t bytes) { return countedNew(bytes, kPlainPrefix); }
void* operator new(std::size_t bytes, std::align_val_t align) { return countedNew(bytes, prefixFor(align)); }
void* operator new[](std::size_t bytes, std::align_val_t align) { return countedNew(bytes, prefixFor(align)); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return countedNew(bytes, kPlainPrefix);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void* operator new(std::size_t bytes, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return countedNew(bytes, prefixFor(align));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, align, tag);
}
void operator delete(void* p) noexcept { countedDelete(p, kPlainPrefix); }
void operator delete[](void* p) noexcept { countedDelete(p, kPlainPrefix); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p, kPlainPrefix); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p, kPlainPrefix); }
void operator delete(void* p, std::align_val_t align) noexcept { countedDelete(p, prefixFor(align)); }
void operator delete[](void* p, std::align_val_t align) noexcept { countedDelete(p, prefixFor(align)); }
void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { countedDelete(p, prefixFor(align)); }
void operator delete[](void* p, std::size_t, std::align_val_t align) noexcept { countedDelete(p, prefixFor(align)); }

namespace {

using qv::ModelId;
namespace im = qv::imaging;

// Caller codes of the job record.
constexpr DWORD kQualityDraft = 1, kQualityNormal = 2, kQualityPresentation = 3, kQualityBest = 4;
constexpr DWORD kMediaPlain = 1, kMediaGlossy = 3;
constexpr DWORD kInkBlack = 0, kInkCMY = 1, kInkCMYK = 2, kInkCMYKcm = 3;
constexpr DWORD kPaperLetter = 1;
constexpr DWORD kSourceAuto = 1;
constexpr DWORD kPrinterId = 1;
constexpr DWORD kDocumentPhoto = 0;
constexpr DWORD kDraftHalftone = 2;  // what the plug-in sets at Draft

// Letter on the 300-dpi grid, as the framework describes it to the plug-in:
// 1/4-inch side and top margins, 1/2-inch bottom margin.
constexpr uint32_t kGridDpi = 300;
constexpr uint32_t kLetterWidth = 2550, kSideMargin = 75, kTopMargin = 75;
constexpr uint32_t kPrintableWidth = 2400, kPrintableHeight = 3075;

constexpr uint8_t kWhite = 0xFF;

uint32_t renderDpiOf(DWORD quality) { return quality == kQualityDraft ? 300 : 600; }

// ---------------------------------------------------------------- the page

// A deterministic photo-like page: a block of text-like black strokes on
// white across the top, below it smooth colour gradients with grain, a
// dark vignette, and a caption band of strokes over the picture.
class Page_Image {
 public:
  explicit Page_Image(uint32_t dpi) : width_(kPrintableWidth * dpi / kGridDpi), height_(kPrintableHeight * dpi / kGridDpi) {
    rgb_.resize(size_t{width_} * height_ * 3);
    blank_.resize(height_);
    for (uint32_t y = 0; y < height_; ++y) {
      uint8_t* row = rgb_.data() + size_t{y} * width_ * 3;
      fillRow(row, y, dpi);
      blank_[y] = std::all_of(row, row + size_t{width_} * 3, [](uint8_t b) { return b == kWhite; });
    }
  }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const uint8_t* row(uint32_t y) const { return rgb_.data() + size_t{y} * width_ * 3; }
  bool blank(uint32_t y) const { return blank_[y]; }
  uint32_t inkedRows() const { return static_cast<uint32_t>(std::count(blank_.begin(), blank_.end(), false)); }

 private:
  static uint32_t hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
  }

  // Text-like strokes: lines of glyph cells, each glyph a few vertical and
  // horizontal bars chosen by a hash, with word gaps.
  static bool stroke(uint32_t x, uint32_t y, uint32_t dpi) {
    const uint32_t lineHeight = dpi / 6, glyphHeight = dpi / 10, cell = dpi / 14, bar = std::max(1u, dpi / 100);
    const uint32_t line = y / lineHeight, yin = y % lineHeight;
    if (yin >= glyphHeight) return false;
    const uint32_t glyph = x / cell, xin = x % cell;
    const uint32_t g = hash(line, glyph);
    if (g % 7 == 0 || xin >= cell - cell / 4) return false;  // word gap, glyph spacing
    const uint32_t cols = cell - cell / 4;
    const bool vertical = ((g >> 3) & 1 && xin < bar) || ((g >> 4) & 1 && xin >= cols - bar) ||
                          ((g >> 5) & 1 && xin >= cols / 2 && xin < cols / 2 + bar);
    const bool horizontal = ((g >> 6) & 1 && yin < bar) || ((g >> 7) & 1 && yin >= glyphHeight - bar) ||
                            ((g >> 8) & 1 && yin >= glyphHeight / 2 && yin < glyphHeight / 2 + bar);
    return vertical || horizontal;
  }

  void fillRow(uint8_t* row, uint32_t y, uint32_t dpi) const {
    const uint32_t textEnd = 2 * dpi;           // two inches of text on white
    const uint32_t photoStart = textEnd + dpi / 4;
    const uint32_t captionStart = height_ - dpi, captionEnd = captionStart + dpi / 2;
    const uint32_t margin = dpi / 2;
    for (uint32_t x = 0; x < width_; ++x) {
      uint8_t* px = row + size_t{x} * 3;
      if (y < photoStart) {
        const bool ink = y < textEnd && x >= margin && x < width_ - margin && stroke(x - margin, y, dpi);
        px[0] = px[1] = px[2] = ink ? 0 : kWhite;
        continue;
      }
      const double u = double(x) / width_, v = double(y - photoStart) / (height_ - photoStart);
      const double du = u - 0.5, dv = v - 0.5;
      const double shade = 1.0 - 0.9 * (du * du + dv * dv);
      const int grain = static_cast<int>(hash(x, y) % 25) - 12;
      const double r = 128 + 110 * std::sin(5.1 * u + 2.3 * v) * shade;
      const double g = 120 + 100 * std::cos(3.7 * u - 4.1 * v + 0.7) * shade;
      const double b = 110 + 120 * std::sin(2.2 * u * v * 7.0 + 1.3) * shade;
      px[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(r) + grain, 0, 255));
      px[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g) + grain, 0, 255));
      px[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(b) + grain, 0, 255));
      if (y >= captionStart && y < captionEnd && x >= margin && x < width_ - margin &&
          stroke(x - margin, y - captionStart, dpi))
        px[0] = px[1] = px[2] = 0;
    }
  }

  uint32_t width_, height_;
  std::vector<uint8_t> rgb_;
  std::vector<bool> blank_;
};

// One image per resolution, made on first use and kept for the run.
const Page_Image& pageImage(uint32_t dpi) {
  static std::map<uint32_t, std::unique_ptr<Page_Image>> images;
  auto& image = images[dpi];
  if (!image) image = std::make_unique<Page_Image>(dpi);
  return *image;
}

// ---------------------------------------------------------------- sinks

// FNV-1a over what a page produced, taken in the untimed run only: two
// builds that print the same page give the same value.
struct Page_Hash {
  uint32_t value = 2166136261u;
  void add(const BYTE* data, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) value = (value ^ data[i]) * 16777619u;
  }
  void add(uint32_t word) {
    const BYTE b[4] = {BYTE(word), BYTE(word >> 8), BYTE(word >> 16), BYTE(word >> 24)};
    add(b, sizeof b);
  }
};

struct Null_Counts {
  uint64_t lines = 0;
  uint64_t spanBytes = 0;
  bool hashing = false;
  uint32_t lineRows = 0, rowBytes = 0;  // layout of a Raster_Line, for the hash
  Page_Hash hash;
};
Null_Counts gNull;

WORD nullStartDoc(DVDATAREC*) { return 1; }
WORD nullStartPage(DVDATAREC*) { return 1; }
WORD nullOutputStrip(DVDATAREC*, const BYTE* line, DWORD number, DWORD first, DWORD end) {
  ++gNull.lines;
  gNull.spanBytes += end - first;
  if (gNull.hashing) {
    gNull.hash.add(number);
    for (uint32_t r = 0; r < gNull.lineRows; ++r) gNull.hash.add(line + size_t{r} * gNull.rowBytes + first, end - first);
  }
  return 1;
}
void nullEndPage(DVDATAREC*) {}
void nullGetInkUsage(DVDATAREC*, DWORD* usage) { std::fill(usage, usage + kInkUsageCounters, DWORD{0}); }
void nullEndDoc(DVDATAREC*) {}
const qv::FormatterApi kNullFormatter{&nullStartDoc, &nullStartPage, &nullOutputStrip,
                                      &nullEndPage,  &nullGetInkUsage, &nullEndDoc};

struct Output_Counts {
  uint64_t bytes = 0;
  uint64_t writes = 0;
  bool hashing = false;
  Page_Hash hash;
};

DWORD countingWrite(void* context, const BYTE* data, DWORD length) {
  auto* counts = static_cast<Output_Counts*>(context);
  counts->bytes += length;
  ++counts->writes;
  if (counts->hashing) counts->hash.add(data, length);
  return length;
}

// ---------------------------------------------------------------- memory

uint64_t statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::strtoull(line.c_str() + n + 1, nullptr, 10);
  return 0;
}

// Sets the process's resident high-water mark back to its current size.
bool resetResidentPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

// ---------------------------------------------------------------- one page

struct Page_Settings {
  DWORD quality;
  DWORD inkset;
  DWORD media;
};

std::string colorDataPath(ModelId id) {
  const char* dir = std::getenv("QV_DRIVER_DIR");
  return std::string(dir && *dir ? dir : QV_BENCH_DRIVER_DIR) + "/qv" + std::string(qv::model(id).prefix) + "clr1.dll";
}

class Page_Driver {
 public:
  Page_Driver(ModelId id, const qv::FormatterApi& formatter, const Page_Settings& s)
      : core_{&qv::model(id), &formatter}, settings_(s), image_(pageImage(renderDpiOf(s.quality))) {
    const std::string path = colorDataPath(id);
    if (path.size() < path_.size()) std::copy(path.begin(), path.end(), path_.begin());
  }

  // One single-page document; false when an export refuses.
  bool run() {
    return core_.model->coreRecord == qv::CoreRecord::IPC_Block_B ? runWith(recordB_) : runWith(recordA_);
  }

  // Rows of a Raster_Line and bytes per row.
  std::pair<uint32_t, uint32_t> lineLayout() const {
    const Geometry g = geometry();
    return {g.mode.plane_count, (g.res.printX * 8 + 7) / 8};
  }

  // Sub-dot decisions per page: every halftoned line, every pixel of the
  // module's width, every sub-dot, every diffused plane (the two passes of
  // a two-pass line count once).
  double diffusionSteps() const {
    const Geometry g = geometry();
    const auto inkset = static_cast<im::Inkset>(settings_.inkset);
    const im::Halftone_Module module(im::Halftone_Rules::For(*core_.model), im::index(inkset), g.mode.algorithm,
                                     static_cast<int32_t>(image_.width()), g.mode.halftone_type, g.mode.mode);
    const double linesPerRow = double(g.res.printY) / g.res.renderY;
    return double(image_.inkedRows()) * linesPerRow * image_.width() * module.Dots_Per_Pixel() *
           im::Planes_For_Inkset(inkset);
  }

  Output_Counts output;

 private:
  // The document on the job record of the model's family.
  template <class Block>
  bool runWith(Block& b) {
    const uint32_t scale = renderDpiOf(settings_.quality) / kGridDpi;
    b = Block{};
    b.pAlignmentValues = alignment_.data();
    b.pColorDataPath = path_.data();
    if constexpr (requires { b.dwPrinterId; }) b.dwPrinterId = kPrinterId;
    b.pOutputCallback = &callback_;
    b.dwQuality = settings_.quality;
    b.dwInkset = settings_.inkset;
    b.dwDocumentType = kDocumentPhoto;
    if (settings_.quality == kQualityDraft) b.dwHalftone = kDraftHalftone;
    if (im::IPCcreate_printer(core_, &b) != 1) return false;
    b.dwPaperSize = kPaperLetter;
    b.dwMediaSource = kSourceAuto;
    b.dwMediaType = settings_.media;
    b.dwTopMargin = kTopMargin * scale;
    b.dwLeftMargin = kSideMargin * scale;
    b.dwBottomMargin = kPrintableHeight * scale;
    b.dwRightMargin = kLetterWidth * scale;
    bool ok = im::IPCcreate_job(core_, &b) == 1 && im::IPCstart_page(core_, &b) == 1;
    for (uint32_t y = 0; ok && y < image_.height(); ++y) {
      if (image_.blank(y)) continue;  // the plug-in only advances its row for a blank line
      b.pBandData = image_.row(y);
      b.dwBandHeight = 1;
      b.dwBandLength = image_.width();
      b.dwBandRowBytes = image_.width() * 3;
      b.dwBandX = 0;
      b.dwBandY = y;
      ok = im::IPCsend_rgb_image(core_, &b) == 1;
    }
    ok = im::IPCend_page(core_, &b) == 1 && ok;
    ok = im::IPCend_job(core_, &b) == 1 && ok;
    im::IPCdestroy_printer(core_, &b);
    return ok;
  }

  struct Geometry {
    im::Resolution_Row res;
    im::Print_Mode_Choice mode;
  };
  // The resolutions and print mode the core chooses for the settings.
  Geometry geometry() const {
    const auto quality = static_cast<im::Print_Quality>(settings_.quality == kQualityDraft   ? 0
                                                        : settings_.quality == kQualityNormal ? 1
                                                        : settings_.quality == kQualityPresentation ? 2
                                                                                                    : 3);
    const auto inkset = static_cast<im::Inkset>(settings_.inkset);
    const auto media = settings_.media == kMediaGlossy ? im::Media_Type::Glossy_paper : im::Media_Type::Plain_paper;
    const im::Resolution_Row res = im::Resolution_For(
        *core_.model, im::index(quality), media == im::Media_Type::Glossy_paper && inkset != im::Inkset::Black);
    const auto algorithm = settings_.quality == kQualityDraft ? im::Halftone_Algorithm::Speed_Diffusion_Algorithm
                                                              : im::Halftone_Algorithm::Automatic_Algorithm;
    return {res, im::Choose_Print_Mode(*core_.model, inkset, res.renderX, res.printX, algorithm,
                                       im::Document_Type::PHOTO, media, quality)};
  }

  qv::platform::ScopedMachine machine_;
  im::CoreBinding core_;
  Page_Settings settings_;
  const Page_Image& image_;
  std::array<BYTE, kAlignmentValueCount> alignment_{};
  std::array<char, kColorDataPathBytes> path_{};
  Output_Callback callback_{&countingWrite, &output};
  IPC_Block recordA_{};
  IPC_Block_B recordB_{};
};

struct Memory_Peak {
  double cxxHeapBytes = 0;
  double globalHeapBytes = 0;
  double residentBytes = 0;
};

// One run of the page between a reset and a read of every peak.
Memory_Peak measurePeak(Page_Driver& page, bool* ok) {
  Memory_Peak m;
  const size_t liveBefore = gLiveBytes;
  gPeakLiveBytes = gLiveBytes;
  const SIZE_T heapBefore = qv::platform::heap::bytesInUse();
  qv::platform::heap::resetPeak();
  const bool reset = resetResidentPeak();
  const uint64_t rssBefore = statusKb("VmRSS:");
  *ok = page.run();
  m.cxxHeapBytes = double(gPeakLiveBytes - liveBefore);
  m.globalHeapBytes = double(qv::platform::heap::peakBytes() - heapBefore);
  const uint64_t hwm = statusKb("VmHWM:");
  m.residentBytes = reset ? double(hwm - std::min(rssBefore, hwm)) * 1024 : -1;
  return m;
}

std::string hashLabel(const char* what, uint32_t hash) {
  char text[32];
  std::snprintf(text, sizeof text, "%s=%08x", what, hash);
  return text;
}

void reportPeak(benchmark::State& state, const Memory_Peak& peak) {
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["cxx_heap_peak_MB"] = peak.cxxHeapBytes / kMB;
  state.counters["global_heap_peak_MB"] = peak.globalHeapBytes / kMB;
  state.counters["rss_growth_MB"] = peak.residentBytes / kMB;
}

// ---------------------------------------------------------------- benchmarks

void BM_NullFormatterPage(benchmark::State& state, Page_Settings s) {
  pageImage(renderDpiOf(s.quality));
  Page_Driver page(ModelId::kd, kNullFormatter, s);
  gNull = {};
  gNull.hashing = true;
  std::tie(gNull.lineRows, gNull.rowBytes) = page.lineLayout();
  bool ok = false;
  const Memory_Peak peak = measurePeak(page, &ok);
  gNull.hashing = false;
  if (!ok) {
    state.SkipWithError("the core refused the page");
    return;
  }
  const Null_Counts perPage = gNull;
  for (auto _ : state) page.run();
  reportPeak(state, peak);
  state.SetLabel(hashLabel("dots", perPage.hash.value));
  state.counters["lines"] = double(perPage.lines);
  state.counters["span_bytes"] = double(perPage.spanBytes);
  state.counters["steps"] = page.diffusionSteps();
  state.counters["steps_per_s"] = benchmark::Counter(page.diffusionSteps(), benchmark::Counter::kIsIterationInvariantRate);
}

// One page through a model's core and formatter, timed per page, with its
// stream's size, writes, hash and the memory it held at its peak.
void runModelPage(benchmark::State& state, ModelId id, Page_Settings s) {
  pageImage(renderDpiOf(s.quality));
  Page_Driver page(id, qv::formatter::formatterFor(id), s);
  page.output = {};
  page.output.hashing = true;
  bool ok = false;
  const Memory_Peak peak = measurePeak(page, &ok);
  page.output.hashing = false;
  if (!ok) {
    state.SkipWithError("the core refused the page");
    return;
  }
  const Output_Counts perPage = page.output;
  for (auto _ : state) page.run();
  state.counters["out_bytes"] = double(perPage.bytes);
  state.counters["writes"] = double(perPage.writes);
  reportPeak(state, peak);
  state.SetLabel(hashLabel("stream", perPage.hash.value));
}

void BM_RealFormatterPage(benchmark::State& state, Page_Settings s) { runModelPage(state, ModelId::kd, s); }

constexpr Page_Settings kBlackNormalPlain{kQualityNormal, kInkBlack, kMediaPlain};
constexpr Page_Settings kCmykNormalPlain{kQualityNormal, kInkCMYK, kMediaPlain};
constexpr Page_Settings kCmykBestPlain{kQualityBest, kInkCMYK, kMediaPlain};
constexpr Page_Settings kSixBestGlossy{kQualityBest, kInkCMYKcm, kMediaGlossy};

BENCHMARK_CAPTURE(BM_NullFormatterPage, black_normal_plain, kBlackNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NullFormatterPage, cmyk_normal_plain, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NullFormatterPage, cmyk_best_plain, kCmykBestPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NullFormatterPage, cmykcm_best_glossy, kSixBestGlossy)->Unit(benchmark::kMillisecond);

// Every quality with every inkset on plain paper, and the glossy pages.
#define QV_REAL_PAGE(name, q, ink, media) \
  BENCHMARK_CAPTURE(BM_RealFormatterPage, name, Page_Settings{q, ink, media})->Unit(benchmark::kMillisecond)
QV_REAL_PAGE(draft_black_plain, kQualityDraft, kInkBlack, kMediaPlain);
QV_REAL_PAGE(draft_cmy_plain, kQualityDraft, kInkCMY, kMediaPlain);
QV_REAL_PAGE(draft_cmyk_plain, kQualityDraft, kInkCMYK, kMediaPlain);
QV_REAL_PAGE(draft_cmykcm_plain, kQualityDraft, kInkCMYKcm, kMediaPlain);
QV_REAL_PAGE(normal_black_plain, kQualityNormal, kInkBlack, kMediaPlain);
QV_REAL_PAGE(normal_cmy_plain, kQualityNormal, kInkCMY, kMediaPlain);
QV_REAL_PAGE(normal_cmyk_plain, kQualityNormal, kInkCMYK, kMediaPlain);
QV_REAL_PAGE(normal_cmykcm_plain, kQualityNormal, kInkCMYKcm, kMediaPlain);
QV_REAL_PAGE(presentation_black_plain, kQualityPresentation, kInkBlack, kMediaPlain);
QV_REAL_PAGE(presentation_cmy_plain, kQualityPresentation, kInkCMY, kMediaPlain);
QV_REAL_PAGE(presentation_cmyk_plain, kQualityPresentation, kInkCMYK, kMediaPlain);
QV_REAL_PAGE(presentation_cmykcm_plain, kQualityPresentation, kInkCMYKcm, kMediaPlain);
QV_REAL_PAGE(best_black_plain, kQualityBest, kInkBlack, kMediaPlain);
QV_REAL_PAGE(best_cmy_plain, kQualityBest, kInkCMY, kMediaPlain);
QV_REAL_PAGE(best_cmyk_plain, kQualityBest, kInkCMYK, kMediaPlain);
QV_REAL_PAGE(best_cmykcm_plain, kQualityBest, kInkCMYKcm, kMediaPlain);
QV_REAL_PAGE(normal_cmyk_glossy, kQualityNormal, kInkCMYK, kMediaGlossy);
QV_REAL_PAGE(best_cmykcm_glossy, kQualityBest, kInkCMYKcm, kMediaGlossy);
#undef QV_REAL_PAGE

// The same Letter page at 600 dpi through each model's core and formatter:
// the family-B pages against kd's Normal page (targets: rh, rj and rn at
// most 1.5 times it, rh's seven-ink Best page at most 2.5 times).
void BM_ModelPage(benchmark::State& state, ModelId id, Page_Settings s) { runModelPage(state, id, s); }

BENCHMARK_CAPTURE(BM_ModelPage, kd_normal_cmyk, ModelId::kd, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelPage, kf_normal_cmyk, ModelId::kf, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelPage, rh_normal_seven_ink, ModelId::rh, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelPage, rj_normal_cmyk, ModelId::rj, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelPage, rn_normal_cmyk, ModelId::rn, kCmykNormalPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelPage, rh_best_seven_ink, ModelId::rh, kCmykBestPlain)->Unit(benchmark::kMillisecond);

}  // namespace
