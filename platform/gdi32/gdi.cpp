// GDI objects, device contexts, fills, text and blits over RGBA surfaces.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "gdi32/gdi_objects.h"
#include "machine/wide_text.h"
#include "platform/lasterror.h"

namespace qv::platform::gdi {

// Handles step from a base apart from windows' and kernel objects'; a
// handle is never reused, so a deleted object's handle reaches nothing.
constexpr uintptr_t kFirstHandle = 0x40000000;

struct Tables {
  std::mutex m;
  uintptr_t next = kFirstHandle;
  std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects;
  std::unordered_map<uintptr_t, std::unique_ptr<Dc>> contexts;
  HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
};

Tables& tables() {
  static Tables t;
  return t;
}

HGDIOBJ addObject(std::unique_ptr<GdiObject> o) {
  Tables& t = tables();
  const uintptr_t h = t.next++;
  t.objects.emplace(h, std::move(o));
  return reinterpret_cast<HGDIOBJ>(h);
}

HDC addContext(std::unique_ptr<Dc> dc) {
  Tables& t = tables();
  const uintptr_t h = t.next++;
  t.contexts.emplace(h, std::move(dc));
  return reinterpret_cast<HDC>(h);
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = kOpaque;

// One memory context's first bitmap: a 1 × 1 mask, as on the system.
HGDIOBJ newMask1x1() {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Kind::bitmap;
  o->surface = std::make_shared<Surface>(1, 1, true, kBlack);
  return addObject(std::move(o));
}

// The ternary raster operation's byte, evaluated bitwise on 24-bit colours.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return (r & 0x00FFFFFFu) | kOpaque;
}


void fillArea(Surface& s, RECT clip, RECT r, uint32_t pixel) {
  r.left = std::max({r.left, clip.left, LONG{0}});
  r.top = std::max({r.top, clip.top, LONG{0}});
  r.right = std::min({r.right, clip.right, s.width});
  r.bottom = std::min({r.bottom, clip.bottom, s.height});
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) s.pixels[static_cast<size_t>(y) * s.width + x] = pixel;
}

Surface* surfaceOf(Dc* dc) {
  if (!dc->memory) return dc->target.get();
  GdiObject* b = object(dc->state.bitmap);
  return b ? b->surface.get() : nullptr;
}

RECT clipFor(Dc* dc, Surface* s) {
  RECT c = dc->memory ? RECT{0, 0, s->width, s->height} : dc->clip;
  c.left = std::max<LONG>(c.left, 0);
  c.top = std::max<LONG>(c.top, 0);
  c.right = std::min<LONG>(c.right, s->width);
  c.bottom = std::min<LONG>(c.bottom, s->height);
  if (dc->state.clipped) {
    c.left = std::max(c.left, dc->state.userClip.left);
    c.top = std::max(c.top, dc->state.userClip.top);
    c.right = std::max(c.left, std::min(c.right, dc->state.userClip.right));
    c.bottom = std::max(c.top, std::min(c.bottom, dc->state.userClip.bottom));
  }
  return c;
}


