// Colour as a person sees it: a chart of ramps (from black and from white to
// R, G, B, C, M, Y and grey), hue circles (full saturation, half value, half
// saturation) and colours once printed far off, printed by qvprint on every
// model with a core and read back from the preview it draws, measured in
// CIELAB per patch: greys stay neutral and on tone, colours keep their hue
// and, where the inks reach them, their colour; ramps move one way, keep
// their hue and start dark, from black itself through their near-black
// values; flat patches print without coarse grain. A
// smooth field (hue across; white to the full colour to black down) prints
// as smoothly as the picture, read in cells of 1/15 in; the chart turned
// landscape keeps its greys neutral.
//
// QV_CHART_REPORT=1 prints every measured patch; QV_CHART_ALL_REPORT=1 judges
// every check apart and prints what it finds instead of failing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_reader.h"
#include "page_canvas.h"
#include "picture/ink_model.h"
#include "picture/inksets.h"
#include "picture/job_settings.h"
#include "picture/page_geometry.h"
#include "picture/paper_sizes.h"
#include "picture/png_writer.h"
#include "picture/preview.h"
#include "platform/machine/test_machine.h"
#include "support/ahead_runs.h"
#include "support/child_process.h"
// Last: it defines TRUE and FALSE as macros, which the platform's types name.
#include <lcms2.h>
#undef TRUE
#undef FALSE

