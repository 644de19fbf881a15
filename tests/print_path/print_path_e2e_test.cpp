// The print path end to end on models kd and kf: synthetic photo-like pages
// through the imaging core's exports, the real colour data, raster and
// halftoning, the real formatter and protocol-A writer, read back by the
// decoder. A tee between core and formatter keeps every halftoned line as the
// core hands it over. Checked: the lines reach the formatter in the row layout
// of their inkset and mode, in increasing order, with tight spans; every
// checksum verifies; the decoded dots are exactly the halftoned ones (after
// the formatter's own rewrites: composite black at 300 dpi, the joined rows of
// the special 1200-dpi mode, black through the colour pen on envelopes); every
// swath's dots-fired report equals the dots it carried; and the page's ink
// counts land in the job record by inkset and equal the dots fired per ink.
// On the framework road (the rendering library in the framework host) the
// spool file carries the core's own stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "formatter/formatter_api.h"
#include "formatter_job.h"
#include "image_reader.h"
#include "imaging/core_api.h"
#include "page_canvas.h"
#include "raster_line_inks.h"
#include "picture/ink_model.h"
#include "drvcommon/printer_store.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "decode/spool_file.h"
#include "unidrv/model_printer.h"
#include "unidrv/render_host.h"
#include "support/stream_output.h"
#include "tests/support/line_stride.h"

namespace qv::decode {
namespace {

using Bytes = std::vector<uint8_t>;
using formatter::testing::multiplierOf;

// Caller codes of the job record, as the rendering plug-in sends them.
constexpr DWORD kDraft = 1, kNormal = 2, kPresentation = 3, kBest = 4;
constexpr DWORD kPlain = 1, kGlossy = 3;
constexpr DWORD kBlack = 0, kCMY = 1, kCMYK = 2, kCMYKcm = 3;
constexpr DWORD kPhoto = 0, kGraphic = 1, kBusiness = 2;  // document types
constexpr DWORD kPaperLetter = 0;
constexpr DWORD kDraftHalftone = 2;

// Alignment bytes: Horizontal, Vertical, Color_Bidi, Mono_Bidi, LQColor_Bidi,
// LQMono_Bidi, black skew.
constexpr BYTE kCentred = 7;

// ---------------------------------------------------------------------------
// The tee: the real formatter of the model behind a FormatterApi that keeps
// what the core hands over. The table has no context, so the tee in use is
// reached through one pointer, one tee per test: the core may call it from
// a page's own threads, each call after the one before.

struct Strip {
  DWORD line = 0, first = 0, end = 0;
  Bytes rows;  // the Raster_Line: keptRows rows of stride bytes
  WORD result = 0;
};

struct PageCapture {
  DVDATAREC record{};  // as FCStartPage left it
  WORD startResult = 0;
  int32_t resolutionCode = 0;
  DWORD stride = 0;    // plane row stride of the Raster_Line
  DWORD rowBytes = 0;  // bytes of a row at print resolution
  std::vector<Strip> strips;
  std::array<DWORD, kInkUsageCounters> usage{};
  bool usageRead = false;
};

class Tee {
 public:
  explicit Tee(ModelId m) : model(m), real(&formatter::formatterFor(m)), previous_(current_) { current_ = this; }
  ~Tee() { current_ = previous_; }
  Tee(const Tee&) = delete;
  Tee& operator=(const Tee&) = delete;

  static const FormatterApi& api() {
    static const FormatterApi table{startDoc, startPage, outputStrip, endPage, getInkUsage, endDoc};
    return table;
  }

  ModelId model;
  const FormatterApi* real;
  DWORD keptRows = 1;  // rows of each Raster_Line to keep
  std::vector<PageCapture> pages;

 private:
  static WORD startDoc(DVDATAREC* r) { return current_->real->startDoc(r); }
  static WORD startPage(DVDATAREC* r) {
    const WORD result = current_->real->startPage(r);
    PageCapture p;
    p.record = *r;
    p.startResult = result;
    p.stride = DWORD{static_cast<WORD>((r->wSwathWidth + 7) / 8)} * multiplierOf(r->bQuality);
    if (result & 0xFF) {
      const auto* job = static_cast<const formatter::FormatterJob*>(r->hFormatterJob);
      p.resolutionCode = static_cast<int32_t>(job->ResolutionCode());
      p.rowBytes = job->RowBytes();
    }
    current_->pages.push_back(std::move(p));
    return result;
  }
  static WORD outputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD first, DWORD end) {
    Strip s{y, first, end, {}, 0};
    if (!current_->pages.empty()) {
      const DWORD stride = current_->pages.back().stride;
      s.rows.assign(line, line + size_t{stride} * current_->keptRows);
    }
    s.result = current_->real->outputStrip(r, line, y, first, end);
    if (!current_->pages.empty()) current_->pages.back().strips.push_back(std::move(s));
    return s.result;
  }
  static void endPage(DVDATAREC* r) { current_->real->endPage(r); }
  static void getInkUsage(DVDATAREC* r, DWORD* usage) {
    current_->real->getInkUsage(r, usage);
    if (current_->pages.empty()) return;
    std::copy(usage, usage + kInkUsageCounters, current_->pages.back().usage.begin());
    current_->pages.back().usageRead = true;
  }
  static void endDoc(DVDATAREC* r) { current_->real->endDoc(r); }

  static Tee* current_;
  Tee* previous_;
};

Tee* Tee::current_ = nullptr;

// ---------------------------------------------------------------------------
// Pages: deterministic scenes with what a photo and a printed page hold:
// smooth gradients with grain, saturated patches of every primary and
// secondary, neutral steps, black text strokes and thin rules, white gaps.

// Sample: qvprint's bundled chart, scaled to the page width as a print dialog
// would.
enum class Scene { Photo, Chart, Mixed, Sample };

uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

BYTE clampByte(double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 255.0)); }

struct Rgb {
  BYTE r, g, b;
};

