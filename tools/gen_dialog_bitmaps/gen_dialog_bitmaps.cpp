// gen_dialog_bitmaps: draws the pictures of the status dialogs as .bmp files.
//
//   gen_dialog_bitmaps DIR
//
// Writes DIR/<drawing>.bmp for every drawing below and DIR/gauge_<id>.bmp
// for the ink gauges (gauges.cpp). The pictures are plain
// line drawings of a printer, paper and a cartridge; everything around them
// is pure green (0, 255, 0), which the dialogs draw as transparent. The
// header picture sits on white, as the header band it is stretched into.
// The alignment pictures carry their resource id in a corner, so each is
// told from the others at a glance; their rows of arrow marks are copied
// as they are (on white, no key colour).
// The output depends on nothing but this file, so builds are repeatable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gauges.h"
#include "rescomp/resource_encoders.h"

namespace {

using qv::platform::rc::Image;

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16) | 0xFF000000u; }

constexpr uint32_t kKey = rgb(0, 255, 0);
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kInk = rgb(40, 44, 52);
constexpr uint32_t kBody = rgb(196, 202, 210);
constexpr uint32_t kShade = rgb(150, 158, 170);
constexpr uint32_t kPaper = rgb(250, 250, 244);
constexpr uint32_t kCyan = rgb(0, 160, 220);
constexpr uint32_t kMagenta = rgb(210, 0, 120);
constexpr uint32_t kYellow = rgb(240, 210, 0);
constexpr uint32_t kArrow = rgb(200, 40, 30);

constexpr uint32_t kPictureWidth = 160;
constexpr uint32_t kPictureHeight = 120;
constexpr uint32_t kHeaderSide = 48;

class Canvas {
 public:
  Canvas(uint32_t width, uint32_t height, uint32_t background) {
    image_.width = width;
    image_.height = height;
    image_.pixels.assign(size_t(width) * height, background);
  }
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) put(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, uint32_t c) {
    line(x0, y0, x1 - 1, y0, c);
    line(x0, y1 - 1, x1 - 1, y1 - 1, c);
    line(x0, y0, x0, y1 - 1, c);
    line(x1 - 1, y0, x1 - 1, y1 - 1, c);
  }
  void box(int x0, int y0, int x1, int y1, uint32_t inside) {
    fill(x0, y0, x1, y1, inside);
    frame(x0, y0, x1, y1, kInk);
  }
  void line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      put(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // An arrow of three pixels' width from (x0, y0) to its head at (x1, y1).
  void arrow(int x0, int y0, int x1, int y1) {
    for (int d = -1; d <= 1; ++d) {
      line(x0 + d, y0, x1 + d, y1, kArrow);
      line(x0, y0 + d, x1, y1 + d, kArrow);
    }
    const int hx = x1 > x0 ? -8 : x1 < x0 ? 8 : 0, hy = y1 > y0 ? -8 : y1 < y0 ? 8 : 0;
    for (int d = -1; d <= 1; ++d) {
      line(x1, y1 + d, x1 + hx + (hy ? 6 : 0), y1 + hy + (hx ? 6 : 0) + d, kArrow);
      line(x1, y1 + d, x1 + hx - (hy ? 6 : 0), y1 + hy - (hx ? 6 : 0) + d, kArrow);
    }
  }
  const Image& image() const { return image_; }

 private:
  void put(int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= int(image_.width) || y >= int(image_.height)) return;
    image_.pixels[size_t(y) * image_.width + x] = c;
  }
  Image image_;
};

// The printer seen from the front: body, output slot and front tray.
void printer(Canvas& c, int top) {
  c.box(20, top, 140, top + 50, kBody);
  c.box(28, top + 8, 100, top + 16, kShade);   // control panel
  c.fill(112, top + 10, 118, top + 14, kCyan);  // power light
  c.box(40, top + 30, 120, top + 38, kInk);     // output slot
  c.box(30, top + 50, 130, top + 58, kShade);   // front tray
}

void sheet(Canvas& c, int x0, int y0, int x1, int y1) {
  c.box(x0, y0, x1, y1, kPaper);
  for (int y = y0 + 5; y + 4 < y1; y += 6) c.line(x0 + 5, y, x1 - 6, y, kShade);
}

void cartridge(Canvas& c, int x, int y) {
  c.box(x, y, x + 22, y + 28, kShade);
  c.fill(x + 3, y + 18, x + 8, y + 25, kCyan);
  c.fill(x + 9, y + 18, x + 14, y + 25, kMagenta);
  c.fill(x + 15, y + 18, x + 20, y + 25, kYellow);
}

Canvas pictureCanvas() { return Canvas(kPictureWidth, kPictureHeight, kKey); }

// 254: a printer with its page half out (cancelling, jams, failures).
Image drawPrinter() {
  Canvas c = pictureCanvas();
  sheet(c, 52, 60, 108, 104);
  printer(c, 40);
  sheet(c, 52, 74, 108, 112);
  return c.image();
}

// 256: paper going into the front tray.
Image drawPaper() {
  Canvas c = pictureCanvas();
  printer(c, 20);
  sheet(c, 46, 84, 114, 116);
  c.arrow(80, 118, 80, 84);
  return c.image();
}

// 262: paper going into the tray at the back.
Image drawRearTray() {
  Canvas c = pictureCanvas();
  sheet(c, 46, 4, 114, 44);
  printer(c, 50);
  c.arrow(80, 8, 80, 44);
  return c.image();
}

