// Pins the command streams of the printing models: a fixed set of pages
// through the imaging core's exports and the real formatter, each stream's
// length and hash compared with the committed list, with the page's stages
// side by side on several threads and all on one. A change of bytes must
// be deliberate: regenerate with QV_GOLDEN_UPDATE=1 and say why in the commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formatter/formatter_api.h"
#include "imaging/core_api.h"
#include "models/thread_count.h"
#include "platform/machine/test_machine.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Caller codes of the job record, as the rendering plug-in sends them.
constexpr DWORD kDraft = 1, kNormal = 2, kPresentation = 3, kBest = 4;
constexpr DWORD kPlain = 1, kGlossy = 3;
constexpr DWORD kBlack = 0, kCMY = 1, kCMYK = 2, kCMYKcm = 3;
constexpr DWORD kPhoto = 0, kGraphic = 1, kBusiness = 2;
constexpr DWORD kPaperLetter = 0;
constexpr DWORD kDraftHalftone = 2;
constexpr BYTE kCentred = 7;

struct GoldenCase {
  std::string name;
  ModelId model;
  DWORD quality, media, inkset, docType;
  DWORD printerId;  // caller code 1..4: the formatter sees 0..3
  bool borderless;
  BYTE vertical;
  DWORD pages;
};

uint64_t fnv1a(const Bytes& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

uint32_t mix(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

uint8_t clampByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// A page band that exercises every ink: black text strokes, saturated and
// neutral patches, a grainy colour gradient, and a white gap longer than any
// head so the planner advances over it. Coordinates are in 1/600 inch.
void scenePixel(uint32_t x, uint32_t y, uint32_t width, uint8_t* rgb) {
  static constexpr uint8_t kPatches[][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 0, 0},
                                            {0, 255, 0},   {0, 0, 255},   {0, 0, 0},     {128, 128, 128},
                                            {200, 230, 250}, {60, 40, 20}};
  const bool text = y >= 8 && y < 30 && x % 36 < 24 && ((mix(x / 4, y / 4) >> 7) & 3) != 0;
  if (text || y % 97 == 90) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  if (x < width / 3 && y >= 36) {
    std::memcpy(rgb, kPatches[(x / 120 + y / 64) % std::size(kPatches)], 3);
    return;
  }
  const double t = static_cast<double>(x) / width;
  const double grain = static_cast<int>(mix(x, y) % 49) - 24;
  const double light = 0.55 + 0.45 * std::cos(6.2832 * (t * 2.5 + y / 700.0));
  for (int c = 0; c < 3; ++c) rgb[c] = clampByte(255 * light * (0.5 + 0.5 * std::sin(6.2832 * t + 2.1 * c)) + grain);
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

DWORD appendOutput(void* context, const BYTE* data, DWORD length) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + length);
  return length;
}

struct PrinterGuard {
  const imaging::CoreBinding& core;
  IPC_Block& block;
  ~PrinterGuard() { imaging::IPCdestroy_printer(core, &block); }
};