// With a key, source pixels of the key colour are skipped (TransparentBlt).
bool blit(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sw, INT sh, DWORD rop,
          const COLORREF* key) {
  std::lock_guard l(lock());
  Dc* d = context(target);
  Surface* ds = d ? surfaceOf(d) : nullptr;
  if (!ds) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const uint8_t code = static_cast<uint8_t>(rop >> 16);
  const bool usesSource = ((code >> 2) & 0x33) != (code & 0x33);
  Dc* s = nullptr;
  Surface* ss = nullptr;
  if (usesSource) {
    s = context(source);
    ss = s ? surfaceOf(s) : nullptr;
    if (!ss) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  if (width <= 0 || height <= 0 || (usesSource && (sw <= 0 || sh <= 0))) return true;
  GdiObject* brush = object(d->state.brush);
  const uint32_t pattern = brush ? pixelOf(brush->colour) : kWhite;
  const RECT c = clipFor(d, ds);
  const LONG ox = d->origin.x + x, oy = d->origin.y + y;
  const LONG sox = s ? s->origin.x + sx : 0, soy = s ? s->origin.y + sy : 0;
  const uint32_t sourceKey = s ? pixelOf(s->state.background) : 0;
  const uint32_t maskOne = pixelOf(d->state.background), maskZero = pixelOf(d->state.text);
  for (LONG j = 0; j < height; ++j) {
    const LONG ty = oy + j;
    if (ty < c.top || ty >= c.bottom) continue;
    const LONG syy = soy + static_cast<LONG>((static_cast<int64_t>(j) * sh) / height);
    for (LONG i = 0; i < width; ++i) {
      const LONG tx = ox + i;
      if (tx < c.left || tx >= c.right) continue;
      uint32_t sp = 0;
      if (ss) {
        const LONG sxx = sox + static_cast<LONG>((static_cast<int64_t>(i) * sw) / width);
        if (sxx < 0 || syy < 0 || sxx >= ss->width || syy >= ss->height) continue;
        sp = ss->pixels[static_cast<size_t>(syy) * ss->width + sxx];
        if (key && sp == pixelOf(*key)) continue;
        if (ds->mask && !ss->mask) sp = sp == sourceKey ? kWhite : kBlack;
        else if (!ds->mask && ss->mask) sp = sp == kWhite ? maskOne : maskZero;
      }
      uint32_t& dp = ds->pixels[static_cast<size_t>(ty) * ds->width + tx];
      uint32_t r = rop3(code, pattern, sp, dp);
      if (ds->mask) r = (r & 1) ? kWhite : kBlack;
      dp = r;
    }
  }
  return true;
}

Surface::Surface(LONG w, LONG h, bool isMask, uint32_t fill)
    : width(w), height(h), mask(isMask), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

std::mutex& lock() { return tables().m; }

GdiObject* object(HGDIOBJ handle) {
  auto& o = tables().objects;
  auto it = o.find(reinterpret_cast<uintptr_t>(handle));
  return it == o.end() ? nullptr : it->second.get();
}

Dc* context(HDC handle) {
  auto& c = tables().contexts;
  auto it = c.find(reinterpret_cast<uintptr_t>(handle));
  return it == c.end() ? nullptr : it->second.get();
}

LOGFONTW guiFont() {
  LOGFONTW f{};
  f.lfHeight = -11;
  f.lfWeight = FW_NORMAL;
  const std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), f.lfFaceName);
  return f;
}

LOGFONTW fontOf(Dc* dc) {
  GdiObject* f = object(dc->state.font);
  return f ? f->font : guiFont();
}

HBRUSH stockBrush(COLORREF colour) {
  static std::unordered_map<COLORREF, HGDIOBJ> brushes;
  std::lock_guard l(lock());
  HGDIOBJ& h = brushes[colour & 0x00FFFFFF];
  if (!object(h)) {
    auto o = std::make_unique<GdiObject>();
    o->stock = true;
    o->kind = GdiObject::Kind::brush;
    o->colour = colour & 0x00FFFFFF;
    h = addObject(std::move(o));
  }
  return h;
}

HDC windowContext(std::shared_ptr<Surface> target, POINT origin, RECT clip, std::vector<DrawnText>* sink,
                  INT controlId) {
  std::lock_guard l(lock());
  auto dc = std::make_unique<Dc>();
  dc->target = std::move(target);
  dc->origin = origin;
  dc->clip = clip;
  dc->sink = sink;
  dc->controlId = controlId;
  dc->state.font = nullptr;
  return addContext(std::move(dc));
}

void recordText(Dc* dc, std::u16string_view text, LONG x, LONG y, const LOGFONTW& font) {
  if (!dc->sink) return;
  DrawnText d;
  d.text = std::u16string(text);
  d.x = x + (dc->recordOnTarget ? dc->origin.x : 0);
  d.y = y + (dc->recordOnTarget ? dc->origin.y : 0);
  d.height = font.lfHeight;
  d.width = font.lfWidth;
  d.weight = font.lfWeight;
  size_t n = 0;
  while (n < LF_FACESIZE && font.lfFaceName[n]) ++n;
  d.face.assign(font.lfFaceName, n);
  d.controlId = dc->controlId;
  dc->sink->push_back(std::move(d));
}

}  // namespace qv::platform::gdi

namespace gdi = qv::platform::gdi;
using gdi::Dc;
using gdi::GdiObject;

