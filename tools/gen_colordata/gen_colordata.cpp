// Writes the colour-data libraries of every model with an imaging core: one
// resource container per model and region ("qv<m>clr<r>.dll") holding the
// colour-table block as resource #101 of type "CTABLEBLOCK", and two tagged
// containers for tests whose table bytes name the keys they were stored under.
//
//   gen_colordata <out-dir> <tagged-out-dir>
//
// The tables are made from a characterisation of the printer: the ink model
// the pictures are drawn with (picture/ink_model.h) says what every mix of ink
// amounts looks like, LittleCMS gives the colour spaces, and each node is
// inverted to the input's colour. Every halftoning mode lays ink in proportion
// to the table's amount, so a table amount is a share of the cells the ink's
// drops fill (times the density at which a mode lays an ink, which the model
// table's halftone rules give); with what the drops wet beside them it
// covers the share of the paper ink::coverageOf gives, and the inks filter
// the light one after another.
//
// - Greys: for each input grey the inks are solved so that the mix is
//   neutral and its L* is the input's L* scaled between paper white and the
//   darkest neutral the inkset reaches under the medium's ink limit. Black
//   starts at a grey that depends on quality and intent, and in the dark
//   greys leaves colour enough under it to fill the gaps between its dots;
//   C, M and Y make up the rest. Draft's greys are black alone or colour
//   alone, never both; on six-ink pages colour alone wherever it reads
//   finer, handing over to black with colour under it over the darkest
//   nodes. Draft's photograph tables of four and seven inks, whose pages
//   print black as composite colour, hold no black at all.
// - Colours: a node keeps the black of its grey component and its C, M and Y
//   are solved to print the input's CIELAB, black-point compensated like the
//   greys, the darkest saturated colours of three inks keeping the input's
//   toe; a ramp from black with black under it climbs from black by more
//   than the halftone's print of such mixes strays from the ink model.
//   Colours the inks reach print as they are; colours beyond move toward
//   the lightness of the inks' most colourful mix of their hue, and print
//   as the mix within the ink limit nearest them, keeping the hue before
//   lightness and chroma. What the mapping reads of the inks' reach (their
//   most colourful mix per hue, their chroma per lightness and hue) is read
//   between samples and smoothed across hue, so that it moves colours
//   smoothly, not in steps from one sample's bin to the next.
// - Smoothness: a table is interpolated between its nodes, so what the
//   mapping and the lightness passes did node by node would show as seams
//   along the cells' edges. The finished lattice is relaxed a share of the
//   way toward its neighbours' mean over a few passes, spreading each such
//   change over the nodes around it; the grey axis, the darkest nodes (by
//   black) and, nearly, the cube's faces keep what they were solved to.
// - Six inks: an ink amount is split into the light ink in the highlights
//   handing over to the dark ink by the mid-tones.
// - Seven inks: the head prints each pair of planes with one ink, so a pair
//   carries one amount.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>


#include "models/model.h"
#include "platform/machine/resource_container.h"
#include "picture/ink_model.h"
// Last: it defines TRUE and FALSE as macros, which the platform's types name.
#include <lcms2.h>
#undef TRUE
#undef FALSE

