// The PPM and PNG readers against small fixtures: sound files read exactly,
// and every malformed or oversized one gives an error that names the problem.
#include "image_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/png_writer.h"
#include "support/png_kinds.h"

namespace qv::qvprint {
namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

RgbImage smallImage() {  // 3 x 2, every pixel different
  RgbImage img;
  img.width = 3;
  img.height = 2;
  for (int i = 0; i < 18; ++i) img.pixels.push_back(static_cast<uint8_t>(i * 14));
  return img;
}

std::vector<uint8_t> p6Of(const RgbImage& img) {
  std::vector<uint8_t> b = bytesOf("P6\n# a comment\n" + std::to_string(img.width) + " " + std::to_string(img.height) +
                                   "\n255\n");
  b.insert(b.end(), img.pixels.begin(), img.pixels.end());
  return b;
}

TEST(PpmReader, ReadsBinaryAndPlainImages) {
  const RgbImage img = smallImage();
  auto binary = readImage(p6Of(img), "a.ppm");
  ASSERT_TRUE(binary) << binary.error();
  EXPECT_EQ(binary->width, 3u);
  EXPECT_EQ(binary->height, 2u);
  EXPECT_EQ(binary->pixels, img.pixels);

  // Comments wherever netpbm allows them (one straight after the maxval
  // ends the header with its line), and numbers with leading zeros.
  for (const char* header :
       {"P6 3#w\n2 255\n", "P6 3 2 255# comment\n", "P6 3 2 255#\r", "P6 0000000000003 002 000000000255\n"}) {
    SCOPED_TRACE(header);
    std::vector<uint8_t> bytes = bytesOf(header);
    bytes.insert(bytes.end(), img.pixels.begin(), img.pixels.end());
    auto read = readImage(bytes, "c.ppm");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->pixels, img.pixels);
  }

  std::string plain = "P3 3 2 255\n";
  for (uint8_t v : img.pixels) plain += std::to_string(v) + (v % 3 ? " " : "\n");
  auto text = readImage(bytesOf(plain), "a.ppm");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->pixels, img.pixels);
}

TEST(PpmReader, ScalesOtherMaxvals) {
  // maxval 15: 15 -> 255, 0 -> 0, 8 -> 136 (rounded); 16-bit samples most significant byte first.
  auto small = readImage(bytesOf("P3 1 1 15 15 0 8"), "m.ppm");
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->pixels, (std::vector<uint8_t>{255, 0, 136}));
  std::vector<uint8_t> wide = bytesOf("P6 1 1 65535\n");
  for (uint8_t b : {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00}) wide.push_back(b);
  auto big = readImage(wide, "w.ppm");
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->pixels, (std::vector<uint8_t>{255, 0, 128}));
}

struct BadImage {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* want;  // part of the message
};

std::vector<BadImage> badPpms() {
  std::vector<uint8_t> truncated = p6Of(smallImage());
  truncated.pop_back();
  return {
      {"no header", bytesOf("P6"), "truncated PPM"},
      {"width not a number", bytesOf("P6 x 2 255\n"), "width is not a number"},
      {"height missing", bytesOf("P6 3"), "before the height"},
      {"glued fields", bytesOf("P6 3x2 255\n"), "width is not a number"},
      {"zero width", bytesOf("P6 0 2 255\n"), "no pixels (0x2)"},
      {"maxval 0", bytesOf("P6 1 1 0\n\x01\x02\x03"), "maxval 0 is not in 1..65535"},
      {"maxval too big", bytesOf("P6 1 1 65536\n"), "maxval 65536"},
      {"too wide", bytesOf("P6 20001 1 255\n"), "20001x1 image exceeds the 20000-pixel side limit"},
      {"too many pixels", bytesOf("P6 10000 10000 255\n"), "exceeds the 50000000-pixel limit"},
      {"absurd digits", bytesOf("P6 99999999999 1 255\n"), "too many digits"},
      {"raster truncated", truncated, "17 bytes of pixel data, 18 expected for 3x2"},
      {"no raster", bytesOf("P6 1 1 255"), "no pixel data"},
      {"comment after the maxval, no raster", bytesOf("P6 1 1 255# to the end"), "no pixel data"},
      {"plain sample above maxval", bytesOf("P3 1 1 7 1 2 8"), "sample 8 exceeds maxval 7"},
      {"plain samples missing", bytesOf("P3 1 1 255 1 2"), "truncated PPM"},
      {"binary sample above maxval", bytesOf("P6 1 1 7\n\x01\x02\x08"), "sample 8 exceeds maxval 7"},
      // A header's promise is checked against the bytes there before any row is set up.
      {"big header, no raster", bytesOf("P6 7071 7071 255\n"), "0 bytes of pixel data, 149997123 expected for 7071x7071"},
      {"big 16-bit header, short raster", bytesOf("P6 7000 7000 65535\n\x01\x02"),
       "2 bytes of pixel data, 294000000 expected for 7000x7000"},
      {"big plain header, no text", bytesOf("P3 7071 7071 255\n1 2 3"), "at least 299994245 needed for 7071x7071"},
  };
}

