// Draws qvprint's sample page: a deterministic test chart with a hue and
// lightness field, ink, primary and grey ramps, photo-like ramps (skin, sky,
// foliage, a sunset), grey steps, black text and thin lines, the things a
// colour inkjet's imaging path should reproduce.
//
// usage: qvprint_sample_chart OUT.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "picture/png_writer.h"

namespace {

using qv::picture::RgbImage;

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 1160;

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};

void put(RgbImage& img, uint32_t x, uint32_t y, Rgb c) {
  if (x >= img.width || y >= img.height) return;
  uint8_t* p = img.pixels.data() + (size_t{y} * img.width + x) * 3;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void fill(RgbImage& img, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, Rgb c) {
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x) put(img, x, y, c);
}

uint8_t mix(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

Rgb mix(Rgb a, Rgb b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

Rgb hue(double h) {  // h in [0, 1): the fully saturated colour
  const double k = h * 6.0;
  const int sector = static_cast<int>(k) % 6;
  const auto f = static_cast<uint8_t>(std::lround((k - std::floor(k)) * 255));
  const auto g = static_cast<uint8_t>(255 - f);
  switch (sector) {
    case 0: return {255, f, 0};
    case 1: return {g, 255, 0};
    case 2: return {0, 255, f};
    case 3: return {0, g, 255};
    case 4: return {f, 0, 255};
    default: return {255, 0, g};
  }
}

// A 5 x 7 font: each glyph is seven rows of five bits, the leftmost dot in bit 4.
struct Glyph {
  char c;
  uint8_t rows[7];
};

constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'%', {24, 25, 2, 4, 8, 19, 3}},     {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},
};

const Glyph* glyphOf(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;  // a space
}

void text(RgbImage& img, uint32_t x, uint32_t y, uint32_t scale, std::string_view s, Rgb c = kBlack) {
  for (char ch : s) {
    if (const Glyph* g = glyphOf(ch))
      for (uint32_t r = 0; r < 7; ++r)
        for (uint32_t b = 0; b < 5; ++b)
          if (g->rows[r] & (16 >> b)) fill(img, x + b * scale, y + r * scale, scale, scale, c);
    x += 6 * scale;
  }
}

void frame(RgbImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t t) {
  fill(img, x, y, w, t, kBlack);
  fill(img, x, y + h - t, w, t, kBlack);
  fill(img, x, y, t, h, kBlack);
  fill(img, x + w - t, y, t, h, kBlack);
}

RgbImage drawChart() {
  RgbImage img;
  img.width = kWidth;
  img.height = kHeight;
  img.pixels.assign(size_t{kWidth} * kHeight * 3, 0xFF);
  frame(img, 0, 0, kWidth, kHeight, 3);
  text(img, 40, 30, 6, "QVPRINT SAMPLE PAGE");

  // Hue across, lightness down: white, the full colour, black.
  const uint32_t fx = 40, fy = 110, fw = 720, fh = 200;
  for (uint32_t y = 0; y < fh; ++y)
    for (uint32_t x = 0; x < fw; ++x) {
      const Rgb full = hue(static_cast<double>(x) / fw);
      const double t = static_cast<double>(y) / (fh - 1);
      put(img, fx + x, fy + y, t < 0.5 ? mix(Rgb{255, 255, 255}, full, t * 2) : mix(full, kBlack, (t - 0.5) * 2));
    }

  // Ramps from white to each ink and primary.
  struct Ramp {
    std::string_view name;
    Rgb end;
  };
  constexpr Ramp kRamps[] = {{"C", {0, 255, 255}}, {"M", {255, 0, 255}}, {"Y", {255, 255, 0}},
                             {"R", {255, 0, 0}},   {"G", {0, 255, 0}},   {"B", {0, 0, 255}},
                             {"K", {0, 0, 0}}};
  uint32_t y = 335;
  for (const Ramp& r : kRamps) {
    text(img, 40, y + 6, 3, r.name);
    for (uint32_t x = 0; x < 680; ++x) fill(img, 80 + x, y, 1, 30, mix(Rgb{255, 255, 255}, r.end, x / 679.0));
    y += 40;
  }

  // Photo-like ramps: each runs from a highlight through the colour to its
  // shadow, as skin, sky, foliage and a sunset do in pictures.
  struct Tone {
    std::string_view name;
    Rgb highlight, mid, shadow;
  };
  constexpr Tone kTones[] = {{"S", {255, 236, 222}, {224, 166, 128}, {92, 52, 34}},
                             {"A", {232, 242, 255}, {110, 160, 222}, {18, 40, 92}},
                             {"F", {226, 240, 200}, {104, 150, 60}, {22, 46, 16}},
                             {"N", {255, 236, 160}, {240, 120, 60}, {70, 20, 60}}};
  for (const Tone& t : kTones) {
    text(img, 40, y + 6, 3, t.name);
    for (uint32_t x = 0; x < 680; ++x) {
      const double u = x / 679.0;
      fill(img, 80 + x, y, 1, 30, u < 0.5 ? mix(t.highlight, t.mid, u * 2) : mix(t.mid, t.shadow, (u - 0.5) * 2));
    }
    y += 40;
  }

  // Eleven grey steps, 0% to 100% black, labelled.
  y += 10;
  for (uint32_t i = 0; i <= 10; ++i) {
    const auto v = static_cast<uint8_t>(std::lround(255 - i * 25.5));
    fill(img, 40 + i * 66, y, 60, 60, Rgb{v, v, v});
    char label[8];
    std::snprintf(label, sizeof label, "%u", i * 10);
    text(img, 44 + i * 66, y + 66, 2, label);
  }
  frame(img, 40, y, 60, 60, 1);

  // Black text in three sizes.
  y += 100;
  text(img, 40, y, 3, "THE QUICK BROWN FOX JUMPS OVER");
  text(img, 40, y + 30, 3, "THE LAZY DOG 0123456789");
  text(img, 40, y + 60, 2, "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS. 100% BLACK");
  text(img, 40, y + 80, 1, "SMALL PRINT SHOWS HOW FINE STROKES SURVIVE SCALING AND HALFTONING - 1 2 3 4 5 6 7 8 9");

  // Thin lines of one to four pixels, a fan of diagonals and rings.
  y += 100;
  for (uint32_t w = 1; w <= 4; ++w) fill(img, 40, y + (w - 1) * 12, 340, w, kBlack);
  for (uint32_t i = 0; i < 12; ++i)
    for (uint32_t t = 0; t <= 200; ++t) put(img, 420 + t, y + i * 8 * t / 200, kBlack);
  for (uint32_t i = 0; i < 40; ++i) {
    const double r = 8 + i * 1.5;
    for (int a = 0; a < 720; ++a) {
      const double ang = a * 3.14159265358979 / 360;
      if (i % 2 == 0) put(img, 700 + static_cast<uint32_t>(std::lround(r * std::cos(ang) * 0.8)),
                          y + 20 + static_cast<uint32_t>(std::lround(r * std::sin(ang) * 0.8)), kBlack);
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvprint_sample_chart OUT.png\n");
    return 2;
  }
  qv::picture::Status s = qv::picture::writePngFile(drawChart(), argv[1]);
  if (!s) {
    std::fprintf(stderr, "qvprint_sample_chart: %s\n", s.error().c_str());
    return 1;
  }
  return 0;
}