namespace qv::decode::colour_chart {
namespace {

using picture::QualityCode;
namespace ink = picture::ink;
using namespace std::chrono_literals;

struct Rgb {
  uint8_t r, g, b;
};

// ---------------------------------------------------------------- the chart

constexpr int kRampSteps = 10;
enum RampColour { Grey, R, G, B, C, M, Y, kRampColours };
constexpr const char* kRampNames[kRampColours] = {"grey", "R", "G", "B", "C", "M", "Y"};
// The channels each full colour keeps at 255.
constexpr bool kFullChannels[kRampColours][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                 {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
constexpr int kHues = 24;
enum Circle { FullSaturation, HalfValue, HalfSaturation, kCircles };

// Colours once printed far off: an orange that printed pale and streaked with
// six inks.
constexpr Rgb kSpotColours[] = {{208, 116, 0}};
constexpr int kSpots = sizeof(kSpotColours) / sizeof(kSpotColours[0]);

// And the first values of every ramp from black to a colour, below its
// first step, which printed as a light, many-coloured speckle at Draft: the
// table's darkest cell interpolates them.
constexpr uint8_t kNearBlackValues[] = {4, 8, 12};
constexpr int kNearBlackSteps = sizeof(kNearBlackValues) / sizeof(kNearBlackValues[0]);

// Rows: the ramps from black, the ramps from white, the circles, the spots
// followed by the near-black steps of each ramp from black to a colour.
constexpr int kCircleRow = 2 * kRampColours;
constexpr int kSpotRow = kCircleRow + kCircles;
constexpr int kRows = kSpotRow + 1;
constexpr int kNearBlackColumn = kSpots;
constexpr int kColumns = kHues;

Rgb fromBlack(int colour, int step) {  // step 1..kRampSteps, the last the full colour
  const auto v = static_cast<uint8_t>(std::lround(255.0 * step / kRampSteps));
  if (colour == Grey) return {v, v, v};
  return {kFullChannels[colour][0] ? v : uint8_t{0}, kFullChannels[colour][1] ? v : uint8_t{0},
          kFullChannels[colour][2] ? v : uint8_t{0}};
}
Rgb fromWhite(int colour, int step) {  // step 1..kRampSteps; grey ends at black
  const auto v = static_cast<uint8_t>(std::lround(255.0 * (kRampSteps - step) / kRampSteps));
  if (colour == Grey) return {v, v, v};
  return {kFullChannels[colour][0] ? uint8_t{255} : v, kFullChannels[colour][1] ? uint8_t{255} : v,
          kFullChannels[colour][2] ? uint8_t{255} : v};
}
Rgb nearBlack(int colour, int step) {  // colour R..Y, step 0..kNearBlackSteps - 1
  const uint8_t v = kNearBlackValues[step];
  return {kFullChannels[colour][0] ? v : uint8_t{0}, kFullChannels[colour][1] ? v : uint8_t{0},
          kFullChannels[colour][2] ? v : uint8_t{0}};
}
Rgb onCircle(int circle, int hue) {
  const double s = circle == HalfSaturation ? 0.5 : 1.0, v = circle == HalfValue ? 0.5 : 1.0;
  const double h = hue * 6.0 / kHues;
  auto channel = [&](double n) {
    const double k = std::fmod(n + h, 6.0);
    return v - v * s * std::clamp(std::min(k, 4 - k), 0.0, 1.0);
  };
  auto byte = [](double x) { return static_cast<uint8_t>(std::lround(x * 255)); };
  return {byte(channel(5)), byte(channel(3)), byte(channel(1))};
}

// The patch at (row, column); nothing (white) outside the chart.
bool patchAt(int row, int column, Rgb* rgb) {
  if (row < kRampColours) {
    if (column >= kRampSteps) return false;
    *rgb = fromBlack(row, column + 1);
  } else if (row < kCircleRow) {
    if (column >= kRampSteps) return false;
    *rgb = fromWhite(row - kRampColours, column + 1);
  } else if (row < kSpotRow) {
    *rgb = onCircle(row - kCircleRow, column);
  } else if (column < kSpots) {
    *rgb = kSpotColours[column];
  } else {
    const int step = column - kNearBlackColumn;
    if (step >= (kRampColours - R) * kNearBlackSteps) return false;
    *rgb = nearBlack(R + step / kNearBlackSteps, step % kNearBlackSteps);
  }
  return true;
}

// Pixels of a patch in the chart's image; qvprint scales the image to fit
// the paper's printable area.
constexpr uint32_t kPatchPixelsWide = 10, kPatchPixelsHigh = 12;
constexpr const char* kPaper = "a6";

picture::RgbImage chartImage() {
  picture::RgbImage img;
  img.width = kColumns * kPatchPixelsWide;
  img.height = kRows * kPatchPixelsHigh;
  img.pixels.assign(size_t{img.width} * img.height * 3, 0xFF);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) {
      Rgb rgb;
      if (!patchAt(static_cast<int>(y / kPatchPixelsHigh), static_cast<int>(x / kPatchPixelsWide), &rgb)) continue;
      uint8_t* p = img.pixels.data() + (size_t{y} * img.width + x) * 3;
      p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
    }
  return img;
}

// The smooth field, a page of its own: hue across, and down from white to
// the full colour at half height and on to black, every pixel its own value.
constexpr uint32_t kFieldPixelsWide = 216, kFieldPixelsHigh = 300;

Rgb fieldAt(uint32_t x, uint32_t y) {
  const double u = (x + 0.5) / kFieldPixelsWide, v = (y + 0.5) / kFieldPixelsHigh;
  const double h = u * 6;
  double full[3];
  for (int ch = 0; ch < 3; ++ch) {
    const double k = std::fmod(std::array<double, 3>{5, 3, 1}[ch] + h, 6.0);
    full[ch] = 1 - std::clamp(std::min(k, 4 - k), 0.0, 1.0);
  }
  auto byte = [](double c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  double c[3];
  for (int ch = 0; ch < 3; ++ch) c[ch] = v < 0.5 ? 1 + (full[ch] - 1) * v * 2 : full[ch] * (2 - v * 2);
  return {byte(c[0]), byte(c[1]), byte(c[2])};
}

picture::RgbImage fieldImage() {
  picture::RgbImage img;
  img.width = kFieldPixelsWide;
  img.height = kFieldPixelsHigh;
  img.pixels.resize(size_t{img.width} * img.height * 3);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x) {
      const Rgb rgb = fieldAt(x, y);
      uint8_t* p = img.pixels.data() + (size_t{y} * img.width + x) * 3;
      p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
    }
  return img;
}

// ---------------------------------------------------------------- colour

// CIELAB relative to the white of each side (sRGB white, paper white), as the
// colour management of the tables sees it.
class Colorimetry {
 public:
  Colorimetry() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    toLab_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
  }
  ~Colorimetry() { cmsDeleteTransform(toLab_); }
  Colorimetry(const Colorimetry&) = delete;
  Colorimetry& operator=(const Colorimetry&) = delete;

  cmsCIELab ofEncoded(double r, double g, double b) const {
    const double in[3] = {r, g, b};
    cmsCIELab out;
    cmsDoTransform(toLab_, in, &out, 1);
    return out;
  }
  cmsCIELab ofLinear(const ink::Filter& f) const {
    return ofEncoded(ink::srgbEncode(f.r), ink::srgbEncode(f.g), ink::srgbEncode(f.b));
  }
  cmsCIELab ofBytes(Rgb c) const { return ofEncoded(c.r / 255.0, c.g / 255.0, c.b / 255.0); }

 private:
  cmsHTRANSFORM toLab_;
};
const Colorimetry& colorimetry() {
  static const Colorimetry c;
  return c;
}

double chromaOf(const cmsCIELab& l) { return std::hypot(l.a, l.b); }
double hueOf(const cmsCIELab& l) { return std::atan2(l.b, l.a) * 180 / 3.14159265358979; }
double hueDistance(const cmsCIELab& x, const cmsCIELab& y) {
  const double d = std::fmod(std::fabs(hueOf(x) - hueOf(y)), 360);
  return std::min(d, 360 - d);
}

// The input as the print aims at it: black-point compensated, the lightness
// scale taken between paper white and the darkest black the page printed.
cmsCIELab aimOf(const cmsCIELab& input, double blackL) {
  cmsCIELab l = input;
  const double s = (100 - blackL) / 100;
  l.L = blackL + s * input.L;
  l.a *= s;
  l.b *= s;
  return l;
}

// What the inks can print, from the ink model: the most chroma any mix of
// cyan, magenta and yellow reaches per lightness and hue, within an ink total
// below every medium's limit. Black is left out: the tables of the 300-dpi
// pages lay none under colour, so the dark colours it would reach are not
// counted as reachable.
class InkGamut {
 public:
  InkGamut() {
    constexpr int kSteps = 24;
    constexpr double kInkTotal = 2.6;
    // Denser toward no ink, where a little ink moves the colour most.
    auto amount = [](int i) { return std::pow(static_cast<double>(i) / kSteps, 2); };
    for (int c = 0; c <= kSteps; ++c)
      for (int m = 0; m <= kSteps; ++m)
        for (int y = 0; y <= kSteps; ++y) {
          if (amount(c) + amount(m) + amount(y) > kInkTotal) continue;
          ink::Filter t{1, 1, 1};
          t = ink::covered(t, ink::kCyan, ink::coverageOf(amount(c)));
          t = ink::covered(t, ink::kMagenta, ink::coverageOf(amount(m)));
          t = ink::covered(t, ink::kYellow, ink::coverageOf(amount(y)));
          const cmsCIELab l = colorimetry().ofLinear(t);
          double& most = chroma_[binL(l.L)][binHue(hueOf(l))];
          most = std::max(most, chromaOf(l));
          darkest_ = std::min(darkest_, l.L);
        }
  }
  // Inside, with a margin: the neighbouring bins all reach past it.
  bool holds(const cmsCIELab& l) const {
    constexpr double kMargin = 3;
    if (l.L < darkest_ + kMargin) return false;
    const int lb = binL(l.L), hb = binHue(hueOf(l));
    for (int dl = -1; dl <= 1; ++dl)
      for (int dh = -1; dh <= 1; ++dh) {
        const int at = std::clamp(lb + dl, 0, kLBins - 1);
        if (chroma_[at][(hb + dh + kHueBins) % kHueBins] < chromaOf(l) + kMargin) return false;
      }
    return true;
  }

 private:
  static constexpr int kLBins = 50, kHueBins = 72;
  static int binL(double L) { return std::clamp(static_cast<int>(L / 2), 0, kLBins - 1); }
  static int binHue(double hue) { return static_cast<int>(std::floor((hue + 180) / 5)) % kHueBins; }
  std::array<std::array<double, kHueBins>, kLBins> chroma_{};
  double darkest_ = 100;
};

// ---------------------------------------------------------------- printing

struct Case {
  const char* model;
  const char* quality;  // as qvprint takes them
  const char* media;
  std::string inkset;
  bool landscape = false;
};

std::string caseName(const Case& c) {
  return std::string(c.model) + "_" + c.quality + "_" + c.media + "_" + c.inkset + (c.landscape ? "_landscape" : "");
}
bool named(const char* a, const char* b) { return std::string_view(a) == b; }
// Every ink set but black alone lays colour.
bool laysColour(std::string_view inkset) { return inkset != "black"; }
// The smooth field prints on colour ink sets in portrait, at every quality on
// plain paper and at Normal on glossy.
bool printsField(const Case& c) {
  return laysColour(c.inkset) && !c.landscape &&
         (named(c.media, "plain") || (named(c.media, "glossy") && named(c.quality, "normal")));
}
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

struct Patch {
  Rgb input{};
  cmsCIELab lab{};   // the patch's mean colour
  double grain = 0;  // L* standard deviation over its preview pixels
  bool present = false;
};
using Chart = std::array<std::array<Patch, kColumns>, kRows>;

// The field read back in cells of 1/15 in: the print's mean colour and the
// picture's, both in CIELAB, the picture's as the print aims at it.
constexpr uint32_t kFieldCellPixels = picture::kPreviewDpi / 15;
struct FieldCell {
  cmsCIELab print{}, picture{};
};
struct Field {
  int columns = 0, rows = 0;
  std::vector<FieldCell> cells;  // row by row
  const FieldCell& at(int column, int row) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
};

struct Printed {
  Chart chart{};
  Field field;
};

// A patch is read over whole repeats of the coarsest texture a page lays: the
// ordered matrix of the 300-dpi pages repeats every 16 dots, 8 pixels of the
// preview. A window that cut a repeat would read the texture at the patch's
// own phase, up to 0.7 L* off its colour. The window keeps clear of the
// patch's edges, where the scaled chart and the ink beside it blend in.
constexpr double kTextureRepeat = 8, kPatchEdge = 2;
double windowOf(double patchPixels) {
  const double repeats = std::floor((patchPixels - 2 * kPatchEdge) / kTextureRepeat);
  EXPECT_GE(repeats, 1) << "a patch of " << patchPixels << " preview pixels holds no whole repeat";
  return std::max(1.0, repeats) * kTextureRepeat;
}

// Where a point of the application's page lies on the preview: the sheet at
// the preview's resolution. A landscape page is turned a quarter onto the
// sheet, its left edge along the sheet's top and its bottom along the sheet's
// left.
struct PageToPreview {
  picture::PageGeometry sheet;
  bool landscape = false;
  double scale = 1;
  std::array<double, 2> operator()(double x, double y) const {
    if (!landscape) return {x * scale, y * scale};
    return {(sheet.physicalWidth - y) * scale, x * scale};
  }
};

// Mean colour of the preview's pixels in [x0, x1) x [y0, y1), and the L*
// spread over its cells of `grainCell` x `grainCell` pixels (each cell's mean
// colour); false when none lies on the preview.
bool readWindow(const picture::RgbImage& page, double x0, double y0, double x1, double y1, cmsCIELab* lab,
                double* grain, uint32_t grainCell = 1) {
  const auto left = static_cast<uint32_t>(std::max(0.0, x0)), top = static_cast<uint32_t>(std::max(0.0, y0));
  const uint32_t right = std::min(static_cast<uint32_t>(std::max(0.0, x1)), page.width);
  const uint32_t bottom = std::min(static_cast<uint32_t>(std::max(0.0, y1)), page.height);
  if (left >= right || top >= bottom) return false;
  const uint32_t cellsWide = (right - left + grainCell - 1) / grainCell;
  std::vector<ink::Filter> cells(size_t{cellsWide} * ((bottom - top + grainCell - 1) / grainCell), ink::Filter{0, 0, 0});
  std::vector<uint32_t> cellPixels(cells.size(), 0);
  std::vector<double> pixelL;
  ink::Filter sum{0, 0, 0};
  for (uint32_t y = top; y < bottom; ++y)
    for (uint32_t x = left; x < right; ++x) {
      const uint8_t* px = page.pixels.data() + (size_t{y} * page.width + x) * 3;
      const ink::Filter linear{ink::srgbDecode(px[0] / 255.0), ink::srgbDecode(px[1] / 255.0),
                               ink::srgbDecode(px[2] / 255.0)};
      sum.r += linear.r, sum.g += linear.g, sum.b += linear.b;
      if (!grain) continue;
      if (grainCell == 1) {
        pixelL.push_back(colorimetry().ofBytes({px[0], px[1], px[2]}).L);
        continue;
      }
      const size_t cell = size_t{(y - top) / grainCell} * cellsWide + (x - left) / grainCell;
      cells[cell].r += linear.r, cells[cell].g += linear.g, cells[cell].b += linear.b;
      ++cellPixels[cell];
    }
  const double n = double(right - left) * (bottom - top);
  *lab = colorimetry().ofLinear({sum.r / n, sum.g / n, sum.b / n});
  if (grain) {
    if (grainCell != 1)
      for (size_t i = 0; i < cells.size(); ++i) {
        const double k = cellPixels[i];
        pixelL.push_back(colorimetry().ofLinear({cells[i].r / k, cells[i].g / k, cells[i].b / k}).L);
      }
    const double count = static_cast<double>(pixelL.size());
    double mean = 0, spread = 0;
    for (double l : pixelL) mean += l / count;
    for (double l : pixelL) spread += (l - mean) * (l - mean) / count;
    *grain = std::sqrt(spread);
  }
  return true;
}

// Reads the field page in cells of 1/15 in from the scaled field's top left,
// a cell clear of its edges, where the white paper around it blends in. The
// picture of a cell is the mean of the image pixels under its preview pixels.
Field readField(const picture::RgbImage& page, const picture::RgbImage& image, const picture::PageGeometry& sheet,
                double blackL) {
  Field field;
  const qvprint::PageCanvas canvas(image, sheet.printableWidth, sheet.printableHeight);
  const double toPreview = static_cast<double>(picture::kPreviewDpi) / sheet.renderDpi;
  const double left = (sheet.offsetX + canvas.imageLeft()) * toPreview, top = (sheet.offsetY + canvas.imageTop()) * toPreview;
  const double wide = canvas.imageWidth() * toPreview, high = canvas.imageHeight() * toPreview;
  const double perPixelX = image.width / wide, perPixelY = image.height / high;
  field.columns = static_cast<int>(wide / kFieldCellPixels) - 2;
  field.rows = static_cast<int>(high / kFieldCellPixels) - 2;
  EXPECT_GT(field.columns, 20);
  EXPECT_GT(field.rows, 20);
  if (field.columns <= 0 || field.rows <= 0) return field;
  field.cells.resize(size_t(field.columns) * size_t(field.rows));
  for (int row = 0; row < field.rows; ++row)
    for (int column = 0; column < field.columns; ++column) {
      FieldCell& cell = field.cells[size_t(row) * size_t(field.columns) + size_t(column)];
      const double x0 = std::round(left) + (column + 1) * kFieldCellPixels;
      const double y0 = std::round(top) + (row + 1) * kFieldCellPixels;
      EXPECT_TRUE(readWindow(page, x0, y0, x0 + kFieldCellPixels, y0 + kFieldCellPixels, &cell.print, nullptr))
          << "field cell " << column << ", " << row << " lies off the preview";
      ink::Filter sum{0, 0, 0};
      for (uint32_t y = 0; y < kFieldCellPixels; ++y)
        for (uint32_t x = 0; x < kFieldCellPixels; ++x) {
          const auto ix = static_cast<uint32_t>(std::clamp((x0 + x + 0.5 - left) * perPixelX, 0.0, image.width - 1.0));
          const auto iy = static_cast<uint32_t>(std::clamp((y0 + y + 0.5 - top) * perPixelY, 0.0, image.height - 1.0));
          const uint8_t* px = image.pixels.data() + (size_t{iy} * image.width + ix) * 3;
          sum.r += ink::srgbDecode(px[0] / 255.0);
          sum.g += ink::srgbDecode(px[1] / 255.0);
          sum.b += ink::srgbDecode(px[2] / 255.0);
        }
      const double n = double(kFieldCellPixels) * kFieldCellPixels;
      cell.picture = aimOf(colorimetry().ofLinear({sum.r / n, sum.g / n, sum.b / n}), blackL);
    }
  return field;
}

double blackOf(const Chart& chart);

// The chart and the field as files, written once for every print.
struct Pictures {
  Pictures() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvchart-XXXXXX";
    if (::mkdtemp(pattern.data())) folder = pattern;
    chartPath = folder + "/chart.png";
    fieldPath = folder + "/field.png";
    written = !folder.empty() && picture::writePngFile(chart, chartPath) && picture::writePngFile(field, fieldPath);
  }
  ~Pictures() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  const picture::RgbImage chart = chartImage(), field = fieldImage();
  std::string folder, chartPath, fieldPath;
  bool written = false;
};
const Pictures& pictures() {
  static const Pictures p;
  return p;
}

// A print of the case by qvprint in a machine of its own.
struct QvprintRun {
  std::shared_ptr<const std::string> root;
  int exit = -1;
  std::string said;
};

QvprintRun runQvprint(const Case& c) {
  QvprintRun run;
  run.root = platform::makeMachineRoot();
  if (!run.root) {
    run.said = "no machine folder: " + std::string(std::strerror(errno));
    return run;
  }
  const std::string& root = *run.root;
  const Pictures& in = pictures();
  if (!in.written) {
    run.said = "the chart's pictures could not be written";
    return run;
  }
  std::vector<std::string> args{"--model", c.model,  "--quality", c.quality,    "--media", c.media,
                                "--inkset", c.inkset, "--paper",   kPaper,       in.chartPath};
  if (printsField(c)) args.push_back(in.fieldPath);
  if (c.landscape) args.insert(args.end(), {"--orientation", "landscape"});
  args.insert(args.end(), {"-o", root + "/chart.prn", "--preview", root + "/chart-page.png"});
  // The prints run side by side, one a processor: each keeps its page's
  // stages on one thread rather than making them take turns with the others.
  platform::testing::ChildProcess qvprint(QV_QVPRINT, args, root, {"QV_DRIVER_DIR=" QV_DRIVER_DIR, "QV_THREADS=1"});
  while (std::optional<std::string> line = qvprint.readLine(600s)) run.said += *line + "\n";
  run.exit = qvprint.wait(600s);
  return run;
}

// The cases' prints, run ahead of them on every processor the program has.
platform::testing::AheadRuns<QvprintRun>& aheadPrints() {
  static platform::testing::AheadRuns<QvprintRun> runs;
  return runs;
}

// Prints the chart with qvprint on the case's printer and measures every
// patch in the preview qvprint draws; the smooth field, where the case
// prints it, on a second page.
Printed printChart(const Case& c) {
  Printed printed;
  Chart& chart = printed.chart;
  const QvprintRun run = aheadPrints().take(caseName(c), [&] { return runQvprint(c); });
  EXPECT_EQ(run.exit, 0) << run.said;
  if (run.exit != 0) return printed;
  const picture::RgbImage& image = pictures().chart;
  const picture::RgbImage& fieldPicture = pictures().field;
  const std::string previewPath = *run.root + "/chart-page.png";
  const qvprint::Expected<picture::RgbImage> page = qvprint::readImageFile(picture::previewPathOfPage(previewPath, 1));
  EXPECT_TRUE(page) << page.error();
  if (!page) return printed;

  // Where qvprint lays the chart: scaled to fit the printable area of the
  // page, centred; the preview is the sheet at its own resolution.
  const ModelDescriptor& model = *findModel(c.model);
  const picture::PaperSize& paper = *picture::findPaper(model, kPaper);
  const QualityCode quality = picture::findSetting(picture::kQualities, c.quality)->value;
  const picture::PageGeometry sheet = picture::sheetPage(picture::renderDpi(model, quality), paper.width, paper.height);
  const picture::PageGeometry pageArea = c.landscape ? picture::landscapeOf(sheet) : sheet;
  const qvprint::PageCanvas canvas(image, pageArea.printableWidth, pageArea.printableHeight);
  const PageToPreview toPreview{sheet, c.landscape, static_cast<double>(picture::kPreviewDpi) / sheet.renderDpi};
  // Draft's grain is judged at 1/75 in, the scale the eye resolves at
  // reading distance: a 300-dpi drop cannot be smooth per 150-dpi pixel.
  const uint32_t grainCell = named(c.quality, "draft") ? 2 : 1;
  const double patchW = static_cast<double>(canvas.imageWidth()) / kColumns;
  const double patchH = static_cast<double>(canvas.imageHeight()) / kRows;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      Patch& p = chart[row][column];
      if (!patchAt(row, column, &p.input)) continue;
      p.present = true;
      const auto [cx, cy] = toPreview(pageArea.offsetX + canvas.imageLeft() + (column + 0.5) * patchW,
                                      pageArea.offsetY + canvas.imageTop() + (row + 0.5) * patchH);
      double w = windowOf(patchW * toPreview.scale), h = windowOf(patchH * toPreview.scale);
      if (c.landscape) std::swap(w, h);
      const double x0 = std::round(cx - w / 2), y0 = std::round(cy - h / 2);
      EXPECT_TRUE(readWindow(*page, x0, y0, x0 + w, y0 + h, &p.lab, &p.grain, grainCell))
          << "row " << row << " column " << column << " lies off the preview";
    }
  if (std::getenv("QV_CHART_REPORT")) {
    for (int row = 0; row < kRows; ++row) {
      std::printf("%s row %2d", caseName(c).c_str(), row);
      for (const Patch& p : chart[row])
        if (p.present) std::printf(" %5.1f/%5.1f/%5.1f~%.1f", p.lab.L, p.lab.a, p.lab.b, p.grain);
      std::printf("\n");
    }
  }
  if (printsField(c)) {
    const qvprint::Expected<picture::RgbImage> second =
        qvprint::readImageFile(picture::previewPathOfPage(previewPath, 2));
    EXPECT_TRUE(second) << second.error();
    if (second) printed.field = readField(*second, fieldPicture, sheet, blackOf(chart));
  }
  return printed;
}