TEST(PpmReader, RefusesMalformedFiles) {
  for (const BadImage& c : badPpms()) {
    SCOPED_TRACE(c.name);
    auto r = readImage(c.bytes, "bad.ppm");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.want), std::string::npos) << r.error();
    EXPECT_EQ(r.error().rfind("bad.ppm: ", 0), 0u) << r.error();
  }
}

std::vector<uint8_t> pngOf(const RgbImage& img) {
  auto png = picture::encodePng(img);
  EXPECT_TRUE(png) << png.error();
  return png ? *png : std::vector<uint8_t>{};
}

// A chunk with its length and CRC, as a PNG file holds it.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  be32(static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG whose header claims the given size, with an empty data chunk: the
// reader must refuse it before it looks at the data.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height, uint8_t interlace = 0) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  for (uint8_t b : {uint8_t{8}, uint8_t{2}, uint8_t{0}, uint8_t{0}, interlace}) ihdr.push_back(b);  // 8-bit RGB
  appendChunk(out, "IHDR", ihdr);
  appendChunk(out, "IDAT", {});
  appendChunk(out, "IEND", {});
  return out;
}

TEST(PngReader, ReadsWhatTheWriterWrote) {
  const RgbImage img = smallImage();
  auto r = readImage(pngOf(img), "a.png");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->width, 3u);
  EXPECT_EQ(r->height, 2u);
  EXPECT_EQ(r->pixels, img.pixels);
}

void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// A one-row PNG of any colour type, written by libpng itself.
std::vector<uint8_t> pngRow(int colourType, int depth, uint32_t width, std::vector<uint8_t> row,
                            const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& alphas = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &appendBytes, nullptr);
  png_set_IHDR(png, info, width, 1, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(PngReader, ConvertsEveryLayoutToRgbOnWhite) {
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"grey", pngRow(PNG_COLOR_TYPE_GRAY, 8, 2, {0, 200}), {0, 0, 0, 200, 200, 200}},
      // Alpha over white: clear is white, half-covered 100 gives 177.
      {"grey with alpha", pngRow(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, {0, 0, 0, 255, 100, 128}),
       {255, 255, 255, 0, 0, 0, 177, 177, 177}},
      {"16-bit rgb", pngRow(PNG_COLOR_TYPE_RGB, 16, 1, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}), {255, 128, 0}},
      {"palette with a clear entry",
       pngRow(PNG_COLOR_TYPE_PALETTE, 8, 2, {0, 1}, {{10, 20, 30}, {40, 50, 60}}, {255, 0}),
       {10, 20, 30, 255, 255, 255}},
      {"1-bit grey", pngRow(PNG_COLOR_TYPE_GRAY, 1, 3, {0xA0}), {255, 255, 255, 0, 0, 0, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.png.empty());
    auto r = readImage(c.png, "layout.png");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->height, 1u);
    EXPECT_EQ(r->pixels, c.want);
  }
}

// Every colour type, depth, transparency and interlacing reads as the same
// 8-bit RGB picture, row by row as qvprint reads it.
TEST(PngReader, EveryLayoutReadsAsItsRgbPicture) {
  for (const test::PngKind& kind : test::pngKinds(23, 17)) {
    SCOPED_TRACE(kind.name);
    ASSERT_FALSE(kind.png.empty());
    auto r = readImage(kind.png, "kind.png");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->width, 23u);
    EXPECT_EQ(r->height, 17u);
    EXPECT_EQ(r->pixels, kind.rgb.pixels);
  }
}

// A damaged row is found where it is read, named, and stays an error.
TEST(PngReader, ADamagedRowFailsTheRowAndEveryOneAfter) {
  RgbImage img = smallImage();
  std::vector<uint8_t> png = pngOf(img);
  // The image data chunk follows the 33 bytes of signature and header; damage its zlib stream.
  const std::vector<uint8_t> idat{'I', 'D', 'A', 'T'};
  auto at = std::search(png.begin(), png.end(), idat.begin(), idat.end());
  ASSERT_NE(at, png.end());
  at[6] ^= 0xFF;
  auto source = openPng(ByteInput::fromMemory(png), "damaged.png");
  ASSERT_TRUE(source) << source.error();  // the header is sound
  std::vector<uint8_t> row(9);
  Status first = (*source)->readRow(row.data());
  Status second = first ? (*source)->readRow(row.data()) : first;
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().rfind("damaged.png: ", 0), 0u) << second.error();
  EXPECT_FALSE((*source)->readRow(row.data()));
}