namespace {

// Lock held.
HGDIOBJ stockObject(INT which) {
  HGDIOBJ& h = gdi::tables().stock[which];
  if (!h) {
    auto o = std::make_unique<GdiObject>();
    o->stock = true;
    switch (which) {
      case DEFAULT_GUI_FONT:
      case SYSTEM_FONT:
        o->kind = GdiObject::Kind::font;
        o->font = gdi::guiFont();
        break;
      case WHITE_PEN:
      case BLACK_PEN:
      case NULL_PEN:
        o->kind = GdiObject::Kind::pen;
        o->colour = which == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
        o->penStyle = which == NULL_PEN ? PS_NULL : PS_SOLID;
        o->penWidth = 1;
        break;
      default:
        o->kind = GdiObject::Kind::brush;
        o->colour = which == WHITE_BRUSH   ? RGB(255, 255, 255)
                    : which == LTGRAY_BRUSH ? RGB(192, 192, 192)
                    : which == GRAY_BRUSH   ? RGB(128, 128, 128)
                                            : RGB(0, 0, 0);
        o->hollow = which == NULL_BRUSH;
        break;
    }
    h = gdi::addObject(std::move(o));
  }
  return h;
}

}  // namespace

HGDIOBJ GetStockObject(INT which) {
  switch (which) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: break;
    default: return nullptr;
  }
  std::lock_guard l(gdi::lock());
  return stockObject(which);
}

HDC CreateCompatibleDC(HDC) {
  std::lock_guard l(gdi::lock());
  auto dc = std::make_unique<Dc>();
  dc->memory = true;
  dc->ownBitmap = gdi::newMask1x1();
  dc->state.bitmap = dc->ownBitmap;
  gdi::object(dc->ownBitmap)->selected++;
  return gdi::addContext(std::move(dc));
}

