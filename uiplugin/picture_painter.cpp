// Pictures with a key colour, drawn through a one-bit mask so that the
// key's pixels leave the target as it was.
#include "uiplugin/dialog_paint.h"

namespace qv::ui {

BOOL drawTransparentPicture(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sourceX, INT sourceY,
                            INT sourceWidth, INT sourceHeight, COLORREF key) {
  if (!target || !source || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
  HDC maskDc = CreateCompatibleDC(source);
  HBITMAP mask = CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr);
  if (!maskDc || !mask) {
    if (mask) DeleteObject(mask);
    if (maskDc) DeleteDC(maskDc);
    return FALSE;
  }
  HGDIOBJ previous = SelectObject(maskDc, mask);
  // Key pixels become 1 in the mask; a mask's 1 lands as the target's
  // background (white, all bits set) and its 0 as its text colour (black).
  SetBkColor(source, key);
  BitBlt(maskDc, 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCCOPY);
  SetBkColor(target, RGB(255, 255, 255));
  SetTextColor(target, RGB(0, 0, 0));
  // target ^ source, kept only under the key, ^ source again: the target
  // where the key was, the source elsewhere.
  StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCINVERT);
  StretchBlt(target, x, y, width, height, maskDc, 0, 0, sourceWidth, sourceHeight, SRCAND);
  StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCINVERT);
  SelectObject(maskDc, previous);
  DeleteObject(mask);
  DeleteDC(maskDc);
  return TRUE;
}

void paintPictureItem(HMODULE module, DRAWITEMSTRUCT* item, UINT bitmapId) {
  if (!item || !item->hDC || bitmapId > 0xFFFF) return;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(bitmapId)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  BITMAP size{};
  GetObjectW(bitmap, sizeof size, &size);
  RECT& r = item->rcItem;
  r.right = r.left + size.bmWidth;
  r.bottom = r.top + size.bmHeight;
  if (item->hwndItem) SetWindowPos(item->hwndItem, nullptr, 0, 0, size.bmWidth, size.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
  HDC source = CreateCompatibleDC(item->hDC);
  HGDIOBJ previous = SelectObject(source, bitmap);
  drawTransparentPicture(item->hDC, r.left, r.top, size.bmWidth, size.bmHeight, source, 0, 0, size.bmWidth,
                         size.bmHeight, kPictureKey);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
}

}  // namespace qv::ui
