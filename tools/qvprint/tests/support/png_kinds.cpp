#include "support/png_kinds.h"

#include <png.h>

#include <cmath>
#include <csetjmp>

namespace qv::qvprint::test {
namespace {

// One pixel in the file's own terms: up to four samples at the file's depth.
struct Pixel {
  uint32_t s[4] = {0, 0, 0, 0};
};

struct Layout {
  const char* name;
  int colourType;
  int depth;
  bool interlaced = false;
  bool keyed = false;  // transparency by tRNS
};

void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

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
                            const std::vector<png_color>& palette, const std::vector<uint8_t>& paletteAlpha,
                            const png_color_16& key) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &appendBytes, nullptr);
  png_set_IHDR(png, info, width, height, l.depth, l.colourType, l.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (l.keyed) png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  } else if (l.keyed) {
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  if (l.depth < 8) png_set_packing(png);  // one sample per byte in, packed in the file
  const int channels = channelsOf(l.colourType);
  const size_t sampleBytes = l.depth == 16 ? 2 : 1;
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t{width} * channels * sampleBytes));
  std::vector<png_bytep> rowPointers(height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = rows[y].data();
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint32_t s = pixels[size_t{y} * width + x].s[c];
        if (sampleBytes == 2) *p++ = static_cast<uint8_t>(s >> 8);
        *p++ = static_cast<uint8_t>(s);
      }
    rowPointers[y] = rows[y].data();
  }
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

PngKind make(const Layout& l, uint32_t width, uint32_t height) {
  PngKind kind;
  kind.name = l.name;
  kind.rgb.width = width;
  kind.rgb.height = height;
  kind.rgb.pixels.resize(size_t{width} * height * 3);
  const uint32_t top = l.depth == 16 ? 65535 : (1u << l.depth) - 1;

  // A palette of as many entries as the depth can index, some clear.
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;
  if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t i = 0; i <= top; ++i) {
      palette.push_back({static_cast<png_byte>(i * 67 + 11), static_cast<png_byte>(255 - i * 29),
                         static_cast<png_byte>(i * 13 + 90)});
      paletteAlpha.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 96));
    }
  }
  png_color_16 key{};
  const uint32_t keySample = sampleAt(3, 2, 0, l.depth);  // pixels of this value (in every channel) are clear
  key.gray = key.red = key.green = key.blue = static_cast<png_uint_16>(keySample);

  std::vector<Pixel> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      Pixel& p = pixels[size_t{y} * width + x];
      uint8_t* want = kind.rgb.pixels.data() + (size_t{y} * width + x) * 3;
      if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
        const uint32_t index = (x + y * 3) % (top + 1);
        p.s[0] = index;
        const png_color& c = palette[index];
        const double a = l.keyed ? paletteAlpha[index] : 255;
        want[0] = overWhite(c.red, a);
        want[1] = overWhite(c.green, a);
        want[2] = overWhite(c.blue, a);
        continue;
      }
      const bool grey = (l.colourType & PNG_COLOR_MASK_COLOR) == 0;
      const int colours = grey ? 1 : 3;
      // Every few pixels all colour samples take the key's value, so tRNS has something to clear.
      const bool onKey = (x + y) % 5 == 0;
      for (int c = 0; c < colours; ++c) p.s[c] = onKey ? keySample : sampleAt(x, y, c, l.depth);
      double a = 255;
      if (l.colourType & PNG_COLOR_MASK_ALPHA) {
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
  kind.png = encode(l, width, height, pixels, palette, paletteAlpha, key);
  return kind;
}

}  // namespace

std::vector<PngKind> pngKinds(uint32_t width, uint32_t height) {
  const Layout layouts[] = {
      {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2},
      {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
      {"grey 8-bit with a tRNS key", PNG_COLOR_TYPE_GRAY, 8, false, true},
      {"grey 2-bit with a tRNS key", PNG_COLOR_TYPE_GRAY, 2, false, true},
      {"grey+alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey+alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2},
      {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette 4-bit with tRNS alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"rgb 8-bit", PNG_COLOR_TYPE_RGB, 8},
      {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16},
      {"rgb 16-bit with a tRNS key", PNG_COLOR_TYPE_RGB, 16, false, true},
      {"rgba 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"interlaced rgb 8-bit", PNG_COLOR_TYPE_RGB, 8, true},
      {"interlaced grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, true},
      {"interlaced palette 4-bit with tRNS alphas", PNG_COLOR_TYPE_PALETTE, 4, true, true},
      {"interlaced rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
  };
  std::vector<PngKind> kinds;
  for (const Layout& l : layouts) kinds.push_back(make(l, width, height));
  return kinds;
}

}  // namespace qv::qvprint::test
