// Pens and lines, rectangles, masked blits, gradients, the background mode
// and the device's capabilities and text metrics.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "machine/wide_text.h"
#include "machine/switches.h"
#include "machine/test_hooks.h"
#include "platform/lasterror.h"

namespace qv::platform::gdi {
namespace {

constexpr std::string_view kMaskBltMissing = "maskblt_missing";
constexpr INT kPixelsPerInch = 96;

void setMaskBltMissing(bool missing) { switches::set(kMaskBltMissing, missing ? 1 : 0); }

[[maybe_unused]] const bool maskBltHooked = (hooks::testHooks().setMaskBltMissing = &setMaskBltMissing, true);

void plot(Surface* s, const RECT& clip, LONG x, LONG y, uint32_t p) {
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  s->pixels[static_cast<size_t>(y) * s->width + x] = s->mask ? (p == 0xFFFFFFFFu ? p : kOpaque) : p;
}

void fillOn(Surface* s, const RECT& clip, RECT r, uint32_t p) { fillArea(*s, clip, r, p); }

void penLine(Dc* dc, Surface* s, LONG x0, LONG y0, LONG x1, LONG y1) {
  GdiObject* pen = object(dc->state.pen);
  const INT style = pen ? pen->penStyle : PS_SOLID;
  if (style == PS_NULL) return;
  const uint32_t p = pixelOf(pen ? pen->colour : RGB(0, 0, 0));
  const LONG w = std::max(1, pen ? pen->penWidth : 1);
  const RECT clip = clipFor(dc, s);
  const LONG dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  LONG err = dx + dy, x = x0, y = y0, step = 0;
  // The end point is not drawn.
  while (x != x1 || y != y1) {
    const bool on = style == PS_SOLID || (style == PS_DASH ? (step % 9) < 6 : (step % 2) == 0);
    if (on)
      for (LONG a = 0; a < w; ++a)
        for (LONG b = 0; b < w; ++b)
          plot(s, clip, dc->origin.x + x - w / 2 + a, dc->origin.y + y - w / 2 + b, p);
    ++step;
    const LONG e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

uint32_t lerp(COLOR16 a, COLOR16 b, LONG i, LONG n) {
  const int64_t from = a >> 8, to = b >> 8;
  return static_cast<uint32_t>(n <= 1 ? from : from + (to - from) * i / (n - 1));
}

}  // namespace
}  // namespace qv::platform::gdi

namespace gdi = qv::platform::gdi;
using gdi::Dc;
using gdi::GdiObject;

INT SetBkMode(HDC dc, INT mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return std::exchange(d->state.backgroundMode, mode);
}

INT GetBkMode(HDC dc) {
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  return d ? d->state.backgroundMode : 0;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  if (!metrics) return FALSE;
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const LOGFONTW f = gdi::fontOf(d);
  const SIZE cell = gdi::drawText(nullptr, {}, 0, 0, u"Ag", f, 0, nullptr);
  const SIZE letters = gdi::drawText(nullptr, {}, 0, 0, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", f, 0, nullptr);
  *metrics = {};
  metrics->tmHeight = cell.cy;
  metrics->tmAscent = gdi::fontAscent(f);
  metrics->tmDescent = cell.cy - metrics->tmAscent;
  metrics->tmAveCharWidth = (letters.cx / 26 + 1) / 2;
  metrics->tmMaxCharWidth = gdi::drawText(nullptr, {}, 0, 0, u"W", f, 0, nullptr).cx;
  metrics->tmWeight = f.lfWeight;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = '?';
  metrics->tmBreakChar = ' ';
  metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = gdi::kPixelsPerInch;
  return TRUE;
}

INT GetDeviceCaps(HDC, INT index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return gdi::kPixelsPerInch;
    case HORZRES: return gdi::screenSize().cx;
    case VERTRES: return gdi::screenSize().cy;
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

BOOL Rectangle(HDC dc, INT left, INT top, INT right, INT bottom) {
  {
    std::lock_guard l(gdi::lock());
    Dc* d = gdi::context(dc);
    gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
    if (!s) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    GdiObject* b = gdi::object(d->state.brush);
    if (!b || !b->hollow) {
      const uint32_t p = gdi::pixelOf(b ? b->colour : RGB(255, 255, 255));
      gdi::fillOn(s, gdi::clipFor(d, s), {d->origin.x + left + 1, d->origin.y + top + 1, d->origin.x + right - 1, d->origin.y + bottom - 1}, p);
    }
    gdi::penLine(d, s, left, top, right - 1, top);
    gdi::penLine(d, s, right - 1, top, right - 1, bottom - 1);
    gdi::penLine(d, s, right - 1, bottom - 1, left, bottom - 1);
    gdi::penLine(d, s, left, bottom - 1, left, top);
  }
  return TRUE;
}

HPEN CreatePen(INT style, INT width, COLORREF colour) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard l(gdi::lock());
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiObject::Kind::pen;
  o->penStyle = style;
  o->penWidth = std::clamp(width, 1, 64);
  o->colour = colour & 0x00FFFFFF;
  return gdi::addObject(std::move(o));
}

BOOL MoveToEx(HDC dc, INT x, INT y, POINT* previous) {
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = d->state.position;
  d->state.position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, INT x, INT y) {
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::penLine(d, s, d->state.position.x, d->state.position.y, x, y);
  d->state.position = {x, y};
  return TRUE;
}

BOOL MaskBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, HBITMAP mask, INT mx, INT my,
             DWORD rop4) {
  if (qv::platform::switches::value(gdi::kMaskBltMissing)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  if (!mask) return BitBlt(target, x, y, width, height, source, sx, sy, rop4 & 0x00FFFFFF) ? TRUE : FALSE;
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(target);
  Dc* s = gdi::context(source);
  GdiObject* m = gdi::object(mask);
  gdi::Surface* ds = d ? gdi::surfaceOf(d) : nullptr;
  gdi::Surface* ss = s ? gdi::surfaceOf(s) : nullptr;
  if (!ds || !ss || !m || m->kind != GdiObject::Kind::bitmap || !m->surface->mask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t fore = static_cast<uint8_t>(rop4 >> 16), back = static_cast<uint8_t>(rop4 >> 24);
  GdiObject* brush = gdi::object(d->state.brush);
  const uint32_t pattern = brush ? gdi::pixelOf(brush->colour) : 0xFFFFFFFFu;
  const RECT c = gdi::clipFor(d, ds);
  const gdi::Surface& ms = *m->surface;
  for (LONG j = 0; j < height; ++j)
    for (LONG i = 0; i < width; ++i) {
      const LONG tx = d->origin.x + x + i, ty = d->origin.y + y + j;
      if (tx < c.left || ty < c.top || tx >= c.right || ty >= c.bottom) continue;
      const LONG sxx = s->origin.x + sx + i, syy = s->origin.y + sy + j;
      if (sxx < 0 || syy < 0 || sxx >= ss->width || syy >= ss->height) continue;
      const LONG mxx = mx + i, myy = my + j;
      const bool one = mxx >= 0 && myy >= 0 && mxx < ms.width && myy < ms.height &&
                       ms.pixels[static_cast<size_t>(myy) * ms.width + mxx] == 0xFFFFFFFFu;
      uint32_t sp = ss->pixels[static_cast<size_t>(syy) * ss->width + sxx];
      uint32_t& dp = ds->pixels[static_cast<size_t>(ty) * ds->width + tx];
      dp = gdi::rop3(one ? fore : back, pattern, sp, dp);
    }
  return TRUE;
}

BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode) {
  if (!vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const RECT clip = gdi::clipFor(d, s);
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG k = 0; k < meshCount; ++k) {
    if (rects[k].UpperLeft >= vertexCount || rects[k].LowerRight >= vertexCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const TRIVERTEX& a = vertices[rects[k].UpperLeft];
    const TRIVERTEX& b = vertices[rects[k].LowerRight];
    const LONG left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    const bool across = mode == GRADIENT_FILL_RECT_H;
    const LONG n = across ? right - left : bottom - top;
    for (LONG i = 0; i < n; ++i) {
      const uint32_t p = gdi::kOpaque | gdi::lerp(a.Red, b.Red, i, n) | (gdi::lerp(a.Green, b.Green, i, n) << 8) |
                         (gdi::lerp(a.Blue, b.Blue, i, n) << 16);
      const RECT band = across ? RECT{left + i, top, left + i + 1, bottom} : RECT{left, top + i, right, top + i + 1};
      gdi::fillOn(s, clip, {band.left + d->origin.x, band.top + d->origin.y, band.right + d->origin.x, band.bottom + d->origin.y}, p);
    }
  }
  return TRUE;
}
