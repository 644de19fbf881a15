// Text in rectangles, edges, lines, masked blits and gradients, probed pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "rescomp/resource_encoders.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/testing/switches.h"
#include "platform/window.h"

namespace drawing_test {
namespace {

using namespace qv::platform;

// A memory context over a white bitmap.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(INT width, INT height) : bitmap(CreateBitmap(width, height, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(Drawing, NegativeHeightsAreCharacterHeights) {
  LOGFONTA f{};
  f.lfHeight = -20;
  std::strcpy(f.lfFaceName, "Arial");
  HFONT character = CreateFontIndirectA(&f);
  f.lfHeight = 20;
  HFONT cell = CreateFontIndirectA(&f);
  Canvas c(10, 10);
  TEXTMETRICA byCharacter{}, byCell{};
  HGDIOBJ old = SelectObject(c.dc, character);
  GetTextMetricsA(c.dc, &byCharacter);
  SelectObject(c.dc, cell);
  GetTextMetricsA(c.dc, &byCell);
  SelectObject(c.dc, old);
  EXPECT_GT(byCharacter.tmHeight, byCell.tmHeight) << "a cell of 20 holds a smaller character than a character of 20";
  LOGFONTA back{};
  ASSERT_EQ(GetObjectA(character, sizeof back, &back), static_cast<INT>(sizeof back));
  EXPECT_EQ(back.lfHeight, -20);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  DeleteObject(character);
  DeleteObject(cell);
}

TEST(Drawing, TheScreenContextIsAsLargeAsTheScreen) {
  ScopedMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
  screen::setScreenSize(800, 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "the windows see the display's size";
  screen::setScreenSize(0, 0);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  DeleteDC(dc);
}

TEST(Drawing, TextMeasuresBreaksCentresAndEndsWithAnEllipsis) {
  Canvas c(400, 200);
  auto measure = [&](const char* text, UINT format, LONG width) {
    RECT r{0, 0, width, 0};
    DrawTextA(c.dc, text, -1, &r, format | DT_CALCRECT);
    return r;
  };
  SIZE one{}, two{};
  GetTextExtentPoint32A(c.dc, "one line", 8, &one);
  GetTextExtentPoint32A(c.dc, "a much longer line", 18, &two);
  // Two lines and no width: the widest line, two line heights.
  const RECT lines = measure("one line\na much longer line", 0, 0);
  EXPECT_EQ(lines.right, two.cx);
  EXPECT_EQ(lines.bottom, 2 * one.cy);
  // Word break keeps words whole within the width.
  const RECT wrapped = measure("alpha beta gamma delta", DT_WORDBREAK, one.cx);
  EXPECT_LE(wrapped.right, one.cx);
  EXPECT_GE(wrapped.bottom, 2 * one.cy);
  // One line regardless of line feeds.
  EXPECT_EQ(measure("one\ntwo", DT_SINGLELINE, 0).bottom, one.cy);
  // Too long for the width: cut with "..." within it.
  const RECT cut = measure("a much longer line", DT_SINGLELINE | DT_END_ELLIPSIS, two.cx / 2);
  EXPECT_LE(cut.right, two.cx / 2);
  // Centred text has as much white on each side (within a pixel).
  RECT box{0, 0, 200, 40};
  SetBkMode(c.dc, TRANSPARENT);
  DrawTextA(c.dc, "W", 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  LONG left = 200, right = -1;
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 200; ++x)
      if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) left = std::min(left, x), right = std::max(right, x);
  ASSERT_GE(right, left);
  EXPECT_LE(std::abs(left - (199 - right)), 2);
}

TEST(Drawing, EtchedEdgesPensAndLines) {
  Canvas c(40, 40);
  RECT r{5, 5, 35, 35};
  ASSERT_TRUE(DrawEdge(c.dc, &r, EDGE_ETCHED, BF_RECT | BF_ADJUST));
  EXPECT_EQ(GetPixel(c.dc, 5, 20), GetSysColor(COLOR_BTNSHADOW)) << "outer left: shadow";
  EXPECT_EQ(GetPixel(c.dc, 6, 20), GetSysColor(COLOR_BTNHIGHLIGHT)) << "inner left: highlight";
  EXPECT_EQ(GetPixel(c.dc, 34, 20), GetSysColor(COLOR_BTNHIGHLIGHT)) << "outer right: highlight";
  EXPECT_EQ(GetPixel(c.dc, 33, 20), GetSysColor(COLOR_BTNSHADOW)) << "inner right: shadow";
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.bottom, 33);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(c.dc, red);
  MoveToEx(c.dc, 10, 20, nullptr);
  LineTo(c.dc, 30, 20);
  SelectObject(c.dc, old);
  EXPECT_EQ(GetPixel(c.dc, 10, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 29, 20), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(c.dc, 30, 20), RGB(255, 0, 0)) << "the end point is not drawn";
  DeleteObject(red);
}

