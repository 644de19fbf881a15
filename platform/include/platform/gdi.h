// Painting: device contexts over RGBA surfaces, fonts, text, fills and
// blits, and the images of a module's resources.
//
// Bitmaps are 32-bit colour or 1-bit masks. Blits take any ternary raster
// operation; between the two depths they convert as the system does: a
// colour pixel equal to the source context's background colour becomes 1 in
// a mask, others 0; a mask's 1 becomes the target context's background
// colour and its 0 the text colour. Text is drawn with FreeType from the
// DejaVu Sans faces (bold from weight 600); every string drawn into a
// dialog's picture is recorded with its position and font (dialog_host.h).
#pragma once

#include "platform/window.h"

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr LONG LF_FACESIZE = 32;
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
constexpr DWORD BI_RGB = 0;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODS_DISABLED = 0x0004;

// Stock objects.
constexpr INT WHITE_BRUSH = 0;
constexpr INT BLACK_BRUSH = 4;
constexpr INT DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(INT which);

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr INT TRANSPARENT = 1;
constexpr INT OPAQUE = 2;

// A memory context (null: compatible with the screen) holds a 1 × 1 mask until a bitmap is selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the object it replaced; null for an object of no kind a context holds.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects and objects selected into a context are not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);
// LOGFONTW of a font, BITMAP of a bitmap; the bytes written, 0 on failure.
INT GetObjectW(HGDIOBJ object, INT size, LPVOID buffer);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HBRUSH CreateSolidBrush(COLORREF colour);
HBITMAP CreateCompatibleBitmap(HDC dc, INT width, INT height);
// planes 1; bitsPerPixel 1 (a mask) or 32. Bits, when given, are rows of
// whole 16-bit words (masks) or BGRA quads, top row first.
HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, const void* bits);
INT SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, INT saved);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
BOOL TextOutW(HDC dc, INT x, INT y, LPCWSTR text, INT length);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, INT length, SIZE* size);
INT FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL BitBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, DWORD rop);
// Nearest-pixel stretch of the source rectangle onto the target rectangle.
BOOL StretchBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sourceWidth,
                INT sourceHeight, DWORD rop);
// A stretch that leaves the target where the source has the key colour.
BOOL TransparentBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, INT sourceWidth,
                    INT sourceHeight, UINT keyColour);
COLORREF GetPixel(HDC dc, INT x, INT y);
COLORREF SetPixel(HDC dc, INT x, INT y, COLORREF colour);

// LoadImageW: bitmaps of a module's resources only.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
// The bitmap resource `name` (RT_BITMAP) as a 32-bit bitmap (width/height 0:
// its own size, else stretched); null with ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_BAD_FORMAT, or ERROR_INVALID_PARAMETER for another image type.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, INT width, INT height, UINT flags);