TEST(PngReader, RefusesMalformedFiles) {
  const std::vector<uint8_t> good = pngOf(smallImage());
  std::vector<uint8_t> badCrc = good;
  badCrc[29] ^= 0x01;  // inside the IHDR's CRC
  std::vector<uint8_t> badSignature = good;
  badSignature[1] = 'Q';
  const std::vector<BadImage> cases = {
      {"signature only", {good.begin(), good.begin() + 8}, "truncated PNG"},
      {"cut inside the header", {good.begin(), good.begin() + 20}, "truncated PNG"},
      {"cut before the end", {good.begin(), good.end() - 20}, "a.png: "},
      {"header CRC wrong", badCrc, "bad PNG"},
      {"not an image at all", badSignature, "not a PNG or PPM"},
      {"too wide", pngClaiming(30000, 1), "30000x1 image exceeds the 20000-pixel side limit"},
      {"too many pixels", pngClaiming(10000, 10000), "exceeds the 50000000-pixel limit"},
      {"no pixels", pngClaiming(0, 5), "a.png: "},
      // Interlaced images are decoded whole: their size is bounded on its own.
      // Deflate packs at most 1032:1, so a few bytes cannot hold millions of pixels.
      {"far too little data for its size", pngClaiming(5000, 3000),
       "bytes left cannot hold the 5000x3000 image's 45003000 bytes of data"},
      {"interlaced and too big to hold", pngClaiming(4000, 4000, 1),
       "interlaced 4000x4000 PNG needs 48000000 bytes decoded whole, over the 41943040-byte limit"},
  };
  for (const BadImage& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readImage(c.bytes, "a.png");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.want), std::string::npos) << r.error();
  }
}

// An 8-bit RGB or RGBA PNG put together by hand, so that its filters, its
// image data chunks and what follows them can be chosen and damaged.
struct HandPng {
  uint32_t width = 9, height = 6;
  size_t channels = 3;                    // RGB or RGBA
  std::vector<uint8_t> filters{0};        // row y uses filters[y % size]
  size_t idatBytes = 1u << 16;            // zlib stream bytes per data chunk
  std::vector<uint8_t> extraData;         // inflated bytes past the last row
  int cutRows = 0;                        // rows left out of the stream
  uint8_t levels = 0xFF;                  // a mask on the samples: few levels, many ties between predictors

  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> p(size_t{width} * height * channels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 37 + i / 11 * 101) ^ (i >> 3)) & levels;
    return p;
  }

  // Each row behind its filter byte, filtered as the format defines it.
  std::vector<uint8_t> filtered() const {
    const std::vector<uint8_t> p = pixels();
    const size_t n = size_t{width} * channels, bpp = channels;
    std::vector<uint8_t> out;
    std::vector<uint8_t> zero(n, 0);
    for (uint32_t y = 0; y + cutRows < height; ++y) {
      const uint8_t* row = p.data() + y * n;
      const uint8_t* up = y ? row - n : zero.data();
      const uint8_t f = filters[y % filters.size()];
      out.push_back(f);
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        const int predictor[] = {0, a, b, (a + b) / 2, paeth};
        out.push_back(static_cast<uint8_t>(row[i] - (f < 5 ? predictor[f] : 0)));
      }
    }
    out.insert(out.end(), extraData.begin(), extraData.end());
    return out;
  }

  std::vector<uint8_t> zlibStream() const {
    const std::vector<uint8_t> raw = filtered();
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(size);
    EXPECT_EQ(compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    z.resize(size);
    return z;
  }

  // The file up to its last image data chunk.
  std::vector<uint8_t> head(const std::vector<uint8_t>& z) const {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
      for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
    const uint8_t colourType = channels == 4 ? 6 : 2;
    for (uint8_t b : {uint8_t{8}, colourType, uint8_t{0}, uint8_t{0}, uint8_t{0}}) ihdr.push_back(b);
    appendChunk(out, "IHDR", ihdr);
    for (size_t at = 0; at < z.size(); at += idatBytes)
      appendChunk(out, "IDAT", {z.begin() + at, z.begin() + std::min(z.size(), at + idatBytes)});
    return out;
  }

  std::vector<uint8_t> file() const {
    std::vector<uint8_t> out = head(zlibStream());
    appendChunk(out, "IEND", {});
    return out;
  }

  // The same pixels as libpng's own road reads them: interlaced.
  RgbImage expected() const {
    picture::PngLayout layout;
    layout.type = channels == 4 ? picture::PngLayout::Type::Rgba : picture::PngLayout::Type::Rgb;
    layout.interlaced = true;
    auto png = picture::encodePng(width, height, layout, pixels());
    EXPECT_TRUE(png);
    auto image = readImage(*png, "interlaced.png");
    EXPECT_TRUE(image) << image.error();
    return image ? *image : RgbImage{};
  }
};