BOOL DeleteDC(HDC handle) {
  std::lock_guard l(gdi::lock());
  auto& c = gdi::tables().contexts;
  auto it = c.find(reinterpret_cast<uintptr_t>(handle));
  if (it == c.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Dc* dc = it->second.get();
  for (HGDIOBJ h : {dc->state.bitmap, dc->state.font, dc->state.brush})
    if (GdiObject* o = gdi::object(h); o && o->selected > 0) o->selected--;
  if (dc->ownBitmap) gdi::tables().objects.erase(reinterpret_cast<uintptr_t>(dc->ownBitmap));
  c.erase(it);
  return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ objectHandle) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  GdiObject* o = gdi::object(objectHandle);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case GdiObject::Kind::font: slot = &dc->state.font; break;
    case GdiObject::Kind::brush: slot = &dc->state.brush; break;
    case GdiObject::Kind::pen: slot = &dc->state.pen; break;
    case GdiObject::Kind::bitmap:
      // A bitmap goes into one memory context at a time.
      if (!dc->memory || (o->selected > 0 && dc->state.bitmap != objectHandle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      slot = &dc->state.bitmap;
      break;
  }
  HGDIOBJ previous = *slot;
  if (GdiObject* p = gdi::object(previous); p && p->selected > 0) p->selected--;
  *slot = objectHandle;
  o->selected++;
  if (!previous && o->kind == GdiObject::Kind::font) return stockObject(DEFAULT_GUI_FONT);
  return previous;
}

BOOL DeleteObject(HGDIOBJ handle) {
  std::lock_guard l(gdi::lock());
  GdiObject* o = gdi::object(handle);
  if (!o || o->stock || o->selected > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::tables().objects.erase(reinterpret_cast<uintptr_t>(handle));
  return TRUE;
}

INT GetObjectW(HGDIOBJ handle, INT size, LPVOID buffer) {
  std::lock_guard l(gdi::lock());
  GdiObject* o = gdi::object(handle);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (o->kind == GdiObject::Kind::font) {
    if (!buffer) return sizeof(LOGFONTW);
    if (size < static_cast<INT>(sizeof(LOGFONTW))) return 0;
    std::memcpy(buffer, &o->font, sizeof(LOGFONTW));
    return sizeof(LOGFONTW);
  }
  if (o->kind == GdiObject::Kind::bitmap) {
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<INT>(sizeof(BITMAP))) return 0;
    BITMAP b{};
    b.bmWidth = o->surface->width;
    b.bmHeight = o->surface->height;
    b.bmPlanes = 1;
    b.bmBitsPixel = o->surface->mask ? 1 : 32;
    b.bmWidthBytes = o->surface->mask ? ((b.bmWidth + 15) / 16) * 2 : b.bmWidth * 4;
    std::memcpy(buffer, &b, sizeof b);
    return sizeof(BITMAP);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

INT GetObjectA(HGDIOBJ object, INT size, LPVOID buffer) {
  LOGFONTW w{};
  {
    std::lock_guard l(gdi::lock());
    GdiObject* o = gdi::object(object);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (o->kind != GdiObject::Kind::font) {
      // Bitmaps read the same in both forms.
      goto other;
    }
    w = o->font;
  }
  {
    if (!buffer) return sizeof(LOGFONTA);
    if (size < static_cast<INT>(sizeof(LOGFONTA))) return 0;
    LOGFONTA a{};
    std::memcpy(&a, &w, offsetof(LOGFONTA, lfFaceName));
    size_t n = 0;
    while (n < LF_FACESIZE - 1 && w.lfFaceName[n]) ++n;
    const std::string face = qv::platform::ansi::narrow(std::u16string_view(w.lfFaceName, n));
    std::memcpy(a.lfFaceName, face.data(), face.size());
    std::memcpy(buffer, &a, sizeof a);
    return sizeof(LOGFONTA);
  }
other:
  return GetObjectW(object, size, buffer);
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard l(gdi::lock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Kind::font;
  o->font = *font;
  return gdi::addObject(std::move(o));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW w{};
  std::memcpy(&w, font, offsetof(LOGFONTA, lfFaceName));
  size_t n = 0;
  while (n < LF_FACESIZE - 1 && font->lfFaceName[n]) ++n;
  const std::u16string face = qv::platform::ansi::widen(std::string_view(font->lfFaceName, n));
  std::copy(face.begin(), face.end(), w.lfFaceName);
  return CreateFontIndirectW(&w);
}

HFONT CreateFontA(INT height, INT width, INT escapement, INT orientation, INT weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA f{};
  f.lfHeight = height;
  f.lfWidth = width;
  f.lfEscapement = escapement;
  f.lfOrientation = orientation;
  f.lfWeight = weight;
  f.lfItalic = static_cast<BYTE>(italic);
  f.lfUnderline = static_cast<BYTE>(underline);
  f.lfStrikeOut = static_cast<BYTE>(strikeOut);
  f.lfCharSet = static_cast<BYTE>(charSet);
  f.lfOutPrecision = static_cast<BYTE>(outPrecision);
  f.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  f.lfQuality = static_cast<BYTE>(quality);
  f.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&f);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  std::lock_guard l(gdi::lock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Kind::brush;
  o->colour = colour & 0x00FFFFFF;
  return gdi::addObject(std::move(o));
}

namespace qv::platform::gdi {
namespace {

constexpr LONG kMaxSide = static_cast<LONG>(kMaxBitmapSide);

}  // namespace

HBITMAP newBitmap(LONG width, LONG height, bool mask) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Kind::bitmap;
  o->surface = std::make_shared<gdi::Surface>(width, height, mask, mask ? gdi::kOpaque : gdi::kOpaque);
  return gdi::addObject(std::move(o));
}

}  // namespace qv::platform::gdi

HBITMAP CreateCompatibleBitmap(HDC dc, INT width, INT height) {
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Compatible with a memory context holding its first bitmap means a mask, as on the system.
  GdiObject* b = d->memory ? gdi::object(d->state.bitmap) : nullptr;
  const bool mask = d->memory && b && b->surface->mask;
  return gdi::newBitmap(width, height, mask);
}

HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard l(gdi::lock());
  HBITMAP h = gdi::newBitmap(width, height, bitsPerPixel == 1);
  if (!h || !bits) return h;
  gdi::Surface& s = *gdi::object(h)->surface;
  const auto* p = static_cast<const uint8_t*>(bits);
  if (s.mask) {
    const size_t stride = ((static_cast<size_t>(width) + 15) / 16) * 2;
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        s.pixels[static_cast<size_t>(y) * width + x] =
            (p[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : gdi::kOpaque;
  } else {
    for (size_t k = 0; k < s.pixels.size(); ++k)
      s.pixels[k] = p[4 * k + 2] | (p[4 * k + 1] << 8) | (static_cast<uint32_t>(p[4 * k]) << 16) | gdi::kOpaque;
  }
  return h;
}

INT IntersectClipRect(HDC handle, INT left, INT top, INT right, INT bottom) {
  std::lock_guard l(gdi::lock());
  gdi::Dc* dc = gdi::context(handle);
  if (!dc) return ERROR;
  RECT r = {dc->origin.x + left, dc->origin.y + top, dc->origin.x + right, dc->origin.y + bottom};
  if (dc->state.clipped) {
    const RECT& o = dc->state.userClip;
    r = {std::max(r.left, o.left), std::max(r.top, o.top), std::min(r.right, o.right), std::min(r.bottom, o.bottom)};
  }
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  dc->state.userClip = r;
  dc->state.clipped = true;
  return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

INT SelectClipRgn(HDC handle, HRGN region) {
  std::lock_guard l(gdi::lock());
  gdi::Dc* dc = gdi::context(handle);
  if (!dc) return ERROR;
  // Only the whole surface can be given back: regions are not kept.
  if (region) return ERROR;
  dc->state.clipped = false;
  return SIMPLEREGION;
}

INT GetClipBox(HDC handle, RECT* box) {
  std::lock_guard l(gdi::lock());
  gdi::Dc* dc = gdi::context(handle);
  gdi::Surface* s = dc ? gdi::surfaceOf(dc) : nullptr;
  if (!dc || !s || !box) return ERROR;
  const RECT c = gdi::clipFor(dc, s);
  *box = {c.left - dc->origin.x, c.top - dc->origin.y, c.right - dc->origin.x, c.bottom - dc->origin.y};
  return c.right > c.left && c.bottom > c.top ? SIMPLEREGION : NULLREGION;
}

INT SaveDC(HDC handle) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<INT>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, INT saved) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  if (!dc || dc->saved.empty()) return FALSE;
  const INT count = static_cast<INT>(dc->saved.size());
  const INT index = saved < 0 ? count + saved : saved - 1;
  if (index < 0 || index >= count) return FALSE;
  const gdi::DcState restored = dc->saved[static_cast<size_t>(index)];
  for (HGDIOBJ h : {dc->state.bitmap, dc->state.font, dc->state.brush})
    if (GdiObject* o = gdi::object(h); o && o->selected > 0) o->selected--;
  dc->state = restored;
  // Objects deleted since the save are gone from the context too.
  for (HGDIOBJ* h : {&dc->state.bitmap, &dc->state.font, &dc->state.brush}) {
    if (GdiObject* o = gdi::object(*h)) o->selected++;
    else *h = nullptr;
  }
  if (dc->memory && !dc->state.bitmap) dc->state.bitmap = dc->ownBitmap;
  dc->saved.resize(static_cast<size_t>(index));
  return TRUE;
}

namespace {

template <class F>
auto withDc(HDC handle, decltype(std::declval<F>()(nullptr)) fallback, F f) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return fallback;
  }
  return f(dc);
}

}  // namespace

COLORREF SetBkColor(HDC dc, COLORREF c) {
  return withDc(dc, CLR_INVALID, [&](Dc* d) { return std::exchange(d->state.background, c & 0x00FFFFFF); });
}
COLORREF GetBkColor(HDC dc) { return withDc(dc, CLR_INVALID, [](Dc* d) { return d->state.background; }); }
COLORREF SetTextColor(HDC dc, COLORREF c) {
  return withDc(dc, CLR_INVALID, [&](Dc* d) { return std::exchange(d->state.text, c & 0x00FFFFFF); });
}
COLORREF GetTextColor(HDC dc) { return withDc(dc, CLR_INVALID, [](Dc* d) { return d->state.text; }); }

BOOL TextOutW(HDC handle, INT x, INT y, LPCWSTR text, INT length) {
  if (!text || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  gdi::Surface* s = dc ? gdi::surfaceOf(dc) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const LOGFONTW font = gdi::fontOf(dc);
  const std::u16string_view t(text, static_cast<size_t>(length));
  const COLORREF* background = dc->state.backgroundMode == OPAQUE ? &dc->state.background : nullptr;
  gdi::drawText(s, gdi::clipFor(dc, s), dc->origin.x + x, dc->origin.y + y, t, font, dc->state.text, background);
  gdi::recordText(dc, t, x, y, font);
  return TRUE;
}

BOOL TextOutA(HDC dc, INT x, INT y, LPCSTR text, INT length) {
  if (!text || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, static_cast<size_t>(length)));
  return TextOutW(dc, x, y, w.c_str(), static_cast<INT>(w.size()));
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, INT length, SIZE* size) {
  if (!text || length < 0 || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *size = gdi::drawText(nullptr, {}, 0, 0, std::u16string_view(text, static_cast<size_t>(length)), gdi::fontOf(dc), 0,
                        nullptr);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, INT length, SIZE* size) {
  if (!text || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, static_cast<size_t>(length)));
  return GetTextExtentPoint32W(dc, w.c_str(), static_cast<INT>(w.size()), size);
}

BOOL BitBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, DWORD rop) {
  return gdi::blit(target, x, y, width, height, source, sx, sy, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sourceWidth,
                INT sourceHeight, DWORD rop) {
  return gdi::blit(target, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, rop) ? TRUE : FALSE;
}

BOOL TransparentBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sourceWidth,
                    INT sourceHeight, UINT keyColour) {
  const COLORREF key = keyColour & 0x00FFFFFF;
  return gdi::blit(target, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, SRCCOPY, &key) ? TRUE : FALSE;
}

