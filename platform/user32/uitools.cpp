// The system's own drawing of edges, focus rectangles and frames, in the
// system colours, over the contexts of gdi32.
#include "gdi32/gdi_objects.h"
#include "platform/lasterror.h"
#include "platform/window.h"

namespace {

namespace gdi = qv::platform::gdi;
using gdi::Dc;
using gdi::Surface;

// One ring of an edge: top and left in one colour, bottom and right in the other.
void ring(Surface* s, const RECT& clip, const RECT& r, UINT sides, uint32_t topLeft, uint32_t bottomRight) {
  if (sides & BF_TOP) gdi::fillArea(*s, clip, {r.left, r.top, r.right, r.top + 1}, topLeft);
  if (sides & BF_LEFT) gdi::fillArea(*s, clip, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
  if (sides & BF_BOTTOM) gdi::fillArea(*s, clip, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  if (sides & BF_RIGHT) gdi::fillArea(*s, clip, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace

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
    if (edge & BDR_RAISEDOUTER) ring(s, clip, r, sides, light, dark);
    else ring(s, clip, r, sides, shadow, highlight);
    inset(r);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER) ring(s, clip, r, sides, highlight, shadow);
    else ring(s, clip, r, sides, dark, light);
    inset(r);
  }
  if (flags & BF_MIDDLE) gdi::fillArea(*s, clip, r, gdi::pixelOf(GetSysColor(COLOR_BTNFACE)));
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
