// Seeds of the skin fuzz target: a page with objects of every kind and its
// background and picture bitmaps, one with a base section and the common
// section's rectangle, and the shapes of the sizes a page is made of.
#include <cstdint>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A 24-bit bottom-up DIB of a diagonal gradient, as a bitmap resource holds it.
std::vector<uint8_t> dib(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b;
  put32(b, 40);
  put32(b, width);
  put32(b, height);
  put16(b, 1);
  put16(b, 24);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      b.push_back(static_cast<uint8_t>(x * 255 / width));
      b.push_back(static_cast<uint8_t>(y * 255 / height));
      b.push_back(static_cast<uint8_t>(128));
    }
    for (uint32_t pad = width * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

std::vector<uint8_t> input(const std::string& configure, const std::vector<std::vector<uint8_t>>& bitmaps) {
  std::vector<uint8_t> b(configure.begin(), configure.end());
  b.push_back(0);
  for (const auto& bitmap : bitmaps) {
    put32(b, static_cast<uint32_t>(bitmap.size()));
    b.insert(b.end(), bitmap.begin(), bitmap.end());
  }
  return b;
}

const std::string kPage =
    "[DLG_COMMON]\r\nDLG_RECT = 0,0,480,320\r\n"
    "[PAGE]\r\nCAPTION = Welcome\r\nBACK_BMP = BMP_0\r\nSTRETCH_BACK_BMP = 1\r\nNUM_OF_OBJ = 9\r\n"
    "OBJ_0 = STATIC.TITLE\r\nOBJ_1 = BITMAP.LOGO\r\nOBJ_2 = BUTTON.NEXT\r\nOBJ_3 = LINK.WEB\r\n"
    "OBJ_4 = LINE.TOP\r\nOBJ_5 = RECTANGLE.FRAME\r\nOBJ_6 = GROUP_BOX.OPTIONS\r\nOBJ_7 = GRADIENTRECT.BAND\r\n"
    "OBJ_8 = EDGE.BOTTOM\r\n"
    "[STATIC.TITLE]\r\nNAME = Welcome to the setup\r\nPOSITION = 20,20\r\nFONT = FONT.TITLE\r\nSHOW = 1\r\n"
    "TEXT_ALIGN_CENTER = 1\r\nCOLOR = 10,20,30\r\n"
    "[FONT.TITLE]\r\nLF_FACENAME = Arial\r\nLF_HEIGHT = 18\r\nLF_BOLD = 1\r\n"
    "[BITMAP.LOGO]\r\nNAME = BMP_1\r\nPOSITION = 300,20\r\nTRANS_COLOR = 255,255,255\r\nSHOW = 1\r\n"
    "[BUTTON.NEXT]\r\nNAME = Next\r\nPOSITION = 380,280\r\nSIZE = 80,24\r\nSHOW = 1\r\n"
    "[LINK.WEB]\r\nNAME = Visit us\r\nPOSITION = 20,280\r\nSHOW = 1\r\nHI_COLOR = 0,0,255\r\n"
    "[LINE.TOP]\r\nPOSITION = 0,60\r\nSIZE = 480,2\r\nCOLOR = 230,160,40\r\n"
    "[RECTANGLE.FRAME]\r\nPOSITION = 10,70\r\nSIZE = 200,100\r\nLINE_WIDTH = 2\r\n"
    "[GROUP_BOX.OPTIONS]\r\nNAME = Options\r\nPOSITION = 220,70\r\nSIZE = 200,100\r\nBACK_COLOR = 236,236,228\r\n"
    "[GRADIENTRECT.BAND]\r\nPOSITION = 0,180\r\nSIZE = 480,20\r\nSTART_COLOR = 40,70,140\r\n"
    "[EDGE.BOTTOM]\r\nPOSITION = 0,270\r\nSIZE = 480,2\r\n";

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  seeds.write("page", input(kPage, {dib(48, 32), dib(20, 20)}));
  seeds.write("page_without_bitmaps", input(kPage, {}));
  seeds.write("base_page",
              input("[BASE]\r\nBACK_BMP = BMP_0\r\nNUM_OF_OBJ = 1\r\nOBJ_0 = STATIC.ONE\r\n"
                    "[PAGE]\r\nBASE_ON = BASE\r\nDLG_POS_TYPE = FREE\r\nBLOCK_CANCEL = 1\r\n"
                    "[STATIC.ONE]\r\nBASE_ON = STATIC.ONE\r\nNAME = loop\r\n",
                    {dib(7, 5)}));
  seeds.write("bitmap_sized_page", input("[PAGE]\r\nBACK_BMP = BMP_0\r\n", {dib(64, 40)}));
  seeds.write("empty", input("", {}));
  return seeds.finish();
}
