// Text through FreeType with the DejaVu Sans faces.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "gdi32/gdi_objects.h"

namespace qv::platform::gdi {
namespace {

constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr const char* kBold = "DejaVuSans-Bold.ttf";
constexpr LONG kBoldFrom = 600;
constexpr LONG kDefaultPixels = 13;
// The average character of these faces is about half an em wide, so a
// requested average width w asks for an em 2w wide.
constexpr double kEmPerAverageWidth = 2.0;

// Where the faces are: QV_FONT_DIR, the usual folders, else a search of the
// font trees (distributions place them differently).
std::string findFace(const char* file) {
  namespace fs = std::filesystem;
  std::vector<std::string> dirs;
  if (const char* d = std::getenv("QV_FONT_DIR"); d && *d) dirs.emplace_back(d);
  for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                        "/usr/share/fonts/dejavu-sans-fonts", "/usr/local/share/fonts"})
    dirs.emplace_back(d);
  std::error_code ec;
  for (const std::string& d : dirs)
    if (fs::is_regular_file(fs::path(d) / file, ec)) return (fs::path(d) / file).string();
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      if (it->path().filename() == file) return it->path().string();
  }
  return {};
}

struct Faces {
  FT_Library library = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;
  Faces() {
    if (FT_Init_FreeType(&library) != 0) return;
    const std::string r = findFace(kRegular), b = findFace(kBold);
    if (r.empty() || FT_New_Face(library, r.c_str(), 0, &regular) != 0) {
      regular = nullptr;
      std::fprintf(stderr, "no DejaVu Sans font found (install fonts-dejavu-core or set QV_FONT_DIR): text is not drawn\n");
    }
    if (b.empty() || FT_New_Face(library, b.c_str(), 0, &bold) != 0) bold = regular;
  }
};

// FreeType faces are not safe across threads: every use holds this lock,
// which is taken last (inside the GDI lock or none).
std::mutex& faceLock() {
  static std::mutex m;
  return m;
}

Faces& faces() {
  static Faces f;
  return f;
}

LONG pixelHeight(const LOGFONTW& font) {
  if (font.lfHeight < 0) return -font.lfHeight;
  // A positive height is the cell (ascent + descent); the em is about 0.86 of it in these faces.
  if (font.lfHeight > 0) return std::max<LONG>(1, font.lfHeight * 86 / 100);
  return kDefaultPixels;
}

}  // namespace

SIZE drawText(Surface* surface, const RECT& clip, LONG x, LONG y, std::u16string_view text, const LOGFONTW& font,
              COLORREF colour, const COLORREF* background) {
  std::lock_guard l(faceLock());
  Faces& f = faces();
  FT_Face face = font.lfWeight >= kBoldFrom ? f.bold : f.regular;
  const LONG height = std::min<LONG>(pixelHeight(font), 1000);
  if (!face) return {static_cast<LONG>(text.size()) * height / 2, height};
  const LONG emWidth = font.lfWidth > 0 ? std::min<LONG>(static_cast<LONG>(font.lfWidth * kEmPerAverageWidth), 2000) : 0;
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emWidth), static_cast<FT_UInt>(height));
  const LONG ascent = static_cast<LONG>(face->size->metrics.ascender >> 6);
  const LONG lineHeight = static_cast<LONG>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
  LONG penX = 0;
  std::vector<std::pair<LONG, FT_UInt>> glyphs;
  for (char16_t c : text) {
    const FT_UInt g = FT_Get_Char_Index(face, c);
    glyphs.emplace_back(penX, g);
    if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) == 0) penX += static_cast<LONG>(face->glyph->advance.x >> 6);
  }
  const SIZE size{penX, lineHeight};
  if (!surface) return size;
  auto put = [&](LONG px, LONG py, uint32_t colourPixel, unsigned alpha) {
    if (px < clip.left || py < clip.top || px >= clip.right || py >= clip.bottom) return;
    uint32_t& d = surface->pixels[static_cast<size_t>(py) * surface->width + px];
    if (alpha >= 255) {
      d = colourPixel;
      return;
    }
    uint32_t out = kOpaque;
    for (int shift = 0; shift < 24; shift += 8) {
      const unsigned a = (colourPixel >> shift) & 0xFF, b = (d >> shift) & 0xFF;
      out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    d = out;
  };
  if (background)
    for (LONG j = 0; j < lineHeight; ++j)
      for (LONG i = 0; i < penX; ++i) put(x + i, y + j, pixelOf(*background), 255);
  const uint32_t ink = pixelOf(colour);
  for (const auto& [gx, g] : glyphs) {
    if (FT_Load_Glyph(face, g, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& b = face->glyph->bitmap;
    const LONG left = x + gx + face->glyph->bitmap_left, top = y + ascent - face->glyph->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row)
      for (unsigned col = 0; col < b.width; ++col) {
        const unsigned a = b.buffer[row * static_cast<unsigned>(b.pitch) + col];
        if (a) put(left + static_cast<LONG>(col), top + static_cast<LONG>(row), ink, a);
      }
  }
  return size;
}

LONG fontAscent(const LOGFONTW& font) {
  std::lock_guard l(faceLock());
  Faces& f = faces();
  FT_Face face = font.lfWeight >= kBoldFrom ? f.bold : f.regular;
  const LONG height = std::min<LONG>(pixelHeight(font), 1000);
  // Without a face, drawText measures lines `height` high.
  if (!face) return height;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height));
  return static_cast<LONG>(face->size->metrics.ascender >> 6);
}

}  // namespace qv::platform::gdi