namespace {

namespace ink = qv::picture::ink;

constexpr int kDims[5] = {4, 6, 2, 4, 2};  // inkset, media, colour class, quality class, table
constexpr int kEntries = 4 * 6 * 2 * 4 * 2;
constexpr int kGrid = 17;
constexpr int kPlaneBytes = kGrid * kGrid * kGrid;
constexpr double kGridStep = 1.0 / (kGrid - 1);  // between neighbouring nodes, in 0..1
constexpr uint16_t kResourceId = 101;
constexpr double kTurn = 2 * 3.14159265358979323846;  // radians

// Ink layouts of the table sets.
enum class Layout { Grey, CMY, CMYK, Six, Seven };

int planesOf(Layout l) {
  switch (l) {
    case Layout::Grey: return 1;
    case Layout::CMY: return 3;
    case Layout::CMYK: return 4;
    case Layout::Six: return 6;
    case Layout::Seven: return 7;
  }
  return 0;
}
size_t bytesOf(Layout l) { return l == Layout::Grey ? 256 : size_t(planesOf(l)) * kPlaneBytes; }

// The layout of each inkset key, from the model's own description: the
// planes of the core inksets that map to the key. Keys no inkset uses still
// get the tables of the standard set, so every entry holds a table.
std::array<Layout, 4> layoutsOf(const qv::ModelDescriptor& m) {
  std::array<Layout, 4> byKey{Layout::Grey, Layout::CMY, Layout::CMYK, Layout::Six};
  for (size_t inkset = 0; inkset < m.inksetPlanes.size(); ++inkset) {
    const int key = m.colorTables.inksetKey[inkset];
    if (key < 0 || key > 3) continue;
    switch (m.inksetPlanes[inkset]) {
      case 1: byKey[key] = Layout::Grey; break;
      case 3: byKey[key] = Layout::CMY; break;
      case 4: byKey[key] = Layout::CMYK; break;
      case 6: byKey[key] = Layout::Six; break;
      case 7: byKey[key] = Layout::Seven; break;
      default: break;
    }
  }
  return byKey;
}

// Media: total-ink limit in full-ink units. Quality class: its share of the
// limit and its shift of the black start.
constexpr double kMediaInkLimit[6] = {2.8, 2.9, 3.1, 2.8, 2.8, 2.8};
constexpr double kQualityInkScale[4] = {0.96, 0.98, 1.00, 1.00};
constexpr double kQualityBlackShift[4] = {-0.20, -0.08, 0.0, 0.04};
constexpr int kPlainMedia = 0;
constexpr int kGlossyMedia = 2;
constexpr int kDraftClass = 0;
constexpr int kBestClass = 3;
// Region tone preference (1..3): a gentle overall gamma.
constexpr double kRegionTone[3] = {1.00, 0.96, 1.04};

// Grey at which black begins. Table 0 renders photographs: late black.
// Table 1 renders graphics: earlier black, more so in colour class 1.
double blackStartOf(int colourClass, int table) {
  if (table == 0) return 0.40;
  return colourClass == 1 ? 0.20 : 0.25;
}

struct Params {
  double blackDensity;   // black dots the halftoning lays per unit of amount, against the usual
  double colourDensity;  // the same for cyan, magenta and yellow
  double inkLimit;
  double toneLimit;  // the limit the grey tones are made for: the lowest of any quality
  double blackStart;
  double tone;
  bool blackOnly;   // greys in black alone until black runs out
  bool noBlack;     // greys in colour alone
  bool compositeBlack;  // black prints as cyan, magenta and yellow: the table holds none
};

Params paramsOf(int media, int colourClass, int quality, int table, int region) {
  Params p{};
  p.inkLimit = kMediaInkLimit[media] * kQualityInkScale[quality];
  p.toneLimit = kMediaInkLimit[media] * kQualityInkScale[0];
  p.blackStart = std::clamp(blackStartOf(colourClass, table) + kQualityBlackShift[quality], 0.05, 0.40);
  p.tone = kRegionTone[region - 1];
  p.blackDensity = 1;
  p.colourDensity = 1;
  p.blackOnly = quality == 0;
  p.noBlack = false;
  p.compositeBlack = false;
  return p;
}

// Ink of composite black: full cyan, magenta and yellow.
constexpr double kCompositeBlackInk = 3;

// The 300-dpi pages of four and seven inks print black as composite black:
// a row's black goes into its colour rows wherever all three hold dots,
// OR-ed into the dots the colours place. The halftone lays black and colour
// with the same noise, so a pixel between a black node and a colour node
// prints the larger of its black and colour amounts per plane, not their
// sum: lighter than either where both are near half; and black short of
// full prints as that much of each colour, which is not neutral (the colours'
// dots fall on one another as at random). Such a table is made as the
// three-ink one, black 0 at every node, so that what is interpolated is what
// prints, on every row. Its greys keep black's tones, as the other qualities
// print them; the darkest lay more than the medium's limit, as much as
// composite black itself does at most.
// The graphics table on plain paper of a model whose Normal takes the Draft
// tables there for documents other than photographs keeps its black: it
// prints those Normal pages too, at 600 dpi, where black prints as black.
// (Normal photographs take Normal's tables. Six-ink pages print black as
// black.)
void printBlackAsColour(const qv::ModelDescriptor& m, int media, int table, Layout layout, Params* p) {
  const bool printsNormalToo =
      media == kPlainMedia && table == 1 && m.colorTables.qualityRule != qv::ColorQualityRule::ByQuality;
  if (!p->blackOnly || (layout != Layout::CMYK && layout != Layout::Seven) || printsNormalToo) return;
  p->compositeBlack = true;
  p->toneLimit = kCompositeBlackInk;
}

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Black for a grey of darkness g: 0 below the start, rising smoothly to 1.
double blackFor(double g, double start) { return smoothstep((g - start) / (1 - start)); }

// Splits an amount into a dark ink and its light partner: the light ink alone
// up to the cover it matches at full cover, then handing over to the dark ink,
// gone by the time the dark ink reaches half (where two-bit halftoning stops
// laying light ink under dark). Shared out in cover, not in amounts: drops
// wet the paper around them, so cover does not grow in step with the amount.
const double kLightAlone = ink::amountFor(ink::kLightStrength);
constexpr double kLightGone = 0.5;
void splitLight(double v, double* dark, double* light) {
  v = std::clamp(v, 0.0, 1.0);
  const double cover = ink::coverageOf(v);
  if (v <= kLightAlone) {
    *light = ink::amountFor(cover / ink::kLightStrength);
    *dark = 0;
  } else if (v < kLightGone) {
    *light = 1 - (v - kLightAlone) / (kLightGone - kLightAlone);
    // Under the light ink, the dark ink lets through what the amount's cover
    // alone would, in the channel the ink absorbs.
    *dark = ink::amountFor(1 - (1 - cover) / (1 - ink::kLightStrength * ink::coverageOf(*light)));
  } else {
    *light = 0;
    *dark = v;
  }
}

// Amounts in the ink model's terms: c, m, y, k, each 0..1, light inks folded in.
struct Amounts {
  double c = 0, m = 0, y = 0, k = 0;
};

// The layout's planes, in its plane order:
//   CMY: C M Y; CMYK: C M Y K; Six: C M Y K c m; Seven: C c M m Y k K.
std::array<double, 7> planesFor(Layout layout, const Params& p, const Amounts& a) {
  std::array<double, 7> out{};
  double cd = a.c, cl = 0, md = a.m, ml = 0;
  if (layout == Layout::Six) {
    splitLight(a.c, &cd, &cl);
    splitLight(a.m, &md, &ml);
  }
  switch (layout) {
    case Layout::Grey: out = {a.k}; break;
    case Layout::CMY: out = {a.c, a.m, a.y}; break;
    case Layout::CMYK: out = {a.c, a.m, a.y, a.k / p.blackDensity}; break;
    case Layout::Six: out = {cd, md, a.y, a.k, cl, ml}; break;
    case Layout::Seven: {
      // The seven-ink head prints each pair of planes with one ink: Draft
      // merges the pair 3:1 into one plane, the other modes lay the pair's
      // dots over one another. Equal amounts print the same in every mode.
      const double cd = a.c / p.colourDensity, md = a.m / p.colourDensity, yd = a.y / p.colourDensity;
      out = {cd, cd, md, md, yd, yd, a.k / p.blackDensity};
      break;
    }
  }
  return out;
}

// The ink an amount lays in the ink model's terms, light inks at the strength
// they have: what the medium's ink limit bounds. (Counted in drops, a mix
// squeezed by the limit would trade dark ink for more drops of light ink.) A
// halftone that lays an ink more densely lays as much ink for the cover, so
// cover is what counts.
double inkOf(const Amounts& a, const Params&) { return a.c + a.m + a.y + a.k; }

// Cube root of a positive x to double precision: a first guess from the
// exponent bits, then two Halley steps, each tripling the digits.
double cubeRoot(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 0x2A9F7893782DA1CEull;
  double y;
  std::memcpy(&y, &bits, sizeof y);
  for (int i = 0; i < 2; ++i) {
    const double y3 = y * y * y;
    y *= (y3 + 2 * x) / (2 * y3 + x);
  }
  return y;
}

// The colour spaces, from LittleCMS: CIELAB (D50) relative to the white of
// each side, sRGB input white and paper white, as the colour tests measure.
class ColourSpaces {
 public:
  ColourSpaces() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    toLab_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // The ink model works in linear light: the profile's own colorants take it
    // to XYZ, without a transform call per mix.
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int ch = 0; ch < 3; ++ch) {
      const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tags[ch]));
      if (xyz) colorant_[ch] = *xyz;
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
  }
  ~ColourSpaces() { cmsDeleteTransform(toLab_); }
  ColourSpaces(const ColourSpaces&) = delete;
  ColourSpaces& operator=(const ColourSpaces&) = delete;

  bool ready() const { return toLab_ && colorant_[0].Y > 0 && colorant_[1].Y > 0 && colorant_[2].Y > 0; }

  ink::Lab ofEncoded(double r, double g, double b) const {
    const double in[3] = {r, g, b};
    cmsCIELab out;
    cmsDoTransform(toLab_, in, &out, 1);
    return {out.L, out.a, out.b};
  }
  ink::Lab ofLinear(const ink::Filter& f) const {
    const double c[3] = {f.r, f.g, f.b};
    cmsCIEXYZ xyz{0, 0, 0};
    for (int ch = 0; ch < 3; ++ch) {
      xyz.X += colorant_[ch].X * c[ch];
      xyz.Y += colorant_[ch].Y * c[ch];
      xyz.Z += colorant_[ch].Z * c[ch];
    }
    // LittleCMS's CIELAB of its D50 white, with a cube root of our own in
    // place of its general power: the solvers ask for millions of these.
    auto cube = [](double t) { return t > 216.0 / 24389 ? cubeRoot(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = cube(xyz.X / white_.X), fy = cube(xyz.Y / white_.Y), fz = cube(xyz.Z / white_.Z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
  }

 private:
  cmsHTRANSFORM toLab_ = nullptr;
  cmsCIEXYZ colorant_[3]{};
  const cmsCIEXYZ white_ = *cmsD50_XYZ();
};
const ColourSpaces& spaces() {
  static const ColourSpaces s;
  return s;
}

// What the planes look like on paper.
ink::Lab look(Layout layout, const std::array<double, 7>& pl, const Params& p) {
  ink::Filter t{1, 1, 1};
  auto lay = [&](const ink::Filter& f, double v) { t = ink::covered(t, f, ink::coverageOf(v)); };
  switch (layout) {
    case Layout::Grey: lay(ink::kBlack, pl[0]); break;
    case Layout::CMY: lay(ink::kCyan, pl[0]), lay(ink::kMagenta, pl[1]), lay(ink::kYellow, pl[2]); break;
    case Layout::CMYK:
      lay(ink::kCyan, pl[0]), lay(ink::kMagenta, pl[1]), lay(ink::kYellow, pl[2]);
      lay(ink::kBlack, pl[3] * p.blackDensity);
      break;
    case Layout::Six:
      lay(ink::kCyan, pl[0]), lay(ink::kMagenta, pl[1]), lay(ink::kYellow, pl[2]), lay(ink::kBlack, pl[3]);
      lay(ink::kLightCyan, pl[4]), lay(ink::kLightMagenta, pl[5]);
      break;
    case Layout::Seven:
      lay(ink::kCyan, pl[0] * p.colourDensity), lay(ink::kMagenta, pl[2] * p.colourDensity);
      lay(ink::kYellow, pl[4] * p.colourDensity), lay(ink::kBlack, pl[6] * p.blackDensity);
      break;
  }
  return spaces().ofLinear(t);
}

// Greys of colour alone are solved on the amounts before the light inks are
// split off (a light ink at full cover filters as its dark partner at its
// strength): the split's kinks stall the solver short of the dark neutrals.
ink::Lab lookOf(Layout layout, const Params& p, const Amounts& a) {
  if (p.noBlack && (layout == Layout::Six || layout == Layout::Seven)) {
    return look(Layout::CMYK, planesFor(Layout::CMYK, p, a), p);
  }
  return look(layout, planesFor(layout, p, a), p);
}

// m x = g by Cramer's rule; false for a singular m.
bool solve3(const double m[3][3], const double g[3], double x[3]) {
  auto det3 = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double det = det3(m);
  if (std::fabs(det) < 1e-18) return false;
  for (int col = 0; col < 3; ++col) {
    double a[3][3];
    for (int row = 0; row < 3; ++row)
      for (int c2 = 0; c2 < 3; ++c2) a[row][c2] = c2 == col ? g[row] : m[row][c2];
    x[col] = det3(a) / det;
  }
  return true;
}

// C, M and Y that make, over the given black, the colour `target` within
// the medium's ink limit. Damped Newton steps inside the unit cube; false,
// and *a untouched, when the cube holds none. A solve that stops closing in
// gives up early: most of the misses are colours beyond the inks' reach.
bool solveCmy(Layout layout, const Params& p, const ink::Lab& target, double limit, Amounts* a) {
  if (layout == Layout::Grey) return false;
  Amounts x = *a;
  auto residual = [&](const Amounts& v) {
    const ink::Lab l = lookOf(layout, p, v);
    return std::array<double, 3>{l.L - target.L, l.a - target.a, l.b - target.b};
  };
  double best = 1e30;
  int stalled = 0;
  for (int iter = 0; iter < 60; ++iter) {
    const auto r = residual(x);
    if (std::fabs(r[0]) < 0.02 && std::hypot(r[1], r[2]) < 0.05) {
      if (inkOf(x, p) > limit + 1e-9) return false;
      *a = x;
      return true;
    }
    const double size = std::hypot(r[0], r[1], r[2]);
    if (size < best * 0.95) {
      best = size;
      stalled = 0;
    } else if (++stalled >= 3) {
      return false;
    }
    double j[3][3];
    const double h = 1e-5;
    for (int col = 0; col < 3; ++col) {
      Amounts d = x;
      double* v = col == 0 ? &d.c : col == 1 ? &d.m : &d.y;
      const double base = *v;
      *v = base < 0.5 ? base + h : base - h;
      const auto rd = residual(d);
      const double step = *v - base;
      for (int row = 0; row < 3; ++row) j[row][col] = (rd[row] - r[row]) / step;
    }
    const double minusR[3] = {-r[0], -r[1], -r[2]};
    double dx[3];
    if (!solve3(j, minusR, dx)) return false;
    const double longest = std::max({std::fabs(dx[0]), std::fabs(dx[1]), std::fabs(dx[2])});
    const double damp = longest > 0.2 ? 0.2 / longest : 1.0;
    x.c = std::clamp(x.c + damp * dx[0], 0.0, 1.0);
    x.m = std::clamp(x.m + damp * dx[1], 0.0, 1.0);
    x.y = std::clamp(x.y + damp * dx[2], 0.0, 1.0);
  }
  return false;
}

// C, M and Y that make, over the given black, a neutral of lightness L.
bool solveNeutral(Layout layout, const Params& p, double targetL, Amounts* a) {
  return solveCmy(layout, p, {targetL, 0, 0}, 1e9, a);
}

double blackAloneL() { return ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, 1)).L; }