// One pixel of the scene at (x, y) in units of 1/600 inch, so that a page
// looks the same at 300 and 600 dpi.
Rgb sceneAt(Scene scene, uint32_t x, uint32_t y, uint32_t width) {
  // Black strokes: a line of "text" (bars of a 5 x 7 cell grid) and rules.
  const bool textBand = y >= 8 && y < 30 && x % 36 < 24 && ((hash(x / 4, y / 4) >> 7) & 3) != 0;
  const bool rule = y % 97 == 90 || y % 97 == 91 || x % 613 < 2;
  // Patches: C, M, Y, R, G, B, K, 50 % grey, white, light tints.
  static constexpr Rgb kPatches[] = {{0, 255, 255},   {255, 0, 255},   {255, 255, 0},   {255, 0, 0},
                                     {0, 255, 0},     {0, 0, 255},     {0, 0, 0},       {128, 128, 128},
                                     {255, 255, 255}, {200, 230, 250}, {250, 200, 230}, {60, 40, 20}};
  const uint32_t patch = (x / 150) % std::size(kPatches);
  const double t = static_cast<double>(x) / width;
  const double grain = static_cast<int>(hash(x, y) % 49) - 24;
  const double light = 0.55 + 0.45 * std::cos(6.2832 * (t * 2.5 + y / 700.0));
  const Rgb gradient{clampByte(255 * light * (0.5 + 0.5 * std::sin(6.2832 * t)) + grain),
                     clampByte(255 * light * (0.5 + 0.5 * std::sin(6.2832 * t + 2.1)) + grain),
                     clampByte(255 * light * (0.5 + 0.5 * std::sin(6.2832 * t + 4.2)) + grain)};
  switch (scene) {
    case Scene::Photo: return gradient;
    case Scene::Chart:
      if (textBand || rule) return {0, 0, 0};
      if (y >= 34 && y < 140) return kPatches[patch];
      if (y >= 140) {
        const BYTE g = static_cast<BYTE>(255 - (x * 11 / width) * 25);  // neutral steps
        return {g, g, g};
      }
      return {255, 255, 255};
    case Scene::Mixed:
      if (textBand) return {0, 0, 0};
      if (x < width / 3 && y >= 36) return kPatches[(x / 120 + y / 64) % std::size(kPatches)];
      return gradient;
    case Scene::Sample: break;
  }
  return {255, 255, 255};
}

// Rows of the scene left white, an inch in the middle of the band: the
// rendering plug-in sends no blank line, so the formatter sees a gap longer
// than any print head.
bool isGapRow(Scene scene, DWORD row, DWORD contentRows, DWORD renderDpi) {
  return scene == Scene::Mixed && row >= contentRows / 2 && row < contentRows / 2 + renderDpi;
}

// ---------------------------------------------------------------------------
// What the core must hand over, by the documented rules.

enum class InkRow : int8_t { None = -1, C, M, Y, K, LC, LM };

struct Expectation {
  DWORD inkset = 0;        // after the borderless CMYK rule
  bool glossySet = false;  // the glossy resolution rows apply
  BYTE quality = 0, bitsPerPixel = 0;
  bool layered = false;         // the Raster_Line has small and large rows for C, M, Y
  bool largeRowsBlank = false;  // halftone mode 11
  DWORD renderDpi = 0, printDpiY = 0;
  int printModeCode = 0;
  std::vector<InkRow> rows;  // ink of each Raster_Line row
};

Expectation expect(DWORD quality, DWORD media, DWORD inkset, DWORD docType, bool borderless) {
  Expectation e;
  e.inkset = borderless && inkset == kCMYK ? kCMY : inkset;
  e.glossySet = media == kGlossy && e.inkset != kBlack;
  static constexpr BYTE kPlainPairs[][2] = {{0, 1}, {2, 2}, {4, 1}, {5, 1}};
  static constexpr BYTE kGlossyPairs[][2] = {{2, 2}, {4, 1}, {5, 1}, {6, 1}};
  const auto& pair = (e.glossySet ? kGlossyPairs : kPlainPairs)[quality - 1];
  e.quality = pair[0];
  e.bitsPerPixel = pair[1];
  e.renderDpi = quality == kDraft ? 300 : 600;
  e.printDpiY = quality == kDraft ? (e.glossySet ? 600 : 300) : (quality == kNormal && !e.glossySet ? 600 : 1200);
  // Halftone modes 0, 10 and 11 carry the two dot sizes: Normal on the plain
  // rows, Draft on the glossy rows.
  e.layered = (quality == kNormal && !e.glossySet) || (quality == kDraft && e.glossySet);
  e.largeRowsBlank = quality == kNormal && !e.glossySet && (e.inkset == kCMY || e.inkset == kCMYK) && media == kPlain &&
                     docType != kPhoto;
  const bool twoBit = e.bitsPerPixel == 2 && e.quality == 2;
  switch (e.inkset) {
    case kBlack: e.printModeCode = 10; break;
    case kCMY: e.printModeCode = twoBit ? 13 : 11; break;
    case kCMYK: e.printModeCode = twoBit ? 14 : 12; break;
    default: e.printModeCode = twoBit ? 20 : e.quality == 2 ? 10 : 15;
  }
  // InkRow counts its inks in the decoder's order.
  for (Ink ink : decode::testing::rasterLineInks(e.printModeCode)) e.rows.push_back(static_cast<InkRow>(ink));
  // A black line of the two dot sizes comes in their four-row layout, with
  // only its first row read.
  if (e.inkset == kBlack && e.layered) e.rows.resize(4, InkRow::None);
  return e;
}

// The formatter's counter of each ink after the fold, by print-mode code.
int usageIndex(int printModeCode, InkRow ink) {
  if (printModeCode == 10) return ink == InkRow::K ? 0 : -1;
  if (printModeCode == 15 || printModeCode == 20)
    return ink == InkRow::LC ? 3 : ink == InkRow::LM ? 4 : ink == InkRow::K ? 5 : static_cast<int>(ink);
  return static_cast<int>(ink);
}

// Decoder inks and dots-fired channels.
Ink decoderInk(InkRow r) {
  static constexpr Ink kInks[] = {Ink::Cyan, Ink::Magenta, Ink::Yellow, Ink::Black, Ink::LightCyan, Ink::LightMagenta};
  return kInks[static_cast<int>(r)];
}

// ---------------------------------------------------------------------------
// One job on the imaging core's exports with the tee as its formatter.

struct PrintCase {
  std::string name;
  ModelId model;
  DWORD quality, media, inkset;
  DWORD docType = kPhoto;
  DWORD printerId = 1;  // caller code 1..4: the formatter sees 0..3
  bool borderless = false;
  Scene scene = Scene::Mixed;
  BYTE vertical = kCentred;
  DWORD pages = 1;
};

struct JobRun {
  Bytes stream;
  std::vector<PageCapture> pages;
  std::vector<std::array<DWORD, 6>> recordUsage;  // cyan, magenta, yellow, black, fifth, sixth per page
  std::vector<bool> sentRows;                     // render rows handed to the core (the gap's are not)
};

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

// The model's generated colour-data library, as the UI names it.
std::string colorDataPath(ModelId m) {
  const std::string dir = envOr("QV_DRIVER_DIR", envOr("QV_BUILD_DIR", ".") + "/drivers");
  return dir + "/qv" + std::string(model(m).prefix) + "clr1.dll";
}

// Render rows of a page: a narrow band at the top of a Letter page, enough
// for several swaths of every head, small enough for a sanitizer build.
DWORD contentRowsFor(DWORD quality, bool glossySet) {
  return quality == kDraft ? 100 : quality == kNormal ? (glossySet ? 96 : 160) : 72;
}

std::string samplePagePath() { return envOr("QV_BUILD_DIR", ".") + "/samples/sample_chart.png"; }

// Destroys the printer however the job ends; safe on a partly made record.
struct PrinterGuard {
  const imaging::CoreBinding& core;
  IPC_Block& block;
  ~PrinterGuard() { imaging::IPCdestroy_printer(core, &block); }
};

