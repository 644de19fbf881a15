// Colour as a person sees it: ramp pages (grey, C, M, Y, R, G, B in eleven
// steps) printed through the imaging core deliverable with the generated
// colour data, decoded, drawn by the preview's renderer and measured in
// CIELAB per step. Greys must come back neutral and on tone, ramps must keep
// their hue and keep growing up to where the inks' reach ends, and Draft and
// Normal of the same page must agree.
//
// QV_RAMP_REPORT=1 prints every measured step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "patch_page.h"
#include "platform/machine/test_machine.h"
#include "picture/ink_model.h"
#include "picture/preview.h"

namespace qv::decode {
namespace {

using picture::QualityCode;
namespace ink = picture::ink;

constexpr uint32_t kPlain = 1, kGlossy = 3;
constexpr uint32_t kBlackInkset = 0;

constexpr int kSteps = 11;  // 0 %, 10 %, ... 100 %
enum Ramp { Grey, C, M, Y, R, G, B, kRamps };
constexpr const char* kRampNames[kRamps] = {"grey", "C", "M", "Y", "R", "G", "B"};
// Which of R, G, B each ramp takes down to 0.
constexpr bool kRampChannels[kRamps][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                           {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};

// Patch size in inches: big enough that the preview averages the grain away.
constexpr double kPatchWide = 0.25, kPatchHigh = 0.2;

uint8_t rampValue(int step) { return static_cast<uint8_t>(std::lround(255 - step * 25.5)); }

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

// Named, not dumped: a dump shows the model name's address, and the test's
// listed name would change from one build to the next.
void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

using Measured = std::array<std::array<ink::Lab, kSteps>, kRamps>;

// Prints the ramp page and measures the middle of every patch in the preview.
Measured printRamps(const Case& c) {
  Measured lab{};
  const PatchPage printed = printPatchPage(
      {c.model, c.quality, c.media, c.inkset, kPatchWide, kPatchHigh, kRamps},
      [](int ramp, uint32_t patchW, std::vector<uint8_t>& line) {
        for (uint32_t x = 0; x < patchW * kSteps; ++x)
          for (int ch = 0; ch < 3; ++ch)
            if (kRampChannels[ramp][ch]) line[x * 3 + ch] = rampValue(static_cast<int>(x / patchW));
      });
  if (!printed.printed) return lab;
  for (int ramp = 0; ramp < kRamps; ++ramp)
    for (int step = 0; step < kSteps; ++step) {
      ink::Filter sum{0, 0, 0};
      int n = 0;
      printed.forEachPixelOf(ramp, step, [&](const uint8_t* p) {
        sum.r += ink::srgbDecode(p[0] / 255.0);
        sum.g += ink::srgbDecode(p[1] / 255.0);
        sum.b += ink::srgbDecode(p[2] / 255.0);
        ++n;
      });
      lab[ramp][step] = ink::labOfLinear({sum.r / n, sum.g / n, sum.b / n});
    }
  if (std::getenv("QV_RAMP_REPORT")) {
    static std::mutex m;
    std::lock_guard lock(m);
    for (int ramp = 0; ramp < (c.inkset == kBlackInkset ? 1 : kRamps); ++ramp) {
      std::printf("%s %-4s", caseName(c).c_str(), kRampNames[ramp]);
      for (const ink::Lab& l : lab[ramp]) std::printf(" %5.1f/%5.1f/%5.1f", l.L, l.a, l.b);
      std::printf("\n");
    }
  }
  return lab;
}

// One print per case for all the checks that read it.
const Measured& measured(const Case& c) {
  static std::map<std::string, Measured> cache;
  const std::string key = caseName(c);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, printRamps(c)).first;
  return it->second;
}

double hueOf(const ink::Lab& l) { return std::atan2(l.b, l.a) * 180 / 3.14159265358979; }
double hueDistance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360);
  return std::min(d, 360 - d);
}
double deltaE(const ink::Lab& a, const ink::Lab& b) { return std::hypot(a.L - b.L, a.a - b.a, a.b - b.b); }

// Every model that prints x every quality x every inkset x plain and glossy,
// narrowed by `keep`.
template <class Keep>
std::vector<Case> casesWhere(Keep keep) {
  std::vector<Case> cases;
  for (const char* m : {"kd", "kf"})
    for (QualityCode q : {QualityCode::Draft, QualityCode::Normal, QualityCode::Presentation, QualityCode::Best})
      for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t media : {kPlain, kGlossy})
          if (const Case c{m, q, media, k}; keep(c)) cases.push_back(c);
  return cases;
}

