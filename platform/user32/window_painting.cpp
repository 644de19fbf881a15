// Painting: invalid windows, BeginPaint and the window contexts, and
// PrintWindow's composition of a top-level window.
//
// PrintWindow paints a top-level window whole, on its own thread or by
// sending to it: the frame and caption, then for it and each visible child
// WM_ERASEBKGND and WM_PAINT with a context on the picture (BeginPaint and
// GetDC give it while the window is being composed). Outside a composition
// painting goes to a scratch picture of the window's size and is dropped.
#include <algorithm>

#include "gdi32/gdi_objects.h"
#include "platform/lasterror.h"
#include "platform/user_driver.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

constexpr COLORREF kFrameColour = RGB(100, 100, 100);
constexpr LONG kCaptionTextLeft = 6;
constexpr LONG kCaptionTextTop = 4;

RECT intersect(RECT a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::max(a.left, std::min(a.right, b.right));
  a.bottom = std::max(a.top, std::min(a.bottom, b.bottom));
  return a;
}

void fillSurface(gdi::Surface& s, RECT r, COLORREF c) { gdi::fillArea(s, {0, 0, s.width, s.height}, r, gdi::pixelOf(c)); }

void frameSurface(gdi::Surface& s, RECT r, COLORREF c, LONG thickness) {
  fillSurface(s, {r.left, r.top, r.right, r.top + thickness}, c);
  fillSurface(s, {r.left, r.bottom - thickness, r.right, r.bottom}, c);
  fillSurface(s, {r.left, r.top, r.left + thickness, r.bottom}, c);
  fillSurface(s, {r.right - thickness, r.top, r.right, r.bottom}, c);
}

// The frame, caption and client edge of a window whose window rectangle is `r` on the target.
void paintNonClient(gdi::Surface& s, RECT r, DWORD style, DWORD exStyle, const std::u16string& caption,
                    std::vector<gdi::DrawnText>* texts) {
  const RECT n = nonClient(style, exStyle);
  const LONG frame = std::min(n.left, (style & WS_CHILD) ? 1 : kFrame);
  if (frame > 0) frameSurface(s, r, kFrameColour, frame);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const RECT bar{r.left + frame, r.top + frame, r.right - frame, r.top + frame + kCaptionHeight};
    fillSurface(s, bar, GetSysColor(COLOR_ACTIVECAPTION));
    LOGFONTW font = gdi::guiFont();
    font.lfWeight = FW_BOLD;
    gdi::drawText(&s, intersect(bar, {0, 0, s.width, s.height}), bar.left + kCaptionTextLeft, bar.top + kCaptionTextTop,
                  caption, font, GetSysColor(COLOR_CAPTIONTEXT), nullptr);
    if (texts) {
      gdi::DrawnText d;
      d.text = caption;
      d.x = bar.left + kCaptionTextLeft;
      d.y = bar.top + kCaptionTextTop;
      d.height = font.lfHeight;
      d.weight = font.lfWeight;
      d.face = u"DejaVu Sans";
      texts->push_back(std::move(d));
    }
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    const RECT inner{r.left + n.left - kClientEdge, r.top + n.top - kClientEdge, r.right - n.right + kClientEdge,
                     r.bottom - n.bottom + kClientEdge};
    frameSurface(s, inner, GetSysColor(COLOR_BTNSHADOW), 1);
  }
}

struct Painted {
  HWND window;
  RECT windowOnTarget;  // the window rectangle on the target
  RECT clip;            // what it may touch
};

// Paints a window and then its visible children.
void paintTree(HWND window, const std::shared_ptr<gdi::Surface>& target, POINT windowAt, RECT clip,
               std::vector<gdi::DrawnText>* texts, bool top) {
  DWORD style = 0, exStyle = 0;
  std::u16string caption;
  RECT client{};
  std::vector<std::pair<HWND, RECT>> children;
  bool builtIn = false;
  INT id = 0;
  LONG width = 0, height = 0;
  {
    std::lock_guard l(lock());
    Window* w = find(window);
    if (!w || !w->visible) return;
    style = w->style;
    exStyle = w->exStyle;
    caption = w->text;
    client = clientInWindow(*w);
    builtIn = w->windowClass && w->windowClass->builtIn && !w->isDialog;
    id = top ? 0 : w->id;
    width = w->rect.right - w->rect.left;
    height = w->rect.bottom - w->rect.top;
    for (HWND c : w->children)
      if (Window* k = find(c); k && k->visible) children.emplace_back(c, k->rect);
  }
  const RECT windowRect{windowAt.x, windowAt.y, windowAt.x + width, windowAt.y + height};
  clip = intersect(clip, windowRect);
  if (!builtIn) paintNonClient(*target, windowRect, style, exStyle, caption, top ? texts : nullptr);
  const POINT clientAt{windowAt.x + client.left, windowAt.y + client.top};
  const RECT clientClip = intersect(clip, {clientAt.x, clientAt.y, windowAt.x + client.right, windowAt.y + client.bottom});
  HDC dc = gdi::windowContext(target, clientAt, clientClip, texts, id);
  {
    std::lock_guard g(gdi::lock());
    if (gdi::Dc* d = gdi::context(dc)) d->recordOnTarget = builtIn;
  }
  {
    std::lock_guard l(lock());
    if (Window* w = find(window)) w->paintDc = dc;
  }
  SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(window, WM_PAINT, 0, 0);
  {
    std::lock_guard l(lock());
    if (Window* w = find(window)) {
      w->paintDc = nullptr;
      w->invalid = false;
    }
  }
  DeleteDC(dc);
  // Bottom of the z-order first, so the upper children cover the lower.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    paintTree(it->first, target, {clientAt.x + it->second.left, clientAt.y + it->second.top}, clientClip, texts, false);
}