// The darkest the page printed: the grey ramp's black.
double blackOf(const Chart& chart) { return chart[kRampColours + Grey][kRampSteps - 1].lab.L; }

// ---------------------------------------------------------------- checks

// Greys: neutral in every step, the darkest dark, every step on its aim: the
// input grey's L* scaled between that darkest L* and paper white.
void greysAreNeutralAndOnTone(const Chart& chart) {
  const double black = blackOf(chart);
  EXPECT_LE(black, 30.0);
  for (int row : {int(Grey), kRampColours + Grey})
    for (int step = 0; step < kRampSteps; ++step) {
      const Patch& p = chart[row][step];
      SCOPED_TRACE(::testing::Message() << "grey " << int(p.input.r));
      EXPECT_LE(chromaOf(p.lab), 4.0);
      EXPECT_NEAR(p.lab.L, aimOf(colorimetry().ofBytes(p.input), black).L, 8.0);
    }
}

// Every patch of colour, with the input as the print aims at it.
template <class Check>
void forEachColourPatch(const Chart& chart, Check check) {
  const double black = blackOf(chart);
  for (int row = 0; row < kRows; ++row) {
    if (row == Grey || row == kRampColours + Grey) continue;
    for (int column = 0; column < (row == kSpotRow ? kSpots : kColumns); ++column)
      if (const Patch& p = chart[row][column]; p.present) check(p, aimOf(colorimetry().ofBytes(p.input), black));
  }
}
::testing::Message patchName(const Patch& p) {
  return ::testing::Message() << "(" << int(p.input.r) << ", " << int(p.input.g) << ", " << int(p.input.b) << ")";
}

