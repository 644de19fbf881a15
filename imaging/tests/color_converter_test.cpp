// The band image and its colour converter: which table a page converts
// with (read back from the tagged colour data), creation once per page,
// retry after a failure, and what reaches the raster.
#include "colour/color_converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "colour/rgb_image_32.h"
#include "support/color_test_support.h"
#include "trace/trace_monitor_base.h"

namespace qv::imaging::color_converter_test {
namespace {

using testing::Loaded_Color_Data;
using testing::Recording_Raster;

constexpr DWORD Draft = 0, Normal = 1, Best = 3;
constexpr DWORD PHOTO = 0, GRAPHIC = 1, BUSINESS = 2;
constexpr DWORD Plain = 0, Glossy = 2;

// Which table a converted pixel came from, as the tagged data encodes it.
struct Tag {
  LONG k0, k1, k2, k3, k4;
};
BYTE withinTag(const Tag& t) { return BYTE(1 + (((t.k1 * 2 + t.k2) * 4 + t.k3) * 2 + t.k4)); }

std::vector<BYTE> pixels(DWORD n, BYTE r, BYTE g, BYTE b) {
  std::vector<BYTE> px;
  for (DWORD i = 0; i < n; ++i) px.insert(px.end(), {r, g, b});
  return px;
}

class ColorConverterTest : public ::testing::Test {
 protected:
  Loaded_Color_Data standard_{testing::Tagged_Color_Data_Path(false)};
  Loaded_Color_Data seven_{testing::Tagged_Color_Data_Path(true)};
  void SetUp() override {
    ASSERT_TRUE(standard_.ok()) << testing::Tagged_Color_Data_Path(false);
    ASSERT_TRUE(seven_.ok()) << testing::Tagged_Color_Data_Path(true);
  }
};

TEST_F(ColorConverterTest, PageConvertsWithTheSelectedTable) {
  struct Case {
    const char* name;
    ModelId model;
    DWORD mode;
    Inkset inkset;
    DWORD media, quality, doc;
    Tag want;
    DWORD planes;
  };
  const Case kCases[] = {
      {"photo, mode 2: table 0 with class 0", ModelId::kd, 2, Inkset::CMYK, Glossy, Best, PHOTO, {2, 2, 0, 3, 0}, 4},
      {"graphic, mode 2: table 1 with class 1", ModelId::kd, 2, Inkset::CMYK, Glossy, Best, GRAPHIC,
       {2, 2, 1, 3, 1}, 4},
      {"business, normal, plain, CMYK: quality class 0", ModelId::kf, 1, Inkset::CMYK, Plain, Normal, BUSINESS,
       {2, 0, 0, 0, 1}, 4},
      {"the same with CMYKcm: quality class 1", ModelId::kf, 1, Inkset::CMYKcm, Plain, Normal, BUSINESS,
       {3, 0, 0, 1, 1}, 6},
      {"black: grey curve", ModelId::kd, 0, Inkset::Black, Glossy, Draft, PHOTO, {0, 2, 1, 0, 0}, 1},
      {"CMY draft", ModelId::kd, 1, Inkset::CMY, Plain, Draft, GRAPHIC, {1, 0, 0, 0, 1}, 3},
      {"rj: business, normal, plain, CMYK stays class 1", ModelId::rj, 1, Inkset::CMYK, Plain, Normal, BUSINESS,
       {2, 0, 0, 1, 1}, 4},
      {"rn: mode 0 graphic, class 1 in both", ModelId::rn, 0, Inkset::CMYK, Glossy, Best, GRAPHIC,
       {2, 2, 1, 3, 1}, 4},
      {"rh: seven inks, key 1", ModelId::rh, 1, Inkset::CMYK, Glossy, Best, PHOTO, {1, 2, 0, 3, 0}, 7},
      {"rh: normal plain graphic black: class 0", ModelId::rh, 1, Inkset::Black, Plain, Normal, GRAPHIC,
       {0, 0, 0, 0, 1}, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ModelDescriptor& m = model(c.model);
    const auto& data = m.colorTables.sevenInkLut ? seven_ : standard_;
    // rh's inkset 2 is its seven-ink set.
    Recording_Raster raster(c.inkset, 16);
    const auto px = pixels(5, 255, 255, 255);
    RGB_Image_32 image(m, 5, 1, 15, px.data());
    image.Set_Color_Mode(c.mode);
    ASSERT_EQ(image.Create_Converter(c.media, &raster, data.resource(), c.quality, c.doc), kConverterReady);
    ASSERT_EQ(image.Convert_Row(0, 3), 0u);
    ASSERT_EQ(raster.last_plane_count, c.planes);
    EXPECT_EQ(raster.last_start, 3u);
    EXPECT_EQ(raster.last_count, 5u);
    EXPECT_EQ(raster.planes[0], std::vector<BYTE>(5, withinTag(c.want)));
    if (c.planes > 1) {
      EXPECT_EQ(raster.planes[1][0], 100 + c.want.k0);
    }
    for (DWORD p = 2; p < c.planes; ++p) EXPECT_EQ(raster.planes[p][0], 200 + p);
  }
}

TEST_F(ColorConverterTest, LaterBandsKeepTheFirstBandsTables) {
  Recording_Raster raster(Inkset::CMYK, 16);
  const auto px = pixels(4, 255, 255, 255);
  RGB_Image_32 image(model(ModelId::kd), 4, 1, 12, px.data());
  image.Set_Color_Mode(2);
  ASSERT_EQ(image.Create_Converter(Glossy, &raster, standard_.resource(), Best, GRAPHIC), kConverterReady);
  const Color_Converter* first = image.Converter();
  image.Rebind(4, 1, 12, px.data());
  EXPECT_EQ(image.Color_Mode(), 1u);
  image.Set_Color_Mode(0);
  ASSERT_EQ(image.Create_Converter(Plain, &raster, standard_.resource(), Draft, PHOTO), kConverterReady);
  EXPECT_EQ(image.Converter(), first);
  image.Convert_Row(0, 0);
  EXPECT_EQ(raster.planes[0][0], withinTag({2, 2, 1, 3, 1}));
}

// A page whose tables cannot be found gets no converter; each band asks
// again, and nothing is stored.
TEST_F(ColorConverterTest, FailedConverterIsRetriedAtTheNextBand) {
  auto bad = testing::Make_Color_Block({4, 6, 2, 4}, [](DWORD) -> DWORD { return 19652; });
  struct Case {
    const char* name;
    ModelId model;
    Inkset inkset;
    Color_Table_Resource table;
    DWORD media;
  };
  const Case kCases[] = {
      {"four key dimensions", ModelId::kd, Inkset::CMYK, testing::View(bad), Plain},
      {"unknown inkset", ModelId::kd, Inkset::Unknown, standard_.resource(), Plain},
      {"media out of range", ModelId::kd, Inkset::CMYK, standard_.resource(), 6},
      {"rh six inks", ModelId::rh, Inkset::CMY, seven_.resource(), Plain},
      {"rh inkset 3", ModelId::rh, Inkset::CMYKcm, seven_.resource(), Plain},
      {"resource cut short", ModelId::kd, Inkset::CMYK, {standard_.resource().data, 5000}, Plain},
      {"no resource", ModelId::kd, Inkset::CMYK, {}, Plain},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Recording_Raster raster(c.inkset, 16);
    const auto px = pixels(4, 0, 0, 0);
    RGB_Image_32 image(model(c.model), 4, 1, 12, px.data());
    for (int band = 0; band < 3; ++band) {
      EXPECT_EQ(image.Create_Converter(c.media, &raster, c.table, Normal, PHOTO), kConverterFailed);
      EXPECT_EQ(image.Converter(), nullptr);
      EXPECT_EQ(image.Convert_Row(0, 0), 1u);
    }
    EXPECT_EQ(raster.calls, 0);
  }
  // Once the tables can be found, the next band gets its converter.
  Recording_Raster raster(Inkset::CMYK, 16);
  const auto px = pixels(4, 0, 0, 0);
  RGB_Image_32 image(model(ModelId::kd), 4, 1, 12, px.data());
  EXPECT_EQ(image.Create_Converter(Plain, &raster, testing::View(bad), Normal, PHOTO), kConverterFailed);
  EXPECT_EQ(image.Create_Converter(Plain, &raster, standard_.resource(), Normal, PHOTO), kConverterReady);
  EXPECT_EQ(image.Convert_Row(0, 0), 0u);
}

TEST_F(ColorConverterTest, RasterAnswersMapToRowResults) {
  struct Case {
    int raster;
    DWORD converter, image;
  };
  const Case kCases[] = {{kStorePlanesStored, kRowStored, 0},
                         {kStorePlanesMissingPlane, kRowMissingPlane, 1},
                         {kStorePlanesRefused, kRowColumnRefused, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.raster);
    Recording_Raster raster(Inkset::CMY, 16);
    raster.answer = c.raster;
    const auto px = pixels(4, 10, 20, 30);
    RGB_Image_32 image(model(ModelId::kd), 4, 2, 12, px.data());
    ASSERT_EQ(image.Create_Converter(Plain, &raster, standard_.resource(), Normal, PHOTO), kConverterReady);
    EXPECT_EQ(image.Converter()->Convert_Row(px.data(), 0, 4), c.converter);
    EXPECT_EQ(image.Convert_Row(0, 0), c.image);
    EXPECT_EQ(image.Convert_Row(2, 0), 1u) << "row past the band";
  }
  Color_Converter unset(model(ModelId::kd), 4);
  EXPECT_EQ(unset.Convert_Row(nullptr, 0, 4), kRowMissingInput);
}

// Real tables: rows of any length convert exactly as the reference does,
// also when a later band is longer than the one the converter was made for,
// and past the engine's 16-bit span.
TEST(ColorConverter, RowsOfAnyLengthMatchTheReference) {
  Loaded_Color_Data data(testing::Color_Data_Path("kd", 1));
  ASSERT_TRUE(data.ok());
  Recording_Raster raster(Inkset::CMYKcm, 0);
  std::vector<BYTE> px(3 * 40000);
  for (size_t i = 0; i < px.size(); ++i) px[i] = BYTE(i * 7 + i / 3);
  RGB_Image_32 image(model(ModelId::kd), 10, 1, 30, px.data());
  ASSERT_EQ(image.Create_Converter(Glossy, &raster, data.resource(), Best, PHOTO), kConverterReady);
  const Color_Converter& conv = *image.Converter();
  for (DWORD length : {10u, 777u, 40000u}) {
    SCOPED_TRACE(length);
    image.Rebind(length, 1, 3 * length, px.data());
    ASSERT_EQ(image.Convert_Row(0, 0), 0u);
    ASSERT_EQ(raster.last_plane_count, 6u);
    std::vector<BYTE> want(6 * size_t(length));
    for (DWORD start = 0; start < length; start += 20000) {
      const DWORD n = std::min<DWORD>(20000, length - start);
      std::vector<BYTE> part(6 * size_t(n));
      Convert_Reference(Lut_Converter_Set::Standard, 3, conv.Table_Slot(), px.data() + 3 * start, part.data(),
                        WORD(n), 0, WORD(n));
      for (int p = 0; p < 6; ++p)
        std::copy(part.begin() + p * n, part.begin() + (p + 1) * n, want.begin() + p * length + start);
    }
    for (int p = 0; p < 6; ++p)
      ASSERT_EQ(raster.planes[p], std::vector<BYTE>(want.begin() + p * length, want.begin() + (p + 1) * length))
          << "plane " << p;
  }
}

// Records the lines a band's trace section would write.
class Recording_Monitor final : public Trace_Monitor_Base {
 public:
  Recording_Monitor(bool enabled, bool imageData) {
    enabled_ = enabled;
    imageData_ = imageData;
  }
  void Text(const char* t) override { lines.push_back(t); }
  void Begin_Section(const char* name) override { lines.push_back(std::string("{") + name); }
  void Value_With_Name(const char* name, LONG v, const char*) override { Value(name, v); }
  void Value(const char* name, LONG v) override { lines.push_back(std::string(name) + "=" + std::to_string(v)); }
  void Byte_Value(const char* name, BYTE v) override { Value(name, v); }
  void Word_Value(const char* name, WORD v) override { Value(name, v); }
  void Dword_Value(const char* name, DWORD v) override { Value(name, LONG(v)); }
  void Data(const char* name, DWORD length, const BYTE*) override {
    lines.push_back(std::string(name) + ":" + std::to_string(length));
  }
  void End_Section() override { lines.push_back("}"); }
  void Open() override {}
  void Indent() override {}
  std::vector<std::string> lines;
};

TEST(RgbImage32, DumpWritesTheBandSection) {
  const auto px = pixels(8, 1, 2, 3);
  RGB_Image_32 image(model(ModelId::kd), 4, 2, 12, px.data());
  Recording_Monitor full(true, true), noData(true, false), off(false, true);
  image.Dump(&full);
  image.Dump(&noData);
  image.Dump(&off);
  image.Dump(nullptr);
  const std::vector<std::string> head = {"{RGB_Image_32::Dump", "Length=4", "Height=2", "Padded_Row_Length=12"};
  auto with = [&](std::vector<std::string> tail) {
    auto all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  EXPECT_EQ(full.lines, with({"Image_Data:24", "}"}));
  EXPECT_EQ(noData.lines, with({"}"}));
  EXPECT_TRUE(off.lines.empty());
}

TEST(RgbImage32, PixelBytesStayInsideTheBand) {
  const std::vector<BYTE> px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  RGB_Image_32 image(model(ModelId::kd), 2, 2, 6, px.data());
  EXPECT_EQ(image.Bytes_Per_Pixel(), 4u);
  EXPECT_EQ(image.Pixel_Byte_0(1, 1), 10);
  EXPECT_EQ(image.Pixel_Byte_1(1, 1), 11);
  EXPECT_EQ(image.Pixel_Byte_2(1, 1), 12);
  EXPECT_EQ(image.Pixel_Byte_3(1, 1), 0) << "no fourth byte in a 3-byte pixel";
  EXPECT_EQ(image.Pixel_Byte_0(2, 0), 0) << "row outside the band";
  EXPECT_EQ(image.Pixel_Byte_0(0, 2), 0) << "column outside the band";
}

}  // namespace
}  // namespace qv::imaging::color_converter_test
