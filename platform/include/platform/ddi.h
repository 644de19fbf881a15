// The interface between the printer driver framework and a rendering
// plug-in: the device records the framework hands a plug-in (DEVOBJ and its
// DRVPROCS, GDIINFO, SURFOBJ), the DDI function table a plug-in hooks, and
// the two COM interfaces IPrintOemUni (the plug-in's object) and
// IPrintOemDriverUni (what the framework offers back). Records holding
// pointers keep their field order; their sizes are our sizeof.
#pragma once

#include "platform/com.h"
#include "platform/devmode.h"
#include "platform/print_oem_ui.h"
#include "platform/types.h"

struct POINTL {
  LONG x;
  LONG y;
};
static_assert(sizeof(POINTL) == 8);
struct SIZEL {
  LONG cx;
  LONG cy;
};
static_assert(sizeof(SIZEL) == 8);
struct RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
static_assert(sizeof(RECTL) == 16);
struct POINTFIX {
  LONG x;
  LONG y;
};

using PVOID = void*;
using PWSTR = WCHAR*;
using PSTR = char*;
using PCSTR = const char*;
using MIX = ULONG;
using ROP4 = ULONG;
using HGLYPH = ULONG;
using HSURF = void*;
using DHSURF = void*;
using HDEV = void*;
using DHPDEV = void*;
// A table entry: cast to the function's own type before calling.
using PFN = void (*)();

// Graphics objects the DDI passes through; the framework owns them and a
// plug-in only hands them on.
struct BRUSHOBJ;
struct CLIPOBJ;
struct XLATEOBJ;
struct XFORMOBJ;
struct PATHOBJ;
struct STROBJ;
struct FONTOBJ;
struct LINEATTRS;
struct BLENDOBJ;
struct TRIVERTEX;
struct COLORADJUSTMENT;
struct GLYPHDATA;
struct IFIMETRICS;
struct DEVINFO;
struct UNIFONTOBJ;
struct FINVOCATION;
struct IPPARAMS;
struct OEMMEMORYUSAGE;
struct BITMAPINFOHEADER;

// Bitmap formats of a surface.
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;

constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT BMF_TOPDOWN = 0x0001;

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;  // the framework's device: the DEVOBJ of a plug-in's device
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

struct CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
};
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
};

// The device's capabilities, filled by the framework at device enabling.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;  // printable width in pixels
  ULONG ulVertRes;  // printable height in lines
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;  // printable area's offset on the physical page
  SIZEL szlPhysSize;     // the physical page in pixels and lines
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  BYTE* pHTPatA;
  BYTE* pHTPatB;
  BYTE* pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;

constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG PRINTER_OEMINTF_VERSION = 0x00010000;

// DDI function numbers (the iFunc of a DRVFN).
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvFontManagement = 47;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_DrvStartBanding = 57;
constexpr ULONG INDEX_DrvNextBand = 58;
constexpr ULONG INDEX_DrvGradientFill = 68;
constexpr ULONG INDEX_DrvStretchBltROP = 69;
constexpr ULONG INDEX_DrvPlgBlt = 70;
constexpr ULONG INDEX_DrvAlphaBlend = 71;
constexpr ULONG INDEX_DrvTransparentBlt = 74;

// The signatures of those functions.
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ*,
                                     ULONG hatch);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV, ULONG mode, ULONG rgb, ULONG* result);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* destRect,
                                 POINTL* sourcePoint);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*, RECTL* targetRect,
                               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ*, POINTL* brushOrigin, ROP4);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*,
                                   COLORADJUSTMENT*, POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect,
                                   POINTL* maskPoint, ULONG mode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*,
                                      COLORADJUSTMENT*, POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect,
                                      POINTL* maskPoint, ULONG mode, BRUSHOBJ*, DWORD rop4);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*,
                               COLORADJUSTMENT*, POINTL* brushOrigin, POINTFIX* corners, RECTL* sourceRect,
                               POINTL* maskPoint, ULONG mode);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* destRect,
                                       RECTL* sourceRect, ULONG transparentColour, ULONG reserved);
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL* destRect,
                                   RECTL* sourceRect, BLENDOBJ*);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX* vertices, ULONG vertexCount,
                                     PVOID mesh, ULONG meshCount, RECTL* extents, POINTL* ditherOrigin, ULONG mode);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL* extra, RECTL* opaque,
                                BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL* brushOrigin,
                                   LINEATTRS*, MIX);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL* brushOrigin, MIX, ULONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke, LINEATTRS*,
                                          BRUSHOBJ* fill, POINTL* brushOrigin, MIX, ULONG options);
using PFN_DrvPaint = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL* brushOrigin, MIX);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds, MIX);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ*);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ*);
using PFN_DrvEscape = ULONG (*)(SURFOBJ*, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ*, LPWSTR documentName, DWORD jobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ*, ULONG flags);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ*, POINTL* origin);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ*, POINTL* origin);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV, FONTOBJ*, ULONG mode, HGLYPH, GLYPHDATA*, PVOID data, ULONG size);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV, FONTOBJ*, ULONG mode, HGLYPH* glyphs, PVOID widths,
                                           ULONG glyphCount);
using PFN_DrvFontManagement = ULONG (*)(SURFOBJ*, FONTOBJ*, ULONG mode, ULONG inSize, PVOID in, ULONG outSize,
                                        PVOID out);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);

