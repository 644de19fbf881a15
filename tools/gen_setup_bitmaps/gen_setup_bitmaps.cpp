// gen_setup_bitmaps: draws the setup program's skin pictures as .bmp files.
//
//   gen_setup_bitmaps program|library DIR
//
// "program" writes the bitmaps the setup program carries itself (check and
// radio marks, result marks, the link icons and the printer icon) and, as
// bare DIBs (.dib, no file header), its icon and hand cursor, whose (0, 0)
// pixel colour is their see-through colour;
// "library" writes those of the test medium's resource library: dialog
// backgrounds, link icons and pictures whose see-through parts are the
// skin's key colour (198, 195, 198), and an IDB_PRINTER of its own, which
// the library's copy wins over the program's. Pixels the tests probe:
//   program IDB_PRINTER centre (16, 16): grey (128, 128, 128);
//   library IDB_PRINTER centre (16, 16): blue (0, 64, 160);
//   library PICTURE_20: 20 x 20, solid red (200, 30, 30), no key colour;
//   library LOGO: 64 x 48, key colour outside the framed box (8, 8)-(56, 40).
// The output depends on nothing but this file, so builds are repeatable.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rescomp/resource_encoders.h"

namespace {

using qv::platform::rc::Image;

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (uint32_t(b) << 16) | 0xFF000000u; }

constexpr uint32_t kKey = rgb(198, 195, 198);
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kInk = rgb(30, 30, 40);
constexpr uint32_t kGrey = rgb(128, 128, 128);
constexpr uint32_t kLibraryBlue = rgb(0, 64, 160);
constexpr uint32_t kRed = rgb(200, 30, 30);
constexpr uint32_t kGreen = rgb(30, 160, 60);
constexpr uint32_t kPanel = rgb(236, 236, 228);
constexpr uint32_t kBand = rgb(40, 70, 140);

struct Canvas {
  Image image;
  Canvas(uint32_t w, uint32_t h, uint32_t background) {
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * h, background);
  }
  void put(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < int(image.width) && y < int(image.height)) image.pixels[size_t(y) * image.width + x] = c;
  }
  void fill(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) put(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int x = x0; x < x1; ++x) put(x, y0, c), put(x, y1 - 1, c);
    for (int y = y0; y < y1; ++y) put(x0, y, c), put(x1 - 1, y, c);
  }
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
  }
  void tick(int x, int y, uint32_t c) {  // a check mark in a 9 x 9 cell from (x, y)
    for (int i = 0; i < 3; ++i) put(x + 1 + i, y + 4 + i, c), put(x + 1 + i, y + 5 + i, c);
    for (int i = 0; i < 5; ++i) put(x + 4 + i, y + 6 - i, c), put(x + 4 + i, y + 7 - i, c);
  }
};

// A 32 x 32 printer in the body colour on the key colour; its centre pixel
// is the body colour.
Image printerIcon(uint32_t body) {
  Canvas c(32, 32, kKey);
  c.fill(4, 10, 28, 24, body);
  c.frame(4, 10, 28, 24, kInk);
  c.fill(9, 4, 23, 10, kWhite);
  c.frame(9, 4, 23, 10, kInk);
  c.fill(8, 24, 24, 28, kWhite);
  return c.image;
}

// The system's highlight colour: the state strips' see-through colour.
constexpr uint32_t kHighlightKey = rgb(0, 120, 215);
constexpr uint32_t kFace = rgb(240, 240, 240);
constexpr int kCell = 16;

// Mirrors each 16 x 16 cell of a strip, for right-to-left layout.
void mirrorCells(Image& image) {
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t cell = 0; cell + kCell <= image.width; cell += kCell)
      for (uint32_t x = 0; x < kCell / 2; ++x)
        std::swap(image.pixels[y * image.width + cell + x], image.pixels[y * image.width + cell + kCell - 1 - x]);
}

// The check list's state images, one 16 x 16 cell per row state:
// unchecked, checked, checked and greyed, fixed (also every row of a
// disabled list). Check boxes or radio buttons.
Image marks(bool round, bool mirrored) {
  Canvas c(4 * kCell, kCell, kHighlightKey);
  for (int state = 0; state < 4; ++state) {
    const int x = state * kCell;
    const uint32_t paper = state >= 2 ? kFace : kWhite;
    const uint32_t ink = state >= 2 ? kGrey : kInk;
    if (round) {
      c.disc(x + 7, 7, 6, ink);
      c.disc(x + 7, 7, 5, paper);
      if (state) c.disc(x + 7, 7, 2, ink);
    } else {
      c.fill(x + 1, 1, x + 14, 14, paper);
      c.frame(x + 1, 1, x + 14, 14, ink);
      if (state) c.tick(x + 3, 3, ink);
    }
  }
  if (mirrored) mirrorCells(c.image);
  return c.image;
}

// The install list's eight images: five frames of a dot going round, then
// success, failure and running.
Image installStrip(bool mirrored) {
  Canvas c(8 * kCell, kCell, kHighlightKey);
  const int xs[] = {8, 13, 11, 5, 3}, ys[] = {3, 7, 13, 13, 7};
  for (int frame = 0; frame < 5; ++frame)
    for (int i = 0; i < 5; ++i) c.disc(frame * kCell + xs[i], ys[i], 1, i == frame ? kBand : kGrey);
  c.disc(5 * kCell + 7, 7, 7, kGreen);
  c.tick(5 * kCell + 3, 3, kWhite);
  c.disc(6 * kCell + 7, 7, 7, kRed);
  for (int i = 3; i < 12; ++i) c.put(6 * kCell + i, i, kWhite), c.put(6 * kCell + i, 14 - i, kWhite);
  for (int i = 0; i < 6; ++i) c.fill(7 * kCell + 4 + i, 2 + i, 7 * kCell + 6 + i, 14 - i, kBand);
  if (mirrored) mirrorCells(c.image);
  return c.image;
}