void printJob(const GoldenCase& c, Bytes& stream) {
  platform::ScopedMachine machine;
  const imaging::CoreBinding core{&model(c.model), &formatter::formatterFor(c.model)};
  std::array<BYTE, kAlignmentValueCount> alignment{kCentred, c.vertical, 10, 10, 10, 10, 0};
  std::array<char, kColorDataPathBytes> path{};
  const std::string dir = envOr("QV_DRIVER_DIR", envOr("QV_BUILD_DIR", ".") + "/drivers");
  const std::string p = dir + "/qv" + std::string(model(c.model).prefix) + "clr1.dll";
  ASSERT_LT(p.size(), path.size());
  std::memcpy(path.data(), p.data(), p.size());
  Output_Callback callback{appendOutput, &stream};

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
  ASSERT_EQ(imaging::IPCcreate_job(core, &b), 1);

  const DWORD rx = c.quality == kDraft ? 300 : 600;
  const DWORD content = c.quality == kDraft ? 100 : c.quality == kNormal ? 160 : 72;
  const DWORD rows = content + rx;  // the gap is an inch
  const DWORD width = c.borderless ? rx * 17 / 2 : rx * 8;
  const uint32_t scale = 600 / rx;
  std::vector<BYTE> pixels(size_t{width} * 3);
  for (DWORD page = 0; page < c.pages; ++page) {
    b.dwPaperSize = kPaperLetter;
    b.dwMediaSource = 1;
    b.dwMediaType = c.media;
    b.dwInkset = c.inkset;
    b.dwDocumentType = c.docType;
    b.bBorderless = c.borderless ? 1 : 0;
    b.dwLeftMargin = c.borderless ? 0 : rx / 4;
    b.dwTopMargin = c.borderless ? 0 : rx / 8;
    b.dwRightMargin = c.borderless ? rx * 17 / 2 : rx / 4 + rx * 8;
    b.dwBottomMargin = c.borderless ? rx * 11 : rx * 21 / 2;
    b.dwBandX = 0;
    b.dwBandY = 0;
    ASSERT_EQ(imaging::IPCstart_page(core, &b), 1);
    for (DWORD y = 0; y < rows; ++y) {
      if (y >= content / 2 && y < content / 2 + rx) continue;
      for (DWORD x = 0; x < width; ++x) scenePixel(x * scale, y * scale + page * 37, width * scale, &pixels[x * 3]);
      b.pBandData = pixels.data();
      b.dwBandHeight = 1;
      b.dwBandLength = width;
      b.dwBandRowBytes = width * 3;
      b.dwColorMode = 1;
      b.dwBandY = y;
      ASSERT_EQ(imaging::IPCsend_rgb_image(core, &b), 1) << "row " << y;
    }
    ASSERT_EQ(imaging::IPCend_page(core, &b), 1);
  }
  ASSERT_EQ(imaging::IPCend_job(core, &b), 1);
}

// Every printing model x quality x plain/glossy x inkset; printer ids 0..2,
// borderless pages, document types and vertical alignment rotate through.
std::vector<GoldenCase> goldenCases() {
  static constexpr const char* kQualityName[] = {"", "draft", "normal", "presentation", "best"};
  static constexpr const char* kInkName[] = {"black", "cmy", "cmyk", "cmykcm"};
  std::vector<GoldenCase> cases;
  int n = 0;
  for (ModelId m : {ModelId::kd, ModelId::kf})
    for (DWORD q : {kDraft, kNormal, kPresentation, kBest})
      for (DWORD media : {kPlain, kGlossy})
        for (DWORD ink : {kBlack, kCMY, kCMYK, kCMYKcm})
          for (bool borderless : {false, true}) {
            GoldenCase c{};
            c.model = m;
            c.quality = q;
            c.media = media;
            c.inkset = ink;
            c.borderless = borderless;
            c.printerId = 1 + n % 3;
            c.docType = n % 4 == 1 ? kGraphic : n % 4 == 3 ? kBusiness : kPhoto;
            c.vertical = n % 7 == 3 ? 9 : n % 7 == 5 ? 4 : kCentred;
            c.pages = 1;
            ++n;
            c.name = std::string(model(m).prefix) + "_" + kQualityName[q] + (media == kPlain ? "_plain_" : "_glossy_") +
                     kInkName[ink] + "_id" + std::to_string(c.printerId - 1) + (borderless ? "_borderless" : "");
            cases.push_back(c);
          }
  // The special 1200-dpi mode (printer id 1, six inks, glossy, Normal) with
  // two pages, at and above the centred vertical value, and printer id 3.
  cases.push_back({"kd_special1200_two_pages", ModelId::kd, kNormal, kGlossy, kCMYKcm, kPhoto, 2, false, kCentred, 2});
  cases.push_back({"kf_special1200_two_pages", ModelId::kf, kNormal, kGlossy, kCMYKcm, kPhoto, 2, false, kCentred, 2});
  cases.push_back({"kd_special1200_delayed", ModelId::kd, kNormal, kGlossy, kCMYKcm, kGraphic, 2, false, 10, 1});
  cases.push_back({"kf_special1200_borderless", ModelId::kf, kNormal, kGlossy, kCMYKcm, kPhoto, 2, true, 9, 1});
  cases.push_back({"kf_draft_cmyk_two_pages", ModelId::kf, kDraft, kPlain, kCMYK, kPhoto, 1, false, kCentred, 2});
  cases.push_back({"kd_normal_cmyk_id3", ModelId::kd, kNormal, kPlain, kCMYK, kGraphic, 4, false, kCentred, 1});
  return cases;
}