// The black amount that gives L on its own.
double blackAmountFor(double targetL) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 50; ++i) {
    const double mid = (lo + hi) / 2;
    (ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, ink::coverageOf(mid))).L > targetL ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// The darkest neutral of a layout within an ink limit: full black where
// there is black, then the darkest C, M and Y that stay neutral and within it.
double darkestL(Layout layout, const Params& p, double limit) {
  if (layout == Layout::Grey) return ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, 1)).L;
  const double black = layout == Layout::CMY || p.noBlack ? 0 : 1;
  double lo = 0, hi = lookOf(layout, p, {0, 0, 0, black}).L;
  Amounts seed{0, 0, 0, black};
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    Amounts a = seed;
    const bool ok = solveNeutral(layout, p, mid, &a) && inkOf(a, p) <= limit;
    if (ok) {
      hi = mid;
      seed = a;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// Cells of the 600-dpi grid in the smallest patch a reader makes out (1/150
// in), and the L* by which one of them left bare among black dots may lift
// that patch.
constexpr double kViewCells = 16;
constexpr double kGapLift = 2;

double luminanceOf(double L) {
  const double f = (L + 16) / 116;
  return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29);
}

// The most black a dark grey of lightness L may carry. Where black alone
// nearly makes the grey, the few cells it leaves bare are paper among the
// darkest dots, and a bare cell more or less in a patch is coarse grain; the
// colour inks under black fill those gaps, and the more black the lighter
// the fill. Held so that a gap lifts a patch by at most kGapLift; the drops
// around a gap wet part of it, so only the rest shows.
double blackWithGapsFilled(double L) {
  const double seen = luminanceOf(L);
  const double gap = (luminanceOf(std::min(100.0, L + kGapLift)) - seen) * kViewCells / (1 - ink::kBlack.g) /
                     (1 - ink::kWetBeyondCell);
  if (gap >= 1) return 1;
  return std::clamp((1 - seen / gap) / (1 - ink::kBlack.g), 0.0, 1.0);
}

// C, M and Y that make a neutral of lightness L under the black in *a,
// within the medium's ink limit: where the fill its gaps need passes the
// limit, black takes a larger share, up to `most`.
bool solveUnderBlack(Layout layout, const Params& p, double targetL, double most, Amounts* a) {
  constexpr int kSteps = 8;
  const double least = a->k;
  for (int step = 0; step <= kSteps; ++step) {
    Amounts tried = *a;
    tried.k = least + (most - least) * step / kSteps;
    if (!solveNeutral(layout, p, targetL, &tried)) {
      // Less black than the neighbour's wants more colour than its mix holds.
      tried = {std::min(1.0, a->c + 0.1), std::min(1.0, a->m + 0.1), std::min(1.0, a->y + 0.1), tried.k};
      if (!solveNeutral(layout, p, targetL, &tried)) continue;
    }
    if (inkOf(tried, p) <= p.inkLimit || step == kSteps) {
      *a = tried;
      return true;
    }
  }
  a->k = most;
  return solveNeutral(layout, p, targetL, a);
}

// How coarse a mix's halftone reads: the spread of L* over small patches
// were each ink's dots laid at random at its amount, per ink the spread of a
// cell holding a dot or not, a(1 - a), times the square of what the ink moves
// L* by. A black dot takes nearly all the light where a colour dot takes
// about a third, so a grey of black alone reads coarser than one of colour
// alone at the same L*, except near full black, where black leaves few gaps.
double textureOf(Layout layout, const Params& p, const Amounts& a) {
  const double L = lookOf(layout, p, a).L;
  double spread = 0;
  for (double Amounts::*ink : {&Amounts::c, &Amounts::m, &Amounts::y, &Amounts::k}) {
    const double v = a.*ink;
    if (v <= 0 || v >= 1) continue;
    Amounts more = a;
    const double h = v < 0.5 ? 1e-4 : -1e-4;
    more.*ink = v + h;
    const double slope = (lookOf(layout, p, more).L - L) / h;
    spread += v * (1 - v) * slope * slope;
  }
  return std::sqrt(spread);
}

