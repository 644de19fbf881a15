#include "support/png_kinds.h"

#include <array>
#include <cmath>

#include "picture/png_writer.h"

namespace qv::qvprint::test {
namespace {

// One pixel in the file's own terms: up to four samples at the file's depth.
struct Pixel {
  uint32_t s[4] = {0, 0, 0, 0};
};

using Type = picture::PngLayout::Type;

struct Layout {
  const char* name;
  Type colourType;
  int depth;
  bool interlaced = false;
  bool keyed = false;  // transparency by tRNS
};

int channelsOf(Type colourType) {
  switch (colourType) {
    case Type::Grey: return 1;
    case Type::GreyAlpha: return 2;
    case Type::Palette: return 1;
    case Type::Rgb: return 3;
    case Type::Rgba: return 4;
  }
  return 0;
}

bool hasColour(Type t) { return t == Type::Rgb || t == Type::Rgba || t == Type::Palette; }
bool hasAlpha(Type t) { return t == Type::GreyAlpha || t == Type::Rgba; }

// 8-bit v under alpha a over white, rounded the plain way.
uint8_t overWhite(double v, double a) { return static_cast<uint8_t>(std::lround((v * a + 255.0 * (255.0 - a)) / 255.0)); }

uint8_t to8(uint32_t sample, int depth) {
  if (depth == 16) return static_cast<uint8_t>(sample / 257);
  return static_cast<uint8_t>(sample * 255 / ((1u << depth) - 1));
}

// A sample of the picture at the file's depth; 16-bit samples are 8-bit
// values times 257, so the picture exists exactly in 8 bits too.
uint32_t sampleAt(uint32_t x, uint32_t y, int k, int depth) {
  const uint32_t v = (x * 37 + y * 91 + static_cast<uint32_t>(k) * 53 + x * y) & 0xFF;
  if (depth == 16) return v * 257;
  return v >> (8 - depth);
}

std::vector<uint8_t> encode(const Layout& l, uint32_t width, uint32_t height, const std::vector<Pixel>& pixels,
                            picture::PngLayout layout) {
  layout.type = l.colourType;
  layout.depth = static_cast<uint8_t>(l.depth);
  layout.interlaced = l.interlaced;
  const int channels = channelsOf(l.colourType);
  std::vector<uint8_t> samples;
  samples.reserve(size_t{width} * height * channels * (l.depth == 16 ? 2 : 1));
  for (const Pixel& p : pixels)
    for (int c = 0; c < channels; ++c) {
      if (l.depth == 16) samples.push_back(static_cast<uint8_t>(p.s[c] >> 8));
      samples.push_back(static_cast<uint8_t>(p.s[c]));
    }
  auto png = picture::encodePng(width, height, layout, samples);
  return png ? std::move(*png) : std::vector<uint8_t>();
}

PngKind make(const Layout& l, uint32_t width, uint32_t height) {
  PngKind kind;
  kind.name = l.name;
  kind.rgb.width = width;
  kind.rgb.height = height;
  kind.rgb.pixels.resize(size_t{width} * height * 3);
  const uint32_t top = l.depth == 16 ? 65535 : (1u << l.depth) - 1;

  // A palette of as many entries as the depth can index, some clear.
  picture::PngLayout layout;
  std::vector<uint8_t> alphas;  // of the palette's entries, whether the file carries them or not
  if (l.colourType == Type::Palette) {
    for (uint32_t i = 0; i <= top; ++i) {
      layout.palette.push_back({static_cast<uint8_t>(i * 67 + 11), static_cast<uint8_t>(255 - i * 29),
                                static_cast<uint8_t>(i * 13 + 90)});
      alphas.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 96));
    }
    if (l.keyed) layout.paletteAlpha = alphas;
  }
  const uint32_t keySample = sampleAt(3, 2, 0, l.depth);  // pixels of this value (in every channel) are clear
  if (l.keyed && l.colourType != Type::Palette) layout.key = static_cast<uint16_t>(keySample);

  std::vector<Pixel> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Pixel& p = pixels[size_t{y} * width + x];
      uint8_t* want = kind.rgb.pixels.data() + (size_t{y} * width + x) * 3;
      if (l.colourType == Type::Palette) {
        const uint32_t index = (x + y * 3) % (top + 1);
        p.s[0] = index;
        const auto& c = layout.palette[index];
        const double a = l.keyed ? alphas[index] : 255;
        want[0] = overWhite(c[0], a);
        want[1] = overWhite(c[1], a);
        want[2] = overWhite(c[2], a);
        continue;
      }
      const bool grey = !hasColour(l.colourType);
      const int colours = grey ? 1 : 3;
      // Every few pixels all colour samples take the key's value, so tRNS has something to clear.
      const bool onKey = (x + y) % 5 == 0;
      for (int c = 0; c < colours; ++c) p.s[c] = onKey ? keySample : sampleAt(x, y, c, l.depth);
      double a = 255;
      if (hasAlpha(l.colourType)) {
        const uint32_t alpha8 = (x * 41 + y * 7) % 4 == 0 ? 0 : (x * 41 + y * 7) % 4 == 1 ? 255 : (x * 19 + y * 5) & 0xFF;
        p.s[colours] = l.depth == 16 ? alpha8 * 257 : alpha8;
        a = alpha8;
      } else if (l.keyed) {
        bool matches = true;  // every colour sample equal to the key's, on purpose or by chance
        for (int c = 0; c < colours; ++c) matches = matches && p.s[c] == keySample;
        if (matches) a = 0;
      }
      for (int c = 0; c < 3; ++c) want[c] = overWhite(to8(p.s[grey ? 0 : c], l.depth), a);
    }
  kind.png = encode(l, width, height, pixels, layout);
  return kind;
}

}  // namespace

std::vector<PngKind> pngKinds(uint32_t width, uint32_t height) {
  const Layout layouts[] = {
      {"grey 1-bit", Type::Grey, 1},
      {"grey 2-bit", Type::Grey, 2},
      {"grey 4-bit", Type::Grey, 4},
      {"grey 8-bit", Type::Grey, 8},
      {"grey 16-bit", Type::Grey, 16},
      {"grey 8-bit with a tRNS key", Type::Grey, 8, false, true},
      {"grey 2-bit with a tRNS key", Type::Grey, 2, false, true},
      {"grey+alpha 8-bit", Type::GreyAlpha, 8},
      {"grey+alpha 16-bit", Type::GreyAlpha, 16},
      {"palette 1-bit", Type::Palette, 1},
      {"palette 2-bit", Type::Palette, 2},
      {"palette 4-bit", Type::Palette, 4},
      {"palette 8-bit", Type::Palette, 8},
      {"palette 4-bit with tRNS alphas", Type::Palette, 4, false, true},
      {"rgb 8-bit", Type::Rgb, 8},
      {"rgb 16-bit", Type::Rgb, 16},
      {"rgb 16-bit with a tRNS key", Type::Rgb, 16, false, true},
      {"rgba 8-bit", Type::Rgba, 8},
      {"rgba 16-bit", Type::Rgba, 16},
      {"interlaced rgb 8-bit", Type::Rgb, 8, true},
      {"interlaced grey 1-bit", Type::Grey, 1, true},
      {"interlaced palette 4-bit with tRNS alphas", Type::Palette, 4, true, true},
      {"interlaced rgba 16-bit", Type::Rgba, 16, true},
  };
  std::vector<PngKind> kinds;
  for (const Layout& l : layouts) kinds.push_back(make(l, width, height));
  return kinds;
}

}  // namespace qv::qvprint::test