COLORREF GetPixel(HDC handle, INT x, INT y) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  gdi::Surface* s = dc ? gdi::surfaceOf(dc) : nullptr;
  if (!s) return CLR_INVALID;
  const LONG px = dc->origin.x + x, py = dc->origin.y + y;
  if (px < 0 || py < 0 || px >= s->width || py >= s->height) return CLR_INVALID;
  return gdi::colourOf(s->pixels[static_cast<size_t>(py) * s->width + px]);
}

COLORREF SetPixel(HDC handle, INT x, INT y, COLORREF colour) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  gdi::Surface* s = dc ? gdi::surfaceOf(dc) : nullptr;
  if (!s) return CLR_INVALID;
  const LONG px = dc->origin.x + x, py = dc->origin.y + y;
  const RECT c = gdi::clipFor(dc, s);
  if (px < c.left || py < c.top || px >= c.right || py >= c.bottom) return CLR_INVALID;
  uint32_t p = gdi::pixelOf(colour);
  if (s->mask) p = p == 0xFFFFFFFFu ? p : gdi::kOpaque;
  s->pixels[static_cast<size_t>(py) * s->width + px] = p;
  return gdi::colourOf(p);
}

INT GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  std::lock_guard l(gdi::lock());
  GdiObject* o = gdi::object(bitmap);
  if (!gdi::context(dc) || !o || o->kind != GdiObject::Kind::bitmap || !info || usage != DIB_RGB_COLORS ||
      info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const gdi::Surface& s = *o->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  const size_t rowBytes = static_cast<size_t>(s.width) * sizeof(RGBQUAD);
  if (!bits) {
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<size_t>(s.height));
    return s.height;
  }
  // Another context may be drawing on it.
  if (o->selected > 0 || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != s.width ||
      (h.biHeight != s.height && h.biHeight != -s.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (start >= static_cast<UINT>(s.height)) return 0;
  const UINT count = std::min<UINT>(lines, static_cast<UINT>(s.height) - start);
  const bool topDown = h.biHeight < 0;
  auto* out = static_cast<uint8_t*>(bits);
  for (UINT k = 0; k < count; ++k) {
    const UINT row = start + k;
    const size_t y = topDown ? row : static_cast<size_t>(s.height) - 1 - row;
    const uint32_t* in = s.pixels.data() + y * static_cast<size_t>(s.width);
    uint8_t* quad = out + k * rowBytes;
    for (LONG x = 0; x < s.width; ++x, quad += sizeof(RGBQUAD)) {
      const COLORREF c = gdi::colourOf(in[x]);
      quad[0] = GetBValue(c);
      quad[1] = GetGValue(c);
      quad[2] = GetRValue(c);
      quad[3] = 0;
    }
  }
  return static_cast<INT>(count);
}

BOOL SetViewportOrgEx(HDC handle, INT x, INT y, POINT* previous) {
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = dc->viewport;
  dc->origin.x += x - dc->viewport.x;
  dc->origin.y += y - dc->viewport.y;
  dc->viewport = {x, y};
  return TRUE;
}