// The grey axis of a table: amounts for a fine scale of darkness 0..1.
class GreyAxis {
 public:
  static constexpr double kReachMargin = 0.3;  // L* above the darkest reachable, where the solver still lands
  static constexpr int kSteps = 512;
  GreyAxis(Layout layout, const Params& p) {
    // With black ink the darkest grey is black alone: the 300-dpi pages lay
    // no colour under full black, and every quality keeps the same tones.
    const bool black = layout != Layout::CMY && !p.noBlack;
    const double reach = black ? blackAloneL() : darkestL(layout, p, p.toneLimit);
    // Colour standing in for the greys of a set with black keeps their tones
    // as far as colour reaches, so that colours beside greys match them.
    const bool standsInForBlack = (p.noBlack && layout != Layout::CMY) || p.compositeBlack;
    const double dark = standsInForBlack ? blackAloneL() : reach;
    Amounts a{};
    std::array<bool, kSteps + 1> unsolved{};
    for (int i = 0; i <= kSteps; ++i) {
      const double g = double(i) / kSteps;
      // Aim: the input grey's L* between the darkest neutral and paper white.
      const double input = std::pow(1 - g, p.tone);
      const double aim = std::max(dark + (100 - dark) * inputLightness(input) / 100, reach + kReachMargin);
      aim_[i] = aim;
      // Where the halftone lays black more densely than the usual, the
      // darkest grey is black alone at full: aimed at the solver's margin
      // above black it would fall a hair short, which the table holds at a
      // fraction of the amount and rounds a step below full (127 of 128
      // twice as densely), so that the halftone leaves a bare cell every few
      // 1/150 in of black, a coarse grain.
      if (black && i == kSteps && p.blackDensity > 1) {
        axis_[i] = {0, 0, 0, 1};
        continue;
      }
      // Black alone must not pass the aim: hold it back where it would.
      // Draft greys are black alone as far as black reaches: 300-dpi pages
      // print black under colour as colour, so no colour goes under it.
      a.k = !black ? 0 : p.blackOnly ? 1 : blackFor(g, p.blackStart);
      if (a.k > 0) a.k = std::min(a.k, blackAmountFor(aim));
      const double blackAlone = a.k;
      // The darkest grey stays black alone: full black leaves no gaps.
      if (black && !p.blackOnly && i < kSteps) a.k = std::min(a.k, blackWithGapsFilled(aim));
      if (p.blackOnly && black && a.k < 1) a.c = a.m = a.y = 0;
      if (i == 0) {
        a = {};
      } else if (p.blackOnly && black && a.k < 1) {
        // black alone is on its aim
      } else if (a.k < blackAlone) {
        unsolved[i] = !solveUnderBlack(layout, p, aim, blackAlone, &a);
      } else if (!solveNeutral(layout, p, aim, &a)) {
        // Newton steps can stall on the kinks of the light-ink split: start
        // afresh from other points before settling for the closest.
        bool solved = false;
        for (const double start : {1.0, 0.5, 1.5, 0.25}) {
          Amounts fresh{std::min(1.0, g * start), std::min(1.0, g * start), std::min(1.0, g * start), a.k};
          if ((solved = solveNeutral(layout, p, aim, &fresh))) {
            a = fresh;
            break;
          }
        }
        unsolved[i] = !solved;
      }
      axis_[i] = a;
    }
    // A grey the solver missed takes the mix between its solved neighbours.
    for (int i = 1; i < kSteps; ++i) {
      if (!unsolved[i]) continue;
      int j = i;
      while (j < kSteps && unsolved[j]) ++j;
      const Amounts &from = axis_[i - 1], &to = axis_[j];
      for (int k = i; k < j; ++k) {
        const double f = double(k - i + 1) / (j - i + 1);
        axis_[k] = {from.c + (to.c - from.c) * f, from.m + (to.m - from.m) * f, from.y + (to.y - from.y) * f,
                    from.k + (to.k - from.k) * f};
      }
      i = j;
    }
  }
  // Greys of black alone (Draft's) print as colour alone instead wherever
  // colour makes the same neutral within the ink limit with the finer
  // texture (textureOf). Full black stays: it leaves no gaps.
  void takeFinerOf(const GreyAxis& colourAlone, Layout layout, const Params& p) {
    Params colourOnly = p;
    colourOnly.noBlack = true;
    for (int i = 1; i < kSteps; ++i) {
      const Amounts &black = axis_[i], &colour = colourAlone.axis_[i];
      if (black.c + black.m + black.y > 0 || inkOf(colour, p) > p.inkLimit) continue;
      const ink::Lab want = lookOf(layout, p, black), got = lookOf(layout, colourOnly, colour);
      if (std::fabs(got.L - want.L) > kSameGrey || got.chroma() > kSameGrey) continue;
      if (textureOf(layout, colourOnly, colour) < textureOf(layout, p, black)) axis_[i] = colour;
    }
  }
  // The darkest greys hand over, by `from` (a darkness), to the mix of
  // `withBlack`, black with colour under it: a grey of colour alone beside
  // full black interpolates, between their nodes, to less of both, which
  // prints lighter than either. On the way black is shared out as the two
  // mixes share it, and the colours solved again under it, so that every
  // grey stays on its aim.
  void handOverTo(const GreyAxis& withBlack, double from, Layout layout, const Params& p) {
    for (int i = 1; i < kSteps; ++i) {
      const double w = smoothstep((double(i) / kSteps - from) / (1 - from));
      if (w <= 0) continue;
      const Amounts &a = axis_[i], &b = withBlack.axis_[i];
      Amounts shared{a.c + (b.c - a.c) * w, a.m + (b.m - a.m) * w, a.y + (b.y - a.y) * w, a.k + (b.k - a.k) * w};
      if (w < 1) {
        Amounts solved = shared;
        if (solveNeutral(layout, p, aim_[i], &solved)) shared = solved;
      }
      axis_[i] = shared;
    }
  }
  Amounts at(double g) const {
    const double pos = std::clamp(g, 0.0, 1.0) * kSteps;
    const int i = std::min(int(pos), kSteps - 1);
    const double f = pos - i;
    const Amounts &a = axis_[i], &b = axis_[i + 1];
    return {a.c + (b.c - a.c) * f, a.m + (b.m - a.m) * f, a.y + (b.y - a.y) * f, a.k + (b.k - a.k) * f};
  }

 private:
  static constexpr double kSameGrey = 0.5;  // L* and chroma by which two greys print alike
  static double inputLightness(double value) {
    const double y = ink::srgbDecode(value);
    return ink::labOfLinear({y, y, y}).L;
  }
  std::array<Amounts, kSteps + 1> axis_{};
  std::array<double, kSteps + 1> aim_{};  // L*
};

// The most colourful colour of each hue a set of colours holds, from samples
// of it; empty hues take their nearest filled neighbours.
class Cusps {
 public:
  static constexpr int kBins = 72;
  static constexpr int kSmoothingPasses = 4;

  void add(const ink::Lab& l) {
    const int bin = binOf(std::atan2(l.b, l.a));
    if (l.chroma() > chroma_[bin]) chroma_[bin] = l.chroma(), lightness_[bin] = l.L;
  }
  void fill() {
    auto chroma = chroma_;
    auto lightness = lightness_;
    for (int bin = 0; bin < kBins; ++bin) {
      if (chroma_[bin] > 0) continue;
      for (int d = 1; d < kBins; ++d) {
        const int before = (bin + kBins - d) % kBins, after = (bin + d) % kBins;
        if (chroma_[before] <= 0 && chroma_[after] <= 0) continue;
        const int from = chroma_[before] > 0 ? before : after, to = chroma_[after] > 0 ? after : before;
        chroma[bin] = (chroma_[from] + chroma_[to]) / 2;
        lightness[bin] = (lightness_[from] + lightness_[to]) / 2;
        break;
      }
    }
    // Smoothed across hue: a cusp read from the samples can jump from one
    // hue bin to the next (where the most colourful mix changes inks), and
    // colours moved toward it would move in steps.
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
      auto c = chroma, l = lightness;
      for (int bin = 0; bin < kBins; ++bin) {
        const int before = (bin + kBins - 1) % kBins, after = (bin + 1) % kBins;
        c[bin] = (chroma[before] + 2 * chroma[bin] + chroma[after]) / 4;
        l[bin] = (lightness[before] + 2 * lightness[bin] + lightness[after]) / 4;
      }
      chroma = c, lightness = l;
    }
    chroma_ = chroma;
    lightness_ = lightness;
  }
  // Between bin centres, so that neighbouring hues get neighbouring values.
  double lightness(double hue) const { return between(lightness_, hue); }
  double chroma(double hue) const { return between(chroma_, hue); }

 private:
  static double turns(double hue) { return hue / kTurn - std::floor(hue / kTurn); }
  static int binOf(double hue) { return int(turns(hue) * kBins) % kBins; }
  static double between(const std::array<double, kBins>& v, double hue) {
    const double pos = turns(hue) * kBins - 0.5;
    const int lo = int(std::floor(pos));
    const double f = pos - lo;
    return v[(lo + kBins) % kBins] * (1 - f) + v[(lo + 1) % kBins] * f;
  }
  std::array<double, kBins> chroma_{};
  std::array<double, kBins> lightness_{};
};

// Calls `at` with every point of the unit cube's edges that join a corner of
// one full and one empty channel to the corner across (the most colourful
// colours of a set made of three channels).
template <class At>
void alongColourfulEdges(At at) {
  constexpr int kSamples = 64;
  for (int full = 0; full < 3; ++full)
    for (int none = 0; none < 3; ++none) {
      if (none == full) continue;
      const int free = 3 - full - none;
      for (int i = 0; i <= kSamples; ++i) {
        double v[3];
        v[full] = 1, v[none] = 0, v[free] = double(i) / kSamples;
        at(v);
      }
    }
}

// The most chroma a set of colours holds per lightness and hue, from samples
// of it; bins no sample reached hold nothing. Read between bin centres, so
// that it changes smoothly with lightness and hue: a boundary read bin by
// bin moves the colours mapped against it in steps, seams in the print.
class ChromaBoundary {
 public:
  static constexpr int kHueBins = 72, kLightnessBins = 50;

