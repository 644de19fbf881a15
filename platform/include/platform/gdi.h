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
struct LOGFONTA {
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
  CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);
constexpr LONG FW_DONTCARE = 0;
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
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODS_DISABLED = 0x0004;

// Stock objects.
constexpr INT WHITE_BRUSH = 0;
constexpr INT BLACK_BRUSH = 4;
constexpr INT LTGRAY_BRUSH = 1;
constexpr INT GRAY_BRUSH = 2;
constexpr INT NULL_BRUSH = 5;
constexpr INT HOLLOW_BRUSH = NULL_BRUSH;
constexpr INT WHITE_PEN = 6;
constexpr INT BLACK_PEN = 7;
constexpr INT NULL_PEN = 8;
constexpr INT SYSTEM_FONT = 13;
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
// Returns the mode before (0 for a bad context or mode).
INT SetBkMode(HDC dc, INT mode);
INT GetBkMode(HDC dc);

// Quaternary raster operation of MaskBlt: `fore` where the mask is 1, `back` where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }
// Where the mask bitmap (1 bit; null: none, all 1) is 1 the foreground
// operation applies, where 0 the background one. A mask smaller than the
// area counts as 0 outside it. FALSE when switched missing
// (qv::platform::gdi::setMaskBltMissing in platform/testing), as on a system
// without it, with ERROR_CALL_NOT_IMPLEMENTED.
BOOL MaskBlt(HDC target, INT x, INT y, INT width, INT height, HDC source, INT sx, INT sy, HBITMAP mask, INT mx, INT my,
             DWORD rop4);

// Fonts: a negative height is the character height (the em), a positive one
// the cell height; 0 the default (the GUI font's). Faces are drawn with the
// DejaVu Sans faces whatever their name; the name is kept.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(INT height, INT width, INT escapement, INT orientation, INT weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
INT GetObjectA(HGDIOBJ object, INT size, LPVOID buffer);
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE ANSI_CHARSET = 0;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL TextOutA(HDC dc, INT x, INT y, LPCSTR text, INT length);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, INT length, SIZE* size);
constexpr INT LOGPIXELSX = 88;
constexpr INT LOGPIXELSY = 90;
constexpr INT HORZRES = 8;
constexpr INT VERTRES = 10;
constexpr INT BITSPIXEL = 12;
// 96 pixels an inch; the screen's size; 32 bits.
INT GetDeviceCaps(HDC dc, INT index);

// DrawText: the text in the rectangle. Lines break at line feeds and, with
// DT_WORDBREAK, between words that do not fit; DT_SINGLELINE keeps one line
// (line feeds shown as spaces), which DT_VCENTER and DT_BOTTOM place.
// DT_END_ELLIPSIS ends a line that does not fit with "...". DT_CALCRECT
// draws nothing and sets the rectangle's right and bottom to the text's
// extent (the widest line). "&x" underlines x unless DT_NOPREFIX. Returns
// the height of the text (0 on failure).
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_RTLREADING = 0x00020000;
INT DrawTextA(HDC dc, LPCSTR text, INT length, LPRECT rect, UINT format);
INT DrawTextW(HDC dc, LPCWSTR text, INT length, LPRECT rect, UINT format);

// DrawEdge: raised and sunken edges of one pixel each in the button
// colours (highlight, light, shadow, dark shadow); EDGE_ETCHED is a sunken
// outer and raised inner line. BF_ADJUST shrinks the rectangle by what was drawn.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_ADJUST = 0x2000;
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
INT FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline with the pen, inside filled with the brush (NULL_BRUSH: not).
BOOL Rectangle(HDC dc, INT left, INT top, INT right, INT bottom);

// Pens and lines: a line runs from the current position up to, not
// including, its end point, which becomes the current position.
constexpr INT PS_SOLID = 0;
constexpr INT PS_DASH = 1;
constexpr INT PS_DOT = 2;
constexpr INT PS_NULL = 5;
HPEN CreatePen(INT style, INT width, COLORREF colour);
BOOL MoveToEx(HDC dc, INT x, INT y, POINT* previous);
BOOL LineTo(HDC dc, INT x, INT y);

// Icons (cursor.h): drawn at their own size, see-through where their key colour is.
BOOL DrawIcon(HDC dc, INT x, INT y, HICON icon);
constexpr UINT DI_NORMAL = 0x0003;
BOOL DrawIconEx(HDC dc, INT x, INT y, HICON icon, INT width, INT height, UINT step, HBRUSH flicker, UINT flags);

// GradientFill of "Msimg32.dll" (LoadLibraryA and GetProcAddress give it;
// a test can switch the library or the function missing). Rectangles only:
// each GRADIENT_RECT fills from its upper-left vertex's colour to its
// lower-right vertex's colour, horizontally or vertically. Colours are
// 16-bit per channel (the colour byte in the high byte).
using COLOR16 = USHORT;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
struct GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;
BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode);
using GradientFillProc = BOOL (*)(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG);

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
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr UINT DIB_RGB_COLORS = 0;
// A bitmap's rows from `start` on, read as 32-bit BI_RGB quads (blue, green,
// red, 0): bottom row first for a positive biHeight, top row first for a
// negative one. The bitmap must be selected into no context. Without `bits`
// only the header is filled in (size and format). The rows copied, 0 on failure.
INT GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
// Where the context's logical (0, 0) lies in device pixels; the origin it
// had goes to `previous`.
BOOL SetViewportOrgEx(HDC dc, INT x, INT y, POINT* previous);
using HRGN = HGDIOBJ;
constexpr INT ERROR = 0;
constexpr INT NULLREGION = 1;
constexpr INT SIMPLEREGION = 2;
// Clipping: a rectangle narrows what a context draws until RestoreDC gives
// back the state saved before it, or SelectClipRgn(dc, NULL) lifts it.
// Regions are not kept; the results are those of the region kinds.
INT IntersectClipRect(HDC dc, INT left, INT top, INT right, INT bottom);
INT SelectClipRgn(HDC dc, HRGN region);
INT GetClipBox(HDC dc, RECT* box);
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

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, INT width, INT height, UINT flags);
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_SHARED = 0x8000;

// LoadImageW/A: bitmaps of a module's resources only.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
// The bitmap resource `name` (RT_BITMAP; a number, or a name such as
// "IDB_PRINTER" or "#101", as FindResourceA takes it) as a 32-bit bitmap
// (width/height 0: its own size, else stretched); null with
// ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_BAD_FORMAT, or
// ERROR_INVALID_PARAMETER for another image type.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, INT width, INT height, UINT flags);