// The framework's services a plug-in reaches through its DEVOBJ. Entry 0
// appends to the job's spool data; entry 6 does the same for a buffer that
// must reach the printer even when the job is cancelled, waiting up to
// `waitMs` for it.
struct DEVOBJ;
struct DRVPROCS {
  DWORD (*DrvWriteSpoolBuf)(DEVOBJ*, PVOID buffer, DWORD size);
  INT (*DrvXMoveTo)(DEVOBJ*, INT x, DWORD flags);
  INT (*DrvYMoveTo)(DEVOBJ*, INT y, DWORD flags);
  BOOL (*DrvGetDriverSetting)(DEVOBJ*, PCSTR feature, PVOID output, DWORD size, PDWORD needed, PDWORD options);
  BOOL (*DrvGetStandardVariable)(DEVOBJ*, DWORD index, PVOID buffer, DWORD size, PDWORD needed);
  BOOL (*DrvGetGPDData)(DEVOBJ*, DWORD dataType, PVOID reserved, PVOID buffer, DWORD size, PDWORD needed);
  DWORD (*DrvWriteAbortBuf)(DEVOBJ*, PVOID buffer, DWORD size, DWORD waitMs);
};

// One device of the framework as a plug-in sees it.
struct DEVOBJ {
  DWORD dwSize;           // sizeof(DEVOBJ) while the device is live
  PVOID pdevOEM;          // the plug-in's own device data (EnablePDEV's result)
  HANDLE hEngine;
  HANDLE hPrinter;
  HANDLE hOEM;
  DEVMODEW* pPublicDM;
  PVOID pOEMDM;
  DRVPROCS* pDrvProcs;
};
using PDEVOBJ = DEVOBJ*;
using PDEVOEM = PVOID;

// {D67EBBF1-78BF-11D1-9480-00A0C90640B8}: what the framework offers back.
struct IPrintOemDriverUni : IUnknown {
  virtual HRESULT DrvGetDriverSetting(PVOID driverObject, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                      PDWORD options) = 0;
  virtual HRESULT DrvWriteSpoolBuf(PDEVOBJ device, PVOID buffer, DWORD size, DWORD* written) = 0;
  virtual HRESULT DrvXMoveTo(PDEVOBJ device, INT x, DWORD flags, INT* result) = 0;
  virtual HRESULT DrvYMoveTo(PDEVOBJ device, INT y, DWORD flags, INT* result) = 0;
  virtual HRESULT DrvGetStandardVariable(PDEVOBJ device, DWORD index, PVOID buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT DrvGetGPDData(PDEVOBJ device, DWORD dataType, PVOID reserved, PVOID buffer, DWORD size,
                                PDWORD needed) = 0;
  virtual HRESULT DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL* extra, RECTL* opaque,
                                BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX) = 0;
  virtual HRESULT DrvWriteAbortBuf(PDEVOBJ device, PVOID buffer, DWORD size, DWORD waitMs) = 0;

 protected:
  ~IPrintOemDriverUni() = default;
};

// {D67EBBF0-78BF-11D1-9480-00A0C90640B8}: the operation table in order.
struct IPrintOemUni : IUnknown {
  virtual HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT DevMode(DWORD mode, POEMDMPARAM params) = 0;
  virtual HRESULT EnableDriver(DWORD interfaceVersion, DWORD size, PDRVENABLEDATA table) = 0;
  virtual HRESULT DisableDriver() = 0;
  virtual HRESULT EnablePDEV(PDEVOBJ device, PWSTR printerName, ULONG patternCount, HSURF* patterns,
                             ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                             DRVENABLEDATA* framework, PDEVOEM* result) = 0;
  virtual HRESULT DisablePDEV(PDEVOBJ device) = 0;
  virtual HRESULT ResetPDEV(PDEVOBJ oldDevice, PDEVOBJ newDevice) = 0;
  virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;
  virtual HRESULT GetImplementedMethod(PSTR method) = 0;
  virtual HRESULT DriverDMS(PVOID device, PVOID buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT CommandCallback(PDEVOBJ device, DWORD commandId, DWORD paramCount, PDWORD params,
                                  INT* result) = 0;
  virtual HRESULT ImageProcessing(PDEVOBJ device, PBYTE source, BITMAPINFOHEADER* header, PBYTE colourTable,
                                  DWORD callbackId, IPPARAMS* params, PBYTE* result) = 0;
  virtual HRESULT FilterGraphics(PDEVOBJ device, PBYTE line, DWORD bytes) = 0;
  virtual HRESULT Compression(PDEVOBJ device, PBYTE in, PBYTE out, DWORD inSize, DWORD outSize, INT* result) = 0;
  virtual HRESULT HalftonePattern(PDEVOBJ device, PBYTE pattern, DWORD width, DWORD height, DWORD patternSize,
                                  DWORD resourceId, PVOID resource, DWORD resourceSize) = 0;
  virtual HRESULT MemoryUsage(PDEVOBJ device, OEMMEMORYUSAGE* usage) = 0;
  virtual HRESULT DownloadFontHeader(PDEVOBJ device, UNIFONTOBJ* font, DWORD* result) = 0;
  virtual HRESULT DownloadCharGlyph(PDEVOBJ device, UNIFONTOBJ* font, HGLYPH glyph, PDWORD width,
                                    DWORD* result) = 0;
  virtual HRESULT TTDownloadMethod(PDEVOBJ device, UNIFONTOBJ* font, DWORD* result) = 0;
  virtual HRESULT OutputCharStr(PDEVOBJ device, UNIFONTOBJ* font, DWORD type, DWORD count, PVOID glyphs) = 0;
  virtual HRESULT SendFontCmd(PDEVOBJ device, UNIFONTOBJ* font, FINVOCATION* command) = 0;
  virtual HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL* extra, RECTL* opaque,
                                  BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX) = 0;
  virtual HRESULT TTYGetInfo(PDEVOBJ device, DWORD mode, PVOID buffer, DWORD size, DWORD* needed) = 0;

 protected:
  ~IPrintOemUni() = default;
};
