// The drawing the system's controls share.
#include "user32/control_drawing.h"

#include <algorithm>

#include "platform/window.h"
#include "user32/icons.h"

namespace qv::platform::controls {

Canvas canvasOf(HDC dc, LONG width, LONG height, HFONT font) {
  Canvas c;
  std::lock_guard l(gdi::lock());
  gdi::Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) return c;
  c.picture = d->memory ? nullptr : d->target;
  if (!c.picture) return c;
  c.bounds = {d->origin.x, d->origin.y, d->origin.x + width, d->origin.y + height};
  c.clip = gdi::clipFor(d, s);
  c.texts = d->sink;
  c.controlId = d->controlId;
  gdi::GdiObject* f = gdi::object(font);
  c.font = f && f->kind == gdi::GdiObject::Kind::font ? f->font : gdi::guiFont();
  c.textColour = d->state.text;
  c.valid = true;
  return c;
}

void fieldBox(Canvas& c, RECT box, LONG textRight, const std::u16string& shown, bool enabled) {
  fill(c, box, enabled ? RGB(255, 255, 255) : kFace);
  frame(c, box, kEdge);
  text(c, {box.left + 1, box.top + 1, textRight, box.bottom - 1}, box.left + 3,
       box.top + (box.bottom - box.top - lineHeight(c.font)) / 2, shown, enabled ? RGB(0, 0, 0) : kGreyText);
}

namespace {

RECT clipped(const Canvas& c, RECT r) {
  r.left = std::max(r.left, c.clip.left);
  r.top = std::max(r.top, c.clip.top);
  r.right = std::min(r.right, c.clip.right);
  r.bottom = std::min(r.bottom, c.clip.bottom);
  return r;
}

}  // namespace

void fill(Canvas& c, RECT r, COLORREF colour) { gdi::fillArea(*c.picture, c.clip, r, gdi::pixelOf(colour)); }

void frame(Canvas& c, RECT r, COLORREF colour, LONG thickness) {
  fill(c, {r.left, r.top, r.right, r.top + thickness}, colour);
  fill(c, {r.left, r.bottom - thickness, r.right, r.bottom}, colour);
  fill(c, {r.left, r.top, r.left + thickness, r.bottom}, colour);
  fill(c, {r.right - thickness, r.top, r.right, r.bottom}, colour);
}

void text(Canvas& c, RECT clip, LONG x, LONG y, const std::u16string& t, COLORREF colour) {
  gdi::drawText(c.picture.get(), clipped(c, clip), x, y, t, c.font, colour, nullptr);
  if (!c.texts) return;
  gdi::DrawnText d;
  d.text = t;
  d.x = x;
  d.y = y;
  d.height = c.font.lfHeight;
  d.width = c.font.lfWidth;
  d.weight = c.font.lfWeight;
  d.face = u"DejaVu Sans";
  d.controlId = c.controlId;
  c.texts->push_back(std::move(d));
}

Label labelOf(std::u16string_view t) {
  Label l;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'&') {
      l.shown.push_back(t[i]);
      continue;
    }
    if (++i == t.size()) break;
    if (t[i] != u'&') l.marked.push_back(l.shown.size());
    l.shown.push_back(t[i]);
  }
  return l;
}

LOGFONTW fontOf(HFONT font) {
  std::lock_guard l(gdi::lock());
  gdi::GdiObject* f = gdi::object(font);
  return f && f->kind == gdi::GdiObject::Kind::font ? f->font : gdi::guiFont();
}

LONG scrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

void verticalScrollBar(Canvas& c, RECT box, bool enabled) {
  const RECT r{box.right - scrollBarWidth(), box.top, box.right, box.bottom};
  const LONG half = (r.bottom - r.top) / 2;
  fill(c, r, RGB(232, 232, 232));
  for (const RECT& b : {RECT{r.left, r.top, r.right, r.top + half}, RECT{r.left, r.bottom - half, r.right, r.bottom}}) {
    fill(c, {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}, RGB(215, 215, 215));
    frame(c, b, kEdge);
  }
  arrow(c, {r.left, r.top, r.right, r.top + half}, true, enabled ? RGB(0, 0, 0) : kGreyText);
  arrow(c, {r.left, r.bottom - half, r.right, r.bottom}, false, enabled ? RGB(0, 0, 0) : kGreyText);
}

LONG textWidth(std::u16string_view t, const LOGFONTW& font) { return gdi::drawText(nullptr, {}, 0, 0, t, font, 0, nullptr).cx; }
LONG lineHeight(const LOGFONTW& font) { return gdi::drawText(nullptr, {}, 0, 0, u"Ag", font, 0, nullptr).cy; }

void labelLine(Canvas& c, RECT clip, LONG x, LONG y, const Label& l, size_t from, size_t to, COLORREF colour) {
  const std::u16string_view shown(l.shown);
  text(c, clip, x, y, std::u16string(shown.substr(from, to - from)), colour);
  const LONG underline = y + gdi::fontAscent(c.font) + 1;
  if (underline < clip.top || underline >= clip.bottom) return;
  for (size_t m : l.marked) {
    if (m < from || m >= to) continue;
    const LONG left = x + textWidth(shown.substr(from, m - from), c.font);
    const LONG right = x + textWidth(shown.substr(from, m + 1 - from), c.font);
    fill(c, {std::max(left, clip.left), underline, std::min(right, clip.right), underline + 1}, colour);
  }
}