void runJob(const PrintCase& c, const Expectation& e, JobRun& out) {
  platform::ScopedMachine machine;
  Tee tee(c.model);
  tee.keptRows = static_cast<DWORD>(e.rows.size());
  const imaging::CoreBinding core{&model(c.model), &Tee::api()};

  std::array<BYTE, kAlignmentValueCount> alignment{kCentred, c.vertical, 10, 10, 10, 10, 0};
  std::array<char, kColorDataPathBytes> path{};
  const std::string p = colorDataPath(c.model);
  ASSERT_LT(p.size(), path.size());
  std::memcpy(path.data(), p.data(), p.size());
  Output_Callback callback{testing::appendOutput, &out.stream};

  IPC_Block b{};
  b.pAlignmentValues = alignment.data();
  b.pColorDataPath = path.data();
  b.dwPrinterId = c.printerId;
  b.pOutputCallback = &callback;
  b.dwQuality = c.quality;
  b.dwHalftone = c.quality == kDraft ? kDraftHalftone : 0;
  b.dwInkset = c.inkset;
  PrinterGuard guard{core, b};
  ASSERT_EQ(imaging::IPCcreate_printer(core, &b), 1) << "colour data " << p;

  const DWORD rx = e.renderDpi;
  const DWORD content = contentRowsFor(c.quality, e.glossySet);
  const DWORD rows = c.scene == Scene::Mixed ? content + rx : content;
  out.sentRows.assign(rows, false);
  std::vector<BYTE> pixels;
  qvprint::RgbImage sample;
  if (c.scene == Scene::Sample) {
    auto read = qvprint::readImageFile(samplePagePath());
    ASSERT_TRUE(read) << read.error();
    sample = std::move(*read);
  }
  for (DWORD page = 0; page < c.pages; ++page) {
    if (page == 0) {
      ASSERT_EQ(imaging::IPCcreate_job(core, &b), 1);
    }
    b.dwPaperSize = kPaperLetter;
    b.dwMediaSource = 1;
    b.dwMediaType = c.media;
    b.dwInkset = c.inkset;
    b.dwDocumentType = c.docType;
    b.bBorderless = c.borderless ? 1 : 0;
    // Letter: 8.5 x 11 inches; with borders the printable area starts a
    // quarter inch in and an eighth down.
    b.dwLeftMargin = c.borderless ? 0 : rx / 4;
    b.dwTopMargin = c.borderless ? 0 : rx / 8;
    b.dwRightMargin = c.borderless ? rx * 17 / 2 : rx / 4 + rx * 8;
    b.dwBottomMargin = c.borderless ? rx * 11 : rx * 21 / 2;
    b.dwBandX = 0;
    b.dwBandY = 0;
    ASSERT_EQ(imaging::IPCstart_page(core, &b), 1);
    ASSERT_FALSE(tee.pages.empty());
    const DWORD width = c.borderless ? rx * 17 / 2 : rx * 8;
    pixels.resize(size_t{width} * 3);
    const uint32_t scale = 600 / rx;
    std::optional<qvprint::PageCanvas> canvas;
    if (c.scene == Scene::Sample) canvas.emplace(sample, width, rx * 10);
    for (DWORD y = 0; y < rows; ++y) {
      const uint32_t y600 = y * scale + page * 37;
      if (isGapRow(c.scene, y, content, rx)) continue;
      out.sentRows[y] = true;
      if (canvas) {
        canvas->renderRow(y, pixels.data());
      } else {
        for (DWORD x = 0; x < width; ++x) {
          const Rgb v = sceneAt(c.scene, x * scale, y600, width * scale);
          pixels[size_t{x} * 3] = v.r;
          pixels[size_t{x} * 3 + 1] = v.g;
          pixels[size_t{x} * 3 + 2] = v.b;
        }
      }
      b.pBandData = pixels.data();
      b.dwBandHeight = 1;
      b.dwBandLength = width;
      b.dwBandRowBytes = width * 3;
      b.dwColorMode = 1;
      b.dwBandY = y;
      ASSERT_EQ(imaging::IPCsend_rgb_image(core, &b), 1) << "row " << y;
    }
    ASSERT_EQ(imaging::IPCend_page(core, &b), 1);
    out.recordUsage.push_back({b.dwInkCyan, b.dwInkMagenta, b.dwInkYellow, b.dwInkBlack, b.dwInkFifth, b.dwInkSixth});
  }
  ASSERT_EQ(imaging::IPCend_job(core, &b), 1);
  out.pages = std::move(tee.pages);
}

// ---------------------------------------------------------------------------
// Checks.

// The rows reach the formatter as the Raster_Line of their inkset and mode:
// increasing line numbers, a span that holds every dot and starts and ends
// on one, the large-dot rows blank where the kernel leaves them so, never two
// dot sizes of one ink at one position.
void checkStrips(const PageCapture& page, const Expectation& e, bool borderless, const std::vector<bool>& sentRows) {
  const DWORD stride = page.stride;
  ASSERT_EQ(page.rowBytes, stride) << "the Raster_Line's rows are as long as the formatter's";
  const DWORD linesPerRow = e.printDpiY / e.renderDpi;
  int64_t previous = -1;
  int faults = 0;
  auto fault = [&](const std::string& what) {
    if (++faults <= 8) ADD_FAILURE() << what;
  };
  for (const Strip& s : page.strips) {
    if (int64_t{s.line} <= previous)
      fault("line " + std::to_string(s.line) + " after line " + std::to_string(previous));
    previous = s.line;
    // With borders line L comes from render row L / (print lines per render row).
    const DWORD row = s.line / linesPerRow;
    if (!borderless && (row >= sentRows.size() || !sentRows[row]))
      fault("line " + std::to_string(s.line) + " belongs to no row that was sent");
    if (s.first >= s.end || s.end > stride) {
      fault("line " + std::to_string(s.line) + " span " + std::to_string(s.first) + ".." + std::to_string(s.end));
      continue;
    }
    if ((s.result & 0xFF) != 1) fault("line " + std::to_string(s.line) + " refused by the formatter");
    bool firstHolds = false, lastHolds = false, any = false;
    for (size_t r = 0; r < e.rows.size(); ++r) {
      const BYTE* row = s.rows.data() + r * stride;
      for (DWORD x = 0; x < stride; ++x) {
        if (!row[x]) continue;
        any = true;
        if (x < s.first || x >= s.end)
          fault("line " + std::to_string(s.line) + " row " + std::to_string(r) + " has dots at byte " +
                std::to_string(x) + " outside its span");
        if ((e.rows[r] == InkRow::None || (e.largeRowsBlank && e.layered && r < 6 && r % 2 == 1)))
          fault("line " + std::to_string(s.line) + " row " + std::to_string(r) + " should be blank");
      }
      firstHolds |= row[s.first] != 0;
      lastHolds |= row[s.end - 1] != 0;
      if (e.layered && r < 6 && r % 2 == 0 && e.rows[r] != InkRow::None) {
        const BYTE* large = row + stride;
        for (DWORD x = 0; x < stride; ++x)
          if (row[x] & large[x])
            fault("line " + std::to_string(s.line) + " row " + std::to_string(r) + ": both dot sizes at byte " +
                  std::to_string(x));
      }
    }
    // A borderless line without dots comes as the one-byte strip 0..1.
    const bool blankStrip = borderless && !any && s.first == 0 && s.end == 1;
    if (!blankStrip && !(firstHolds && lastHolds))
      fault("line " + std::to_string(s.line) + " span " + std::to_string(s.first) + ".." + std::to_string(s.end) +
            " is not tight");
  }
  EXPECT_EQ(faults, 0);
}