// Hue holds: every colourful patch within 20 degrees of its input's hue, 8 on
// average.
void huesHold(const Chart& chart) {
  double sum = 0;
  int n = 0;
  forEachColourPatch(chart, [&](const Patch& p, const cmsCIELab& aim) {
    if (chromaOf(p.lab) <= 12) return;
    const double off = hueDistance(p.lab, aim);
    EXPECT_LE(off, 20.0) << "hue of " << patchName(p);
    sum += off, ++n;
  });
  ASSERT_GT(n, 0);
  EXPECT_LE(sum / n, 8.0) << "mean hue angle off the input's";
}

// Colours the inks can reach print as the input: ΔE2000 at most 6, 3 on average.
void reachableColoursMatch(const Chart& chart) {
  static const InkGamut gamut;
  double sum = 0;
  int n = 0;
  forEachColourPatch(chart, [&](const Patch& p, const cmsCIELab& aim) {
    if (!gamut.holds(aim)) return;
    const double dE = cmsCIE2000DeltaE(&aim, &p.lab, 1, 1, 1);
    EXPECT_LE(dE, 6.0) << "dE2000 of " << patchName(p);
    sum += dE, ++n;
  });
  if (n > 0) {
    EXPECT_LE(sum / n, 3.0) << "mean dE2000 over " << n << " reachable colours";
  }
}

