// Internals of painting shared by the GDI calls, the text renderer and, above
// them, user32's painting and the composition of dialogs. Nothing here
// reaches up into user32 or the dialog host.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/machine/painting.h"

namespace qv::platform::gdi {

// Pixels RGBA in memory; a mask holds only black and white.
struct Surface {
  LONG width = 0;
  LONG height = 0;
  bool mask = false;
  std::vector<uint32_t> pixels;
  Surface(LONG w, LONG h, bool isMask, uint32_t fill);
};

inline constexpr uint32_t kOpaque = 0xFF000000u;
inline uint32_t pixelOf(COLORREF c) { return (c & 0x00FFFFFFu) | kOpaque; }
inline COLORREF colourOf(uint32_t p) { return p & 0x00FFFFFFu; }

struct GdiObject {
  enum class Kind { font, bitmap, brush, pen } kind = Kind::brush;
  bool stock = false;
  int selected = 0;  // contexts holding it
  LOGFONTW font{};
  COLORREF colour = 0;
  bool hollow = false;  // NULL_BRUSH
  INT penStyle = 0;
  INT penWidth = 1;
  std::shared_ptr<Surface> surface;
};

// The drawing state of a context.
struct DcState {
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  POINT position{};
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  INT backgroundMode = OPAQUE;
  // IntersectClipRect's rectangle on the target; saved and restored with the rest.
  bool clipped = false;
  RECT userClip{};
};

struct Dc {
  DcState state;
  std::vector<DcState> saved;
  std::shared_ptr<Surface> target;  // a window context draws here; a memory one into its bitmap
  bool memory = false;
  POINT origin{};  // of the context's (0, 0) on the target
  POINT viewport{};  // SetViewportOrgEx's, part of `origin`
  RECT clip{};     // on the target
  std::vector<DrawnText>* sink = nullptr;
  INT controlId = 0;
  bool recordOnTarget = false;  // texts recorded in the target's coordinates (the system's own drawing)
  HGDIOBJ ownBitmap = nullptr;  // a memory context's first bitmap
};

// The lock over every GDI object and context.
std::mutex& lock();
GdiObject* object(HGDIOBJ handle);  // lock held
Dc* context(HDC handle);            // lock held
// What a context draws on: its window's surface, or its bitmap's (NULL when none is selected). Lock held.
Surface* surfaceOf(Dc* dc);
// The target rectangle clipped to the context's clip and its surface.
RECT clipFor(Dc* dc, Surface* s);

// A bitmap of width x height (each 1 to the largest bitmap side), white; NULL
// with ERROR_INVALID_PARAMETER outside that. Lock held.
HBITMAP newBitmap(LONG width, LONG height, bool mask);
HGDIOBJ addObject(std::unique_ptr<GdiObject> o);  // lock held
// The ternary raster operation's byte, evaluated bitwise on 24-bit colours.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
// Fills the part of `r` inside `clip` (and the surface) with a pixel value.
void fillArea(Surface& s, RECT clip, RECT r, uint32_t pixel);
// Takes the lock. With a key, source pixels of the key colour are skipped (TransparentBlt).
bool blit(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sw, INT sh, DWORD rop,
          const COLORREF* key = nullptr);

// A context over (part of) a surface, for a window's picture; delete with DeleteDC.
HDC windowContext(std::shared_ptr<Surface> target, POINT origin, RECT clip, std::vector<DrawnText>* sink,
                  INT controlId);
// A stock brush of the colour (never deleted), one per colour.
HBRUSH stockBrush(COLORREF colour);
// The logical font of the stock GUI font.
LOGFONTW guiFont();
// The font selected into the context, else the GUI font. Lock held.
LOGFONTW fontOf(Dc* dc);

// The screen's size in pixels, as the display gives it to every context and window.
SIZE screenSize();

// Text: draws (or, with a null surface, only measures) one line; returns its size.
SIZE drawText(Surface* surface, const RECT& clip, LONG x, LONG y, std::u16string_view text, const LOGFONTW& font,
              COLORREF colour, const COLORREF* background);

// Adds a drawn line to the context's record of texts, when it keeps one. Lock held.
void recordText(Dc* dc, std::u16string_view text, LONG x, LONG y, const LOGFONTW& font);

// Pixels from a line's top to its baseline.
LONG fontAscent(const LOGFONTW& font);

}  // namespace qv::platform::gdi