// The rows carry their inks in the documented order: on the chart's solid
// cyan, magenta and yellow patches the row of that ink holds most dots (at
// Draft another ink may fill every cell too), light inks counted at their
// strength. (The other inks hold the screen's hue: the
// inks' cyan is bluer, their magenta redder and their yellow more orange.)
void checkPatchInks(const PageCapture& page, const Expectation& e) {
  constexpr int kPatchWidth = 150, kPatchCount = 12;  // of sceneAt, in 1/600 inch
  const DWORD scale = 600 / e.renderDpi;
  const DWORD linesPerRow = e.printDpiY / e.renderDpi;
  std::array<std::array<uint64_t, 6>, 3> dots{};  // patch C, M, Y -> dots per ink
  for (const Strip& s : page.strips) {
    const DWORD y600 = s.line / linesPerRow * scale;
    if (y600 < 40 || y600 >= 140) continue;
    for (DWORD x = s.first; x < s.end; ++x) {
      const DWORD x600 = x * 8 * e.renderDpi / page.stride * scale;
      const DWORD patch = x600 / kPatchWidth % kPatchCount;
      if (patch > 2 || x600 % kPatchWidth < 20 || x600 % kPatchWidth >= 130 || x600 % 613 < 8) continue;
      for (size_t r = 0; r < e.rows.size(); ++r)
        if (e.rows[r] != InkRow::None)
          dots[patch][static_cast<int>(e.rows[r])] += std::popcount(s.rows[r * page.stride + x]);
    }
  }
  for (int patch = 0; patch < 3; ++patch) {
    const auto& d = dots[patch];
    EXPECT_GT(d[patch], 0u) << "the patch of ink " << patch << " has none of it";
    for (int ink = 0; ink < 6; ++ink) {
      if (ink == patch) continue;
      const double strength = ink >= 4 ? picture::ink::kLightStrength : 1.0;
      EXPECT_GE(double(d[patch]), strength * double(d[ink]))
          << "the patch of ink " << patch << " has " << d[ink] << " dots of ink " << ink;
    }
  }
}

// The formatter's rewrites of the planes before printing.
struct Rewrites {
  bool compositeBlack = false;  // code 12 at 300 dpi: K of rows with C, M and Y through the colour pen
  int envelopeSource = -1;      // Raster_Line row ORed into the colour rows (black on envelopes)
  std::array<int, 3> envelopeTargets{};
  bool joined = false;  // resolution code 10: light inks joined to their colour
  DWORD joinBytes = 0;
  DWORD delayLines = 0;  // vertical alignment above centre holds the joined rows back
};

// Expected dots of one ink: rows of bits, walked by byte so that comparing a
// page costs its dots, not its area.
struct WantPlane {
  std::vector<Bytes> rows;
  uint64_t count = 0;
  void set(uint32_t row, uint32_t column) {
    if (row >= rows.size()) rows.resize(row + 1);
    Bytes& r = rows[row];
    if (column / 8 >= r.size()) r.resize(column / 8 + 1);
    const BYTE bit = static_cast<BYTE>(0x80 >> (column % 8));
    count += (r[column / 8] & bit) == 0;
    r[column / 8] |= bit;
  }
  bool test(uint32_t row, uint32_t column) const {
    return row < rows.size() && column / 8 < rows[row].size() && (rows[row][column / 8] & (0x80 >> (column % 8)));
  }
};
using Planes = std::array<WantPlane, kInkCount>;

bool rowHolds(const Strip& s, DWORD stride, size_t row) {
  const BYTE* r = s.rows.data() + row * stride;
  return std::any_of(r + s.first, r + std::min(s.end, stride), [](BYTE v) { return v != 0; });
}

// The dots the printer must fire, by the decoder's page grid; `composed`
// counts the lines whose black went through the colour pen.
Planes expectedDots(const PageCapture& page, const std::vector<InkRow>& rows, const Rewrites& w, uint16_t rowsPerLine,
                    int* composed = nullptr) {
  Planes want;
  const DWORD stride = page.stride;
  for (const Strip& s : page.strips) {
    const DWORD end = std::min(s.end, stride);
    auto rowAt = [&](size_t r) { return s.rows.data() + r * stride; };
    // Rows of this line after the rewrites.
    std::vector<Bytes> line(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) line[r].assign(rowAt(r), rowAt(r) + stride);
    std::vector<InkRow> inks = rows;
    if (w.envelopeSource >= 0 && rows[0] == InkRow::K) {
      // A black page: every colour takes the single black row.
      inks = {InkRow::C, InkRow::M, InkRow::Y};
      line = {line[0], line[0], line[0]};
    } else if (w.envelopeSource >= 0) {
      for (int t : w.envelopeTargets)
        for (DWORD x = s.first; x < end; ++x) line[t][x] |= line[w.envelopeSource][x];
      inks[w.envelopeSource] = InkRow::None;
    }
    if (w.compositeBlack) {
      const size_t k = 3;
      if (rowHolds(s, stride, k) && rowHolds(s, stride, 0) && rowHolds(s, stride, 1) && rowHolds(s, stride, 2)) {
        for (size_t c = 0; c < 3; ++c)
          for (DWORD x = s.first; x < end; ++x) line[c][x] |= line[k][x];
        inks[k] = InkRow::None;
        if (composed) ++*composed;
      }
    }
    for (size_t r = 0; r < inks.size(); ++r) {
      if (inks[r] == InkRow::None) continue;
      InkRow ink = inks[r];
      DWORD shift = 0, line0 = s.line;
      if (w.joined && r >= 3) {
        ink = inks[r - 3];
        shift = w.joinBytes;
        line0 += w.delayLines;
      }
      const Ink target = decoderInk(ink);
      for (DWORD x = s.first; x < end; ++x) {
        const BYTE v = line[r][x];
        if (!v) continue;
        for (int bit = 0; bit < 8; ++bit)
          if (v & (0x80 >> bit))
            for (uint16_t rep = 0; rep < rowsPerLine; ++rep)
              want[static_cast<size_t>(target)].set(line0 * rowsPerLine + rep, (x + shift) * 8 + bit);
      }
    }
  }
  return want;
}

