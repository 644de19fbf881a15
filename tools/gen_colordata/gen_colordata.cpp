// Writes the colour-data libraries of every model with an imaging core: one
// resource container per model and region ("qv<m>clr<r>.dll") holding the
// colour-table block as resource #101 of type "CTABLEBLOCK", and two tagged
// containers for tests whose table bytes name the keys they were stored under.
//
//   gen_colordata <out-dir> <tagged-out-dir>
//
// The tables come from a small printer model: complement RGB, saturation per
// rendering intent, grey component replacement with a black start and under
// colour removal that depend on media, quality and intent, a dot-gain
// linearisation per medium, a total-ink limit per medium and quality, and a
// light-ink split for the six- and seven-ink sets. The model keeps neutrals
// neutral (every step treats C, M and Y alike on the grey axis) and keeps
// each ink non-decreasing along the ramps from white to the primaries.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/resource_container.h"

namespace {

constexpr int kDims[5] = {4, 6, 2, 4, 2};  // inkset, media, colour class, quality class, table
constexpr int kEntries = 4 * 6 * 2 * 4 * 2;
constexpr int kGrid = 17;
constexpr int kPlaneBytes = kGrid * kGrid * kGrid;
constexpr uint16_t kResourceId = 101;

// Ink layouts of the table sets.
enum class Layout { Grey, CMY, CMYK, Six, Seven };

struct ModelColour {
  const char* prefix;
  Layout byKey[4];  // inkset key k0 -> layout
};

// rh keys its tables 0 grey and 1 seven inks; its keys 2 and 3 are never
// looked up but are filled like everyone's so every entry has both tables.
constexpr ModelColour kModels[] = {
    {"kd", {Layout::Grey, Layout::CMY, Layout::CMYK, Layout::Six}},
    {"kf", {Layout::Grey, Layout::CMY, Layout::CMYK, Layout::Six}},
    {"rh", {Layout::Grey, Layout::Seven, Layout::CMYK, Layout::Six}},
    {"rj", {Layout::Grey, Layout::CMY, Layout::CMYK, Layout::Six}},
    {"rn", {Layout::Grey, Layout::CMY, Layout::CMYK, Layout::Six}},
};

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

// Media: total-ink limit (in full-ink units) and the dot-gain exponent of
// the linearisation. Plain, coated, glossy, transparency, iron-on, card.
constexpr double kMediaInkLimit[6] = {2.0, 2.4, 3.0, 2.6, 2.4, 2.2};
constexpr double kMediaDotGain[6] = {1.40, 1.25, 1.08, 1.00, 1.30, 1.35};
// Quality class: scale of the ink limit, black start shift, black-only density.
constexpr double kQualityInkScale[4] = {0.75, 0.90, 1.00, 1.06};
constexpr double kQualityBlackShift[4] = {-0.20, -0.08, 0.0, 0.04};
constexpr double kQualityGreyDensity[4] = {0.85, 0.95, 1.0, 1.0};
// Region tone preference (1..3): a gentle overall gamma.
constexpr double kRegionTone[3] = {1.00, 0.96, 1.04};

struct Intent {
  double saturation;  // chroma scale about the neutral axis
  double blackStart;  // grey component at which black begins
};
// Table 0 renders photographs: late black, natural chroma. Table 1 renders
// graphics: earlier black and stronger chroma, more so in colour class 1.
Intent intentOf(int colourClass, int table) {
  if (table == 0) return {1.00, 0.40};
  return colourClass == 1 ? Intent{1.18, 0.20} : Intent{1.08, 0.25};
}

struct Params {
  double inkLimit;
  double dotGain;
  double blackStart;
  double tone;
  double greyDensity;
  double saturation;
  bool photoBlack;  // seven-ink set: light black in the highlights
};

Params paramsOf(int media, int colourClass, int quality, int table, int region) {
  const Intent in = intentOf(colourClass, table);
  Params p{};
  p.inkLimit = kMediaInkLimit[media] * kQualityInkScale[quality];
  p.dotGain = kMediaDotGain[media];
  p.blackStart = std::clamp(in.blackStart + kQualityBlackShift[quality], 0.05, 0.40);
  p.tone = kRegionTone[region - 1];
  p.greyDensity = kQualityGreyDensity[quality];
  p.saturation = in.saturation;
  p.photoBlack = quality > 0;  // draft merges ink pairs, so it does without
  return p;
}

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Black for a grey component g: 0 below the start, rising smoothly to 1.
// The start is at most 0.4 so that under colour removal of 0.4 x K never
// makes C, M or Y fall along the grey axis (slope of K stays below 2.5).
double blackFor(double g, double start) { return smoothstep((g - start) / (1 - start)); }

// Splits an effective amount v into a dark and a light ink of a third of its
// strength: the light ink alone up to v = 0.3, then the dark one takes over.
constexpr double kLightStrength = 0.3;
void splitLight(double v, double* dark, double* light) {
  if (v <= kLightStrength) {
    *light = v / kLightStrength;
    *dark = 0;
    return;
  }
  *light = 1 - 0.7 * (v - kLightStrength) / (1 - kLightStrength);
  *dark = v - kLightStrength * *light;
}

// The nudge keeps values that are exact halves in theory (a limit shared
// equally) from rounding apart by floating-point noise.
uint8_t quantise(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255 + 1e-7)); }

