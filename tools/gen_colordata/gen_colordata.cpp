// Writes the colour-data libraries of every model with an imaging core: one
// resource container per model and region ("qv<m>clr<r>.dll") holding the
// colour-table block as resource #101 of type "CTABLEBLOCK", and two tagged
// containers for tests whose table bytes name the keys they were stored under.
//
//   gen_colordata <out-dir> <tagged-out-dir>
//
// The tables are calibrated against the ink model the pictures are drawn
// with (picture/ink_model.h): every halftoning mode lays ink in proportion to
// the table's amount, so a table amount is a share of the paper the ink
// covers, and the inks filter the light one after another.
//
// - Greys: for each input grey the inks are solved so that the mix is
//   neutral and its L* is the input's L* scaled between paper white and the
//   darkest neutral the inkset reaches under the medium's ink limit. Black
//   starts at a grey that depends on quality and intent; C, M and Y make up
//   the rest.
// - Colours: the grey component of a node is printed as that grey, and each
//   ink adds what its channel holds beyond it, along a curve that reaches full
//   ink at the primary, so ramps keep growing up to 100 %. Beyond a knee below
//   the ink limit the added ink is compressed smoothly, never cut flat.
// - Six inks: an ink amount is split into the light ink in the highlights
//   handing over to the dark ink by the mid-tones.
// - Seven inks: the head prints each pair of planes with one ink, so a pair
//   carries one amount.
// - A mode that lays an ink more densely than the usual (the model table's
//   halftone rules say which) gets that share of the amount.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/model.h"
#include "platform/machine/resource_container.h"
#include "picture/ink_model.h"

namespace {

namespace ink = qv::picture::ink;

constexpr int kDims[5] = {4, 6, 2, 4, 2};  // inkset, media, colour class, quality class, table
constexpr int kEntries = 4 * 6 * 2 * 4 * 2;
constexpr int kGrid = 17;
constexpr int kPlaneBytes = kGrid * kGrid * kGrid;
constexpr double kGridStep = 1.0 / (kGrid - 1);  // between neighbouring nodes, in 0..1
constexpr uint16_t kResourceId = 101;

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
constexpr int kBestClass = 3;
// Region tone preference (1..3): a gentle overall gamma.
constexpr double kRegionTone[3] = {1.00, 0.96, 1.04};

struct Intent {
  double chroma;      // exponent of the ink curves: above 1 puts more ink in early
  double blackStart;  // grey at which black begins
};
// Table 0 renders photographs: late black, natural chroma. Table 1 renders
// graphics: earlier black and stronger chroma, more so in colour class 1.
Intent intentOf(int colourClass, int table) {
  if (table == 0) return {1.00, 0.40};
  return colourClass == 1 ? Intent{1.25, 0.20} : Intent{1.12, 0.25};
}

struct Params {
  double blackDensity;   // black dots the halftoning lays per unit of amount, against the usual
  double colourDensity;  // the same for cyan, magenta and yellow
  double inkLimit;
  double toneLimit;  // the limit the grey tones are made for: the lowest of any quality
  double blackStart;
  double tone;
  double chroma;
  bool blackOnly;   // greys in black alone until black runs out
  bool noBlack;     // greys in colour alone
};

Params paramsOf(int media, int colourClass, int quality, int table, int region) {
  const Intent in = intentOf(colourClass, table);
  Params p{};
  p.inkLimit = kMediaInkLimit[media] * kQualityInkScale[quality];
  p.toneLimit = kMediaInkLimit[media] * kQualityInkScale[0];
  p.blackStart = std::clamp(in.blackStart + kQualityBlackShift[quality], 0.05, 0.40);
  p.tone = kRegionTone[region - 1];
  p.chroma = in.chroma;
  p.blackDensity = 1;
  p.colourDensity = 1;
  p.blackOnly = quality == 0;
  p.noBlack = false;
  return p;
}

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Black for a grey of darkness g: 0 below the start, rising smoothly to 1.
double blackFor(double g, double start) { return smoothstep((g - start) / (1 - start)); }

// Splits an amount into a dark ink and its light partner: the light ink alone
// up to the amount it matches at full cover, then handing over to the dark ink,
// gone by the time the dark ink reaches half (where two-bit halftoning stops
// laying light ink under dark).
constexpr double kLightAlone = ink::kLightStrength;
constexpr double kLightGone = 0.5;
void splitLight(double v, double* dark, double* light) {
  v = std::clamp(v, 0.0, 1.0);
  if (v <= kLightAlone) {
    *light = v / kLightAlone;
    *dark = 0;
  } else if (v < kLightGone) {
    *light = 1 - (v - kLightAlone) / (kLightGone - kLightAlone);
    *dark = v - ink::kLightStrength * *light;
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
      const double c = a.c / p.colourDensity, m = a.m / p.colourDensity, y = a.y / p.colourDensity;
      out = {c, c, m, m, y, y, a.k / p.blackDensity};
      break;
    }
  }
  return out;
}

