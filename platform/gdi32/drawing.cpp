// Text in rectangles, edges, pens and lines, masked blits, gradients and the
// ANSI forms of the font and text calls.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "machine/wide_text.h"
#include "machine/switches.h"
#include "machine/test_hooks.h"
#include "platform/lasterror.h"
#include "platform/window.h"

namespace qv::platform::gdi {
namespace {

constexpr std::string_view kMaskBltMissing = "maskblt_missing";
constexpr INT kPixelsPerInch = 96;
constexpr size_t kMaxDrawnText = 65536;

void setMaskBltMissing(bool missing) { switches::set(kMaskBltMissing, missing ? 1 : 0); }

[[maybe_unused]] const bool hooked = (hooks::testHooks().setMaskBltMissing = &setMaskBltMissing, true);

LOGFONTW fontOf(Dc* dc) {
  GdiObject* f = object(dc->state.font);
  return f ? f->font : guiFont();
}

void plot(Surface* s, const RECT& clip, LONG x, LONG y, uint32_t p) {
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  s->pixels[static_cast<size_t>(y) * s->width + x] = s->mask ? (p == 0xFFFFFFFFu ? p : kOpaque) : p;
}

void fillOn(Surface* s, const RECT& clip, RECT r, uint32_t p) { fillArea(*s, clip, r, p); }

struct Line {
  std::u16string text;
  std::vector<size_t> underlined;  // positions in text
};

// "&x" underlines x, "&&" is one "&".
Line withoutPrefixes(std::u16string_view t, bool prefixes) {
  Line l;
  if (!prefixes) {
    l.text = t;
    return l;
  }
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'&') {
      l.text += t[i];
      continue;
    }
    if (++i == t.size()) break;
    if (t[i] != u'&') l.underlined.push_back(l.text.size());
    l.text += t[i];
  }
  return l;
}

LONG widthOf(std::u16string_view t, const LOGFONTW& f) { return drawText(nullptr, {}, 0, 0, t, f, 0, nullptr).cx; }

// Breaks a paragraph at blanks so each line fits `width`; a word wider than
// the width stays whole on its own line.
std::vector<std::u16string> wrap(const std::u16string& paragraph, LONG width, const LOGFONTW& f) {
  std::vector<std::u16string> out;
  size_t at = 0;
  if (paragraph.empty()) return {u""};
  while (at < paragraph.size()) {
    size_t end = paragraph.size();
    if (widthOf(std::u16string_view(paragraph).substr(at), f) > width) {
      size_t fit = at;
      size_t next = paragraph.find(u' ', at);
      while (next != std::u16string::npos && widthOf(std::u16string_view(paragraph).substr(at, next - at), f) <= width) {
        fit = next;
        next = paragraph.find(u' ', next + 1);
      }
      if (next == std::u16string::npos && widthOf(std::u16string_view(paragraph).substr(at), f) <= width) fit = paragraph.size();
      end = fit > at ? fit : (paragraph.find(u' ', at) == std::u16string::npos ? paragraph.size() : paragraph.find(u' ', at));
    }
    out.push_back(paragraph.substr(at, end - at));
    at = end;
    while (at < paragraph.size() && paragraph[at] == u' ') ++at;
  }
  return out;
}

std::u16string withEllipsis(const std::u16string& line, LONG width, const LOGFONTW& f) {
  if (widthOf(line, f) <= width) return line;
  std::u16string cut = line;
  while (!cut.empty() && widthOf(cut + u"...", f) > width) cut.pop_back();
  return cut + u"...";
}