// Exact equality of two sets of planes, reporting the first differences.
void expectSameDots(const Planes& want, const DecodedPage& got) {
  int reported = 0;
  for (size_t i = 0; i < kInkCount; ++i) {
    const WantPlane& w = want[i];
    const DotPlane& g = got.planes[i];
    uint64_t missing = 0;
    for (uint32_t y = 0; y < w.rows.size(); ++y)
      for (uint32_t b = 0; b < w.rows[y].size(); ++b) {
        const BYTE v = w.rows[y][b];
        for (int bit = 0; v && bit < 8; ++bit)
          if ((v & (0x80 >> bit)) && !g.test(y, b * 8 + bit) && ++missing <= 4)
            ADD_FAILURE() << inkName(Ink(i)) << " row " << y << " column " << b * 8 + bit
                          << ": halftoned dot not printed";
      }
    // With every expected dot printed, equal counts leave no room for another.
    if (missing == 0 && g.count() == w.count) continue;
    ++reported;
    ADD_FAILURE() << inkName(Ink(i)) << ": " << w.count << " dots halftoned, " << g.count() << " decoded, " << missing
                  << " missing";
    int extra = 0;
    for (uint32_t y = 0; y < g.rows() && extra < 4; ++y)
      for (uint32_t x = 0; x < g.columns() && extra < 4; ++x)
        if (g.test(y, x) && !w.test(y, x) && ++extra)
          ADD_FAILURE() << inkName(Ink(i)) << " row " << y << " column " << x << ": printed, not halftoned";
  }
  EXPECT_EQ(reported, 0);
}

// Dots fired per ink over the page, from the swaths' own bits.
std::array<uint64_t, kInkCount> firedPerInk(const DecodedPage& page) {
  // Channels 1..7: cyan, magenta, yellow, black pen, photo-pen black, light cyan, light magenta.
  static constexpr Ink kChannelInk[7] = {Ink::Cyan,  Ink::Magenta,   Ink::Yellow,      Ink::Black,
                                         Ink::Black, Ink::LightCyan, Ink::LightMagenta};
  std::array<uint64_t, kInkCount> fired{};
  for (const SwathRecord& s : page.swaths)
    for (size_t ch = 0; ch < 7; ++ch) fired[static_cast<size_t>(kChannelInk[ch])] += s.decodedDots[ch];
  return fired;
}

DecodeSettings settingsFor(const PageCapture& page, ModelId m) {
  const DVDATAREC& r = page.record;
  DecodeSettings s;
  s.model = &model(m);
  s.printerId = r.bPrinterId == 3 ? 1 : r.bPrinterId;
  s.resolutionCode = page.resolutionCode;
  s.mediaSizeClass = formatter::mediaSizeClass(model(m), r.bMediaSize, s.printerId);
  s.mediaTypeClass = r.bMediaType >= 1 && r.bMediaType <= 5 ? r.bMediaType : 0;
  s.leftMargin = r.wLeftMargin;
  s.topMargin = r.wTopMargin;
  s.borderless = r.bBorderless != 0;
  s.overspill = {r.wTopOverspill, r.wBottomOverspill, r.wLeftOverspill, r.wRightOverspill};
  return s;
}

// The join of resolution code 10 at the centred horizontal alignment.
DWORD joinBytesOf(ModelId m) { return m == ModelId::kd ? 265 : 264; }

// Every swath's dots-fired report equals the bits it carried. An over-dense
// black swath prints as two complementary halves after one report, so a
// report covers its swath and the halves that follow without one.
void checkSwathReports(const DecodedPage& page) {
  int bad = 0;
  const auto& sw = page.swaths;
  for (size_t i = 0; i < sw.size();) {
    std::array<uint64_t, 7> carried = sw[i].decodedDots;
    size_t j = i + 1;
    for (; j < sw.size() && sw[j].reportedDots == std::array<uint64_t, 7>{}; ++j)
      for (size_t ch = 0; ch < 7; ++ch) carried[ch] += sw[j].decodedDots[ch];
    if (sw[i].reportedDots != carried && ++bad <= 4) {
      std::string r, d;
      for (size_t ch = 0; ch < 7; ++ch) {
        r += " " + std::to_string(sw[i].reportedDots[ch]);
        d += " " + std::to_string(carried[ch]);
      }
      ADD_FAILURE() << "swath at " << sw[i].offset << " (pen " << sw[i].pen << ", " << j - i << " passes) reports" << r
                    << ", carried" << d;
    }
    i = j;
  }
  EXPECT_EQ(bad, 0) << "of " << sw.size() << " swaths";
}

// ---------------------------------------------------------------------------

class PrintPath : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintPath, DecodedDotsAreTheHalftonedDots) {
  const PrintCase& c = GetParam();
  const Expectation e = expect(c.quality, c.media, c.inkset, c.docType, c.borderless);
  JobRun run;
  runJob(c, e, run);
  if (HasFatalFailure()) return;
  ASSERT_EQ(run.pages.size(), size_t{c.pages});

  const DecodeSettings settings = settingsFor(run.pages[0], c.model);
  const DecodeResult d = decodeStream(run.stream, settings);
  ASSERT_TRUE(d) << "offset " << d.error.offset << ": " << d.error.message;
  EXPECT_TRUE(d.job.endedNormally);
  ASSERT_EQ(d.job.pages.size(), size_t{c.pages});