// Success and failure, 16 x 16 each.
Image resultMarks() {
  Canvas c(32, 16, kKey);
  c.disc(7, 7, 7, kGreen);
  c.tick(3, 3, kWhite);
  c.disc(23, 7, 7, kRed);
  for (int i = 3; i < 12; ++i) c.put(16 + i, i, kWhite), c.put(16 + i, 14 - i, kWhite);
  return c.image;
}

Image linkIcon(int side, uint32_t colour) {
  Canvas c(side, side, kKey);
  c.disc(side / 2, side / 2, side / 2 - 1, colour);
  return c.image;
}

// A background with a header band, a body panel and a frame.
Image background(uint32_t w, uint32_t h, uint32_t band) {
  Canvas c(w, h, kPanel);
  c.fill(0, 0, int(w), int(h) / 6, kBand);
  c.fill(0, int(h) / 6, int(w), int(h) / 6 + 2, band);
  c.frame(0, 0, int(w), int(h), kInk);
  return c.image;
}

Image logo() {
  Canvas c(64, 48, kKey);
  c.fill(8, 8, 56, 40, kLibraryBlue);
  c.frame(8, 8, 56, 40, kInk);
  return c.image;
}

// The program's icon: the printer on a see-through square.
Image programIcon() { return printerIcon(rgb(40, 70, 140)); }

// A pointing hand, finger tip at (9, 1): the link and button cursor.
Image handCursor() {
  Canvas c(32, 32, kKey);
  c.fill(8, 1, 12, 14, kWhite);
  c.fill(12, 9, 22, 14, kWhite);
  c.fill(6, 14, 22, 26, kWhite);
  c.frame(8, 1, 12, 14, kInk);
  c.frame(6, 14, 22, 26, kInk);
  return c.image;
}

// The install page's line icons, 32 x 32: 6071 to 6075 a dot going round
// (the line being worked on), 6076 failure, 6077 success, 6078 waiting.
Image lineIcon(int id) {
  Canvas c(32, 32, kKey);
  if (id >= 6071 && id <= 6075) {
    const int k = id - 6071;
    const int xs[] = {16, 26, 22, 10, 6}, ys[] = {6, 13, 25, 25, 13};
    for (int i = 0; i < 5; ++i) c.disc(xs[i], ys[i], 3, i == k ? kBand : kGrey);
  } else if (id == 6076) {
    c.disc(16, 16, 12, kRed);
    c.fill(10, 14, 22, 18, kWhite);
  } else if (id == 6077) {
    c.disc(16, 16, 12, kGreen);
    c.tick(12, 12, kWhite);
  } else {
    c.frame(6, 6, 26, 26, kGrey);
  }
  return c.image;
}

struct Picture {
  const char* name;
  Image (*draw)();
};

const Picture kProgram[] = {
    {"CHECK_BMP", [] { return marks(false, false); }},
    {"CHECK_BMP_R", [] { return marks(false, true); }},
    {"RADIO_BMP", [] { return marks(true, false); }},
    {"RESULT_BMP", resultMarks},
    {"#142", [] { return installStrip(false); }},
    {"#145", [] { return installStrip(true); }},
    {"IDB_ON_BUTTON", [] { return linkIcon(16, kRed); }},
    {"IDB_OFF_BUTTON", [] { return linkIcon(16, kGrey); }},
    {"IDB_CLICKED_BUTTON", [] { return linkIcon(16, kGreen); }},
    {"IDB_PRINTER", [] { return printerIcon(kGrey); }},
};

const Picture kLibrary[] = {
    {"BACK_MAIN", [] { return background(480, 320, rgb(230, 160, 40)); }},
    {"BACK_INIT", [] { return background(320, 120, rgb(40, 160, 230)); }},
    {"BTN_ON", [] { return linkIcon(24, kRed); }},
    {"BTN_OFF", [] { return linkIcon(24, kLibraryBlue); }},
    {"BTN_CLICKED", [] { return linkIcon(24, kGreen); }},
    {"PICTURE_20", [] { return Canvas(20, 20, kRed).image; }},
    {"LOGO", logo},
    {"IDB_PRINTER", [] { return printerIcon(kLibraryBlue); }},
};

bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

template <size_t N>
int writeAll(const Picture (&pictures)[N], const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const Picture& p : pictures) {
    // Numbered resources ("#142") go to files named "bitmap142.bmp".
    const std::string name = p.name[0] == '#' ? std::string("bitmap") + (p.name + 1) : std::string(p.name);
    const auto path = dir / (name + ".bmp");
    if (!writeBytes(path, qv::platform::rc::encodeBmpFile(p.draw()))) {
      std::fprintf(stderr, "gen_setup_bitmaps: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "program") == 0) {
    const std::filesystem::path dir = argv[2];
    if (const int failed = writeAll(kProgram, dir)) return failed;
    auto writeDib = [](const std::filesystem::path& path, const auto& picture) {
      return writeBytes(path, qv::platform::rc::encodeDib(picture));
    };
    bool icons = true;
    for (int id = 6071; id <= 6078; ++id)
      icons = icons && writeDib(dir / ("icon" + std::to_string(id) + ".dib"), lineIcon(id));
    if (icons && writeDib(dir / "icon128.dib", programIcon()) && writeDib(dir / "cursor131.dib", handCursor())) return 0;
    std::fprintf(stderr, "gen_setup_bitmaps: cannot write the icon and cursor into %s\n", dir.c_str());
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "library") == 0) return writeAll(kLibrary, argv[2]);
  std::fprintf(stderr, "usage: gen_setup_bitmaps program|library DIR\n");
  return 2;
}
