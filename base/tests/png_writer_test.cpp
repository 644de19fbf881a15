// The one PNG writer: what it writes reads back as the pixels given, what it
// refuses it refuses before libpng sees it, and a file appears only whole.
#include "picture/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv::picture {
namespace {

namespace fs = std::filesystem;

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// libpng's own reader, in the layout the bytes were written in.
Decoded decode(const std::vector<uint8_t>& png, PngColour colour) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return d;
  image.format = colour == PngColour::Rgba ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  d.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr)) return {};
  d.width = image.width;
  d.height = image.height;
  return d;
}

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + i / 7);
  return v;
}

TEST(PngWriter, PixelsReadBackInEachLayout) {
  for (PngColour colour : {PngColour::Rgb, PngColour::Rgba}) {
    SCOPED_TRACE(static_cast<int>(colour));
    const uint32_t w = 13, h = 5;
    const std::vector<uint8_t> pixels = pattern(size_t{w} * h * static_cast<size_t>(colour));
    Expected<std::vector<uint8_t>> png = encodePng(w, h, colour, pixels);
    ASSERT_TRUE(png) << png.error();
    const Decoded d = decode(*png, colour);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.pixels, pixels);
    // The same pixels always give the same bytes.
    EXPECT_EQ(*encodePng(w, h, colour, pixels), *png);
  }
}

TEST(PngWriter, RefusesEmptyAndInconsistentPictures) {
  const std::vector<uint8_t> twelve(12);
  struct Case {
    const char* what;
    uint32_t width, height;
    PngColour colour;
    size_t bytes;
  };
  const Case cases[] = {
      {"no width", 0, 4, PngColour::Rgb, 0},
      {"no height", 4, 0, PngColour::Rgb, 0},
      {"too few bytes", 2, 2, PngColour::Rgb, 11},
      {"too many bytes", 2, 2, PngColour::Rgb, 13},
      {"RGB bytes called RGBA", 2, 2, PngColour::Rgba, 12},
      // width * height * 4 wraps to 12 in 32 bits.
      {"a size that wraps", 0x40000003u, 1, PngColour::Rgba, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> pixels(c.bytes);
    Expected<std::vector<uint8_t>> png = encodePng(c.width, c.height, c.colour, pixels);
    ASSERT_FALSE(png);
    EXPECT_NE(png.error().find("empty or inconsistent"), std::string::npos) << png.error();
  }
}

// Layouts the format does not have are refused with libpng's reason, and a
// 16-bit layout counts two bytes a sample (the other layouts are read back
// by the image reader's tests).
TEST(PngWriter, RefusesLayoutsTheFormatLacks) {
  using Type = PngLayout::Type;
  struct Case {
    const char* what;
    Type type;
    uint8_t depth;
    size_t bytes;
    const char* error;
  };
  const Case cases[] = {
      {"a 16-bit palette", Type::Palette, 16, 8, "PNG encoding failed"},
      {"2-bit RGB", Type::Rgb, 2, 12, "PNG encoding failed"},
      {"3-bit grey", Type::Grey, 3, 4, "PNG encoding failed"},
      {"16-bit grey given one byte a sample", Type::Grey, 16, 4, "empty or inconsistent"},
      {"an unknown colour type", static_cast<Type>(5), 8, 4, "colour type 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngLayout layout;
    layout.type = c.type;
    layout.depth = c.depth;
    layout.palette.assign(2, {0, 0, 0});
    const std::vector<uint8_t> samples(c.bytes);
    Expected<std::vector<uint8_t>> png = encodePng(2, 2, layout, samples);
    ASSERT_FALSE(png);
    EXPECT_NE(png.error().find(c.error), std::string::npos) << png.error();
  }
  PngLayout grey16;
  grey16.type = Type::Grey;
  grey16.depth = 16;
  EXPECT_TRUE(encodePng(2, 2, grey16, std::vector<uint8_t>(8)));
}

class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("picture-png-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(PngFile, WrittenWholeUnderItsNameAndNothingElse) {
  const RgbImage image{3, 2, pattern(18)};
  const std::string path = (dir_ / "page.png").string();
  {
    // An older file of that name is replaced.
    std::ofstream(path) << "old";
  }
  ASSERT_TRUE(writePngFile(image, path));
  EXPECT_EQ(entries(), std::vector<std::string>{"page.png"});
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, *encodePng(image));
}

TEST_F(PngFile, FailureLeavesNoFile) {
  struct Case {
    const char* what;
    RgbImage image;
    std::string path;
  };
  const Case cases[] = {
      {"missing folder", RgbImage{3, 2, pattern(18)}, (dir_ / "no" / "page.png").string()},
      {"inconsistent picture", RgbImage{3, 2, pattern(17)}, (dir_ / "page.png").string()},
      {"a folder in the way", RgbImage{3, 2, pattern(18)}, dir_.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status s = writePngFile(c.image, c.path);
    EXPECT_FALSE(s);
    EXPECT_NE(s.error().find(c.path), std::string::npos) << s.error();
    EXPECT_TRUE(entries().empty());
  }
}

}  // namespace
}  // namespace qv::picture