// A ramp moves one way in L*: no step back of more than 2.
void rampsMoveOneWay(const Chart& chart) {
  for (int colour = R; colour < kRampColours; ++colour)
    for (const bool fromBlackRow : {true, false}) {
      const auto& ramp = chart[fromBlackRow ? colour : kRampColours + colour];
      SCOPED_TRACE(::testing::Message() << kRampNames[colour] << (fromBlackRow ? " from black" : " from white"));
      for (int step = 1; step < kRampSteps; ++step) {
        const double back = fromBlackRow ? ramp[step - 1].lab.L - ramp[step].lab.L
                                         : ramp[step].lab.L - ramp[step - 1].lab.L;
        EXPECT_LE(back, 2.0) << "L* steps back at step " << step;
      }
    }
}

// A ramp keeps the hue of its full colour: every colourful step within 25
// degrees of it.
void rampsKeepTheirHue(const Chart& chart) {
  for (int colour = R; colour < kRampColours; ++colour)
    for (const bool fromBlackRow : {true, false}) {
      const auto& ramp = chart[fromBlackRow ? colour : kRampColours + colour];
      SCOPED_TRACE(::testing::Message() << kRampNames[colour] << (fromBlackRow ? " from black" : " from white"));
      const Patch& full = ramp[kRampSteps - 1];  // a ramp from white ends at it too
      for (int step = 0; step < kRampSteps; ++step)
        if (chromaOf(ramp[step].lab) > 12) {
          EXPECT_LE(hueDistance(ramp[step].lab, full.lab), 25.0) << "hue at step " << step;
        }
    }
}