INT drawTextIn(HDC handle, std::u16string_view text, LPRECT rect, UINT format) {
  std::lock_guard l(lock());
  Dc* dc = context(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const LOGFONTW font = fontOf(dc);
  const LONG lineHeight = drawText(nullptr, {}, 0, 0, u"Ag", font, 0, nullptr).cy;
  const LONG width = rect->right - rect->left;
  std::vector<Line> lines;
  std::u16string all(text);
  if (format & DT_SINGLELINE) {
    std::replace(all.begin(), all.end(), u'\n', u' ');
    std::erase(all, u'\r');
  }
  size_t start = 0;
  for (;;) {
    size_t nl = (format & DT_SINGLELINE) ? std::u16string::npos : all.find(u'\n', start);
    std::u16string paragraph = all.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.pop_back();
    const Line shown = withoutPrefixes(paragraph, !(format & DT_NOPREFIX));
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      // Prefix marks are kept only on unwrapped lines.
      for (auto& piece : wrap(shown.text, width, font)) lines.push_back({piece, {}});
      if (!shown.underlined.empty() && !lines.empty() && lines.back().text == shown.text) lines.back().underlined = shown.underlined;
    } else {
      lines.push_back(shown);
    }
    if (nl == std::u16string::npos) break;
    start = nl + 1;
  }
  if (format & DT_END_ELLIPSIS)
    for (Line& line : lines)
      if (widthOf(line.text, font) > width) {
        line.text = withEllipsis(line.text, width, font);
        line.underlined.clear();
      }
  LONG widest = 0;
  for (const Line& line : lines) widest = std::max(widest, widthOf(line.text, font));
  const LONG height = static_cast<LONG>(lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  Surface* s = surfaceOf(dc);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  RECT clip = clipFor(dc, s);
  if (!(format & DT_NOCLIP)) {
    clip.left = std::max(clip.left, dc->origin.x + rect->left);
    clip.top = std::max(clip.top, dc->origin.y + rect->top);
    clip.right = std::min(clip.right, dc->origin.x + rect->right);
    clip.bottom = std::min(clip.bottom, dc->origin.y + rect->bottom);
  }
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  const COLORREF* background = dc->state.backgroundMode == OPAQUE ? &dc->state.background : nullptr;
  for (const Line& line : lines) {
    const LONG w = widthOf(line.text, font);
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    drawText(s, clip, dc->origin.x + x, dc->origin.y + y, line.text, font, dc->state.text, background);
    const LONG underline = y + fontAscent(font) + 1;
    for (size_t m : line.underlined) {
      const LONG left = x + widthOf(std::u16string_view(line.text).substr(0, m), font);
      const LONG right = x + widthOf(std::u16string_view(line.text).substr(0, m + 1), font);
      fillOn(s, clip, {dc->origin.x + left, dc->origin.y + underline, dc->origin.x + right, dc->origin.y + underline + 1},
             pixelOf(dc->state.text));
    }
    if (!line.text.empty()) recordText(dc, line.text, x, y, font);
    y += lineHeight;
  }
  return height;
}

// One ring of an edge: top and left in one colour, bottom and right in the other.
void ring(Surface* s, const RECT& clip, const RECT& r, UINT sides, uint32_t topLeft, uint32_t bottomRight) {
  if (sides & BF_TOP) fillOn(s, clip, {r.left, r.top, r.right, r.top + 1}, topLeft);
  if (sides & BF_LEFT) fillOn(s, clip, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
  if (sides & BF_BOTTOM) fillOn(s, clip, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  if (sides & BF_RIGHT) fillOn(s, clip, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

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

BOOL TextOutA(HDC dc, INT x, INT y, LPCSTR text, INT length) {
  if (!text || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, static_cast<size_t>(length)));
  return TextOutW(dc, x, y, w.c_str(), static_cast<INT>(w.size()));
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, INT length, SIZE* size) {
  if (!text || length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, static_cast<size_t>(length)));
  return GetTextExtentPoint32W(dc, w.c_str(), static_cast<INT>(w.size()), size);
}

INT GetDeviceCaps(HDC, INT index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return gdi::kPixelsPerInch;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

INT DrawTextW(HDC dc, LPCWSTR text, INT length, LPRECT rect, UINT format) {
  if (!text || !rect || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t n = length == -1 ? qv::platform::wide::boundedLength(text, gdi::kMaxDrawnText)
                                : std::min<size_t>(static_cast<size_t>(length), gdi::kMaxDrawnText);
  return gdi::drawTextIn(dc, std::u16string_view(text, n), rect, format);
}

INT DrawTextA(HDC dc, LPCSTR text, INT length, LPRECT rect, UINT format) {
  if (!text || !rect || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (length == -1)
    while (n < gdi::kMaxDrawnText && text[n]) ++n;
  else
    n = std::min<size_t>(static_cast<size_t>(length), gdi::kMaxDrawnText);
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, n));
  return gdi::drawTextIn(dc, w, rect, format);
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const RECT clip = gdi::clipFor(d, s);
  const uint32_t highlight = gdi::pixelOf(GetSysColor(COLOR_BTNHIGHLIGHT)), light = gdi::pixelOf(GetSysColor(COLOR_3DLIGHT));
  const uint32_t shadow = gdi::pixelOf(GetSysColor(COLOR_BTNSHADOW)), dark = gdi::pixelOf(GetSysColor(COLOR_3DDKSHADOW));
  RECT r{rect->left + d->origin.x, rect->top + d->origin.y, rect->right + d->origin.x, rect->bottom + d->origin.y};
  const UINT sides = flags & BF_RECT;
  auto inset = [&](RECT& x) {
    if (sides & BF_LEFT) ++x.left;
    if (sides & BF_TOP) ++x.top;
    if (sides & BF_RIGHT) --x.right;
    if (sides & BF_BOTTOM) --x.bottom;
  };
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (edge & BDR_RAISEDOUTER) gdi::ring(s, clip, r, sides, light, dark);
    else gdi::ring(s, clip, r, sides, shadow, highlight);
    inset(r);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) gdi::ring(s, clip, r, sides, highlight, shadow);
    else gdi::ring(s, clip, r, sides, dark, light);
    inset(r);
  }
  if (flags & BF_MIDDLE) gdi::fillOn(s, clip, r, gdi::pixelOf(GetSysColor(COLOR_BTNFACE)));
  if (flags & BF_ADJUST) *rect = {r.left - d->origin.x, r.top - d->origin.y, r.right - d->origin.x, r.bottom - d->origin.y};
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  std::lock_guard l(gdi::lock());
  Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) return FALSE;
  const RECT clip = gdi::clipFor(d, s);
  // A dotted outline that inverts what is below it.
  auto dot = [&](LONG x, LONG y) {
    x += d->origin.x, y += d->origin.y;
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
    uint32_t& p = s->pixels[static_cast<size_t>(y) * s->width + x];
    p = (~p & 0x00FFFFFFu) | gdi::kOpaque;
  };
  for (LONG x = rect->left; x < rect->right; x += 2) dot(x, rect->top), dot(x, rect->bottom - 1);
  for (LONG y = rect->top + 2; y < rect->bottom - 1; y += 2) dot(rect->left, y), dot(rect->right - 1, y);
  return TRUE;
}

INT FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  const RECT edges[] = {{rect->left, rect->top, rect->right, rect->top + 1},
                        {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                        {rect->left, rect->top, rect->left + 1, rect->bottom},
                        {rect->right - 1, rect->top, rect->right, rect->bottom}};
  for (const RECT& e : edges)
    if (!FillRect(dc, &e, brush)) return 0;
  return 1;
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
