#include "skin_bitmap.h"

#include "engine/external_fnt.h"
#include "engine/setup_globals.h"
#include "framework/win_app.h"
#include "platform/modules.h"
#include "skin_limits.h"

namespace {

// Where the mask is 1 the destination stays, where it is 0 the image is copied.
constexpr DWORD kMaskedCopy = 0xCCAA0020;
// Destination AND NOT source: clears the image where the mask is 1.
constexpr DWORD kClearMasked = 0x00220326;

// Skin pictures are bitmap resources named by text ("BACK_MAIN").
HBITMAP loadFrom(HMODULE module, const char* name) {
  return static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// A memory context with a bitmap of its own; both go with it.
class MemoryCanvas {
 public:
  MemoryCanvas(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), bitmap_(bitmap) {
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryCanvas() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;
  bool ok() const { return dc_ && bitmap_ && old_; }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

CSkinBitmap::~CSkinBitmap() { reset(nullptr); }

void CSkinBitmap::reset(HBITMAP bitmap) {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = bitmap;
  width_ = height_ = 0;
  BITMAP info{};
  if (bitmap_ && GetObjectA(bitmap_, sizeof info, &info)) width_ = info.bmWidth, height_ = info.bmHeight;
}

bool LoadSkinBitmap(CSkinBitmap& bitmap, const char* name, HMODULE module) {
  if (!name || !*name) return false;
  HBITMAP loaded = module ? loadFrom(module, name) : nullptr;
  if (!loaded) loaded = loadFrom(AfxGetResourceHandle(), name);
  bitmap.reset(loaded);
  return loaded != nullptr;
}

bool DrawTransparentBitmap(const char* name, HDC dc, const RECT& rect, COLORREF transparent, HMODULE module) {
  CSkinBitmap picture;
  if (!LoadSkinBitmap(picture, name, module)) return false;
  const INT w = rect.right - rect.left;
  const INT h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return true;

  MemoryCanvas source(dc, nullptr);
  HGDIOBJ oldSource = SelectObject(source.dc(), picture.handle());
  MemoryCanvas image(dc, CreateCompatibleBitmap(dc, w, h));
  MemoryCanvas mask(dc, CreateBitmap(w, h, 1, 1, nullptr));
  if (!image.ok() || !mask.ok()) {
    SelectObject(source.dc(), oldSource);
    return false;
  }
  // Where the picture is smaller than the rectangle, the rest stays see-through.
  HBRUSH key = CreateSolidBrush(transparent);
  const RECT all = {0, 0, w, h};
  FillRect(image.dc(), &all, key);
  DeleteObject(key);
  BitBlt(image.dc(), 0, 0, w, h, source.dc(), 0, 0, SRCCOPY);
  SelectObject(source.dc(), oldSource);

  const COLORREF oldBack = SetBkColor(image.dc(), transparent);
  BitBlt(mask.dc(), 0, 0, w, h, image.dc(), 0, 0, SRCCOPY);
  SetBkColor(image.dc(), oldBack);

  if (MaskBlt(dc, rect.left, rect.top, w, h, image.dc(), 0, 0, mask.bitmap(), 0, 0, kMaskedCopy)) return true;

  // Without MaskBlt: destination AND mask, image with its key pixels
  // cleared, OR the two, copy back.
  MemoryCanvas work(dc, CreateCompatibleBitmap(dc, w, h));
  if (!work.ok()) return false;
  BitBlt(work.dc(), 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  const COLORREF oldWorkBack = SetBkColor(work.dc(), RGB(255, 255, 255));
  const COLORREF oldWorkText = SetTextColor(work.dc(), RGB(0, 0, 0));
  BitBlt(work.dc(), 0, 0, w, h, mask.dc(), 0, 0, SRCAND);
  SetBkColor(work.dc(), oldWorkBack);
  SetTextColor(work.dc(), oldWorkText);
  const COLORREF oldImageBack = SetBkColor(image.dc(), RGB(255, 255, 255));
  const COLORREF oldImageText = SetTextColor(image.dc(), RGB(0, 0, 0));
  BitBlt(image.dc(), 0, 0, w, h, mask.dc(), 0, 0, kClearMasked);
  SetBkColor(image.dc(), oldImageBack);
  SetTextColor(image.dc(), oldImageText);
  BitBlt(work.dc(), 0, 0, w, h, image.dc(), 0, 0, SRCPAINT);
  BitBlt(dc, rect.left, rect.top, w, h, work.dc(), 0, 0, SRCCOPY);
  return true;
}

bool DrawSkinBackground(HDC dc, const char* bitmapName, const RECT* stretchTo) {
  CSkinBitmap background;
  if (!LoadSkinBitmap(background, bitmapName, GetExternalFnt().module(CExternalFnt::kResource))) return false;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return false;
  HGDIOBJ old = SelectObject(memory, background.handle());
  const BOOL drawn = stretchTo ? StretchBlt(dc, stretchTo->left, stretchTo->top, stretchTo->right - stretchTo->left,
                                            stretchTo->bottom - stretchTo->top, memory, 0, 0, background.width(),
                                            background.height(), SRCCOPY)
                               : BitBlt(dc, 0, 0, background.width(), background.height(), memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return drawn != FALSE;
}

BEGIN_MESSAGE_MAP(CMyBitmap, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

bool CMyBitmap::SetBitmap(const char* name, const POINT* position, const SIZE* size, bool transparent,
                          COLORREF colour) {
  name_ = name ? name : "";
  transparent_ = transparent;
  transparentColor_ = colour;
  if (!position) return false;
  SIZE shown = {0, 0};
  if (size && size->cx && size->cy) {
    shown = *size;
  } else {
    CSkinBitmap picture;
    if (!LoadSkinBitmap(picture, name_.c_str(), module_)) return false;
    if (!SkinSizeFits(name_.c_str(), "bitmap size", picture.width(), picture.height())) return false;
    shown = {picture.width(), picture.height()};
  }
  SetWindowPos(nullptr, position->x, position->y, shown.cx, shown.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void CMyBitmap::OnPaint() {
  CSkinBitmap picture;
  if (!LoadSkinBitmap(picture, name_.c_str(), module_)) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  if (transparent_) {
    DrawTransparentBitmap(name_.c_str(), dc, client, transparentColor_, module_);
  } else {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture.handle());
    StretchBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, 0, 0,
               picture.width(), picture.height(), SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(m_hWnd, &paint);
}