TEST(Drawing, MaskedBlitsCopyWhereTheMaskIsSetAndCanBeMissing) {
  ScopedMachine machine;
  Canvas target(40, 40), source(40, 40);
  RECT all{0, 0, 40, 40};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(source.dc, &all, blue);
  // The mask's top-left quarter (20 x 20) is set.
  HBITMAP mask = CreateBitmap(40, 40, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  for (INT y = 0; y < 40; ++y)
    for (INT x = 0; x < 40; ++x) SetPixel(maskDc, x, y, x < 20 && y < 20 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  ASSERT_TRUE(MaskBlt(target.dc, 0, 0, 40, 40, source.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.dc, 30, 30), RGB(255, 255, 255)) << "the target shows through where the mask is clear";
  EXPECT_EQ(GetPixel(target.dc, 25, 5), RGB(255, 255, 255));
  gdi::setMaskBltMissing(true);
  EXPECT_FALSE(MaskBlt(target.dc, 0, 0, 40, 40, source.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  gdi::setMaskBltMissing(false);
  DeleteObject(mask);
  DeleteObject(blue);
}

// A bitmap read back as 32-bit rows in either order, and what a viewport
// origin moves: a fill lands at the origin plus its own coordinates.
TEST(Drawing, BitmapRowsReadBackInEitherOrderAfterAViewportMove) {
  ScopedMachine machine;
  Canvas c(3, 2);
  ASSERT_TRUE(SetViewportOrgEx(c.dc, 2, 1, nullptr));
  const RECT dot{0, 0, 1, 1};
  HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
  FillRect(c.dc, &dot, red);
  DeleteObject(red);
  POINT was{};
  ASSERT_TRUE(SetViewportOrgEx(c.dc, 0, 0, &was));
  EXPECT_EQ(was.x, 2);
  EXPECT_EQ(was.y, 1);
  EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(200, 10, 20));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  std::vector<RGBQUAD> rows(6);
  EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 0) << "selected into a context";
  SelectObject(c.dc, c.old);
  ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2) << "the header filled in";
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
  struct Order {
    const char* name;
    LONG height;
    size_t redAt;  // the quad of the pixel at (2, 1)
  };
  for (const Order& o : {Order{"bottom row first", 2, 2}, Order{"top row first", -2, 5}}) {
    SCOPED_TRACE(o.name);
    info.bmiHeader.biHeight = o.height;
    rows.assign(6, RGBQUAD{1, 1, 1, 1});
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    for (size_t k = 0; k < rows.size(); ++k) {
      const RGBQUAD want = k == o.redAt ? RGBQUAD{20, 10, 200, 0} : RGBQUAD{255, 255, 255, 0};
      EXPECT_EQ(std::memcmp(&rows[k], &want, sizeof want), 0) << k;
    }
  }
  info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 0) << "only 32-bit rows";
  c.old = SelectObject(c.dc, c.bitmap);
}

TEST(Drawing, GradientsComeFromMsimg32AndRunFromTheFirstColourToTheLast) {
  ScopedMachine machine;
  HMODULE msimg = LoadLibraryA("Msimg32.dll");
  ASSERT_NE(msimg, nullptr);
  auto fill = reinterpret_cast<GradientFillProc>(reinterpret_cast<void (*)()>(GetProcAddress(msimg, "GradientFill")));
  ASSERT_NE(fill, nullptr);
  Canvas c(50, 10);
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0}, {50, 10, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(fill(c.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetPixel(c.dc, 0, 5), RGB(0, 0, 255)) << "left column: the start colour";
  EXPECT_EQ(GetPixel(c.dc, 49, 5), RGB(255, 255, 255)) << "right column: the end colour";
  GRADIENT_RECT bad{0, 5};
  EXPECT_FALSE(fill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H)) << "a vertex index past the vertices";
  FreeLibrary(msimg);
  gdi::setMsimg32Missing(true);
  EXPECT_EQ(LoadLibraryA("msimg32.dll"), nullptr) << "as on a system without it";
  gdi::setMsimg32Missing(false);
}

TEST(Drawing, BitmapsLoadByNumberOrByName) {
  ScopedMachine machine;
  rc::Image picture{3, 2, std::vector<uint32_t>(6, 0xFF00FF00u)};
  picture.pixels[0] = 0xFF0000FFu;  // red at the top left
  const uint16_t kBitmap = 2;
  rc::ContainerWriter w;
  w.add(rc::ResourceKey::number(kBitmap), rc::ResourceKey::number(101), rc::encodeDib(picture));
  w.add(rc::ResourceKey::number(kBitmap), rc::ResourceKey::text("IDB_PRINTER"), rc::encodeDib(picture));
  std::vector<uint8_t> damaged = rc::encodeDib(picture);
  damaged.resize(damaged.size() - 4);
  w.add(rc::ResourceKey::number(kBitmap), rc::ResourceKey::text("DAMAGED"), damaged);
  std::string why;
  const std::string path = machine.root() + "/bitmaps.qvr";
  ASSERT_TRUE(w.writeFile(path, &why)) << why;
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);

  struct Case {
    const char* name;
    std::function<HANDLE()> load;
    DWORD error;  // 0: loads
  };
  const Case cases[] = {
      {"W by number", [&] { return LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_BITMAP, 0, 0, 0); }, 0},
      {"W by name", [&] { return LoadImageW(module, u"IDB_PRINTER", IMAGE_BITMAP, 0, 0, 0); }, 0},
      {"A by name, any case", [&] { return LoadImageA(module, "idb_Printer", IMAGE_BITMAP, 0, 0, 0); }, 0},
      {"A by \"#101\"", [&] { return LoadImageA(module, "#101", IMAGE_BITMAP, 0, 0, 0); }, 0},
      {"LoadBitmapA by name", [&] { return LoadBitmapA(module, "IDB_PRINTER"); }, 0},
      {"no such name", [&] { return LoadImageA(module, "IDB_SCANNER", IMAGE_BITMAP, 0, 0, 0); }, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a name the code page cannot hold",
       [&] { return LoadImageW(module, u"IDB_PRINTER\u4E00", IMAGE_BITMAP, 0, 0, 0); }, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"rows past the end", [&] { return LoadImageA(module, "DAMAGED", IMAGE_BITMAP, 0, 0, 0); }, ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    HBITMAP b = static_cast<HBITMAP>(c.load());
    if (c.error) {
      EXPECT_EQ(b, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(b, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
  }
  FreeLibrary(module);
}

}  // namespace
}  // namespace drawing_test