// Plain 8-bit RGB and RGBA, a photo's layouts, read their data past
// libpng: every filter, alone and mixed, and the stream cut into chunks of
// any size read as libpng reads the same pixels.
TEST(PngReader, APhotosLayoutReadsUnderEveryFilterAndChunking) {
  const std::vector<std::vector<uint8_t>> filterRuns{{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}};
  std::vector<HandPng> cases;
  for (size_t channels : {3, 4})
    for (const std::vector<uint8_t>& filters : filterRuns)
      for (size_t idatBytes : {size_t{1}, size_t{7}, size_t{1} << 16})
        for (uint8_t levels : {0xFF, 0x03}) {
          HandPng hand;
          hand.channels = channels;
          hand.filters = filters;
          hand.idatBytes = idatBytes;
          hand.levels = levels;
          hand.width = levels == 0xFF ? 9 : 40;
          cases.push_back(hand);
        }
  for (const HandPng& hand : cases) {
    SCOPED_TRACE(::testing::Message() << hand.channels << " channels, filter " << int(hand.filters[0]) << " of "
                                      << hand.filters.size() << ", " << hand.idatBytes << "-byte chunks, levels "
                                      << int(hand.levels));
    auto r = readImage(hand.file(), "hand.png");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->pixels, hand.expected().pixels);
  }
}

// Damage in the image data or after it is refused with the file named, as
// libpng would refuse it; what libpng passes over is passed over.
TEST(PngReader, APhotosLayoutRefusesDamagedDataAndTrailers) {
  const HandPng plain;
  const std::vector<uint8_t> z = plain.zlibStream();
  auto withTail = [&](const std::vector<uint8_t>& stream, auto addTail) {
    std::vector<uint8_t> out = plain.head(stream);
    addTail(out);
    return out;
  };
  auto iend = [](std::vector<uint8_t>& out) { appendChunk(out, "IEND", {}); };
  std::vector<uint8_t> badIdatCrc = plain.file();
  badIdatCrc[badIdatCrc.size() - 13] ^= 0x01;  // the last byte of the data chunk's CRC
  std::vector<uint8_t> badAdler = z;
  badAdler.back() ^= 0x01;
  std::vector<uint8_t> otherMethod = z;
  otherMethod[0] = 0x77;  // method 7, a 32 KiB window; 0x09 keeps the header check
  otherMethod[1] = 0x09;
  HandPng badFilter = plain;
  badFilter.filters = {0, 5};
  HandPng shortStream = plain;
  shortStream.cutRows = 1;
  HandPng extra = plain;
  extra.extraData.assign(40, 7);
  std::vector<uint8_t> badIendCrc = plain.file();
  badIendCrc.back() ^= 1;
  std::vector<uint8_t> cutInIend = plain.file();
  cutInIend.resize(cutInIend.size() - 2);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* want;  // part of the message, or nullptr when the file reads
  };
  const Case cases[] = {
      {"data chunk's CRC wrong", badIdatCrc, "hand.png: bad PNG: IDAT: CRC error"},
      {"stream's checksum wrong", withTail(badAdler, iend), "hand.png: bad PNG: IDAT: incorrect data check"},
      {"stream of another compression method", withTail(otherMethod, iend),
       "hand.png: bad PNG: IDAT: unknown compression method"},
      {"stream cut off", withTail({z.begin(), z.end() - 9}, iend), "hand.png: bad PNG: not enough image data"},
      {"stream ends a row short", shortStream.file(), "hand.png: bad PNG: not enough image data"},
      {"filter type 5", badFilter.file(), "hand.png: bad PNG: bad adaptive filter value"},
      {"unknown critical chunk after the data", withTail(z, [&](auto& out) {
         appendChunk(out, "QVXX", {1, 2});
         iend(out);
       }),
       "hand.png: bad PNG: QVXX: out of place"},
      {"file cut inside IEND", cutInIend, "hand.png: truncated PNG"},
      {"no IEND", withTail(z, [](auto&) {}), "hand.png: truncated PNG"},
      {"IEND's CRC wrong", badIendCrc, "hand.png: bad PNG: IEND: CRC error"},
      {"ancillary chunk with a bad CRC after the data", withTail(z, [&](auto& out) {
         appendChunk(out, "tEXt", {'a', 0, 'b'});
         out.back() ^= 1;
         iend(out);
       }),
       nullptr},
      {"empty data chunk after the stream's end", withTail(z, [&](auto& out) {
         appendChunk(out, "IDAT", {});
         iend(out);
       }),
       nullptr},
      {"bytes inflated past the last row", extra.file(), nullptr},
  };
  const std::vector<uint8_t> want = plain.expected().pixels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readImage(c.bytes, "hand.png");
    if (!c.want) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->pixels, want);
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.want), std::string::npos) << r.error();
  }
}

