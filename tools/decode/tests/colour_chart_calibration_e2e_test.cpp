// Colour as a person sees it: a chart of ramps (from black and from white to
// R, G, B, C, M, Y and grey) and hue circles (full saturation, half value,
// half saturation) printed through the imaging core deliverable with the
// generated colour data, decoded, drawn by the preview's renderer and
// measured in CIELAB per patch: greys stay neutral and on tone, and ramps
// from black start dark at every quality.
//
// QV_CHART_REPORT=1 prints every measured patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "patch_page.h"
#include "platform/machine/test_machine.h"
#include "picture/ink_model.h"
#include "picture/preview.h"
// Last: it defines TRUE and FALSE as macros, which the platform's types name.
#include <lcms2.h>
#undef TRUE
#undef FALSE

namespace qv::decode::colour_chart {
namespace {

using picture::QualityCode;
namespace ink = picture::ink;

constexpr uint32_t kPlain = 1, kGlossy = 3;
constexpr uint32_t kBlackInkset = 0;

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

// Rows: the ramps from black, the ramps from white, then the circles.
constexpr int kRows = 2 * kRampColours + kCircles;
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
  } else if (row < 2 * kRampColours) {
    if (column >= kRampSteps) return false;
    *rgb = fromWhite(row - kRampColours, column + 1);
  } else {
    *rgb = onCircle(row - 2 * kRampColours, column);
  }
  return true;
}

// L* by which the first step of a ramp from black may miss: a colour whose
// full ink is darker than black itself (blue) darkens a little past it.
constexpr double kDarkEndTolerance = 3.5;

// Patch size in inches: big enough that the preview averages the halftone.
constexpr double kPatchWide = 0.25, kPatchHigh = 0.2;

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

// ---------------------------------------------------------------- printing

struct Case {
  const char* model;
  QualityCode quality;
  uint32_t media, inkset;
};

std::string caseName(const Case& c) {
  static const char* q[] = {"", "Draft", "Normal", "Presentation", "Best"};
  static const char* k[] = {"Black", "CMY", "CMYK", "CMYKcm"};
  return std::string(c.model) + "_" + q[static_cast<int>(c.quality)] + "_" + (c.media == kPlain ? "Plain" : "Glossy") +
         "_" + k[c.inkset];
}

struct Patch {
  Rgb input{};
  cmsCIELab lab{};     // the patch's mean colour
  double grain = 0;    // L* standard deviation over its preview pixels
  bool present = false;
};
using Chart = std::array<std::array<Patch, kColumns>, kRows>;

Chart printChart(const Case& c) {
  Chart chart{};
  const PatchPage printed = printPatchPage(
      {c.model, c.quality, c.media, c.inkset, kPatchWide, kPatchHigh, kRows},
      [](int row, uint32_t patchW, std::vector<uint8_t>& line) {
        for (int column = 0; column < kColumns; ++column) {
          Rgb rgb;
          if (!patchAt(row, column, &rgb)) continue;
          for (uint32_t x = column * patchW; x < (column + 1) * patchW; ++x) {
            line[x * 3] = rgb.r;
            line[x * 3 + 1] = rgb.g;
            line[x * 3 + 2] = rgb.b;
          }
        }
      });
  if (!printed.printed) return chart;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      Patch& p = chart[row][column];
      if (!patchAt(row, column, &p.input)) continue;
      p.present = true;
      ink::Filter sum{0, 0, 0};
      std::vector<double> lightness;
      printed.forEachPixelOf(row, column, [&](const uint8_t* px) {
        sum.r += ink::srgbDecode(px[0] / 255.0);
        sum.g += ink::srgbDecode(px[1] / 255.0);
        sum.b += ink::srgbDecode(px[2] / 255.0);
        lightness.push_back(colorimetry().ofBytes({px[0], px[1], px[2]}).L);
      });
      const double n = static_cast<double>(lightness.size());
      p.lab = colorimetry().ofLinear({sum.r / n, sum.g / n, sum.b / n});
      double mean = 0, spread = 0;
      for (double l : lightness) mean += l / n;
      for (double l : lightness) spread += (l - mean) * (l - mean) / n;
      p.grain = std::sqrt(spread);
    }
  if (std::getenv("QV_CHART_REPORT")) {
    static std::mutex m;
    std::lock_guard lock(m);
    for (int row = 0; row < kRows; ++row) {
      std::printf("%s row %2d", caseName(c).c_str(), row);
      for (const Patch& p : chart[row])
        if (p.present) std::printf(" %5.1f/%5.1f/%5.1f~%.1f", p.lab.L, p.lab.a, p.lab.b, p.grain);
      std::printf("\n");
    }
  }
  return chart;
}

// One print per case for all the checks that read it.
const Chart& measured(const Case& c) {
  static std::map<std::string, std::unique_ptr<Chart>> cache;
  static std::mutex m;
  std::lock_guard lock(m);
  const std::string key = caseName(c);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, std::make_unique<Chart>(printChart(c))).first;
  return *it->second;
}

// The darkest the page printed: the grey ramp's black.
double blackOf(const Chart& chart) { return chart[kRampColours + Grey][kRampSteps - 1].lab.L; }

// Every model with a core that prints x Draft, Normal and Best x each inkset
// x plain and glossy, narrowed by `keep`.
template <class Keep>
std::vector<Case> casesWhere(Keep keep) {
  std::vector<Case> cases;
  for (const char* m : {"kd", "kf"})
    for (QualityCode q : {QualityCode::Draft, QualityCode::Normal, QualityCode::Best})
      for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t media : {kPlain, kGlossy})
          if (const Case c{m, q, media, k}; keep(c)) cases.push_back(c);
  return cases;
}

class ColourChart : public ::testing::TestWithParam<Case> {
 protected:
  platform::ScopedMachine machine_;
};
// The checks of colour, for the inksets that have it.
class ColourChartInColour : public ColourChart {};

// Greys: neutral in every step, the darkest dark, every step on its aim: the
// input grey's L* scaled between that darkest L* and paper white.
TEST_P(ColourChart, GreysAreNeutralAndOnTone) {
  const Chart& chart = measured(GetParam());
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

// A ramp from black starts dark: its first step prints as a dark colour (at
// most L* 30, or its aim where the inkset's own black is lighter than that),
// not lighter than the step after it.
TEST_P(ColourChartInColour, RampsFromBlackStartDark) {
  const Chart& chart = measured(GetParam());
  const double black = blackOf(chart);
  for (int colour = R; colour < kRampColours; ++colour) {
    const auto& ramp = chart[colour];
    const double aim = aimOf(colorimetry().ofBytes(ramp[0].input), black).L;
    EXPECT_LE(ramp[0].lab.L, std::max(30.0, aim + kDarkEndTolerance)) << kRampNames[colour];
    EXPECT_LE(ramp[0].lab.L, ramp[1].lab.L + kDarkEndTolerance) << kRampNames[colour];
  }
}

auto nameOf = [](const auto& info) { return caseName(info.param); };
INSTANTIATE_TEST_SUITE_P(PrintingModels, ColourChart, ::testing::ValuesIn(casesWhere([](const Case&) { return true; })),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(PrintingModels, ColourChartInColour,
                         ::testing::ValuesIn(casesWhere([](const Case& c) { return c.inkset != kBlackInkset; })),
                         nameOf);
}  // namespace
}  // namespace qv::decode::colour_chart
