// The generated colour-data libraries: the format every model's core reads,
// and tables that print sensibly: white takes no ink, greys mix to neutrals
// that darken steadily (under the ink model the pictures are drawn with),
// ramps grow smoothly, black and total ink follow media, quality and intent,
// and the light inks carry the highlights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "colour/color_table.h"
#include "colour/lut_engine.h"
#include "picture/ink_model.h"
#include "support/color_test_support.h"

namespace qv::imaging {
namespace {

using testing::Loaded_Color_Data;

constexpr DWORD kDims[5] = {4, 6, 2, 4, 2};
constexpr int kSteps = 17;
// Largest change between neighbouring grid nodes along a ramp.
constexpr int kMaxRampStep = 72;

int node(int i0, int i1, int i2) { return i0 * 289 + i1 * 17 + i2; }

// Plane roles of each table layout.
struct Layout {
  DWORD planes;
  int c, m, y, k;      // dark inks (-1: none)
  int lc, lm;          // light inks (-1: none)
  int lk = -1;         // light black (-1: none)
  // Planes that print with the same ink as cyan, magenta and yellow, laid
  // over their dots (-1: none).
  std::array<int, 3> partner{-1, -1, -1};
};
Layout layoutOf(const ModelDescriptor& model, LONG key) {
  // The seven-ink head prints each pair of planes with one ink.
  if (model.colorTables.sevenInkLut && key == 1) return {7, 0, 2, 4, 6, -1, -1, -1, {1, 3, 5}};
  switch (key) {
    case 1: return {3, 0, 1, 2, -1, -1, -1};
    case 2: return {4, 0, 1, 2, 3, -1, -1};
    default: return {6, 0, 1, 2, 3, 4, 5};
  }
}

struct Table {
  const BYTE* t;
  BYTE at(int plane, int n) const { return t[plane * kLutPlaneBytes + n]; }
  int total(const Layout& l, int n) const {
    int s = 0;
    for (DWORD p = 0; p < l.planes; ++p) s += at(int(p), n);
    return s;
  }
  // Cyan (or magenta) as dark + light at about a third of its strength.
  double effective(int dark, int light, int n) const {
    return (dark < 0 ? 0 : at(dark, n)) + (light < 0 ? 0 : 0.3 * at(light, n));
  }
  // What the node looks like on paper; black counts blackScale times its
  // amount, the colours colourScale times.
  picture::ink::Lab look(const Layout& l, int n, double blackScale, double colourScale = 1) const {
    namespace ink = picture::ink;
    ink::Filter light{1, 1, 1};
    auto lay = [&](int plane, const ink::Filter& f, double scale = 1) {
      if (plane >= 0) light = ink::covered(light, f, ink::coverageOf(scale * at(plane, n) / 255.0));
    };
    lay(l.c, ink::kCyan, colourScale), lay(l.m, ink::kMagenta, colourScale), lay(l.y, ink::kYellow, colourScale);
    lay(l.k, ink::kBlack, blackScale);
    lay(l.lc, ink::kLightCyan), lay(l.lm, ink::kLightMagenta), lay(l.lk, ink::kLightBlack);
    return ink::labOfLinear(light);
  }
};

// At Best on plain paper the fine halftone of four inks lays black twice as
// densely as the others do, and so does the seven-ink halftone with the
// colours; their tables give black that share of the amount.
double blackScaleOf(const ModelDescriptor& m, LONG k0, LONG k1, LONG k3) {
  if (k1 != 0 || k3 != 3) return 1;
  if (m.core.sevenInkRaster) return m.colorTables.sevenInkLut && k0 == 1 ? 2 : 1;
  return m.core.fineHalftoneModes && k0 == 2 ? 2 : 1;
}

// The seven-ink halftone at Best on other media than plain lays the colours
// twice as densely.
double colourScaleOf(const ModelDescriptor& m, LONG k0, LONG k1, LONG k3) {
  return m.core.sevenInkRaster && m.colorTables.sevenInkLut && k0 == 1 && k1 != 0 && k3 == 3 ? 2 : 1;
}

const BYTE* tableOf(const Color_Table_Resource& r, const ModelDescriptor& m, LONG k0, LONG k1, LONG k2, LONG k3,
                    LONG k4) {
  const LONG keys[5] = {k0, k1, k2, k3, k4};
  return Locate_Color_Table(r, keys, k0 == 0 ? kGreyTableBytes : layoutOf(m, k0).planes * kLutPlaneBytes);
}

// The tables made without black: quality class 0 of four and seven inks on
// every medium the model prints Draft on at 300 dpi, where black prints as
// composite black, unless the table prints Normal's 600-dpi pages too (the
// graphics table on plain paper, where Normal takes the Draft tables for
// documents other than photographs).
bool madeWithoutBlack(const ModelDescriptor& m, LONG k0, LONG k1, LONG k3, LONG k4) {
  constexpr LONG kPlainMedia = 0, kGlossyMedia = 2, kGraphics = 1;
  if (k3 != 0 || (k1 == kGlossyMedia && m.core.glossyColourQuality)) return false;
  if (k1 == kPlainMedia && k4 == kGraphics && m.colorTables.qualityRule != ColorQualityRule::ByQuality) return false;
  const DWORD planes = layoutOf(m, k0).planes;
  return planes == 4 || planes == 7;
}

class ColorDataTest : public ::testing::TestWithParam<const char*> {
 protected:
  const ModelDescriptor& model_ = *findModel(GetParam());
};

TEST_P(ColorDataTest, EveryRegionHoldsBothTablesForEveryKey) {
  for (int region = 1; region <= 3; ++region) {
    SCOPED_TRACE(region);
    Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), region));
    ASSERT_TRUE(data.ok());
    const BYTE* b = data.resource().data;
    ASSERT_EQ(b[4], 5);
    for (int d = 0; d < 5; ++d) EXPECT_EQ(b[8 + 4 * d], kDims[d]);
    for (LONG k0 = 0; k0 < 4; ++k0)
      for (LONG k1 = 0; k1 < 6; ++k1)
        for (LONG k2 = 0; k2 < 2; ++k2)
          for (LONG k3 = 0; k3 < 4; ++k3)
            for (LONG k4 = 0; k4 < 2; ++k4)
              ASSERT_NE(tableOf(data.resource(), model_, k0, k1, k2, k3, k4), nullptr)
                  << k0 << k1 << k2 << k3 << k4;
  }
}