// A ramp from black moves one way from black itself: black, its near-black
// steps and its first step, no step back of more than 2 L* (a table's
// darkest cell printing lighter between its nodes than at them), every
// colourful one within 25 degrees of the full colour's hue.
void rampsFromBlackLeaveItOneWay(const Chart& chart) {
  const Patch& black = chart[kRampColours + Grey][kRampSteps - 1];
  for (int colour = R; colour < kRampColours; ++colour) {
    SCOPED_TRACE(kRampNames[colour]);
    std::vector<const Patch*> steps{&black};
    for (int step = 0; step < kNearBlackSteps; ++step)
      steps.push_back(&chart[kSpotRow][kNearBlackColumn + (colour - R) * kNearBlackSteps + step]);
    steps.push_back(&chart[colour][0]);
    for (size_t i = 1; i < steps.size(); ++i) {
      EXPECT_LE(steps[i - 1]->lab.L - steps[i]->lab.L, 2.0) << "L* steps back at " << patchName(*steps[i]);
      if (chromaOf(steps[i]->lab) > 12) {
        EXPECT_LE(hueDistance(steps[i]->lab, chart[colour][kRampSteps - 1].lab), 25.0)
            << "hue of " << patchName(*steps[i]);
      }
    }
  }
}

// L* by which the first step of a ramp from black may miss: a colour whose
// full ink is darker than black itself (blue) darkens a little past it.
constexpr double kDarkEndTolerance = 3.5;

// A ramp from black starts dark: its first step prints as a dark colour (at
// most L* 30, or its aim where the inkset's own black is lighter than that),
// not lighter than the step after it.
void rampsFromBlackStartDark(const Chart& chart) {
  const double black = blackOf(chart);
  for (int colour = R; colour < kRampColours; ++colour) {
    const auto& ramp = chart[colour];
    const double aim = aimOf(colorimetry().ofBytes(ramp[0].input), black).L;
    EXPECT_LE(ramp[0].lab.L, std::max(30.0, aim + kDarkEndTolerance)) << kRampNames[colour];
    EXPECT_LE(ramp[0].lab.L, ramp[1].lab.L + kDarkEndTolerance) << kRampNames[colour];
  }
}

// The darkest step of a ramp from black prints at most L* 30 and darker than
// the step after it.
void rampsFromBlackStartDarkest(const Chart& chart) {
  for (int colour = R; colour < kRampColours; ++colour) {
    const auto& ramp = chart[colour];
    EXPECT_LE(ramp[0].lab.L, 30.0) << kRampNames[colour];
    EXPECT_LT(ramp[0].lab.L, ramp[1].lab.L) << kRampNames[colour];
  }
}

// No coarse grain: the L* standard deviation inside every flat patch of the
// preview at most 6, over its pixels, or at Draft its cells of 1/75 in.
void flatPatchesAreFine(const Chart& chart) {
  for (const auto& row : chart)
    for (const Patch& p : row) {
      if (p.present) {
        EXPECT_LE(p.grain, 6.0) << "grain of " << patchName(p);
      }
    }
}

// Greys neutral where black shares the page's sheet lines with colour: the
// chart turned landscape crosses every grey patch with colour.
void greysAreNeutral(const Chart& chart) {
  for (int row : {int(Grey), kRampColours + Grey})
    for (int step = 0; step < kRampSteps; ++step) {
      const Patch& p = chart[row][step];
      EXPECT_LE(chromaOf(p.lab), 5.0) << "grey " << int(p.input.r);
    }
}

double deltaE76(const cmsCIELab& x, const cmsCIELab& y) { return std::hypot(x.L - y.L, x.a - y.a, x.b - y.b); }

// Going down the field, no cell prints lighter by more than 1.5 L* than the
// one above it where the picture does not get lighter.
void fieldDarkensDown(const Field& field) {
  int lighter = 0, worstColumn = 0, worstRow = 0;
  double worst = 0;
  for (int column = 0; column < field.columns; ++column)
    for (int row = 1; row < field.rows; ++row) {
      const FieldCell &above = field.at(column, row - 1), &here = field.at(column, row);
      if (here.picture.L > above.picture.L) continue;
      const double up = here.print.L - above.print.L;
      lighter += up > 1.5;
      if (up > worst) worst = up, worstColumn = column, worstRow = row;
    }
  EXPECT_LE(worst, 1.5) << lighter << " cells print lighter than the cell above; the most at field cell "
                        << worstColumn << ", " << worstRow;
}