// Paints a top-level window whole onto `target` with its window rectangle's
// top-left at `at`, inside `clip`; texts drawn are added to `texts`.
void composeWindow(HWND top, const std::shared_ptr<gdi::Surface>& target, POINT at, RECT clip,
                   std::vector<gdi::DrawnText>* texts) {
  auto q = currentQueue();
  q->composing = true;
  paintTree(top, target, at, clip, texts, true);
  q->composing = false;
  std::lock_guard l(lock());
  if (Window* w = find(top)) w->dirty = false;
}

}  // namespace

}  // namespace qv::platform::win

namespace win = qv::platform::win;
namespace gdi = qv::platform::gdi;

namespace {

constexpr BYTE kScratch = 1;

// A context on a picture of the window's client size that nobody looks at.
HDC scratchContext(HWND window) {
  RECT r{0, 0, 1, 1};
  if (window) GetClientRect(window, &r);
  else r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const LONG w = std::max<LONG>(1, r.right), h = std::max<LONG>(1, r.bottom);
  auto s = std::make_shared<gdi::Surface>(w, h, false, gdi::pixelOf(GetSysColor(COLOR_BTNFACE)));
  return gdi::windowContext(std::move(s), {0, 0}, {0, 0, w, h}, nullptr, 0);
}

// A second context on what the window's composition paints, or null.
HDC compositionContext(HWND window) {
  HDC paint = nullptr;
  {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(window);
    if (!w) return nullptr;
    paint = w->paintDc;
  }
  if (!paint) return nullptr;
  std::shared_ptr<gdi::Surface> target;
  POINT origin{};
  RECT clip{};
  std::vector<qv::platform::gdi::DrawnText>* sink = nullptr;
  INT id = 0;
  {
    std::lock_guard g(gdi::lock());
    gdi::Dc* d = gdi::context(paint);
    if (!d) return nullptr;
    target = d->target;
    origin = d->origin;
    clip = d->clip;
    sink = d->sink;
    id = d->controlId;
  }
  return gdi::windowContext(target, origin, clip, sink, id);
}

}  // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *paint = {};
  HDC dc = nullptr;
  {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    dc = w->paintDc;
    paint->fErase = w->erase ? TRUE : FALSE;
    w->invalid = false;
    w->erase = false;
    const RECT c = win::clientInWindow(*w);
    paint->rcPaint = {0, 0, c.right - c.left, c.bottom - c.top};
  }
  if (!dc) {
    dc = scratchContext(window);
    paint->rgbReserved[0] = kScratch;
  }
  paint->hdc = dc;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  if (paint->rgbReserved[0] == kScratch) DeleteDC(paint->hdc);
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL erase) {
  std::lock_guard l(win::lock());
  if (!window) {
    for (HWND h : win::topLevelWindows()) win::touch(win::find(h));
    return TRUE;
  }
  win::Window* w = win::find(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  win::touch(w);
  if (erase) w->erase = true;
  if (w->queue) w->queue->wake.notify_all();
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
  std::lock_guard l(win::lock());
  win::Window* w = win::find(window);
  if (!w) return FALSE;
  w->invalid = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::lock_guard l(win::lock());
  win::Window* w = win::find(window);
  if (!w) return FALSE;
  const RECT c = win::clientInWindow(*w);
  if (rect) *rect = w->invalid ? RECT{0, 0, c.right - c.left, c.bottom - c.top} : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, void*, UINT flags) {
  if (flags & (RDW_INVALIDATE | RDW_FRAME)) {
    if (!InvalidateRect(window, rect, (flags & RDW_ERASE) != 0)) return FALSE;
    if (flags & RDW_ALLCHILDREN) EnumChildWindows(window, [](HWND c, LPARAM) { return InvalidateRect(c, nullptr, TRUE); }, 0);
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(window);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  bool invalid = false;
  {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(window);
    if (!w) return FALSE;
    invalid = w->invalid && w->visible;
  }
  if (invalid) {
    SendMessageW(window, WM_PAINT, 0, 0);
    ValidateRect(window, nullptr);
  }
  return TRUE;
}

HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (HDC dc = compositionContext(window)) return dc;
  return scratchContext(window);
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

BOOL PrintWindow(HWND window, HDC dc, UINT flags) {
  if (flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::shared_ptr<gdi::Surface> target;
  POINT at{};
  RECT clip{};
  {
    std::lock_guard g(gdi::lock());
    gdi::Dc* d = gdi::context(dc);
    gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
    if (!s) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    const gdi::GdiObject* b = d->memory ? gdi::object(d->state.bitmap) : nullptr;
    target = b ? b->surface : d->target;
    at = d->origin;
    clip = gdi::clipFor(d, s);
  }
  std::vector<gdi::DrawnText> texts;
  win::composeWindow(window, target, at, clip, &texts);
  for (const gdi::DrawnText& t : texts) win::driver().textOut(dc, t);
  return TRUE;
}

INT ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }
