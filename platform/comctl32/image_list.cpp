// Image lists: small pictures of one size, each with its mask, drawn where
// the mask is clear.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "platform/lasterror.h"
#include "platform/commctrl.h"

struct QvImageList {
  INT cx = 0;
  INT cy = 0;
  UINT flags = 0;
  // Per image: cx * cy pixels, and whether each one shows.
  std::vector<std::vector<uint32_t>> pixels;
  std::vector<std::vector<bool>> shown;
};

namespace {

constexpr INT kMaxImageSide = 256;
// Image lists are few and long-lived; the set only tells a live one from a stale one.
std::mutex listsLock;
std::vector<HIMAGELIST> lists;

bool live(HIMAGELIST l) {
  std::lock_guard g(listsLock);
  return l && std::find(lists.begin(), lists.end(), l) != lists.end();
}

// Cuts `image` into the list's images; `transparent` tells which source pixels do not show.
template <class Transparent>
INT addImages(HIMAGELIST list, HBITMAP image, Transparent transparent) {
  if (!live(list)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  std::lock_guard l(qv::platform::gdi::lock());
  qv::platform::gdi::GdiObject* o = qv::platform::gdi::object(image);
  if (!o || o->kind != qv::platform::gdi::GdiObject::Kind::bitmap || !o->surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const qv::platform::gdi::Surface& s = *o->surface;
  const INT first = static_cast<INT>(list->pixels.size());
  const INT count = s.width / list->cx;
  for (INT k = 0; k < count; ++k) {
    std::vector<uint32_t> px(static_cast<size_t>(list->cx) * list->cy, 0);
    std::vector<bool> on(px.size(), false);
    for (INT y = 0; y < std::min<INT>(list->cy, s.height); ++y)
      for (INT x = 0; x < list->cx; ++x) {
        const LONG sx = k * list->cx + x;
        const size_t at = static_cast<size_t>(y) * list->cx + x;
        px[at] = s.pixels[static_cast<size_t>(y) * s.width + sx];
        on[at] = !transparent(sx, y, px[at]);
      }
    list->pixels.push_back(std::move(px));
    list->shown.push_back(std::move(on));
  }
  return count > 0 ? first : -1;
}

}  // namespace

HIMAGELIST ImageList_Create(INT cx, INT cy, UINT flags, INT, INT) {
  if (cx <= 0 || cy <= 0 || cx > kMaxImageSide || cy > kMaxImageSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* list = new QvImageList{cx, cy, flags, {}, {}};
  std::lock_guard g(listsLock);
  lists.push_back(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  {
    std::lock_guard g(listsLock);
    auto at = std::find(lists.begin(), lists.end(), list);
    if (!list || at == lists.end()) return FALSE;
    lists.erase(at);
  }
  delete list;
  return TRUE;
}

INT ImageList_GetImageCount(HIMAGELIST list) { return live(list) ? static_cast<INT>(list->pixels.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, INT* cx, INT* cy) {
  if (!live(list) || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

INT ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  std::shared_ptr<qv::platform::gdi::Surface> m;
  if (mask) {
    std::lock_guard l(qv::platform::gdi::lock());
    if (qv::platform::gdi::GdiObject* o = qv::platform::gdi::object(mask)) m = o->surface;
  }
  return addImages(list, image, [&](LONG x, LONG y, uint32_t) {
    return m && x < m->width && y < m->height && m->pixels[static_cast<size_t>(y) * m->width + x] == 0xFFFFFFFFu;
  });
}

INT ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour) {
  const COLORREF key = maskColour & 0x00FFFFFF;
  return addImages(list, image, [&](LONG, LONG, uint32_t p) { return qv::platform::gdi::colourOf(p) == key; });
}

BOOL ImageList_Remove(HIMAGELIST list, INT index) {
  if (!live(list)) return FALSE;
  if (index == -1) {
    list->pixels.clear();
    list->shown.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<INT>(list->pixels.size())) return FALSE;
  list->pixels.erase(list->pixels.begin() + index);
  list->shown.erase(list->shown.begin() + index);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, INT index, HDC dc, INT x, INT y, UINT style) {
  if (!live(list) || index < 0 || index >= static_cast<INT>(list->pixels.size())) return FALSE;
  const bool masked = (style & ILD_TRANSPARENT) || (list->flags & ILC_MASK);
  namespace gdi = qv::platform::gdi;
  std::lock_guard l(gdi::lock());
  gdi::Dc* d = gdi::context(dc);
  gdi::Surface* s = d ? gdi::surfaceOf(d) : nullptr;
  if (!s) return FALSE;
  const RECT c = gdi::clipFor(d, s);
  const auto& px = list->pixels[static_cast<size_t>(index)];
  const auto& on = list->shown[static_cast<size_t>(index)];
  for (INT j = 0; j < list->cy; ++j)
    for (INT i = 0; i < list->cx; ++i) {
      const LONG tx = d->origin.x + x + i, ty = d->origin.y + y + j;
      if (tx < c.left || ty < c.top || tx >= c.right || ty >= c.bottom) continue;
      const size_t at = static_cast<size_t>(j) * list->cx + i;
      if (masked && !on[at]) continue;
      s->pixels[static_cast<size_t>(ty) * s->width + tx] = px[at] | gdi::kOpaque;
    }
  return TRUE;
}