// Ink amounts of one grid node (byte values r, g, b in 0..1) for a layout,
// in the layout's plane order:
//   CMY: C M Y; CMYK: C M Y K; Six: C M Y K c m; Seven: C c M m Y k K.
std::array<double, 7> inksFor(Layout layout, const Params& p, double r, double g, double b) {
  // Chroma about the mean keeps neutrals exactly neutral.
  const double mean = (r + g + b) / 3;
  auto sat = [&](double x) { return std::clamp(mean + (x - mean) * p.saturation, 0.0, 1.0); };
  auto tone = [&](double x) { return std::pow(x, p.tone); };
  double c = 1 - tone(sat(r)), m = 1 - tone(sat(g)), y = 1 - tone(sat(b));
  auto lin = [&](double v) { return std::pow(std::clamp(v, 0.0, 1.0), p.dotGain); };

  std::array<double, 7> out{};
  double k = 0, pk = 0;
  if (layout != Layout::CMY) {
    const double grey = std::min({c, m, y});
    k = blackFor(grey, p.blackStart);
    if (layout == Layout::Seven && p.photoBlack) {
      double dark = 0;
      splitLight(grey, &dark, &pk);
      pk *= 0.6 * (1 - k);  // fades out as black takes the shadows
    }
    const double ucr = 0.4 * k + 0.1 * pk;
    c = std::max(0.0, c - ucr);
    m = std::max(0.0, m - ucr);
    y = std::max(0.0, y - ucr);
  }
  c = lin(c);
  m = lin(m);
  y = lin(y);
  k = lin(k);

  // Total-ink limit: black is kept, the colour inks give way together.
  auto limit = [&](double colourSum, double fixed) {
    return colourSum + fixed > p.inkLimit && colourSum > 0 ? std::max(0.0, p.inkLimit - fixed) / colourSum : 1.0;
  };
  switch (layout) {
    case Layout::Grey: break;
    case Layout::CMY: {
      const double s = limit(c + m + y, 0);
      out = {c * s, m * s, y * s};
      break;
    }
    case Layout::CMYK: {
      const double s = limit(c + m + y, k);
      out = {c * s, m * s, y * s, k};
      break;
    }
    case Layout::Six: {
      double cd, cl, md, ml;
      splitLight(c, &cd, &cl);
      splitLight(m, &md, &ml);
      const double s = limit(cd + cl + md + ml + y, k);
      out = {cd * s, md * s, y * s, k, cl * s, ml * s};
      break;
    }
    case Layout::Seven: {
      double cd, cl, md, ml;
      splitLight(c, &cd, &cl);
      splitLight(m, &md, &ml);
      const double s = limit(cd + cl + md + ml + y, k + pk);
      out = {cd * s, cl * s, md * s, ml * s, y * s, pk, k};
      break;
    }
  }
  return out;
}

std::vector<uint8_t> greyTable(const Params& p) {
  std::vector<uint8_t> t(256);
  for (int i = 0; i < 256; ++i) {
    // Index = 255 - lightness: 0 is white, 255 black.
    const double darkness = 1 - std::pow(1 - i / 255.0, p.tone);
    t[i] = quantise(std::pow(darkness, p.dotGain) * p.greyDensity);
  }
  return t;
}

std::vector<uint8_t> colourTable(Layout layout, const Params& p) {
  const int planes = planesOf(layout);
  std::vector<uint8_t> t(size_t(planes) * kPlaneBytes);
  for (int i0 = 0; i0 < kGrid; ++i0)
    for (int i1 = 0; i1 < kGrid; ++i1)
      for (int i2 = 0; i2 < kGrid; ++i2) {
        // Node index 0 is byte 255, index 16 byte 0.
        auto value = [](int i) { return (255 - i * 255.0 / 16) / 255; };
        const auto inks = inksFor(layout, p, value(i0), value(i1), value(i2));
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
  for (const ModelColour& m : kModels) {
    for (int region = 1; region <= 3; ++region) {
      auto block = buildBlock([&](const int keys[5]) {
        const Layout layout = m.byKey[keys[0]];
        const Params p = paramsOf(keys[1], keys[2], keys[3], keys[4], region);
        return layout == Layout::Grey ? greyTable(p) : colourTable(layout, p);
      });
      const std::string path = outDir + "/qv" + m.prefix + "clr" + std::to_string(region) + ".dll";
      if (!writeContainer(path, std::move(block))) return 1;
    }
  }
  // Tagged: the standard key layout and the seven-ink one.
  const ModelColour& standard = kModels[0];
  const ModelColour& seven = kModels[2];
  for (const auto* m : {&standard, &seven}) {
    auto block = buildBlock([&](const int keys[5]) { return taggedTable(m->byKey[keys[0]], keys); });
    const std::string name = m == &seven ? "/tagged_seven.dll" : "/tagged_standard.dll";
    if (!writeContainer(taggedDir + name, std::move(block))) return 1;
  }
  return 0;
}