  for (size_t n = 0; n < run.pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const PageCapture& page = run.pages[n];
    const DecodedPage& got = d.job.pages[n];
    ASSERT_EQ(page.startResult & 0xFF, 1);
    // What the core told the formatter.
    EXPECT_EQ(page.record.bQuality, e.quality);
    EXPECT_EQ(page.record.bBitsPerPixel, e.bitsPerPixel);
    EXPECT_EQ(page.record.wRasterType, e.printModeCode);
    EXPECT_EQ(page.record.bPrinterId, c.printerId - 1);
    EXPECT_EQ(got.printModeCode, e.printModeCode);
    ASSERT_FALSE(page.strips.empty());
    checkStrips(page, e, c.borderless, run.sentRows);
    if (c.scene == Scene::Chart && !c.borderless && n == 0 && e.inkset != kBlack) checkPatchInks(page, e);

    Rewrites w;
    w.compositeBlack = e.printModeCode == 12 && page.resolutionCode == 0;
    w.joined = page.resolutionCode == 10;
    w.joinBytes = joinBytesOf(c.model);
    // Above the centre the second group of planes waits twice the distance in lines.
    w.delayLines = c.vertical > kCentred ? 2 * (c.vertical - kCentred) : 0;
    EXPECT_EQ(got.joinedRows, w.joined);
    EXPECT_EQ(got.dotsOffPage, 0u);
    int composed = 0;
    expectSameDots(expectedDots(page, e.rows, w, got.rowsPerLine, &composed), got);
    if (w.compositeBlack && c.scene != Scene::Photo) {
      EXPECT_GT(composed, 0) << "no composite black on the page";
    }

    // Ink: the folded counters are the dots fired per ink, and the record
    // takes them by inkset.
    ASSERT_TRUE(page.usageRead);
    const std::array<uint64_t, kInkCount> fired = firedPerInk(got);
    std::array<uint64_t, 6> folded{};
    checkSwathReports(got);
    if (w.joined) {
      // The merged lines are counted as they enter the planner: every
      // halftoned bit once, by its own plane, though a light dot joined
      // onto its colour's dot fires once.
      for (const Strip& s : page.strips)
        for (size_t r = 0; r < e.rows.size(); ++r)
          for (DWORD x = s.first; x < s.end; ++x)
            folded[usageIndex(e.printModeCode, e.rows[r])] += std::popcount(s.rows[r * page.stride + x]);
    } else {
      for (InkRow ink : {InkRow::C, InkRow::M, InkRow::Y, InkRow::K, InkRow::LC, InkRow::LM}) {
        const int u = usageIndex(e.printModeCode, ink);
        if (u >= 0) folded[u] = fired[static_cast<size_t>(decoderInk(ink))];
      }
    }
    // Codes 13 and 14 fold the two yellow planes into counter 2 and leave
    // the raw counters 4 and 5 (the yellow planes apart) where they were.
    const bool rawYellowKept = e.printModeCode == 13 || e.printModeCode == 14;
    if (rawYellowKept) {
      EXPECT_EQ(uint64_t{page.usage[4]} + page.usage[5], folded[2]) << "raw yellow counters";
      folded[4] = page.usage[4];
      folded[5] = page.usage[5];
    }
    for (int i = 0; i < kInkUsageCounters; ++i) EXPECT_EQ(page.usage[i], folded[i]) << "ink counter " << i;
    const auto& u = page.usage;
    std::array<DWORD, 6> want{};  // cyan, magenta, yellow, black, fifth, sixth
    switch (e.inkset) {
      case kBlack: want = {0, 0, 0, u[0], 0, 0}; break;
      case kCMY: want = {u[0], u[1], u[2], 0, 0, 0}; break;
      case kCMYK: want = {u[0], u[1], u[2], u[3], 0, 0}; break;
      default: want = {u[0], u[1], u[2], u[5], u[3], u[4]};
    }
    const std::array<DWORD, 6>& rec = run.recordUsage[n];
    static constexpr const char* kFields[] = {"dwInkCyan",  "dwInkMagenta", "dwInkYellow",
                                              "dwInkBlack", "dwInkFifth",   "dwInkSixth"};
    // Fields outside the inkset keep what the record held: zero here.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rec[i], want[i]) << kFields[i];
    // A photo page uses every ink of its set (black may all go composite).
    for (InkRow ink : e.rows)
      if (ink != InkRow::None && (c.scene == Scene::Photo || c.scene == Scene::Mixed) &&
          !(w.compositeBlack && ink == InkRow::K)) {
        const int i = usageIndex(e.printModeCode, ink);
        EXPECT_GT(u[i], 0u) << "ink counter " << i;
      }
  }
}

