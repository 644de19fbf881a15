// Strings and bitmaps from a module's resources.
#include <algorithm>
#include <string>
#include <string_view>

#include "gdi32/gdi_objects.h"
#include "kernel32/loaded_modules.h"
#include "machine/wide_text.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/machine/dialog_resources.h"
#include "platform/machine/resource_container.h"
#include "platform/modules.h"

namespace gdi = qv::platform::gdi;

INT LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, INT maxChars) {
  if (!buffer || maxChars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (maxChars > 0) buffer[0] = 0;
  const auto text = qv::platform::moduleString(module, id);
  if (!text) return 0;
  const size_t length = text->size() / 2;
  if (maxChars == 0) {
    // The string in place: container data is aligned, so its units are too.
    *reinterpret_cast<const WCHAR**>(buffer) = reinterpret_cast<const WCHAR*>(text->data());
    return static_cast<INT>(length);
  }
  const size_t n = std::min(length, static_cast<size_t>(maxChars) - 1);
  for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<WCHAR>((*text)[2 * i] | ((*text)[2 * i + 1] << 8));
  buffer[n] = 0;
  return static_cast<INT>(n);
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, INT width, INT height, UINT) {
  if (type != IMAGE_BITMAP || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Resource names are looked up in the ANSI code page; a name it cannot
  // hold names no resource.
  LPCSTR lookedUp = reinterpret_cast<LPCSTR>(name);
  std::string narrowName;
  if (!IS_INTRESOURCE(lookedUp)) {
    const std::u16string_view wide(name);
    narrowName = qv::platform::ansi::narrow(wide);
    if (qv::platform::ansi::widen(narrowName) != wide) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    lookedUp = narrowName.c_str();
  }
  HRSRC r = FindResourceA(module, lookedUp, RT_BITMAP);
  if (!r) return nullptr;
  HGLOBAL g = LoadResource(module, r);
  const void* bytes = g ? LockResource(g) : nullptr;
  if (!bytes) return nullptr;
  const auto* p = static_cast<const uint8_t*>(bytes);
  auto image = qv::platform::rc::decodeDib({p, SizeofResource(module, r)}, nullptr);
  if (!image) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  const LONG w = width ? width : static_cast<LONG>(image->width);
  const LONG h = height ? height : static_cast<LONG>(image->height);
  std::lock_guard l(gdi::lock());
  HBITMAP b = gdi::newBitmap(w, h, false);
  if (!b) return nullptr;
  gdi::Surface& s = *gdi::object(b)->surface;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      s.pixels[static_cast<size_t>(y) * w + x] =
          image->pixels[static_cast<size_t>(y * static_cast<int64_t>(image->height) / h) * image->width +
                        static_cast<size_t>(x * static_cast<int64_t>(image->width) / w)];
  return b;
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, INT width, INT height, UINT flags) {
  if (!name || IS_INTRESOURCE(name)) return LoadImageW(module, reinterpret_cast<LPCWSTR>(name), type, width, height, flags);
  const std::u16string wide = qv::platform::ansi::widen(name);
  return LoadImageW(module, wide.c_str(), type, width, height, flags);
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}
