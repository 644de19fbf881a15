// Skin pictures: bitmap resources found by name, first in the resource
// library, then in the program; their transparent drawing; and CMyBitmap,
// the control of BITMAP. objects.
#pragma once

#include <string>

#include "framework/wnd.h"
#include "platform/gdi.h"

// A loaded skin bitmap; owns its handle.
class CSkinBitmap {
 public:
  CSkinBitmap() = default;
  ~CSkinBitmap();
  CSkinBitmap(const CSkinBitmap&) = delete;
  CSkinBitmap& operator=(const CSkinBitmap&) = delete;

  void reset(HBITMAP bitmap);
  HBITMAP handle() const { return bitmap_; }
  LONG width() const { return width_; }
  LONG height() const { return height_; }

 private:
  HBITMAP bitmap_ = nullptr;
  LONG width_ = 0;
  LONG height_ = 0;
};

// The bitmap resource `name` of `module` when it has one, else of the
// program; false when neither has it. Bitmaps are never read from files.
bool LoadSkinBitmap(CSkinBitmap& bitmap, const char* name, HMODULE module);
// Draws the bitmap at the rectangle's top left, leaving the destination
// where the picture has the transparent colour and where the rectangle
// reaches past the picture; false when the bitmap cannot be loaded.
bool DrawTransparentBitmap(const char* name, HDC dc, const RECT& rect, COLORREF transparent, HMODULE module);

// The skin bitmap (resource library first) copied 1:1, or stretched over
// `stretchTo` when given, to the top left of the context; false when it
// cannot be loaded or drawn.
bool DrawSkinBackground(HDC dc, const char* bitmapName, const RECT* stretchTo = nullptr);

class CMyBitmap : public CWnd {
 public:
  CMyBitmap() = default;

  void SetModule(HMODULE module) { module_ = module; }
  // Stores the picture; with a position, sizes the window to `size` (both
  // sides given) or the picture's own size. False without a position or
  // when the picture cannot be loaded.
  bool SetBitmap(const char* name, const POINT* position, const SIZE* size, bool transparent, COLORREF colour);
  void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  bool transparent_ = false;
  COLORREF transparentColor_ = RGB(255, 255, 255);
  std::string name_;
  HMODULE module_ = nullptr;
};