// 265: the cover lifted over the cartridge carrier.
Image drawCover() {
  Canvas c = pictureCanvas();
  printer(c, 50);
  c.box(24, 18, 136, 28, kBody);  // the open cover
  c.line(24, 28, 20, 50, kInk);
  c.line(135, 28, 139, 50, kInk);
  cartridge(c, 58, 30);
  cartridge(c, 82, 30);
  c.arrow(150, 30, 150, 52);
  return c.image();
}

// 269: a printer and its cable with the plug out.
Image drawCable() {
  Canvas c = pictureCanvas();
  printer(c, 30);
  for (int d = 0; d < 3; ++d) c.line(140, 50 + d, 152, 50 + d, kInk);
  for (int d = 0; d < 3; ++d) c.line(150 + d, 50, 150 + d, 100, kInk);
  c.box(144, 100, 158, 114, kShade);  // plug
  c.box(110, 106, 124, 116, kInk);    // socket
  return c.image();
}

// 245: the header picture, a small printer on white.
Image drawHeader() {
  Canvas c(kHeaderSide, kHeaderSide, kWhite);
  c.box(6, 16, 42, 34, kBody);
  c.box(12, 6, 36, 16, kPaper);
  c.box(12, 30, 36, 42, kPaper);
  c.fill(30, 20, 34, 23, kCyan);
  return c.image();
}

// The alignment start picture: paper going in for the alignment page.
Image drawAlignStart() {
  Canvas c = pictureCanvas();
  printer(c, 20);
  sheet(c, 46, 84, 114, 116);
  for (int x = 54; x < 106; x += 8) c.fill(x, 92, x + 4, 100, kInk);
  return c.image();
}

// The automatic alignment notice: the printer and the cartridges it aligns
// (black, colour, photo or a pair; a slot it leaves alone shows empty, so
// that no notice's picture lies inside another's), the page coming out.
template <int Left, int Right>
Image drawAutoAlign() {
  Canvas c = pictureCanvas();
  printer(c, 40);
  sheet(c, 52, 74, 108, 112);
  const uint32_t kinds[] = {kInk, kCyan, kMagenta};
  c.box(56, 16, 76, 36, Left >= 0 ? kinds[Left] : kWhite);
  c.box(84, 16, 104, 36, Right >= 0 ? kinds[Right] : kWhite);
  return c.image();
}

// A row of eleven numbered arrow marks as on the alignment page; the mark
// `darkest` is the darkest.
template <int Darkest, bool Photo>
Image drawArrowRow() {
  Canvas c(kPictureWidth, 48, kWhite);
  const uint32_t dark = Photo ? kMagenta : kInk;
  for (int i = 0; i < 11; ++i) {
    const int x = 6 + i * 14;
    const uint32_t shade = i == Darkest ? dark : i % 2 ? kShade : kBody;
    c.fill(x, 22, x + 10, 36, shade);
    c.line(x, 22, x + 5, 16, shade);
    c.line(x + 9, 22, x + 5, 16, shade);
  }
  c.arrow(6 + Darkest * 14 + 5, 46, 6 + Darkest * 14 + 5, 38);
  return c.image();
}

bool writeBmp(const std::filesystem::path& path, const Image& image) {
  const std::vector<uint8_t> bytes = qv::platform::rc::encodeBmpFile(image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

struct Drawing {
  const char* name;
  Image (*draw)();
};
const Drawing kDrawings[] = {
    {"header", drawHeader}, {"printer", drawPrinter}, {"paper", drawPaper},
    {"rear_tray", drawRearTray}, {"cover", drawCover}, {"cable", drawCable},
};

// Pictures the resource scripts take under several ids: DIR/<name>_<id>.bmp.
struct NumberedDrawing {
  const char* name;
  Image (*draw)();
  std::vector<int> ids;
};
const NumberedDrawing kNumberedDrawings[] = {
    {"align_start", drawAlignStart, {250, 156}},
    {"auto_align", drawAutoAlign<0, 1>, {258, 164}},
    {"auto_align_photo", drawAutoAlign<2, 1>, {259}},
    {"auto_align_colour", drawAutoAlign<-1, 1>, {270}},
    {"auto_align_black", drawAutoAlign<0, -1>, {271}},
    {"arrows_a", drawArrowRow<4, false>, {202, 103}},
    {"arrows_a_colour", drawArrowRow<6, false>, {251, 157}},
    {"arrows_b", drawArrowRow<5, false>, {208, 112}},
    {"arrows_c", drawArrowRow<3, false>, {205, 109}},
    {"arrows_d", drawArrowRow<7, false>, {206, 110}},
    {"arrows_photo_c", drawArrowRow<2, true>, {207, 111}},
    {"arrows_photo_d", drawArrowRow<8, true>, {204, 108}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_dialog_bitmaps DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const Drawing& d : kDrawings) {
    const auto path = dir / (std::string(d.name) + ".bmp");
    if (!writeBmp(path, d.draw())) {
      std::fprintf(stderr, "gen_dialog_bitmaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  for (const NumberedDrawing& d : kNumberedDrawings) {
    for (int id : d.ids) {
      const auto path = dir / (std::string(d.name) + "_" + std::to_string(id) + ".bmp");
      if (!writeBmp(path, d.draw())) {
        std::fprintf(stderr, "gen_dialog_bitmaps: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  for (const qv::tools::NamedPicture& g : qv::tools::gaugePictures()) {
    const auto path = dir / (g.name + ".bmp");
    if (!writeBmp(path, g.image)) {
      std::fprintf(stderr, "gen_dialog_bitmaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