  void add(const ink::Lab& l) {
    double& most = chroma_[lightnessBin(l.L)][hueBin(std::atan2(l.b, l.a))];
    most = std::max(most, l.chroma());
    spread_ = false;
  }
  // The largest of the bin and its neighbours (the samples are coarse),
  // between the bins' centres.
  double at(double L, double hue) const {
    if (!spread_) spread();
    const double lp = std::clamp(L / kLightnessStep - 0.5, 0.0, kLightnessBins - 1.0);
    const int l0 = std::min(int(lp), kLightnessBins - 2);
    const double fl = lp - l0;
    const double hp = turnsOf(hue) * kHueBins - 0.5;
    const int h0 = int(std::floor(hp));
    const double fh = hp - h0;
    auto v = [&](int l, int h) { return spread_chroma_[l][(h % kHueBins + kHueBins) % kHueBins]; };
    return (v(l0, h0) * (1 - fh) + v(l0, h0 + 1) * fh) * (1 - fl) +
           (v(l0 + 1, h0) * (1 - fh) + v(l0 + 1, h0 + 1) * fh) * fl;
  }

 private:
  static constexpr double kLightnessStep = 100.0 / kLightnessBins;
  static double turnsOf(double hue) { return hue / kTurn - std::floor(hue / kTurn); }
  static int lightnessBin(double L) { return std::clamp(int(L / kLightnessStep), 0, kLightnessBins - 1); }
  static int hueBin(double hue) { return int(turnsOf(hue) * kHueBins) % kHueBins; }
  void spread() const {
    for (int lb = 0; lb < kLightnessBins; ++lb)
      for (int hb = 0; hb < kHueBins; ++hb) {
        double most = 0;
        for (int dl = -1; dl <= 1; ++dl)
          for (int dh = -1; dh <= 1; ++dh)
            most = std::max(most, chroma_[std::clamp(lb + dl, 0, kLightnessBins - 1)][(hb + dh + kHueBins) % kHueBins]);
        spread_chroma_[lb][hb] = most;
      }
    spread_ = true;
  }
  std::array<std::array<double, kHueBins>, kLightnessBins> chroma_{};
  mutable std::array<std::array<double, kHueBins>, kLightnessBins> spread_chroma_{};
  mutable bool spread_ = false;
};

// Inverts the ink model for the colour nodes of one table.
class ColourSolver {
 public:
  ColourSolver(Layout layout, const Params& p, double blackL) : layout_(layout), p_(p), blackL_(blackL) {
    // Light inks are solved as their dark partners at their strength, as the
    // greys of colour alone are: the kinks of the split stall the solver.
    p_.noBlack = true;
    alongColourfulEdges([&](const double v[3]) {
      const Amounts a{v[0], v[1], v[2], 0};
      if (inkOf(a, p_) <= p_.inkLimit) inks_.add(look(a));
      input_.add(aimOfValues(v[0], v[1], v[2]));
    });
    inks_.fill();
    input_.fill();
    // What the colour inks reach within the limit, denser toward no ink,
    // where a little ink moves the colour most.
    constexpr int kSamples = 20;
    auto amount = [](int i) { return std::pow(double(i) / kSamples, 2); };
    for (int c = 0; c <= kSamples; ++c)
      for (int m = 0; m <= kSamples; ++m)
        for (int y = 0; y <= kSamples; ++y) {
          const Amounts a{amount(c), amount(m), amount(y), 0};
          if (inkOf(a, p_) <= p_.inkLimit) boundary_.add(look(a));
        }
  }

  // The input's colour as the table aims at it: black-point compensated,
  // scaled between paper white and the table's darkest grey as the greys are,
  // its chroma compressed toward the inks' beyond a knee, so that colours the
  // inks cannot reach keep apart instead of piling up on the gamut's edge.
  ink::Lab aimOf(double r, double g, double b) const {
    ink::Lab aim = aimOfValues(r, g, b);
    const double hue = std::atan2(aim.b, aim.a);
    const double reach = inks_.chroma(hue), extent = input_.chroma(hue);
    const double knee = kKnee * reach, c = aim.chroma();
    // A colour beyond what the inks reach at its lightness moves toward the
    // lightness of the inks' most colourful mix, in proportion to its share
    // of the input's most colourful (so the input's cusp lands on the inks'
    // and pale tints keep their chroma); colours the inks reach stay.
    const double inside = boundary_.at(aim.L, hue);
    const double outside = smoothstep((c - kInside * inside) / std::max(1e-9, (1 - kInside) * inside + 1));
    const double before = aim.L;
    if (extent > 0) aim.L += outside * std::min(1.0, c / extent) * (inks_.lightness(hue) - input_.lightness(hue));
    // Never as dark as black, nor nearer to it than a share of the way: a
    // dark colour whose inks' cusp lies near black (blue) keeps its ramp from
    // black rising.
    aim.L = std::max(aim.L, blackL_ + kKeptFromBlack * (before - blackL_));
    if (c > knee && extent > reach) {
      // Beyond the knee the chroma is squeezed into what is left of the inks'.
      const double squeezed = knee + (c - knee) * (reach - knee) / (extent - knee);
      aim.a *= squeezed / c;
      aim.b *= squeezed / c;
    }
    return aim;
  }

  // C, M and Y over the black k that print `aim`, or, beyond the inks' reach,
  // the most colourful of its hue on the way to a grey: chroma and lightness
  // give way, the hue holds.
  // `kin`, when given, is the same node's mix in a table made for nearly the
  // same condition: it lies by the answer, and stands in for the fresh
  // starts that guard against a neighbour's mix stalling.
  Amounts reach(const ink::Lab& aim, double k, const Amounts& seed, bool moreBlack,
                const Amounts* kin = nullptr) const {
    Amounts a{seed.c, seed.m, seed.y, k};
    if (solves(aim, &a)) return a;
    if (kin) {
      Amounts near{kin->c, kin->m, kin->y, k};
      if (solves(aim, &near)) return near;
    }
    // Newton steps from a neighbour's mix can pin an ink at zero and stall
    // short of a colour the inks do reach: start afresh from even mixes.
    if (!kin && aim.chroma() < inks_.chroma(std::atan2(aim.b, aim.a))) {
      for (const double start : {0.05, 0.2, 0.5}) {
        Amounts fresh{start, start, start, k};
        if (solves(aim, &fresh)) return fresh;
      }
    }
    // A dark colour whose grey component's black leaves too little of the ink
    // limit for the colour inks takes more black, where black may go.
    if (moreBlack && aim.L < look({0, 0, 0, k}).L) {
      for (const double share : {0.25, 0.5, 0.75, 1.0}) {
        Amounts darker{seed.c, seed.m, seed.y, k + (1 - k) * share};
        if (solves(aim, &darker)) return darker;
      }
    }
    // Beyond the inks' reach: the mix nearest the aim, started from the
    // neighbour's and from even mixes, whichever lands nearer.
    Amounts best = nearest(aim, a);
    double bestCost = cost(aim, best);
    if (kin) {
      const Amounts tried = nearest(aim, {kin->c, kin->m, kin->y, k});
      return cost(aim, tried) < bestCost ? tried : best;
    }
    for (const double start : {0.1, 0.4, 0.8}) {
      const Amounts tried = nearest(aim, {start, start, start, k});
      const double c = cost(aim, tried);
      if (c < bestCost) best = tried, bestCost = c;
    }
    return best;
  }

  // What the solver takes amounts to look like.
  ink::Lab look(const Amounts& a) const { return lookOf(layout_, p_, a); }
  // Keeps C, M and Y inside the cube and, lowering them alike, within the
  // ink limit.
  Amounts bounded(Amounts a) const {
    a.c = std::clamp(a.c, 0.0, 1.0), a.m = std::clamp(a.m, 0.0, 1.0), a.y = std::clamp(a.y, 0.0, 1.0);
    for (int pass = 0; pass < 3 && inkOf(a, p_) > p_.inkLimit; ++pass) {
      double* v[3] = {&a.c, &a.m, &a.y};
      int carrying = 0;
      for (double* x : v) carrying += *x > 0;
      if (carrying == 0) break;
      const double cut = (inkOf(a, p_) - p_.inkLimit) / carrying;
      for (double* x : v)
        if (*x > 0) *x = std::max(0.0, *x - cut);
    }
    return a;
  }

 private:
  // Share of the inks' chroma at a hue up to which colours print as they are.
  static constexpr double kKnee = 0.85;
  // Share of the inks' chroma at a lightness and hue up to which a colour
  // keeps its lightness.
  static constexpr double kInside = 0.9;
  // Share of its distance from black in L* that a colour keeps when moved.
  static constexpr double kKeptFromBlack = 0.5;
  // Input L* below which a saturated colour's lightness follows the input's
  // toe rather than the compensated scale.
  static constexpr double kToe = 30;