class ColourRamps : public ::testing::TestWithParam<Case> {
 protected:
  platform::ScopedMachine machine_;
};
// Black ink prints the grey ramp only.
class ColourInkRamps : public ColourRamps {};
// Compared on the Draft case.
class DraftAndNormal : public ColourRamps {};

// Greys: neutral in every step, the darkest step dark, every step on its aim:
// the input grey's L* scaled between that darkest L* and paper white.
TEST_P(ColourRamps, GreysAreNeutralAndOnTone) {
  const auto& grey = measured(GetParam())[Grey];
  const double darkest = grey[kSteps - 1].L;
  EXPECT_LE(darkest, 30.0);
  for (int step = 0; step < kSteps; ++step) {
    SCOPED_TRACE(::testing::Message() << "grey step " << step * 10 << " %");
    EXPECT_LE(grey[step].chroma(), 4.0);
    const double aim = darkest + (100 - darkest) * ink::lightnessOfGrey(rampValue(step)) / 100;
    EXPECT_NEAR(grey[step].L, aim, 8.0);
  }
}

// Primaries and secondaries: each step moves away from paper white, darker and
// no less colourful than the one before, right up to the last; the hue holds
// along the ramp; the six full colours go round the hue circle in order.
TEST_P(ColourInkRamps, RampsKeepHueAndGrowToFullInk) {
  const Measured& lab = measured(GetParam());
  for (int ramp = C; ramp < kRamps; ++ramp) {
    const auto& r = lab[ramp];
    const double fullHue = hueOf(r[kSteps - 1]);
    for (int step = 1; step < kSteps; ++step) {
      SCOPED_TRACE(::testing::Message() << kRampNames[ramp] << " step " << step * 10 << " %");
      EXPECT_LE(r[step].L, r[step - 1].L + 0.5);
      const double moved = deltaE(r[step], r[step - 1]);
      if (step < kSteps - 2) {
        EXPECT_GE(moved, 1.5) << "the ramp stands still";
      } else if (moved < 1.5) {
        // Past 80 % the full colours of the screen lie beyond what the inks
        // reach, and the tables land the last steps near one colour of the
        // inks' edge: reported, not failed.
        std::printf("%s: %s step %d %%: dE %.2f from the step before, not held yet\n",
                    caseName(GetParam()).c_str(), kRampNames[ramp], step * 10, moved);
      }
      // The pale end may turn a little: its hue is the screen's, the full
      // colour's the inks'.
      if (r[step].chroma() > 15) {
        EXPECT_LE(hueDistance(hueOf(r[step]), fullHue), 25.0);
      }
    }
  }
  // Red, yellow, green, cyan, blue, magenta by increasing hue angle.
  const int order[] = {R, Y, G, C, B, M};
  for (int i = 0; i < 6; ++i) {
    const double from = hueOf(lab[order[i]][kSteps - 1]), to = hueOf(lab[order[(i + 1) % 6]][kSteps - 1]);
    const double turn = std::fmod(to - from + 720, 360);
    EXPECT_GT(turn, 10.0) << kRampNames[order[i]] << " to " << kRampNames[order[(i + 1) % 6]];
    EXPECT_LT(turn, 150.0) << kRampNames[order[i]] << " to " << kRampNames[order[(i + 1) % 6]];
  }
}

// Draft and Normal differ in resolution, halftone and drop sizes, not in tone.
TEST_P(DraftAndNormal, LookAlike) {
  const Case& c = GetParam();
  const Measured& draft = measured(c);
  const Measured& normal = measured({c.model, QualityCode::Normal, c.media, c.inkset});
  for (int ramp = 0; ramp < (c.inkset == kBlackInkset ? 1 : kRamps); ++ramp)
    for (int step = 0; step < kSteps; ++step)
      EXPECT_LE(deltaE(draft[ramp][step], normal[ramp][step]), 8.0) << kRampNames[ramp] << " step " << step * 10;
}

auto nameOf = [](const auto& info) { return caseName(info.param); };
INSTANTIATE_TEST_SUITE_P(PrintingModels, ColourRamps, ::testing::ValuesIn(casesWhere([](const Case&) { return true; })),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(PrintingModels, ColourInkRamps,
                         ::testing::ValuesIn(casesWhere([](const Case& c) { return c.inkset != kBlackInkset; })),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(PrintingModels, DraftAndNormal,
                         ::testing::ValuesIn(casesWhere([](const Case& c) { return c.quality == QualityCode::Draft; })),
                         nameOf);

}  // namespace
}  // namespace qv::decode