TEST_P(ColorDataTest, GreyCurvesRunFromNoInkToFullBlack) {
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  for (LONG k1 = 0; k1 < 6; ++k1)
    for (LONG k3 = 0; k3 < 4; ++k3) {
      const BYTE* t = tableOf(data.resource(), model_, 0, k1, 0, k3, 0);
      EXPECT_EQ(t[0], 0);
      EXPECT_GE(t[255] * blackScaleOf(model_, 0, k1, k3), 200);
      for (int i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
    }
}

// Every colour table of one region.
TEST_P(ColorDataTest, ColourTablesAreNeutralSmoothAndMonotonic) {
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 2));
  ASSERT_TRUE(data.ok());
  for (LONG k0 = 1; k0 < 4; ++k0)
    for (LONG k1 = 0; k1 < 6; ++k1)
      for (LONG k2 = 0; k2 < 2; ++k2)
        for (LONG k3 = 0; k3 < 4; ++k3)
          for (LONG k4 = 0; k4 < 2; ++k4) {
            SCOPED_TRACE(::testing::Message() << "keys " << k0 << k1 << k2 << k3 << k4);
            const Layout l = layoutOf(model_, k0);
            const Table t{tableOf(data.resource(), model_, k0, k1, k2, k3, k4)};
            ASSERT_NE(t.t, nullptr);
            EXPECT_EQ(t.total(l, 0), 0) << "white takes no ink";
            // The grey axis: neutral mixes, darkening at every step; black
            // never falls and is full at the end.
            int lastK = 0;
            double lastL = 101;
            const double blackScale = blackScaleOf(model_, k0, k1, k3);
            for (int i = 0; i < kSteps; ++i) {
              const int n = node(i, i, i);
              const picture::ink::Lab lab = t.look(l, n, blackScale, colourScaleOf(model_, k0, k1, k3));
              ASSERT_LE(lab.chroma(), 3.0) << "grey " << i;
              ASSERT_LT(lab.L, lastL) << "grey " << i;
              lastL = lab.L;
              if (l.k >= 0) {
                ASSERT_GE(t.at(l.k, n), lastK) << "grey " << i;
                lastK = t.at(l.k, n);
              }
            }
            EXPECT_LE(lastL, 30.0) << "black is black";
            // White to each primary: that ink grows smoothly and leads; the
            // others only hold its hue (the inks' cyan is bluer than the
            // screen's, so its ramp takes a little yellow).
            struct Ramp {
              int axis;
              int dark, light, partner;
            };
            const Ramp ramps[] = {
                {0, l.c, l.lc, l.partner[0]}, {1, l.m, l.lm, l.partner[1]}, {2, l.y, -1, l.partner[2]}};
            for (const auto& r : ramps) {
              double last = 0;
              for (int i = 0; i < kSteps; ++i) {
                const int idx[3] = {r.axis == 0 ? i : 0, r.axis == 1 ? i : 0, r.axis == 2 ? i : 0};
                const int n = node(idx[0], idx[1], idx[2]);
                const double v = t.effective(r.dark, r.light, n);
                ASSERT_GE(v, last - 1.0) << "axis " << r.axis << " step " << i;
                ASSERT_LE(v - last, kMaxRampStep) << "axis " << r.axis << " step " << i;
                last = v;
                for (int p = 0; p < int(l.planes); ++p) {
                  if (p == r.dark || p == r.light || p == r.partner) continue;
                  const double other = p == l.lc || p == l.lm ? t.effective(-1, p, n) : t.at(p, n);
                  ASSERT_LE(other, v) << "axis " << r.axis << " step " << i << " plane " << p;
                }
              }
              EXPECT_GE(t.at(r.dark, node(r.axis == 0 ? 16 : 0, r.axis == 1 ? 16 : 0, r.axis == 2 ? 16 : 0)) *
                            colourScaleOf(model_, k0, k1, k3),
                        200);
            }
          }
}