// The ink an amount lays in the ink model's terms, light inks at the strength
// they have: what the medium's ink limit bounds. (Counted in drops, a mix
// squeezed by the limit would trade dark ink for more drops of light ink.)
double inkOf(const Amounts& a, const Params& p) {
  return (a.c + a.m + a.y) / p.colourDensity + a.k / p.blackDensity;
}

// What the planes look like on paper.
ink::Lab look(Layout layout, const std::array<double, 7>& pl, const Params& p) {
  ink::Filter t{1, 1, 1};
  auto lay = [&](const ink::Filter& f, double v) { t = ink::covered(t, f, std::clamp(v, 0.0, 1.0)); };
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
  return ink::labOfLinear(t);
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

// C, M and Y that make, over the given black, a neutral of lightness L.
// Damped Newton steps inside the unit cube; false when the cube holds none.
bool solveNeutral(Layout layout, const Params& p, double targetL, Amounts* a) {
  if (layout == Layout::Grey) return false;
  Amounts x = *a;
  auto residual = [&](const Amounts& v) {
    const ink::Lab l = lookOf(layout, p, v);
    return std::array<double, 3>{l.L - targetL, l.a, l.b};
  };
  for (int iter = 0; iter < 60; ++iter) {
    const auto r = residual(x);
    if (std::fabs(r[0]) < 0.02 && std::hypot(r[1], r[2]) < 0.05) {
      *a = x;
      return true;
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
    // Solve J dx = -r by Cramer's rule.
    auto det3 = [](double m[3][3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double det = det3(j);
    if (std::fabs(det) < 1e-12) return false;
    double dx[3];
    for (int col = 0; col < 3; ++col) {
      double m[3][3];
      for (int row = 0; row < 3; ++row)
        for (int c2 = 0; c2 < 3; ++c2) m[row][c2] = c2 == col ? -r[row] : j[row][c2];
      dx[col] = det3(m) / det;
    }
    const double longest = std::max({std::fabs(dx[0]), std::fabs(dx[1]), std::fabs(dx[2])});
    const double damp = longest > 0.2 ? 0.2 / longest : 1.0;
    x.c = std::clamp(x.c + damp * dx[0], 0.0, 1.0);
    x.m = std::clamp(x.m + damp * dx[1], 0.0, 1.0);
    x.y = std::clamp(x.y + damp * dx[2], 0.0, 1.0);
  }
  return false;
}

double blackAloneL() { return ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, 1)).L; }

// The black amount that gives L on its own.
double blackAmountFor(double targetL) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 50; ++i) {
    const double mid = (lo + hi) / 2;
    (ink::labOfLinear(ink::covered({1, 1, 1}, ink::kBlack, mid)).L > targetL ? lo : hi) = mid;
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
    const bool standsInForBlack = p.noBlack && layout != Layout::CMY;
    const double dark = standsInForBlack ? blackAloneL() : reach;
    Amounts a{};
    std::array<bool, kSteps + 1> unsolved{};
    for (int i = 0; i <= kSteps; ++i) {
      const double g = double(i) / kSteps;
      // Aim: the input grey's L* between the darkest neutral and paper white.
      const double input = std::pow(1 - g, p.tone);
      const double aim = std::max(dark + (100 - dark) * inputLightness(input) / 100, reach + kReachMargin);
      // Black alone must not pass the aim: hold it back where it would.
      // Draft greys are black alone as far as black reaches: 300-dpi pages
      // print black under colour as colour, so no colour goes under it.
      a.k = !black ? 0 : p.blackOnly ? 1 : blackFor(g, p.blackStart);
      if (a.k > 0) a.k = std::min(a.k, blackAmountFor(aim));
      if (p.blackOnly && black && a.k < 1) a.c = a.m = a.y = 0;
      if (i == 0) {
        a = {};
      } else if (p.blackOnly && black && a.k < 1) {
        // black alone is on its aim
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
  Amounts at(double g) const {
    const double pos = std::clamp(g, 0.0, 1.0) * kSteps;
    const int i = std::min(int(pos), kSteps - 1);
    const double f = pos - i;
    const Amounts &a = axis_[i], &b = axis_[i + 1];
    return {a.c + (b.c - a.c) * f, a.m + (b.m - a.m) * f, a.y + (b.y - a.y) * f, a.k + (b.k - a.k) * f};
  }

 private:
  static double inputLightness(double value) {
    const double y = ink::srgbDecode(value);
    return ink::labOfLinear({y, y, y}).L;
  }
  std::array<Amounts, kSteps + 1> axis_{};
};

// Added ink beyond the knee approaches the headroom without reaching it.
double softLimit(double added, double headroom) {
  if (headroom <= 0) return 0;
  const double knee = headroom - std::min(headroom / 2, 0.5);
  if (added <= knee) return added;
  const double span = headroom - knee;
  return knee + span * std::tanh((added - knee) / span);
}

// Ink amounts of one grid node (r, g, b in 0..1).
//
// Colour nodes of the tables whose greys are black alone lay their grey
// component in colour, and no black at all once a node is a grid step off the
// grey axis: the 300-dpi pages print black on a row that carries all three
// colours as those colours, OR-ed into dots the colours already place, so
// black under a colour prints as thinner colour, light and grainy, not dark.
std::array<double, 7> inksFor(Layout layout, const Params& p, const GreyAxis& grey, const GreyAxis* colourGrey,
                              double r, double g, double b) {
  auto darkness = [&](double v) { return 1 - std::pow(v, p.tone); };
  const double dc = darkness(r), dm = darkness(g), dy = darkness(b);
  const double gd = std::min({dc, dm, dy});
  Amounts base = grey.at(gd);
  if (colourGrey) {
    const double w = std::clamp((std::max({dc, dm, dy}) - gd) / kGridStep, 0.0, 1.0);
    const Amounts c = colourGrey->at(gd);
    base = {base.c + (c.c - base.c) * w, base.m + (c.m - base.m) * w, base.y + (c.y - base.y) * w,
            base.k * (1 - w)};
  }
  auto curve = [&](double d) { return 1 - std::pow(1 - d, p.chroma); };
  const Amounts extra{curve(dc) - curve(gd), curve(dm) - curve(gd), curve(dy) - curve(gd), 0};
  auto with = [&](double s) {
    return Amounts{std::min(1.0, base.c + s * extra.c), std::min(1.0, base.m + s * extra.m),
                   std::min(1.0, base.y + s * extra.y), base.k};
  };
  const double baseTotal = inkOf(base, p);
  const double fullTotal = inkOf(with(1), p);
  double s = 1;
  const double wanted = baseTotal + softLimit(fullTotal - baseTotal, p.inkLimit - baseTotal);
  if (fullTotal > wanted + 1e-9) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
      const double mid = (lo + hi) / 2;
      (inkOf(with(mid), p) > wanted ? hi : lo) = mid;
    }
    s = lo;
  }
  return planesFor(layout, p, with(s));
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
    t[i] = i == 0 ? 0 : quantise(blackAmountFor(aim) / p.blackDensity);
  }
  return t;
}

