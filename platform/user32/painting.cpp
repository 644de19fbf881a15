// Filling a window's rectangles with a brush.
#include <algorithm>

#include "gdi32/gdi_objects.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"

namespace gdi = qv::platform::gdi;
using gdi::Dc;
using gdi::GdiObject;

INT FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  std::lock_guard l(gdi::lock());
  Dc* dc = gdi::context(handle);
  GdiObject* b = gdi::object(brush);
  gdi::Surface* s = dc ? gdi::surfaceOf(dc) : nullptr;
  if (!s || !b || b->kind != GdiObject::Kind::brush) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (b->hollow) return 1;
  const RECT c = gdi::clipFor(dc, s);
  uint32_t p = gdi::pixelOf(b->colour);
  if (s->mask) p = p == 0xFFFFFFFFu ? p : gdi::kOpaque;
  const LONG top = std::max<LONG>(c.top, dc->origin.y + rect->top), bottom = std::min<LONG>(c.bottom, dc->origin.y + rect->bottom);
  const LONG left = std::max<LONG>(c.left, dc->origin.x + rect->left), right = std::min<LONG>(c.right, dc->origin.x + rect->right);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) s->pixels[static_cast<size_t>(y) * s->width + x] = p;
  return 1;
}