// Ink limits and black generation follow media, quality and intent.
TEST_P(ColorDataTest, InkLimitsAndBlackFollowMediaQualityAndIntent) {
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  const LONG cmyk = 2;  // every model keys its four-ink tables 2
  const Layout l = layoutOf(model_, cmyk);
  // Of every table of the medium and quality: both colour classes, both
  // intents.
  auto maxTotal = [&](LONG media, LONG quality) {
    // Black in the ink it lays, not in its table amount.
    const int blackScale = int(blackScaleOf(model_, cmyk, media, quality));
    int m = 0;
    for (LONG colourClass = 0; colourClass < 2; ++colourClass)
      for (LONG table = 0; table < 2; ++table) {
        const Table t{tableOf(data.resource(), model_, cmyk, media, colourClass, quality, table)};
        // Greys made without black may lay as much as composite black, which
        // prints every black dot as all three colours, whatever the medium.
        const bool greysAsComposite = madeWithoutBlack(model_, cmyk, media, quality, table);
        for (int n = 0; n < int(kLutPlaneBytes); ++n) {
          if (greysAsComposite && n % (kSteps * kSteps + kSteps + 1) == 0) continue;
          m = std::max(m, t.total(l, n) + (blackScale - 1) * t.at(l.k, n));
        }
      }
    return m;
  };
  constexpr LONG Plain = 0, Glossy = 2, Draft = 0, Best = 3;
  // Each medium and quality caps its own ink. Drops wet the paper beside
  // them, so Best's darkest mixes need less than Best's limits allow; Draft's
  // black-free darks still reach theirs.
  EXPECT_LE(maxTotal(Glossy, Best), 330 * 255 / 100);
  EXPECT_LE(maxTotal(Plain, Best), 300 * 255 / 100);
  EXPECT_LE(maxTotal(Plain, Draft), 270 * 255 / 100);
  EXPECT_GE(maxTotal(Plain, Draft), 260 * 255 / 100);

  auto blackAtDarkGrey = [&](LONG media, LONG quality, LONG table) {
    const Table t{tableOf(data.resource(), model_, cmyk, media, 0, quality, table)};
    return t.at(l.k, node(9, 9, 9));
  };
  // Where Draft's black prints as black; elsewhere its tables hold none.
  for (const LONG media : {Plain, Glossy})
    for (const LONG table : {0, 1})
      if (!madeWithoutBlack(model_, cmyk, media, Draft, table)) {
        EXPECT_GT(blackAtDarkGrey(media, Draft, table), blackAtDarkGrey(media, Best, table))
            << "draft starts black earlier, media " << media << ", table " << table;
      }
  EXPECT_GT(blackAtDarkGrey(Plain, Best, 1), blackAtDarkGrey(Plain, Best, 0)) << "graphics start black earlier";
  // Photographs keep light greys free of black.
  const Table photo{tableOf(data.resource(), model_, cmyk, Glossy, 0, Best, 0)};
  EXPECT_EQ(photo.at(l.k, node(4, 4, 4)), 0);
}