  ink::Lab aimOfValues(double r, double g, double b) const {
    const ink::Lab in = spaces().ofEncoded(r, g, b);
    const double s = (100 - blackL_) / 100;
    double L = in.L;
    // Black-point compensation scales L*, which lifts the darkest saturated
    // colours by nearly the whole of the printer's black: with three inks,
    // whose black is light, the first steps of a ramp from black to a light
    // hue would print above L* 30. Below a toe the darkest colours keep the
    // input's own climb instead, in proportion to their saturation, so that
    // greys keep their tones. (With black ink the scale starts low enough,
    // and pulling the darks toward black would lay coarser black dots.)
    const double most = std::max({r, g, b});
    if (most > 0 && layout_ == Layout::CMY) {
      const double saturation = (most - std::min({r, g, b})) / most;
      const double u = std::clamp(in.L / kToe, 0.0, 1.0);
      L *= 1 - saturation * (1 - u) * (1 - u);
    }
    return {blackL_ + s * L, s * in.a, s * in.b};
  }

  bool solves(const ink::Lab& target, Amounts* a) const { return solveCmy(layout_, p_, target, p_.inkLimit, a); }

  // How far a mix's colour lies from the aim: lightness, chroma and hue apart
  // (hue counted twice, so that what cannot be reached gives way in
  // lightness and chroma before it turns).
  std::array<double, 3> miss(const ink::Lab& aim, const Amounts& a) const {
    const ink::Lab l = look(a);
    const double c = aim.chroma();
    const double ua = c > 1e-6 ? aim.a / c : 1, ub = c > 1e-6 ? aim.b / c : 0;
    const double da = l.a - aim.a, db = l.b - aim.b;
    return {l.L - aim.L, da * ua + db * ub, kHueWeight * (db * ua - da * ub)};
  }
  double cost(const ink::Lab& aim, const Amounts& a) const {
    const auto r = miss(aim, a);
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  }
  // The mix within the cube and the ink limit nearest the aim: damped
  // Gauss-Newton steps, each kept inside the bounds and taken only when it
  // comes nearer; done once a step gains next to nothing (far below a byte
  // of ink).
  Amounts nearest(const ink::Lab& aim, Amounts x) const {
    x = bounded(x);
    double now = cost(aim, x), damping = 1e-3;
    for (int iter = 0; iter < 40 && now > 1e-6; ++iter) {
      const auto r = miss(aim, x);
      double j[3][3];
      for (int col = 0; col < 3; ++col) {
        Amounts d = x;
        double* v = col == 0 ? &d.c : col == 1 ? &d.m : &d.y;
        const double h = *v < 0.5 ? 1e-5 : -1e-5;
        *v += h;
        const auto rd = miss(aim, d);
        for (int row = 0; row < 3; ++row) j[row][col] = (rd[row] - r[row]) / h;
      }
      double n[3][3], g[3];
      for (int i = 0; i < 3; ++i) {
        g[i] = 0;
        for (int row = 0; row < 3; ++row) g[i] += j[row][i] * r[row];
        for (int k2 = 0; k2 < 3; ++k2) {
          n[i][k2] = 0;
          for (int row = 0; row < 3; ++row) n[i][k2] += j[row][i] * j[row][k2];
        }
      }
      bool moved = false;
      for (int attempt = 0; attempt < 8 && !moved; ++attempt, damping *= 8) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
          for (int k2 = 0; k2 < 3; ++k2) m[i][k2] = n[i][k2] + (i == k2 ? damping * (n[i][i] + 1e-9) : 0);
        double dx[3];
        if (!solve3(m, g, dx)) continue;
        const Amounts tried = bounded({x.c - dx[0], x.m - dx[1], x.y - dx[2], x.k});
        const double c = cost(aim, tried);
        if (c < now) {
          moved = now - c > 1e-4 * now + 1e-6;
          x = tried, now = c;
          damping = std::max(1e-6, damping / 64);
        }
      }
      if (!moved) break;
    }
    return x;
  }
  static constexpr double kHueWeight = 2;

  Layout layout_;
  Params p_;
  double blackL_;
  Cusps inks_, input_;
  ChromaBoundary boundary_;
};

// The black of a node: its grey component's.
//
// Colour nodes of the four- and seven-ink tables whose greys are black alone
// (Draft's that print Normal pages too) lay their grey component in colour, and no black at all once a node is a grid step off the
// grey axis: the 300-dpi pages print black on a row that carries all three
// colours as those colours, OR-ed into dots the colours already place, so
// black under a colour prints as thinner colour, light and grainy, not dark.
Amounts greyOf(const GreyAxis& grey, const GreyAxis* colourGrey, double gd, double offGrey) {
  Amounts base = grey.at(gd);
  if (colourGrey) {
    const double w = std::clamp(offGrey / kGridStep, 0.0, 1.0);
    const Amounts c = colourGrey->at(gd);
    base = {base.c + (c.c - base.c) * w, base.m + (c.m - base.m) * w, base.y + (c.y - base.y) * w,
            base.k * (1 - w)};
  }
  return base;
}

// The nudge keeps values that are exact halves in theory from rounding apart
// by floating-point noise.
uint8_t quantise(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255 + 1e-7)); }

std::vector<uint8_t> greyTable(const Params& p) {
  std::vector<uint8_t> t(256);
  const double dark = ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, 1)).L;
  for (int i = 0; i < 256; ++i) {
    // Index = 255 - lightness: 0 is white, 255 black.
    const double value = std::pow(1 - i / 255.0, p.tone);
    const double y = ink::srgbDecode(value);
    const double aim = dark + (100 - dark) * ink::labOfLinear({y, y, y}).L / 100;
    t[i] = i == 0 ? 0 : quantise(blackAmountFor(aim));
  }
  return t;
}

// Relaxes the lattice toward the mean of its neighbours, a share of the way
// at each of a few passes: what the solver, the gamut mapping and the
// lightness passes did node by node is spread over the nodes around, so that
// the table changes smoothly from cell to cell instead of in seams along the
// cells' edges (a ramp made monotone at its nodes, the nodes beside it left
// as solved). A node on the cube's boundary (a colour with a channel empty or
// full) takes its neighbour inward at a fifth of the weight, so that the
// most colourful colours keep nearly all their reach; the grey axis stays as
// solved. Tables whose pages fold black under colour into the colours keep
// their black as laid: the 300-dpi pages fold it by rules of their own.
void smoothLattice(const ColourSolver& solver, bool smoothBlack, std::vector<Amounts>* lattice) {
  constexpr int kPasses = 12;
  constexpr double kShare = 0.5, kInward = 0.2, kDarkNodes = 2;
  auto nodeOf = [](int i0, int i1, int i2) { return i0 * kGrid * kGrid + i1 * kGrid + i2; };
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::vector<Amounts> was = *lattice;
    for (int i0 = 0; i0 < kGrid; ++i0)
      for (int i1 = 0; i1 < kGrid; ++i1)
        for (int i2 = 0; i2 < kGrid; ++i2) {
          if (i0 == i1 && i1 == i2) continue;
          const int i[3] = {i0, i1, i2};
          Amounts sum{};
          double weight = 0;
          for (int axis = 0; axis < 3; ++axis) {
            const bool boundary = i[axis] == 0 || i[axis] == kGrid - 1;
            for (const int d : {-1, 1}) {
              int j[3] = {i0, i1, i2};
              j[axis] += d;
              if (j[axis] < 0 || j[axis] >= kGrid) continue;
              const double w = boundary ? kInward : 1.0;
              const Amounts& a = was[size_t(nodeOf(j[0], j[1], j[2]))];
              sum = {sum.c + w * a.c, sum.m + w * a.m, sum.y + w * a.y, sum.k + w * a.k};
              weight += w;
            }
          }
          const Amounts& old = was[size_t(nodeOf(i0, i1, i2))];
          // Near black the solved darks stay: a ramp from black starts as
          // dark as its first nodes were solved to.
          const double share = kShare * smoothstep((kGrid - 1 - std::min({i0, i1, i2})) / kDarkNodes - 1);
          auto toward = [&](double v, double total) { return v + share * (total / weight - v); };
          (*lattice)[size_t(nodeOf(i0, i1, i2))] =
              solver.bounded({toward(old.c, sum.c), toward(old.m, sum.m), toward(old.y, sum.y),
                              smoothBlack ? std::clamp(toward(old.k, sum.k), 0.0, 1.0) : old.k});
        }
  }
}