std::string goldenPath() { return std::string(QV_SOURCE_DIR) + "/tests/golden/streams.txt"; }

std::map<std::string, std::string> readGolden() {
  std::map<std::string, std::string> golden;
  std::ifstream in(goldenPath());
  std::string name, value;
  while (in >> name >> value) golden[name] = value;
  return golden;
}

std::string digest(const Bytes& stream) {
  std::ostringstream s;
  s << std::hex << fnv1a(stream) << ':' << std::dec << stream.size();
  return s.str();
}

// The threads a page's stages share while it lives; what the environment
// said before comes back.
class ScopedThreads {
 public:
  explicit ScopedThreads(unsigned threads) {
    if (const char* v = std::getenv(kThreadsVariable)) saved_ = v;
    ::setenv(kThreadsVariable, std::to_string(threads).c_str(), 1);
  }
  ~ScopedThreads() {
    if (saved_) ::setenv(kThreadsVariable, saved_->c_str(), 1);
    else ::unsetenv(kThreadsVariable);
  }
  ScopedThreads(const ScopedThreads&) = delete;
  ScopedThreads& operator=(const ScopedThreads&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Several threads, whatever the machine has: a converter or more beside the
// halftone and the formatter.
constexpr unsigned kManyThreads = 4;

TEST(GoldenStreams, EveryStreamIsByteForByteAsCommitted) {
  const ScopedThreads threads(kManyThreads);
  const std::vector<GoldenCase> cases = goldenCases();
  std::map<std::string, std::string> got;
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    printJob(c, stream);
    if (HasFatalFailure()) return;
    got[c.name] = digest(stream);
  }
  if (envOr("QV_GOLDEN_UPDATE", "") == "1") {
    std::ofstream out(goldenPath());
    for (const auto& [name, value] : got) out << name << ' ' << value << '\n';
    GTEST_SKIP() << "wrote " << goldenPath();
  }
  const std::map<std::string, std::string> golden = readGolden();
  ASSERT_FALSE(golden.empty()) << "no golden list at " << goldenPath();
  for (const auto& [name, value] : got) {
    const auto it = golden.find(name);
    if (it == golden.end()) {
      ADD_FAILURE() << name << " is not in the golden list";
      continue;
    }
    EXPECT_EQ(value, it->second) << name << ": stream changed (hash:length)";
  }
  EXPECT_EQ(got.size(), golden.size()) << "cases and golden list differ in number";
}

TEST(GoldenStreams, OnOneThreadEveryStreamIsAsCommittedToo) {
  const ScopedThreads threads(1);
  const std::map<std::string, std::string> golden = readGolden();
  ASSERT_FALSE(golden.empty()) << "no golden list at " << goldenPath();
  for (const GoldenCase& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    printJob(c, stream);
    if (HasFatalFailure()) return;
    const auto it = golden.find(c.name);
    ASSERT_NE(it, golden.end()) << c.name << " is not in the golden list";
    EXPECT_EQ(digest(stream), it->second) << c.name << ": stream changed (hash:length)";
  }
}

}  // namespace
}  // namespace qv