// The tables of quality class 0 of four and seven inks print on 300-dpi
// pages, which print black on a row holding all three colours as those
// colours, OR-ed into the dots the colours already place. So a dark colour
// must not lean on black under it, and the ink limit must not trade its dark
// inks for light ones: one grid step from black towards any colour, the node
// still prints dark when its black turns into colour. Most of those tables
// hold no black at all: the engine mixes a node's black with its neighbours'
// colour, and OR-ed together they print as the larger, not the sum. Glossy
// colour pages of the models that print them one quality denser, and six-ink
// Draft pages, are 600-dpi pages, where black prints as black: there the
// darkest colours may take black under them, and still print dark.
TEST_P(ColorDataTest, DraftDarkColoursStayDarkWhenBlackPrintsAsColour) {
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  const int step = kSteps - 2;  // one node from black (index 16) towards the colour
  constexpr LONG kGlossyMedia = 2;
  const int colours[6][3] = {{step, 16, 16}, {16, step, 16}, {16, 16, step},
                             {step, step, 16}, {step, 16, step}, {16, step, step}};
  for (LONG k0 = 1; k0 < 4; ++k0)
    for (LONG k1 = 0; k1 < 6; ++k1) {
      if (k1 == kGlossyMedia && model_.core.glossyColourQuality) continue;
      for (LONG k2 = 0; k2 < 2; ++k2)
        for (LONG k4 = 0; k4 < 2; ++k4) {
          SCOPED_TRACE(::testing::Message() << "keys " << k0 << k1 << k2 << 0 << k4);
          const Layout l = layoutOf(model_, k0);
          const Table t{tableOf(data.resource(), model_, k0, k1, k2, 0, k4)};
          ASSERT_NE(t.t, nullptr);
          if (madeWithoutBlack(model_, k0, k1, 0, k4)) {
            int blackNodes = 0;
            for (int n = 0; n < int(kLutPlaneBytes); ++n) blackNodes += t.at(l.k, n) != 0;
            EXPECT_EQ(blackNodes, 0) << "nodes with black";
          }
          for (const auto& c : colours) {
            const int n = node(c[0], c[1], c[2]);
            SCOPED_TRACE(::testing::Message() << "node " << c[0] << "," << c[1] << "," << c[2]);
            if (l.k >= 0 && l.lc < 0) {
              EXPECT_EQ(t.at(l.k, n), 0) << "black under a colour";
            }
            EXPECT_LE(t.look(l, n, 1).L, 35.0);
          }
        }
    }
}