// Darkness from which Draft's six-ink greys take black with colour under it,
// five grid steps from black.
constexpr double kDarkestNodes = 1 - 5 * kGridStep;

// The mixes of every node. `kin` holds the mixes of a table of the same
// layout made for nearly the same condition, or nothing, and receives these.
std::vector<Amounts> colourAmounts(Layout layout, const Params& p, std::vector<Amounts>* kin) {
  GreyAxis grey(layout, p);
  Params colourOnly = p;
  colourOnly.noBlack = true;
  const bool stainable = p.blackOnly && layout != Layout::CMY;
  const std::unique_ptr<GreyAxis> colourGrey = stainable ? std::make_unique<GreyAxis>(layout, colourOnly) : nullptr;
  // Six-ink pages print black as black beside colour; the 300-dpi pages of
  // four and seven inks fold a row's black into its colours wherever the
  // row holds all three, so greys of colour there would turn the page's black
  // darker than the black the greys are toned to.
  if (colourGrey && layout == Layout::Six) {
    grey.takeFinerOf(*colourGrey, layout, p);
    Params withBlack = p;
    withBlack.blackOnly = false;
    grey.handOverTo(GreyAxis(layout, withBlack), kDarkestNodes, layout, p);
  }
  // Colour nodes keep black off them only where the page folds black under
  // colour into colour; six-ink colours take their grey component's black.
  const bool folds = stainable && layout != Layout::Six;
  const ColourSolver solver(layout, p, lookOf(layout, p, grey.at(1)).L);
  std::vector<Amounts> amounts(kPlaneBytes);
  std::vector<char> moreBlack(kPlaneBytes);
  auto nodeOf = [](int i0, int i1, int i2) { return i0 * kGrid * kGrid + i1 * kGrid + i2; };
  // Node index 0 is byte 255, index 16 byte 0.
  auto value = [&](int i) { return std::pow((255 - i * 255.0 / 16) / 255, p.tone); };
  for (int i0 = 0; i0 < kGrid; ++i0)
    for (int i1 = 0; i1 < kGrid; ++i1)
      for (int i2 = 0; i2 < kGrid; ++i2) {
        const int node = nodeOf(i0, i1, i2);
        const double r = value(i0), g = value(i1), b = value(i2);
        const double gd = 1 - std::max({r, g, b});
        const Amounts base =
            greyOf(grey, folds ? colourGrey.get() : nullptr, gd, std::max({r, g, b}) - std::min({r, g, b}));
        Amounts& a = amounts[size_t(node)];
        if (i0 == i1 && i1 == i2) {
          a = base;
        } else {
          // Started from the neighbour solved just before: the inversion moves little.
          const int before = i2 > 0 ? node - 1 : i1 > 0 ? node - kGrid : i0 > 0 ? node - kGrid * kGrid : node;
          // Tables whose pages fold black under colour keep black off colour nodes.
          moreBlack[size_t(node)] = layout != Layout::CMY && base.k > 0 && !folds;
          a = solver.reach(solver.aimOf(r, g, b), base.k, before == node ? base : amounts[size_t(before)],
                           moreBlack[size_t(node)], kin->empty() ? nullptr : &(*kin)[size_t(node)]);
        }
      }
  // Lightness falls along every ramp from white to a full colour and on from
  // the full colour to black: gamut mapping and the ink limit can each bend a
  // ramp back. A node no darker than the one before it is solved again for a
  // lightness just below; where the inks cannot go darker toward black, the
  // nodes before it are solved again for a lightness just above.
  constexpr double kFall = 0.3;
  // Where black lies under a colour the halftone lays the colour's dots
  // more on black's own than in its gaps, and the print of the darkest
  // mixes comes out up to about 1 L* lighter than the ink model says: a ramp
  // from black climbs from it by more than that from node to node, or its
  // first step prints lighter than its second.
  constexpr double kFallUnderBlack = 1.5;
  constexpr bool kFullChannels[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  // Taken only when it moves the node the way wanted. Where the inks hold
  // no mix of the lightness with the aim's chroma, the nearest mix gives way
  // in lightness as much as in chroma: the aim's chroma then changes, its
  // hue kept, until the lightness is met (less toward a grey, more where
  // only the full colour is that dark). Pale tints keep their chroma.
  auto resolve = [&](int node, double L, const int i[3], bool darker, bool pale) {
    Amounts& a = amounts[size_t(node)];
    const ink::Lab full = solver.aimOf(value(i[0]), value(i[1]), value(i[2]));
    for (const double chroma : {1.0, 0.7, 1.6, 0.4, 2.5}) {
      if (pale && chroma != 1.0) break;
      const ink::Lab aim{L, full.a * chroma, full.b * chroma};
      const Amounts again = solver.reach(aim, a.k, a, moreBlack[size_t(node)]);
      const double was = solver.look(a).L, now = solver.look(again).L;
      if (darker ? now < was : now > was) a = again;
      if (darker ? now <= L + kFall / 2 : now >= L - kFall / 2) return;
    }
    // Black the node took from its grey component can hold it darker than
    // the lift: it gives up black for colour.
    if (darker || pale || a.k <= 0) return;
    for (const double share : {0.8, 0.6, 0.4, 0.2, 0.0}) {
      const ink::Lab aim{L, full.a, full.b};
      const Amounts again = solver.reach(aim, a.k * share, a, false);
      const double was = solver.look(a).L, now = solver.look(again).L;
      if (now > was) a = again;
      if (now >= L - kFall / 2) return;
    }
  };
  const std::vector<Amounts> solved = amounts;
  for (const auto& full : kFullChannels)
    for (const bool fromWhite : {true, false}) {
      std::array<std::array<int, 3>, kGrid> at{};
      for (int step = 0; step < kGrid; ++step)
        for (int c = 0; c < 3; ++c) at[step][c] = full[c] ? (fromWhite ? 0 : step) : (fromWhite ? step : kGrid - 1);
      auto nodeAt = [&](int step) { return nodeOf(at[step][0], at[step][1], at[step][2]); };
      auto greyAt = [&](int step) { return at[step][0] == at[step][1] && at[step][1] == at[step][2]; };
      auto lightness = [&](int step) { return solver.look(amounts[size_t(nodeAt(step))]).L; };
      for (int step = 1; step < kGrid; ++step)
        if (!greyAt(step) && lightness(step) > lightness(step - 1) - kFall)
          resolve(nodeAt(step), lightness(step - 1) - kFall, at[step].data(), true, fromWhite);
      // Only toward black, where the ink limit stops colours short of dark
      // (and where a colour, blue, goes darker than the grey the inks make
      // by it); the full colour heading the ramp stays, as the ramp from
      // white holds it, and no node is lifted past it: a full colour as dark
      // as the darkest the inks reach near black leaves its ramp flat.
      if (fromWhite) continue;
      for (int step = kGrid - 2; step >= 1; --step) {
        const double fall = amounts[size_t(nodeAt(step))].k > 0 ? kFallUnderBlack : kFall;
        const double lift = std::min(lightness(step + 1) + fall, lightness(0));
        if (!greyAt(step) && lightness(step) < lift - kFall / 2)
          resolve(nodeAt(step), lift, at[step].data(), false, fromWhite);
      }
    }
  // The engine interpolates trilinearly: between two nodes of a ramp from
  // black to a secondary colour, which runs along a face's diagonal, it mixes
  // in, by up to half, the two nodes beside them off the diagonal. Those
  // take the same change as the ramp's nodes beside them, or a ramp made
  // monotone at its nodes bends back between them. (The pale tints beside
  // the ramps from white keep their own.)
  for (const auto& full : kFullChannels) {
    int moving[2], n = 0, fixed = 0;
    for (int c = 0; c < 3; ++c) {
      if (full[c]) moving[n++ % 2] = c;
      else fixed = c;
    }
    if (n != 2) continue;
    auto diagonal = [&](int step) {
      int i[3];
      i[fixed] = kGrid - 1;
      i[moving[0]] = i[moving[1]] = step;
      return nodeOf(i[0], i[1], i[2]);
    };
    auto change = [&](int step) {
      const Amounts &now = amounts[size_t(diagonal(step))], &was = solved[size_t(diagonal(step))];
      return Amounts{now.c - was.c, now.m - was.m, now.y - was.y, now.k - was.k};
    };
    for (int step = 0; step + 1 < kGrid; ++step) {
      const Amounts d0 = change(step), d1 = change(step + 1);
      const Amounts d{(d0.c + d1.c) / 2, (d0.m + d1.m) / 2, (d0.y + d1.y) / 2, (d0.k + d1.k) / 2};
      if (std::max({std::fabs(d.c), std::fabs(d.m), std::fabs(d.y), std::fabs(d.k)}) < 1e-9) continue;
      for (const bool first : {true, false}) {
        int i[3];
        i[fixed] = kGrid - 1;
        i[moving[0]] = first ? step : step + 1;
        i[moving[1]] = first ? step + 1 : step;
        Amounts& a = amounts[size_t(nodeOf(i[0], i[1], i[2]))];
        a = solver.bounded({a.c + d.c, a.m + d.m, a.y + d.y, std::clamp(a.k + d.k, 0.0, 1.0)});
      }
    }
  }
  smoothLattice(solver, !folds, &amounts);
  *kin = amounts;
  return amounts;
}

std::vector<uint8_t> colourTable(Layout layout, const Params& p, std::vector<Amounts>* kin) {
  const int planes = planesOf(layout);
  const std::vector<Amounts> amounts = colourAmounts(p.compositeBlack ? Layout::CMY : layout, p, kin);
  std::vector<uint8_t> t(size_t(planes) * kPlaneBytes);
  for (int node = 0; node < kPlaneBytes; ++node) {
    const auto inks = planesFor(layout, p, amounts[size_t(node)]);
    for (int pl = 0; pl < planes; ++pl) t[size_t(pl) * kPlaneBytes + node] = quantise(inks[pl]);
  }
  return t;
}

// What makes a table of the layout different from another.
std::vector<double> tableId(Layout layout, const Params& p) {
  if (layout == Layout::Grey) return {double(layout), p.tone};
  std::vector<double> id{double(layout), p.tone, p.inkLimit, p.toneLimit};
  // Made as the three-ink table: nothing of black counts.
  if (p.compositeBlack) {
    id.push_back(1);
  } else if (layout != Layout::CMY) {
    id.insert(id.end(), {p.blackStart, p.blackDensity, double(p.blackOnly), double(p.noBlack)});
    if (layout == Layout::Seven) id.push_back(p.colourDensity);
  }
  return id;
}

// The tagged variant: every byte of plane 0 is 1 + the entry's index within
// its inkset ((((k1 * 2 + k2) * 4 + k3) * 2 + k4), plane 1 is 100 + k0 and
// plane p > 1 is 200 + p, so a converted pixel names the table it came from.
std::vector<uint8_t> taggedTable(Layout layout, const int keys[5]) {
  std::vector<uint8_t> t(bytesOf(layout));
  const int within = (((keys[1] * 2 + keys[2]) * 4 + keys[3]) * 2 + keys[4]);
  const int planes = planesOf(layout);
  const size_t planeBytes = layout == Layout::Grey ? 256 : kPlaneBytes;
  for (int pl = 0; pl < planes; ++pl) {
    const uint8_t v = uint8_t(pl == 0 ? 1 + within : pl == 1 ? 100 + keys[0] : 200 + pl);
    std::fill(t.begin() + pl * planeBytes, t.begin() + (pl + 1) * planeBytes, v);
  }
  return t;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Lays out the block; identical tables are stored once and shared.
template <class MakeTable>
std::vector<uint8_t> buildBlock(MakeTable make) {
  const size_t indexBytes = 4 + 4 * 5 + 8 * size_t(kEntries);  // H
  std::vector<uint8_t> block(4 + indexBytes);
  put32(block, 0, uint32_t(indexBytes));
  put32(block, 4, 5);
  for (int d = 0; d < 5; ++d) put32(block, 8 + 4 * d, uint32_t(kDims[d]));
  const size_t offsets = 8 + 4 * 5, lengths = offsets + 4 * kEntries, data = 4 + indexBytes;
  std::map<std::vector<uint8_t>, uint32_t> stored;
  int keys[5];
  int flat = 0;
  for (keys[0] = 0; keys[0] < kDims[0]; ++keys[0])
    for (keys[1] = 0; keys[1] < kDims[1]; ++keys[1])
      for (keys[2] = 0; keys[2] < kDims[2]; ++keys[2])
        for (keys[3] = 0; keys[3] < kDims[3]; ++keys[3])
          for (keys[4] = 0; keys[4] < kDims[4]; ++keys[4], ++flat) {
            std::vector<uint8_t> table = make(keys);
            auto [it, fresh] = stored.try_emplace(table, uint32_t(block.size() - data));
            if (fresh) block.insert(block.end(), table.begin(), table.end());
            put32(block, offsets + 4 * flat, it->second);
            put32(block, lengths + 4 * flat, uint32_t(table.size()));
          }
  return block;
}

bool writeContainer(const std::string& path, std::vector<uint8_t> block) {
  qv::platform::rc::ContainerWriter w;
  w.add(qv::platform::rc::ResourceKey::text("CTABLEBLOCK"), qv::platform::rc::ResourceKey::number(kResourceId),
        std::move(block));
  std::string why;
  if (!w.writeFile(path, &why)) {
    std::fprintf(stderr, "gen_colordata: %s: %s\n", path.c_str(), why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_colordata <out-dir> <tagged-out-dir>\n");
    return 2;
  }
  const std::string outDir = argv[1], taggedDir = argv[2];
  if (!spaces().ready()) {
    std::fprintf(stderr, "gen_colordata: LittleCMS made no sRGB to CIELAB transform\n");
    return 1;
  }
  // A table follows from its layout and what of the parameters that layout
  // reads, the same for every model and for keys that differ in nothing
  // else: make each once.
  std::map<std::vector<double>, std::vector<uint8_t>> made;
  std::map<std::vector<double>, std::vector<Amounts>> kins;
  const qv::ModelDescriptor* standard = nullptr;
  const qv::ModelDescriptor* seven = nullptr;
  for (const qv::ModelDescriptor& m : qv::allModels()) {
    if (!m.hasCore) continue;
    if (m.colorTables.sevenInkLut && !seven) seven = &m;
    if (!m.colorTables.sevenInkLut && !standard) standard = &m;
    const std::array<Layout, 4> layouts = layoutsOf(m);
    for (int region = 1; region <= 3; ++region) {
      auto block = buildBlock([&](const int keys[5]) {
        const Layout layout = layouts[keys[0]];
        Params p = paramsOf(keys[1], keys[2], keys[3], keys[4], region);
        // Models that print glossy colour pages one quality denser print
        // Draft's there at 600 dpi, where black under colour prints as black:
        // those greys need not be black alone.
        if (m.core.glossyColourQuality && keys[1] == kGlossyMedia && keys[3] == kDraftClass) p.blackOnly = false;
        printBlackAsColour(m, keys[1], keys[4], layout, &p);
        // The fine halftone of four inks at Best on plain paper lays black as
        // densely as the colours, twice the usual.
        if (m.core.fineHalftoneModes && layout == Layout::CMYK && keys[1] == kPlainMedia && keys[3] == kBestClass)
          p.blackDensity = 2;
        // The seven-ink halftone at Best on plain paper lays black twice as
        // densely as the usual with the colours; on the other media it lays
        // the colours twice as densely. (The model's four- and six-ink tables
        // are never looked up.)
        if (m.core.sevenInkRaster && keys[3] == kBestClass && layout == Layout::Seven) {
          if (keys[1] == kPlainMedia)
            p.blackDensity = 2;
          else
            p.colourDensity = 2;
        }
        const std::vector<double> id = tableId(layout, p);
        auto it = made.find(id);
        if (it == made.end()) {
          // Tables that differ only in the region's tone are kin: each
          // starts its solve from the mixes of the one made before it.
          std::vector<double> kin = id;
          kin.erase(kin.begin() + 1);
          it = made.emplace(id, layout == Layout::Grey ? greyTable(p) : colourTable(layout, p, &kins[kin])).first;
        }
        return it->second;
      });
      const std::string path = outDir + "/qv" + std::string(m.prefix) + "clr" + std::to_string(region) + ".dll";
      if (!writeContainer(path, std::move(block))) return 1;
    }
  }
  // Tagged: the standard key layout and the seven-ink one.
  for (const qv::ModelDescriptor* m : {standard, seven}) {
    if (!m) continue;
    const std::array<Layout, 4> layouts = layoutsOf(*m);
    auto block = buildBlock([&](const int keys[5]) { return taggedTable(layouts[keys[0]], keys); });
    const std::string name = m->colorTables.sevenInkLut ? "/tagged_seven.dll" : "/tagged_standard.dll";
    if (!writeContainer(taggedDir + name, std::move(block))) return 1;
  }
  return 0;
}