namespace {

// The length of the line's first row: up to the last blank that lets the
// row fit, else as many characters as fit, at least one. Found from the
// start, so a long text costs the measures of one row, not of the whole
// text once per word.
size_t fittingPrefix(std::u16string_view line, const LOGFONTW& font, LONG width) {
  const auto fits = [&](size_t n) { return textWidth(line.substr(0, n), font) <= width; };
  size_t fit = 0;
  for (size_t next = 0; next < line.size();) {
    size_t blank = line.find(u' ', next + 1);
    if (blank == std::u16string_view::npos) blank = line.size();
    if (!fits(blank)) break;
    fit = blank;
    next = blank;
  }
  if (fit > 0) return fit;
  while (fit < line.size() && fits(fit + 1)) ++fit;
  return std::max<size_t>(fit, 1);
}

}  // namespace

void wrappedText(Canvas& c, RECT r, const Label& l, COLORREF colour, UINT align) {
  const std::u16string_view t(l.shown);
  const LONG height = lineHeight(c.font);
  LONG y = r.top;
  size_t start = 0;
  while (start <= t.size() && y < r.bottom) {
    size_t end = t.find(u'\n', start);
    if (end == std::u16string_view::npos) end = t.size();
    size_t at = start;
    while (at < end && y < r.bottom) {
      const size_t fit = fittingPrefix(t.substr(at, end - at), c.font, r.right - r.left);
      LONG x = r.left;
      const LONG w = textWidth(t.substr(at, fit), c.font);
      if (align == SS_CENTER) x += (r.right - r.left - w) / 2;
      else if (align == SS_RIGHT) x = r.right - w;
      labelLine(c, r, x, y, l, at, at + fit, colour);
      y += height;
      at += fit;
      while (at < end && t[at] == u' ') ++at;
    }
    if (end == t.size()) break;
    start = end + 1;
  }
}

void disc(Canvas& c, double cx, double cy, double radius, COLORREF colour) {
  const LONG top = static_cast<LONG>(cy - radius), bottom = static_cast<LONG>(cy + radius) + 1;
  const LONG left = static_cast<LONG>(cx - radius), right = static_cast<LONG>(cx + radius) + 1;
  const RECT r = clipped(c, {left, top, right, bottom});
  gdi::Surface& s = *c.picture;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= radius * radius) s.pixels[static_cast<size_t>(y) * s.width + x] = gdi::pixelOf(colour);
    }
}

void arrow(Canvas& c, RECT box, bool up, COLORREF colour) {
  const LONG w = box.right - box.left, h = box.bottom - box.top;
  const LONG half = std::max<LONG>(1, std::min(w, h) / 4);
  const LONG cx = box.left + w / 2, top = box.top + (h - half) / 2;
  for (LONG row = 0; row < half; ++row) {
    const LONG spread = up ? row : half - 1 - row;
    fill(c, {cx - spread - 1, top + row, cx + spread + 1, top + row + 1}, colour);
  }
}

SIZE imageSize(HANDLE picture) {
  if (const QvCursor* icon = icons::iconOf(picture)) {
    if (!icon->picture) return {32, 32};
    return {icon->picture->width, icon->picture->height};
  }
  BITMAP b{};
  if (GetObjectW(static_cast<HGDIOBJ>(picture), sizeof b, &b)) return {b.bmWidth, b.bmHeight};
  return {0, 0};
}

void image(Canvas& c, HANDLE picture, LONG x, LONG y) {
  std::shared_ptr<gdi::Surface> source;
  bool keyed = false;
  uint32_t key = 0;
  if (const QvCursor* icon = icons::iconOf(picture)) {
    source = icon->picture;
    keyed = true;
    key = icon->key;
  } else {
    std::lock_guard l(gdi::lock());
    gdi::GdiObject* o = gdi::object(static_cast<HGDIOBJ>(picture));
    if (o && o->kind == gdi::GdiObject::Kind::bitmap) source = o->surface;
  }
  if (!source) return;
  const RECT r = clipped(c, {x, y, x + source->width, y + source->height});
  gdi::Surface& s = *c.picture;
  for (LONG ty = r.top; ty < r.bottom; ++ty)
    for (LONG tx = r.left; tx < r.right; ++tx) {
      const uint32_t p = source->pixels[static_cast<size_t>(ty - y) * source->width + (tx - x)];
      if (keyed && p == key) continue;
      s.pixels[static_cast<size_t>(ty) * s.width + tx] = p | gdi::kOpaque;
    }
}

HBRUSH askParentColours(HWND control, UINT message, HDC dc) {
  HWND parent = GetParent(control);
  if (!parent || !(GetWindowLongPtrW(control, GWL_STYLE) & WS_CHILD)) parent = nullptr;
  if (!parent) return GetSysColorBrush(COLOR_BTNFACE);
  return reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

void fillWithBrush(Canvas& c, HBRUSH brush) { fillWithBrush(c, c.bounds, brush); }

void fillWithBrush(Canvas& c, RECT r, HBRUSH brush) {
  std::lock_guard l(gdi::lock());
  gdi::GdiObject* b = gdi::object(brush);
  if (!b || b->kind != gdi::GdiObject::Kind::brush || b->hollow) return;
  gdi::fillArea(*c.picture, c.clip, r, gdi::pixelOf(b->colour));
}

}  // namespace qv::platform::controls