// What a pixel prints on a 300-dpi page: black goes into cyan, magenta and
// yellow, OR-ed into their dots, and the halftone lays every ink with the
// same noise, so each plane prints the larger of its own amount and black's.
picture::ink::Lab compositeLook(const Layout& l, const BYTE* planes, int stride) {
  namespace ink = picture::ink;
  const int k = planes[l.k * stride];
  const std::pair<int, ink::Filter> colours[] = {{l.c, ink::kCyan}, {l.m, ink::kMagenta}, {l.y, ink::kYellow}};
  ink::Filter light{1, 1, 1};
  for (const auto& [plane, f] : colours)
    light = ink::covered(light, f, ink::coverageOf(std::max(k, int(planes[plane * stride])) / 255.0));
  return ink::labOfLinear(light);
}

// The dark end of every ramp from black through the engine, as the 300-dpi
// page prints it: no step lighter than a darker input after it, and dark.
// Between a node of black and a node of colour the engine mixes both, and
// OR-ed together they print as the larger, not the sum: light, coarse colour.
// QV_DARK_END_REPORT=1 prints every ramp.
TEST_P(ColorDataTest, DraftRampsFromBlackPrintDarkThroughTheEngine) {
  if (model_.colorTables.sevenInkLut) GTEST_SKIP() << "its four-ink tables are never looked up";
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  constexpr BYTE kInputs[] = {0, 4, 8, 12, 16, 24, 32, 40, 48, 56};
  constexpr int kInputCount = int(std::size(kInputs));
  constexpr bool kFull[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  constexpr const char* kNames[6] = {"R", "G", "B", "C", "M", "Y"};
  std::vector<BYTE> pixels;
  for (const auto& full : kFull)
    for (const BYTE v : kInputs)
      for (int ch = 0; ch < 3; ++ch) pixels.push_back(full[ch] ? v : 0);
  const WORD count = WORD(pixels.size() / 3);
  int judged = 0;
  for (LONG k0 = 1; k0 < 4; ++k0)
    for (LONG k1 = 0; k1 < 6; ++k1)
      for (LONG k2 = 0; k2 < 2; ++k2)
        for (LONG k4 = 0; k4 < 2; ++k4) {
          if (!madeWithoutBlack(model_, k0, k1, 0, k4)) continue;
          SCOPED_TRACE(::testing::Message() << "keys " << k0 << k1 << k2 << 0 << k4);
          const Layout l = layoutOf(model_, k0);
          const BYTE* table = tableOf(data.resource(), model_, k0, k1, k2, 0, k4);
          ASSERT_NE(table, nullptr);
          std::vector<BYTE> out(size_t(l.planes) * count);
          Convert_Reference(Lut_Converter_Set::Standard, DWORD(k0), table, pixels.data(), out.data(), count, 0, count);
          ++judged;
          for (int colour = 0; colour < 6; ++colour) {
            double L[kInputCount];
            for (int i = 0; i < kInputCount; ++i)
              L[i] = compositeLook(l, &out[size_t(colour * kInputCount + i)], count).L;
            if (std::getenv("QV_DARK_END_REPORT")) {
              std::printf("%s keys %ld%ld%ld0%ld %s", model_.prefix.data(), long(k0), long(k1), long(k2), long(k4),
                          kNames[colour]);
              for (double x : L) std::printf(" %5.1f", x);
              std::printf("\n");
            }
            for (int i = 0; i < kInputCount; ++i) {
              SCOPED_TRACE(::testing::Message() << kNames[colour] << " input " << int(kInputs[i]));
              if (i > 0) {
                EXPECT_GE(L[i], L[i - 1] - 1.0) << "an input nearer black prints lighter";
              }
              // Within two nodes of black.
              if (kInputs[i] <= 32) {
                EXPECT_LE(L[i], 35.0);
              }
            }
          }
        }
  EXPECT_GT(judged, 0);
}

TEST_P(ColorDataTest, LightInksTakeTheHighlights) {
  if (model_.colorTables.sevenInkLut) GTEST_SKIP() << "the seven-ink head has no light inks";
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  const LONG key = 3;
  const Layout l = layoutOf(model_, key);
  const Table t{tableOf(data.resource(), model_, key, 2, 0, 3, 0)};
  const int lightCyan = node(2, 0, 0), fullCyan = node(16, 0, 0);
  const int lightMagenta = node(0, 2, 0), fullMagenta = node(0, 16, 0);
  EXPECT_GT(t.at(l.lc, lightCyan), 0);
  EXPECT_EQ(t.at(l.c, lightCyan), 0);
  EXPECT_GT(t.at(l.lm, lightMagenta), 0);
  EXPECT_EQ(t.at(l.m, lightMagenta), 0);
  EXPECT_GT(t.at(l.c, fullCyan), t.at(l.lc, fullCyan));
  EXPECT_GT(t.at(l.m, fullMagenta), t.at(l.lm, fullMagenta));
}

// Draft's six-ink greys on plain paper: black prints as black beside colour
// on six-ink pages, but a black dot takes nearly all the light where a colour
// dot takes about a third, so the greys print finer in colour alone; black
// itself is black alone. The darkest greys, the last nodes before black,
// hand over to black with colour under it, black growing toward black: a
// grey of colour alone beside full black would interpolate, between the two
// nodes, to less of both, lighter than either.
TEST_P(ColorDataTest, DraftSixInkGreysPrintInColourAloneButTheDarkest) {
  if (model_.colorTables.sevenInkLut) GTEST_SKIP() << "no six-ink tables";
  Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), 1));
  ASSERT_TRUE(data.ok());
  const LONG six = 3, plain = 0, draft = 0;
  const Layout l = layoutOf(model_, six);
  for (LONG table = 0; table < 2; ++table) {
    SCOPED_TRACE(::testing::Message() << "table " << table);
    const Table t{tableOf(data.resource(), model_, six, plain, 0, draft, table)};
    ASSERT_NE(t.t, nullptr);
    constexpr int kDarkestGreys = 4;
    for (int i = 1; i < kSteps - 1; ++i) {
      SCOPED_TRACE(::testing::Message() << "grey node " << i);
      EXPECT_GT(t.effective(l.c, l.lc, node(i, i, i)), 0);
      if (i < kSteps - 1 - kDarkestGreys) {
        EXPECT_EQ(t.at(l.k, node(i, i, i)), 0);
      } else {
        EXPECT_GT(t.at(l.k, node(i, i, i)), t.at(l.k, node(i - 1, i - 1, i - 1)));
      }
    }
    const int black = node(kSteps - 1, kSteps - 1, kSteps - 1);
    EXPECT_GE(t.at(l.k, black), 254);
    EXPECT_EQ(t.total(l, black), t.at(l.k, black)) << "black alone";
  }
}