std::vector<uint8_t> colourTable(Layout layout, const Params& p) {
  const int planes = planesOf(layout);
  const GreyAxis grey(layout, p);
  Params colourOnly = p;
  colourOnly.noBlack = true;
  const bool stainable = p.blackOnly && layout != Layout::CMY;
  const std::unique_ptr<GreyAxis> colourGrey = stainable ? std::make_unique<GreyAxis>(layout, colourOnly) : nullptr;
  std::vector<uint8_t> t(size_t(planes) * kPlaneBytes);
  for (int i0 = 0; i0 < kGrid; ++i0)
    for (int i1 = 0; i1 < kGrid; ++i1)
      for (int i2 = 0; i2 < kGrid; ++i2) {
        // Node index 0 is byte 255, index 16 byte 0.
        auto value = [](int i) { return (255 - i * 255.0 / 16) / 255; };
        const auto inks = inksFor(layout, p, grey, colourGrey.get(), value(i0), value(i1), value(i2));
        const int node = i0 * kGrid * kGrid + i1 * kGrid + i2;
        for (int pl = 0; pl < planes; ++pl) t[size_t(pl) * kPlaneBytes + node] = quantise(inks[pl]);
      }
  return t;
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
  // Tables of one (layout, keys, region) are the same for every model: make each once.
  std::map<std::array<int, 7>, std::vector<uint8_t>> made;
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
        // What of the model's halftoning the tables follow.
        const int halftone = (m.core.fineHalftoneModes ? 1 : 0) | (m.core.sevenInkRaster ? 2 : 0);
        const std::array<int, 7> id{int(layout), keys[1], keys[2], keys[3], keys[4], region, halftone};
        auto it = made.find(id);
        if (it == made.end()) {
          Params p = paramsOf(keys[1], keys[2], keys[3], keys[4], region);
          const bool best = keys[3] == kBestClass, plain = keys[1] == kPlainMedia;
          // The fine halftone of four inks at Best on plain paper lays black as
          // densely as the colours, twice the usual.
          if (m.core.fineHalftoneModes && layout == Layout::CMYK && plain && best) p.blackDensity = 2;
          // The seven-ink halftone at Best on plain paper lays black four times
          // as densely as the usual with the colours and twice on its own; on
          // the other media it lays the colours twice as densely. (The model's
          // four- and six-ink tables are never looked up.)
          if (m.core.sevenInkRaster && best && (layout == Layout::Seven || layout == Layout::Grey)) {
            if (plain)
              p.blackDensity = layout == Layout::Seven ? 4 : 2;
            else if (layout == Layout::Seven)
              p.colourDensity = 2;
          }
          it = made.emplace(id, layout == Layout::Grey ? greyTable(p) : colourTable(layout, p)).first;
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