// Every quality on plain and glossy paper for every inkset on both models;
// printer ids, borderless pages, document types and scenes rotate through.
std::vector<PrintCase> printCases() {
  std::vector<PrintCase> cases;
  static constexpr const char* kQualityName[] = {"", "draft", "normal", "presentation", "best"};
  static constexpr const char* kInkName[] = {"black", "cmy", "cmyk", "cmykcm"};
  int n = 0;
  for (ModelId m : {ModelId::kd, ModelId::kf})
    for (DWORD q : {kDraft, kNormal, kPresentation, kBest})
      for (DWORD media : {kPlain, kGlossy})
        for (DWORD ink : {kBlack, kCMY, kCMYK, kCMYKcm}) {
          PrintCase c{};
          c.model = m;
          c.quality = q;
          c.media = media;
          c.inkset = ink;
          c.printerId = 1 + n % 3;
          c.borderless = n % 5 == 2;
          c.docType = n % 4 == 1 ? kGraphic : n % 4 == 3 ? kBusiness : kPhoto;
          c.scene = n % 3 == 0 ? Scene::Mixed : n % 3 == 1 ? Scene::Photo : Scene::Chart;
          c.vertical = n % 7 == 3 ? 9 : n % 7 == 5 ? 4 : kCentred;
          // The special 1200-dpi mode is modelled at and above the centred vertical value.
          if (c.printerId == 2 && ink == kCMYKcm && media == kGlossy && q == kNormal) c.vertical = 9;
          ++n;
          c.name = std::string(model(m).prefix) + "_" + kQualityName[q] + (media == kPlain ? "_plain_" : "_glossy_") +
                   kInkName[ink] + "_id" + std::to_string(c.printerId - 1) + (c.borderless ? "_borderless" : "");
          cases.push_back(c);
        }
  // The special 1200-dpi mode (printer id 1, six inks, glossy) and composite
  // black at 300 dpi on both models, with a second page each (a graphics
  // document: Draft's photograph tables of four inks hold no black).
  cases.push_back({"kd_normal_glossy_cmykcm_id1_special", ModelId::kd, kNormal, kGlossy, kCMYKcm, kPhoto, 2, false,
                   Scene::Mixed, kCentred, 2});
  cases.push_back({"kf_normal_glossy_cmykcm_id1_special", ModelId::kf, kNormal, kGlossy, kCMYKcm, kPhoto, 2, false,
                   Scene::Photo, kCentred, 2});
  cases.push_back({"kd_normal_glossy_cmykcm_id1_special_delayed", ModelId::kd, kNormal, kGlossy, kCMYKcm, kGraphic, 2,
                   false, Scene::Chart, 10, 1});
  cases.push_back({"kf_draft_plain_cmyk_composite_black", ModelId::kf, kDraft, kPlain, kCMYK, kGraphic, 1, false,
                   Scene::Chart, kCentred, 2});
  cases.push_back({"kd_normal_plain_cmyk_graphic_id3", ModelId::kd, kNormal, kPlain, kCMYK, kGraphic, 4, false,
                   Scene::Mixed, kCentred, 1});
  // The bundled sample page.
  cases.push_back({"kd_normal_plain_cmyk_sample", ModelId::kd, kNormal, kPlain, kCMYK, kPhoto, 1, false, Scene::Sample,
                   kCentred, 1});
  cases.push_back({"kf_best_glossy_cmykcm_sample", ModelId::kf, kBest, kGlossy, kCMYKcm, kPhoto, 3, false,
                   Scene::Sample, kCentred, 1});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Pages, PrintPath, ::testing::ValuesIn(printCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Halftoned pages replayed through the formatter's exports on an envelope
// with bBlackOnEnvelopes 0, which the core never sends with black planes (it
// reduces four and six inks to three on envelopes): black prints through the
// colour pen, code 12 as 11, 14 as 13 and 10 as 11. The printer id is set on
// the record directly.

struct EnvelopeCase {
  const char* name;
  ModelId model;
  DWORD quality, inkset;
  BYTE printerId;
  int wantCode;
  int source;  // Raster_Line row ORed into the colour rows; -1: every colour is the black row
  std::array<int, 3> targets;
};

constexpr BYTE kEnvelope10 = 11;  // bMediaSize of Size_Envelope_10

class EnvelopeReplay : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeReplay, BlackPrintsThroughTheColourPen) {
  const EnvelopeCase& c = GetParam();
  const PrintCase source{c.name, c.model, c.quality, kPlain, c.inkset, kGraphic, 1, false, Scene::Mixed, kCentred, 1};
  const Expectation e = expect(c.quality, kPlain, c.inkset, kGraphic, false);
  JobRun run;
  runJob(source, e, run);
  if (HasFatalFailure()) return;
  ASSERT_EQ(run.pages.size(), 1u);
  const PageCapture& halftoned = run.pages[0];

  const ModelDescriptor& m = model(c.model);
  Bytes stream;
  DVDATAREC r = halftoned.record;
  r.pfnOutput = testing::appendOutput;
  r.pOutputContext = &stream;
  r.hFormatterJob = nullptr;
  r.bMediaSize = kEnvelope10;
  r.bBlackOnEnvelopes = 0;
  r.bPrinterId = c.printerId;
  ASSERT_EQ(formatter::FCStartDoc(m, &r), 1);
  ASSERT_EQ(formatter::FCStartPage(m, &r), 1);
  for (const Strip& strip : halftoned.strips)
    ASSERT_EQ(formatter::FCOutputStrip(m, &r, strip.rows.data(), strip.line, strip.first, strip.end), 1);
  formatter::FCEndPage(m, &r);
  std::array<DWORD, kInkUsageCounters> usage{};
  formatter::FCGetInkUsage(m, &r, usage.data());
  formatter::FCEndDoc(m, &r);

  PageCapture replayed = halftoned;
  replayed.record = r;
  const DecodeResult d = decodeStream(stream, settingsFor(replayed, c.model));
  ASSERT_TRUE(d) << "offset " << d.error.offset << ": " << d.error.message;
  ASSERT_EQ(d.job.pages.size(), 1u);
  const DecodedPage& got = d.job.pages[0];
  EXPECT_EQ(got.printModeCode, c.wantCode);
  EXPECT_EQ(got.dotsOffPage, 0u);
  EXPECT_TRUE(got.plane(Ink::Black).count() == 0) << "black printed by the black pen";

  Rewrites w;
  w.envelopeSource = c.source < 0 ? 0 : c.source;
  w.envelopeTargets = c.targets;
  expectSameDots(expectedDots(halftoned, e.rows, w, got.rowsPerLine), got);
  checkSwathReports(got);
  const std::array<uint64_t, kInkCount> fired = firedPerInk(got);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(usage[i], fired[i]) << "ink counter " << i;
  if (c.wantCode == 13) {
    EXPECT_EQ(uint64_t{usage[4]} + usage[5], usage[2]);
  }
}

const EnvelopeCase kEnvelopeCases[] = {
    // name, model, quality, inkset, printer id, code, source row, target rows
    {"kd_presentation_cmyk_id0", ModelId::kd, kPresentation, kCMYK, 0, 11, 3, {0, 1, 2}},
    {"kf_draft_cmyk_id2", ModelId::kf, kDraft, kCMYK, 2, 11, 3, {0, 1, 2}},
    {"kf_normal_cmyk_two_bit_id1", ModelId::kf, kNormal, kCMYK, 1, 13, 6, {0, 2, 4}},
    {"kd_best_black_id2", ModelId::kd, kBest, kBlack, 2, 11, -1, {0, 1, 2}},
    {"kf_normal_black_id0", ModelId::kf, kNormal, kBlack, 0, 11, -1, {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopeReplay, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The framework road: the kd rendering library in the framework host writes
// a spool file whose stream is byte for byte the one the core writes, with
// the same record fields, through the tee; so the road's stream decodes to
// exactly the dots the core halftoned.

std::string driverDir() { return envOr("QV_DRIVER_DIR", envOr("QV_BUILD_DIR", ".") + "/drivers"); }

// A Letter page at 600 dpi cut to its first rows, with a white band.
constexpr LONG kRoadWidth = 4800, kRoadRows = 240;
constexpr LONG kRoadOffset = 150;
constexpr LONG kRoadPhysicalWidth = 5100, kRoadPhysicalHeight = 6600;
bool roadGapRow(DWORD y) { return y >= 100 && y < 140; }

std::vector<BYTE> roadPage(DWORD page) {
  std::vector<BYTE> rgb(size_t{kRoadWidth} * kRoadRows * 3, 0xFF);
  for (DWORD y = 0; y < static_cast<DWORD>(kRoadRows); ++y) {
    if (roadGapRow(y)) continue;
    for (DWORD x = 0; x < static_cast<DWORD>(kRoadWidth); ++x) {
      const Rgb v = sceneAt(Scene::Mixed, x, y + page * 37, kRoadWidth);
      BYTE* px = &rgb[(size_t{y} * kRoadWidth + x) * 3];
      px[0] = v.r;
      px[1] = v.g;
      px[2] = v.b;
    }
  }
  return rgb;
}

// The core with the tee, called as the plug-in calls it for the road's
// device: printer id 1 (family A), Normal, CMYK, the store's alignment
// bytes, paper 29 from source 3 on plain media, the printable area's
// margins, every non-white line at its own band row.
template <class Block>
void runAsThePlugin(ModelId m, DWORD keptRows, const std::array<BYTE, kAlignmentValueCount>& alignment, DWORD pages,
                    JobRun& out) {
  Tee tee(m);
  tee.keptRows = keptRows;
  const imaging::CoreBinding core{&model(m), &Tee::api()};
  std::array<BYTE, kAlignmentValueCount> align = alignment;
  std::array<char, kColorDataPathBytes> path{};
  const std::string p = colorDataPath(m);
  ASSERT_LT(p.size(), path.size());
  std::memcpy(path.data(), p.data(), p.size());
  Output_Callback callback{testing::appendOutput, &out.stream};
  Block b{};
  b.pAlignmentValues = align.data();
  b.pColorDataPath = path.data();
  if constexpr (requires { b.dwPrinterId; }) b.dwPrinterId = 1;
  b.pOutputCallback = &callback;
  b.dwQuality = kNormal;
  b.dwInkset = kCMYK;
  struct Guard {
    const imaging::CoreBinding& core;
    Block& block;
    ~Guard() { imaging::IPCdestroy_printer(core, &block); }
  } guard{core, b};
  ASSERT_EQ(imaging::IPCcreate_printer(core, &b), 1);
  ASSERT_EQ(imaging::IPCcreate_job(core, &b), 1);
  for (DWORD page = 0; page < pages; ++page) {
    imaging::IPCend_page(core, &b);
    b.dwPaperSize = 29;
    b.dwMediaSource = 3;
    b.dwMediaType = kPlain;
    b.dwBandX = 0;
    b.dwBandY = 0;
    b.dwTopMargin = kRoadOffset;
    b.dwLeftMargin = kRoadOffset;
    b.dwBottomMargin = kRoadRows;
    b.dwRightMargin = kRoadPhysicalWidth;
    ASSERT_EQ(imaging::IPCstart_page(core, &b), 1);
    std::vector<BYTE> rgb = roadPage(page);
    for (DWORD y = 0; y < static_cast<DWORD>(kRoadRows); ++y) {
      BYTE* row = &rgb[size_t{y} * kRoadWidth * 3];
      if (std::all_of(row, row + kRoadWidth * 3, [](BYTE v) { return v == 0xFF; })) continue;
      b.pBandData = row;
      b.dwBandHeight = 1;
      b.dwBandLength = kRoadWidth;
      b.dwBandRowBytes = kRoadWidth * 3;
      b.dwColorMode = 0;
      b.dwBandY = y;
      ASSERT_EQ(imaging::IPCsend_rgb_image(core, &b), 1) << "row " << y;
    }
  }
  ASSERT_EQ(imaging::IPCend_page(core, &b), 1);
  ASSERT_EQ(imaging::IPCend_job(core, &b), 1);
  out.pages = std::move(tee.pages);
}

// The road on a printer of the model with black and colour cartridges and
// the centred alignment stored: the stream inside its spool file.
Bytes printOnTheRoad(ModelId m, DWORD pages) {
  const std::string drivers = driverDir();
  EXPECT_EQ(::setenv("QV_DRIVER_DIR", drivers.c_str(), 1), 0);
  const std::string prefix(model(m).prefix);
  const std::u16string printer = u"QV " + std::u16string(prefix.begin(), prefix.end());
  std::string error;
  EXPECT_TRUE(unidrv::ensureModelPrinter(model(m), printer, drivers, &error)) << error;
  EXPECT_TRUE(drv::WriteCartridgeTypes(printer.c_str(), nullptr, drv::kCartBlack, drv::kCartColour));
  const DWORD stored[] = {7, 7, 10, 10};
  for (int i = 0; i < 4; ++i) {
    const std::u16string value = u"AlignCMYK_" + std::u16string(1, char16_t(u'0' + i));
    EXPECT_TRUE(drv::WritePrinterBinary(printer.c_str(), nullptr, value.c_str(), stored[i]));
  }
  auto host = unidrv::RenderHost::load(u"qv" + std::u16string(prefix.begin(), prefix.end()) + u"rend.dll", &error);
  EXPECT_NE(host, nullptr) << error;
  if (host == nullptr) return {};
  unidrv::DeviceSetup setup;
  setup.printer = printer;
  setup.devmode.assign(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(setup.devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmOrientation = 1;
  dm->dmPrintQuality = 600;
  dm->dmColor = 2;
  dm->dmMediaType = 1;
  setup.physical = {kRoadPhysicalWidth, kRoadPhysicalHeight};
  setup.offset = {kRoadOffset, kRoadOffset};
  setup.printable = {kRoadWidth, kRoadRows};
  EXPECT_TRUE(host->enable(setup, &error)) << error;
  EXPECT_TRUE(host->startDoc(u"road", &error)) << error;
  for (DWORD page = 0; page < pages; ++page) {
    unidrv::PageImage image;
    image.width = kRoadWidth;
    image.height = kRoadRows;
    image.rgb = roadPage(page);
    EXPECT_TRUE(host->printPage(image, &error)) << error;
  }
  EXPECT_TRUE(host->endDoc(&error)) << error;
  const auto spool = platform::spooler::readSpoolFile(host->jobId());
  EXPECT_TRUE(spool) << GetLastError();
  if (!spool) return {};
  const SpoolSplit split = splitSpoolFile(*spool, ejectCommandOf(model(m)));
  EXPECT_TRUE(split) << split.error.offset << ": " << split.error.message;
  EXPECT_TRUE(split.framing.startPackets && split.framing.endPacket && split.framing.ejectBuffer);
  EXPECT_FALSE(split.framing.ejectBeforeEndPacket);
  if (!split) return {};
  return Bytes(spool->begin() + static_cast<ptrdiff_t>(split.framing.streamBegin),
               spool->begin() + static_cast<ptrdiff_t>(split.framing.streamEnd));
}

TEST(FrameworkRoad, KdSpooledStreamDecodesToTheHalftonedDots) {
  platform::ScopedMachine machine;
  constexpr DWORD kPages = 2;
  const Bytes stream = printOnTheRoad(ModelId::kd, kPages);
  if (HasFailure()) return;
  const Expectation e = expect(kNormal, kPlain, kCMYK, kPhoto, false);

  JobRun direct;
  runAsThePlugin<IPC_Block>(ModelId::kd, static_cast<DWORD>(e.rows.size()), {7, 7, 0, 0, 10, 10, 0}, kPages, direct);
  if (HasFatalFailure()) return;
  ASSERT_EQ(stream.size(), direct.stream.size());
  EXPECT_TRUE(stream == direct.stream) << "the road hands the core's bytes on unchanged";

  ASSERT_EQ(direct.pages.size(), size_t{kPages});
  const DecodeResult d = decodeStream(stream, settingsFor(direct.pages[0], ModelId::kd));
  ASSERT_TRUE(d) << "offset " << d.error.offset << ": " << d.error.message;
  EXPECT_TRUE(d.job.endedNormally);
  ASSERT_EQ(d.job.pages.size(), size_t{kPages});
  for (size_t n = 0; n < kPages; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const PageCapture& page = direct.pages[n];
    const DecodedPage& got = d.job.pages[n];
    ASSERT_FALSE(page.strips.empty());
    Rewrites w;
    w.compositeBlack = e.printModeCode == 12 && page.resolutionCode == 0;
    w.joined = page.resolutionCode == 10;
    w.joinBytes = joinBytesOf(ModelId::kd);
    expectSameDots(expectedDots(page, e.rows, w, got.rowsPerLine), got);
    checkSwathReports(got);
  }
}

// rj through its own core: the same bytes as the core writes alone, read
// back whole by the decoder.
TEST(FrameworkRoad, RjSpooledStreamIsTheCoresAndDecodes) {
  platform::ScopedMachine machine;
  constexpr DWORD kPages = 2;
  const Bytes stream = printOnTheRoad(ModelId::rj, kPages);
  if (HasFailure()) return;
  JobRun direct;
  runAsThePlugin<IPC_Block_B>(ModelId::rj, 1, {7, 7, 0, 0, 10, 10, 0}, kPages, direct);
  if (HasFatalFailure()) return;
  ASSERT_EQ(stream.size(), direct.stream.size());
  EXPECT_TRUE(stream == direct.stream) << "the road hands the core's bytes on unchanged";
  ASSERT_EQ(direct.pages.size(), size_t{kPages});
  const DecodeResult d = decodeStream(stream, settingsFor(direct.pages[0], ModelId::rj));
  ASSERT_TRUE(d) << "offset " << d.error.offset << ": " << d.error.message;
  EXPECT_TRUE(d.job.endedNormally);
  ASSERT_EQ(d.job.pages.size(), size_t{kPages});
  for (const DecodedPage& got : d.job.pages) {
    uint64_t dots = 0;
    for (const DotPlane& plane : got.planes) dots += plane.count();
    EXPECT_GT(dots, 0u) << "page " << got.index;
  }
}

}  // namespace
}  // namespace qv::decode