// Every cut of a sound file, and every single flipped byte of its header, is
// refused or read, never read past its end (the sanitizer build watches).
TEST(ImageReaders, SurviveEveryTruncationAndHeaderDamage) {
  for (const std::vector<uint8_t>& whole : {p6Of(smallImage()), pngOf(smallImage())}) {
    for (size_t n = 0; n < whole.size(); ++n) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      auto r = readImage(cut, "cut");
      EXPECT_FALSE(r) << "read a file cut to " << n << " of " << whole.size() << " bytes";
    }
    for (size_t i = 0; i < std::min<size_t>(whole.size(), 40); ++i)
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<uint8_t> damaged = whole;
        damaged[i] ^= flip;
        auto r = readImage(damaged, "damaged");
        if (r) {
          EXPECT_EQ(r->pixels.size(), size_t{r->width} * r->height * 3);
        }
      }
  }
}

// The check before printing walks a PNG's chunks without decoding them,
// passing over chunks larger than its read buffer; a file cut anywhere fails
// with where it ends, a sound one passes.
TEST(ImageFile, CheckFindsAPngCutShort) {
  const std::string dir = ::testing::TempDir() + "/qvprint_image_check";
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> plain = pngOf(smallImage());
  // The header is read up to the image data; what follows is only walked.
  constexpr size_t kIendBytes = 12;
  constexpr size_t kBigChunkData = 700 * 1024;
  std::vector<uint8_t> big(plain.begin(), plain.end() - kIendBytes);
  const size_t bigAt = big.size();
  appendChunk(big, "prVt", std::vector<uint8_t>(kBigChunkData, 0x5A));
  const size_t bigEnd = big.size();
  big.insert(big.end(), plain.end() - kIendBytes, plain.end());
  std::vector<uint8_t> withTrailer = big;
  withTrailer.insert(withTrailer.end(), {'t', 'a', 'i', 'l'});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string want;  // empty: the check passes
  };
  const std::vector<Case> cases = {
      {"sound", plain, ""},
      {"sound, with a chunk larger than the read buffer", big, ""},
      {"sound, with bytes after IEND", withTrailer, ""},
      {"cut inside the large chunk", {big.begin(), big.begin() + bigEnd - 5},
       "truncated PNG: chunk prVt at byte " + std::to_string(bigAt) + " runs to byte " + std::to_string(bigEnd) +
           ", past the end of the " + std::to_string(bigEnd - 5) + "-byte file"},
      {"cut after the large chunk", {big.begin(), big.begin() + bigEnd},
       "truncated PNG: the file ends at byte " + std::to_string(bigEnd) + " without an IEND chunk"},
      {"IEND cut short", {big.begin(), big.end() - 2},
       "truncated PNG: chunk IEND at byte " + std::to_string(big.size() - kIendBytes)},
      {"cut inside a chunk header", {big.begin(), big.begin() + bigEnd + 3},
       "truncated PNG: the file ends at byte " + std::to_string(bigEnd + 3) + " without an IEND chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/check.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    Status s = checkImageFile(path);
    if (c.want.empty()) {
      EXPECT_TRUE(s) << s.error();
      continue;
    }
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().rfind(path + ": " + c.want, 0), 0u) << s.error();
  }
  std::filesystem::remove_all(dir);
}

TEST(ImageFile, NamesTheFileThatCannotBeRead) {
  const std::string dir = ::testing::TempDir() + "/qvprint_image_file";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/empty.png").close();
  for (const auto& [path, want] : std::vector<std::pair<std::string, std::string>>{
           {dir + "/missing.png", "no such file"},
           {dir, "not a regular file"},
           {dir + "/empty.png", "not a PNG or PPM"}}) {
    SCOPED_TRACE(path);
    auto r = readImageFile(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind(path + ": ", 0), 0u) << r.error();
    EXPECT_NE(r.error().find(want), std::string::npos) << r.error();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv::qvprint