// Between neighbouring cells the print changes at most 3 ΔE76 more than the
// picture does at the 99.9th percentile, and at most 4 anywhere: no seams.
void fieldIsSmooth(const Field& field) {
  std::vector<double> excess;
  double worst = -1e9;
  int worstColumn = 0, worstRow = 0;
  for (int row = 0; row < field.rows; ++row)
    for (int column = 0; column < field.columns; ++column)
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (column + dx >= field.columns || row + dy >= field.rows) continue;
        const FieldCell &a = field.at(column, row), &b = field.at(column + dx, row + dy);
        const double e = deltaE76(a.print, b.print) - deltaE76(a.picture, b.picture);
        excess.push_back(e);
        if (e > worst) worst = e, worstColumn = column, worstRow = row;
      }
  ASSERT_FALSE(excess.empty());
  std::sort(excess.begin(), excess.end());
  const double p999 = excess[std::min(excess.size() - 1, static_cast<size_t>(std::ceil(0.999 * excess.size())) - 1)];
  EXPECT_LE(p999, 3.0) << "99.9th percentile of the print's change past the picture's";
  EXPECT_LE(worst, 4.0) << "the print's change past the picture's at field cell " << worstColumn << ", " << worstRow;
}

// Every model with a core x every quality x plain and glossy x each ink set
// the model prints with, and on plain paper the same turned landscape: the
// colour ink sets only, as black ink alone cannot tint a grey.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (const ModelDescriptor& m : allModels()) {
    if (!m.hasCore) continue;
    for (const char* q : {"draft", "normal", "presentation", "best"})
      for (const char* media : {"plain", "glossy"})
        for (const picture::InksetChoice& set : picture::inksetsOf(m))
          all.push_back({m.prefix.data(), q, media, std::string(set.name)});
    for (const char* q : {"draft", "normal", "presentation", "best"})
      for (const picture::InksetChoice& set : picture::inksetsOf(m))
        if (laysColour(set.name)) all.push_back({m.prefix.data(), q, "plain", std::string(set.name), true});
  }
  return all;
}

// Which cases a check judges.
bool colourPortrait(const Case& c) { return laysColour(c.inkset) && !c.landscape; }
bool anyPortrait(const Case& c) { return !c.landscape; }
bool landscapeOnly(const Case& c) { return c.landscape; }

// The checks, and which cases each applies to.
struct Check {
  const char* name;
  void (*judge)(const Chart&);
  void (*judgeField)(const Field&);
  bool (*applies)(const Case&);
};
constexpr Check kChecks[] = {
    {"greys are neutral and on tone", greysAreNeutralAndOnTone, nullptr, anyPortrait},
    {"flat patches are fine", flatPatchesAreFine, nullptr, anyPortrait},
    {"hues hold", huesHold, nullptr, colourPortrait},
    {"reachable colours match", reachableColoursMatch, nullptr, colourPortrait},
    {"ramps move one way", rampsMoveOneWay, nullptr, colourPortrait},
    {"ramps keep their hue", rampsKeepTheirHue, nullptr, colourPortrait},
    {"ramps from black start dark", rampsFromBlackStartDark, nullptr, colourPortrait},
    {"ramps from black start darkest", rampsFromBlackStartDarkest, nullptr, colourPortrait},
    {"ramps from black leave it one way", rampsFromBlackLeaveItOneWay, nullptr, colourPortrait},
    {"greys stay neutral beside colour", greysAreNeutral, nullptr, landscapeOnly},
    {"the field darkens down", nullptr, fieldDarkensDown, printsField},
    {"the field is smooth", nullptr, fieldIsSmooth, printsField},
};

class ColourChart : public ::testing::TestWithParam<Case> {};


// One print per case, judged by every check that applies to it.
TEST_P(ColourChart, PrintsAsThePicture) {
  const Case& c = GetParam();
  const Printed printed = printChart(c);
  if (::testing::Test::HasFailure()) return;
  for (const Check& check : kChecks) {
    if (!check.applies(c)) continue;
    SCOPED_TRACE(check.name);
    auto judge = [&] {
      if (check.judge) check.judge(printed.chart);
      if (check.judgeField) check.judgeField(printed.field);
    };
    if (!std::getenv("QV_CHART_ALL_REPORT")) {
      judge();
      continue;
    }
    // Judged apart, so that what it finds is reported, not failed.
    ::testing::TestPartResultArray found;
    {
      ::testing::ScopedFakeTestPartResultReporter quiet(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &found);
      judge();
    }
    if (found.size() > 0) std::printf("%s: %s: %d findings\n", caseName(c).c_str(), check.name, found.size());
    for (int i = 0; i < found.size() && i < 4; ++i) {
      std::string m = found.GetTestPartResult(i).message();
      for (char& ch : m) if (ch == '\n') ch = ' ';
      std::printf("   %s\n", m.c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PrintingModels, ColourChart, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });
[[maybe_unused]] const bool kPrintsAhead = (platform::testing::runAheadOfCases<QvprintRun, Case>(
                               aheadPrints(), "PrintingModels/ColourChart", "PrintsAsThePicture", cases, caseName,
                               runQvprint),
                           true);

}  // namespace
}  // namespace qv::decode::colour_chart