// The seven-ink head prints each pair of planes with one ink, merged 3:1 at
// Draft and laid over one another otherwise: only equal amounts in a pair
// print the same colour in every mode, so every node of every seven-plane
// table holds one amount per pair.
TEST_P(ColorDataTest, SevenInkPairsHoldOneAmount) {
  if (!model_.colorTables.sevenInkLut) GTEST_SKIP() << "no seven-plane tables";
  for (int region = 1; region <= 3; ++region) {
    Loaded_Color_Data data(testing::Color_Data_Path(model_.prefix.data(), region));
    ASSERT_TRUE(data.ok());
    for (LONG k1 = 0; k1 < 6; ++k1)
      for (LONG k2 = 0; k2 < 2; ++k2)
        for (LONG k3 = 0; k3 < 4; ++k3)
          for (LONG k4 = 0; k4 < 2; ++k4) {
            SCOPED_TRACE(::testing::Message() << "region " << region << " keys 1" << k1 << k2 << k3 << k4);
            const Table t{tableOf(data.resource(), model_, 1, k1, k2, k3, k4)};
            ASSERT_NE(t.t, nullptr);
            for (int n = 0; n < int(kLutPlaneBytes); ++n)
              for (int pair = 0; pair < 3; ++pair) ASSERT_EQ(t.at(2 * pair, n), t.at(2 * pair + 1, n)) << "node " << n;
          }
  }
}

INSTANTIATE_TEST_SUITE_P(CoreModels, ColorDataTest, ::testing::Values("kd", "kf", "rh", "rj", "rn"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qv::imaging
