#include "unidrv/render_host.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drvcommon/com_server.h"
#include "drvcommon/private_devmode.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/port_monitor.h"
#include "platform/machine/spool_files.h"
#include "platform/sized_read.h"
#include "platform/spooler.h"
#include "platform/machine/wide.h"
#include "page_record.h"
#include "spool_writer.h"

namespace qv::unidrv {

constexpr SHORT kOrientationLandscape = 2;

const ULONG kDdiIndexes[kDdiCount] = {
    INDEX_DrvRealizeBrush,  INDEX_DrvDitherColor,      INDEX_DrvCopyBits,       INDEX_DrvBitBlt,
    INDEX_DrvStretchBlt,    INDEX_DrvStretchBltROP,    INDEX_DrvPlgBlt,         INDEX_DrvTransparentBlt,
    INDEX_DrvAlphaBlend,    INDEX_DrvGradientFill,     INDEX_DrvTextOut,        INDEX_DrvStrokePath,
    INDEX_DrvFillPath,      INDEX_DrvStrokeAndFillPath, INDEX_DrvPaint,         INDEX_DrvLineTo,
    INDEX_DrvStartPage,     INDEX_DrvSendPage,         INDEX_DrvEscape,         INDEX_DrvStartDoc,
    INDEX_DrvEndDoc,        INDEX_DrvNextBand,         INDEX_DrvStartBanding,   INDEX_DrvQueryFont,
    INDEX_DrvQueryFontTree, INDEX_DrvQueryFontData,    INDEX_DrvQueryAdvanceWidths, INDEX_DrvFontManagement,
    INDEX_DrvGetGlyphMode,
};

const char* ddiName(ULONG index) {
  switch (index) {
    case INDEX_DrvRealizeBrush: return "DrvRealizeBrush";
    case INDEX_DrvDitherColor: return "DrvDitherColor";
    case INDEX_DrvCopyBits: return "DrvCopyBits";
    case INDEX_DrvBitBlt: return "DrvBitBlt";
    case INDEX_DrvStretchBlt: return "DrvStretchBlt";
    case INDEX_DrvStretchBltROP: return "DrvStretchBltROP";
    case INDEX_DrvPlgBlt: return "DrvPlgBlt";
    case INDEX_DrvTransparentBlt: return "DrvTransparentBlt";
    case INDEX_DrvAlphaBlend: return "DrvAlphaBlend";
    case INDEX_DrvGradientFill: return "DrvGradientFill";
    case INDEX_DrvTextOut: return "DrvTextOut";
    case INDEX_DrvStrokePath: return "DrvStrokePath";
    case INDEX_DrvFillPath: return "DrvFillPath";
    case INDEX_DrvStrokeAndFillPath: return "DrvStrokeAndFillPath";
    case INDEX_DrvPaint: return "DrvPaint";
    case INDEX_DrvLineTo: return "DrvLineTo";
    case INDEX_DrvStartPage: return "DrvStartPage";
    case INDEX_DrvSendPage: return "DrvSendPage";
    case INDEX_DrvEscape: return "DrvEscape";
    case INDEX_DrvStartDoc: return "DrvStartDoc";
    case INDEX_DrvEndDoc: return "DrvEndDoc";
    case INDEX_DrvNextBand: return "DrvNextBand";
    case INDEX_DrvStartBanding: return "DrvStartBanding";
    case INDEX_DrvQueryFont: return "DrvQueryFont";
    case INDEX_DrvQueryFontTree: return "DrvQueryFontTree";
    case INDEX_DrvQueryFontData: return "DrvQueryFontData";
    case INDEX_DrvQueryAdvanceWidths: return "DrvQueryAdvanceWidths";
    case INDEX_DrvFontManagement: return "DrvFontManagement";
    case INDEX_DrvGetGlyphMode: return "DrvGetGlyphMode";
    default: return nullptr;
  }
}

// One enabled device: the DEVOBJ the plug-in sees, its services, the band
// surface, and the page the host is drawing.
//
// The surface is one band of the printable area, its own rows and columns
// numbered from 0. A portrait page's bands are `bandRows` rows of the page
// from row `bandTop`. A landscape page's sheet lines are its columns, so its
// bands are `bandColumns` columns from column `bandLeft`, every row high.
struct RenderHost::Device {
  DEVOBJ devobj{};
  DRVPROCS procs{};
  GDIINFO gdiInfo{};
  SURFOBJ surface{};
  std::vector<uint8_t> bits;
  std::vector<uint8_t> line;  // a landscape sheet line
  bool landscape = false;
  LONG bandRows = 0;     // rows the surface holds
  LONG bandColumns = 0;  // columns the surface holds
  LONG bandTop = 0;      // the page row of the band's first row
  LONG bandLeft = 0;     // the page column of the band's first column
  SIZEL drawn{0, 0};   // the part of the page the drawing covers
  DWORD pageLines = 0;  // scan lines handed to FilterGraphics on this page
  RenderHost* host = nullptr;
  const std::vector<DWORD>* callbacks = nullptr;  // of the page being started
  PDEVOEM pluginDevice = nullptr;

  LONG pageRows = 0;     // rows of the printable area
  LONG pageColumns = 0;  // columns of the printable area
  // The band from page column `left` and row `top`: as much of the page as
  // is left, at most bandColumns x bandRows, made white where the drawing
  // will not cover it.
  void startBand(LONG left, LONG top) {
    ownSurface();
    bandLeft = left;
    bandTop = top;
    const LONG rows = std::min(bandRows, pageRows - top);
    const LONG width = std::min(bandColumns, pageColumns - left);
    surface.sizlBitmap = {width, rows};
    const size_t rowBytes = static_cast<size_t>(surface.lDelta);
    const LONG drawnColumns = std::clamp<LONG>(drawn.cx - left, 0, width);
    const LONG drawnRows = std::clamp<LONG>(drawn.cy - top, 0, rows);
    uint8_t* row = bits.data();
    if (drawnColumns < width)
      for (LONG y = 0; y < drawnRows; ++y)
        std::memset(row + static_cast<size_t>(y) * rowBytes + 3 * static_cast<size_t>(drawnColumns), 0xFF,
                    3 * static_cast<size_t>(width - drawnColumns));
    std::memset(row + static_cast<size_t>(drawnRows) * rowBytes, 0xFF,
                static_cast<size_t>(rows - drawnRows) * rowBytes);
  }
  // The band is read from an application's rows, as wide as the band and
  // as many, where they lie, until the next band starts.
  void showRows(const uint8_t* rows) {
    surface.pvScan0 = const_cast<uint8_t*>(rows);
    surface.pvBits = surface.pvScan0;
  }
  void ownSurface() {
    surface.pvScan0 = bits.data();
    surface.pvBits = surface.pvScan0;
  }
  // The band after this one, false past the page's last.
  bool startNextBand() {
    if (landscape) {
      const LONG next = bandLeft + surface.sizlBitmap.cx;
      if (next >= pageColumns) return false;
      startBand(next, 0);
      return true;
    }
    const LONG next = bandTop + surface.sizlBitmap.cy;
    if (next >= pageRows) return false;
    startBand(0, next);
    return true;
  }
};

// The host's side of the DDI: its own functions find the device through
// the surface's (or the device handle's) DEVOBJ.
struct DdiAccess {
  static RenderHost::Device* device(DHPDEV handle) {
    auto* devobj = static_cast<DEVOBJ*>(handle);
    return devobj == nullptr ? nullptr : static_cast<RenderHost::Device*>(devobj->hEngine);
  }
  static RenderHost::Device* device(SURFOBJ* surface) {
    return surface == nullptr ? nullptr : device(surface->dhpdev);
  }
  template <class Handle>
  static RenderHost::Device* record(Handle handle, ULONG index, DWORD value = 0) {
    RenderHost::Device* d = device(handle);
    if (d != nullptr) d->host->record(ddiName(index), value);
    return d;
  }

  // Entry 0 and entry 6 of the DRVPROCS: both append to the job's spool file.
  static DWORD writeSpool(DEVOBJ* devobj, PVOID buffer, DWORD size) {
    RenderHost::Device* d = device(devobj);
    if (d == nullptr || d->host->jobId_ == 0) return 0;
    d->host->recordSpoolWrite(size);
    return d->host->spool(buffer, size) ? size : 0;
  }
  static DWORD writeAbort(DEVOBJ* devobj, PVOID buffer, DWORD size, DWORD waitMs) {
    RenderHost::Device* d = device(devobj);
    if (d == nullptr || d->host->jobId_ == 0) return 0;
    d->host->record("DrvWriteAbortBuf", waitMs);
    return d->host->spool(buffer, size) ? size : 0;
  }

  static BOOL startPage(SURFOBJ* surface) {
    RenderHost::Device* d = record(surface, INDEX_DrvStartPage);
    if (d == nullptr) return FALSE;
    d->pageLines = 0;
    if (d->callbacks != nullptr) {
      for (DWORD id : *d->callbacks) {
        d->host->record("CommandCallback", id);
        INT result = 0;
        d->host->plugin_->CommandCallback(&d->devobj, id, 0, nullptr, &result);
      }
    }
    return TRUE;
  }
  // Copies the source surface (24-bit, top down, from its top left) to the
  // target rectangle (its top left when none), clipped to both surfaces.
  static BOOL bitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* rect, POINTL*, POINTL*,
                     BRUSHOBJ*, POINTL*, ROP4) {
    RenderHost::Device* d = record(target, INDEX_DrvBitBlt);
    if (d == nullptr || source == nullptr || source->iBitmapFormat != BMF_24BPP) return FALSE;
    const LONG left = rect != nullptr ? std::max<LONG>(rect->left, 0) : 0;
    const LONG top = rect != nullptr ? std::max<LONG>(rect->top, 0) : 0;
    const LONG right = rect != nullptr ? std::min(rect->right, target->sizlBitmap.cx) : target->sizlBitmap.cx;
    const LONG bottom = rect != nullptr ? std::min(rect->bottom, target->sizlBitmap.cy) : target->sizlBitmap.cy;
    const LONG rows = std::min(source->sizlBitmap.cy, bottom - top);
    const LONG columns = std::min(source->sizlBitmap.cx, right - left);
    if (rows <= 0 || columns <= 0) return TRUE;
    auto* to = static_cast<uint8_t*>(target->pvScan0) + static_cast<ptrdiff_t>(top) * target->lDelta +
               3 * static_cast<ptrdiff_t>(left);
    const auto* from = static_cast<const uint8_t*>(source->pvScan0);
    // Rows drawn straight into the band are already where they go.
    if (from == to && source->lDelta == target->lDelta) return TRUE;
    for (LONG y = 0; y < rows; ++y)
      std::memmove(to + static_cast<ptrdiff_t>(y) * target->lDelta, from + static_cast<ptrdiff_t>(y) * source->lDelta,
                   3u * static_cast<size_t>(columns));
    return TRUE;
  }
  // Every scan line of the band goes to FilterGraphics, top down. A
  // landscape surface is turned a quarter clockwise onto the sheet: its
  // left edge leads, its bottom edge lies along the sheet's left, so sheet
  // line n is surface column n read bottom up.
  static void sendBand(RenderHost::Device& d) {
    SURFOBJ& surface = d.surface;
    const DWORD rowBytes = static_cast<DWORD>(surface.lDelta);
    IPrintOemUni* plugin = d.host->plugin_;
    auto* bits = static_cast<uint8_t*>(surface.pvScan0);
    if (!d.landscape) {
      for (LONG y = 0; y < surface.sizlBitmap.cy; ++y)
        plugin->FilterGraphics(&d.devobj, bits + static_cast<size_t>(y) * rowBytes, rowBytes);
      d.pageLines += static_cast<DWORD>(surface.sizlBitmap.cy);
      return;
    }
    const LONG height = surface.sizlBitmap.cy;
    const DWORD lineBytes = 3u * static_cast<DWORD>(height);
    d.line.resize(lineBytes);
    for (LONG x = 0; x < surface.sizlBitmap.cx; ++x) {
      const uint8_t* column = bits + 3 * static_cast<size_t>(x);
      uint8_t* out = d.line.data();
      for (LONG y = height - 1; y >= 0; --y, out += 3) std::memcpy(out, column + static_cast<size_t>(y) * rowBytes, 3);
      plugin->FilterGraphics(&d.devobj, d.line.data(), lineBytes);
    }
    d.pageLines += static_cast<DWORD>(surface.sizlBitmap.cx);
  }
  static BOOL startBanding(SURFOBJ* surface, POINTL* origin) {
    RenderHost::Device* d = record(surface, INDEX_DrvStartBanding);
    if (d == nullptr || origin == nullptr) return FALSE;
    d->startBand(0, 0);
    *origin = {0, 0};
    return TRUE;
  }
  // The band drawn goes out; the next one starts white, or (-1, -1) says
  // the page is done.
  static BOOL nextBand(SURFOBJ* surface, POINTL* origin) {
    RenderHost::Device* d = record(surface, INDEX_DrvNextBand);
    if (d == nullptr || origin == nullptr) return FALSE;
    sendBand(*d);
    if (!d->startNextBand()) {
      d->host->record("FilterGraphics", d->pageLines);
      *origin = {-1, -1};
      return TRUE;
    }
    *origin = {d->bandLeft, d->bandTop};
    return TRUE;
  }
  // A banding device's pages leave through DrvNextBand; this only records.
  static BOOL sendPage(SURFOBJ* surface) { return record(surface, INDEX_DrvSendPage) != nullptr; }
  static BOOL startDoc(SURFOBJ* surface, LPWSTR, DWORD jobId) {
    return record(surface, INDEX_DrvStartDoc, jobId) != nullptr;
  }
  static BOOL endDoc(SURFOBJ* surface, ULONG flags) { return record(surface, INDEX_DrvEndDoc, flags) != nullptr; }
};

namespace {

template <class F>
PFN asPfn(F f) {
  return reinterpret_cast<PFN>(f);
}

// The host's 29 functions in table order; those without work of their own
// only record that they were reached.
const DRVFN* ownFunctions() {
  using A = DdiAccess;
  static const DRVFN table[kDdiCount] = {
      {INDEX_DrvRealizeBrush, asPfn(+[](BRUSHOBJ*, SURFOBJ* s, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvRealizeBrush) != nullptr;
       })},
      {INDEX_DrvDitherColor, asPfn(+[](DHPDEV h, ULONG, ULONG, ULONG*) -> ULONG {
         A::record(h, INDEX_DrvDitherColor);
         return 0;
       })},
      {INDEX_DrvCopyBits, asPfn(+[](SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) -> BOOL {
         return A::record(s, INDEX_DrvCopyBits) != nullptr;
       })},
      {INDEX_DrvBitBlt, asPfn(&A::bitBlt)},
      {INDEX_DrvStretchBlt, asPfn(+[](SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                      RECTL*, RECTL*, POINTL*, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvStretchBlt) != nullptr;
       })},
      {INDEX_DrvStretchBltROP, asPfn(+[](SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                                         POINTL*, RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) -> BOOL {
         return A::record(s, INDEX_DrvStretchBltROP) != nullptr;
       })},
      {INDEX_DrvPlgBlt, asPfn(+[](SURFOBJ* s, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                  POINTFIX*, RECTL*, POINTL*, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvPlgBlt) != nullptr;
       })},
      {INDEX_DrvTransparentBlt,
       asPfn(+[](SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvTransparentBlt) != nullptr;
       })},
      {INDEX_DrvAlphaBlend, asPfn(+[](SURFOBJ* s, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) -> BOOL {
         return A::record(s, INDEX_DrvAlphaBlend) != nullptr;
       })},
      {INDEX_DrvGradientFill, asPfn(+[](SURFOBJ* s, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*,
                                        POINTL*, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvGradientFill) != nullptr;
       })},
      {INDEX_DrvTextOut, asPfn(+[](SURFOBJ* s, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                   POINTL*, MIX) -> BOOL { return A::record(s, INDEX_DrvTextOut) != nullptr; })},
      {INDEX_DrvStrokePath,
       asPfn(+[](SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) -> BOOL {
         return A::record(s, INDEX_DrvStrokePath) != nullptr;
       })},
      {INDEX_DrvFillPath, asPfn(+[](SURFOBJ* s, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvFillPath) != nullptr;
       })},
      {INDEX_DrvStrokeAndFillPath, asPfn(+[](SURFOBJ* s, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                             BRUSHOBJ*, POINTL*, MIX, ULONG) -> BOOL {
         return A::record(s, INDEX_DrvStrokeAndFillPath) != nullptr;
       })},
      {INDEX_DrvPaint, asPfn(+[](SURFOBJ* s, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) -> BOOL {
         return A::record(s, INDEX_DrvPaint) != nullptr;
       })},
      {INDEX_DrvLineTo, asPfn(+[](SURFOBJ* s, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) -> BOOL {
         return A::record(s, INDEX_DrvLineTo) != nullptr;
       })},
      {INDEX_DrvStartPage, asPfn(&A::startPage)},
      {INDEX_DrvSendPage, asPfn(&A::sendPage)},
      {INDEX_DrvEscape, asPfn(+[](SURFOBJ* s, ULONG escape, ULONG, PVOID, ULONG, PVOID) -> ULONG {
         A::record(s, INDEX_DrvEscape, escape);
         return 0;
       })},
      {INDEX_DrvStartDoc, asPfn(&A::startDoc)},
      {INDEX_DrvEndDoc, asPfn(&A::endDoc)},
      {INDEX_DrvNextBand, asPfn(&A::nextBand)},
      {INDEX_DrvStartBanding, asPfn(&A::startBanding)},
      {INDEX_DrvQueryFont, asPfn(+[](DHPDEV h, ULONG_PTR, ULONG, ULONG_PTR*) -> IFIMETRICS* {
         A::record(h, INDEX_DrvQueryFont);
         return nullptr;
       })},
      {INDEX_DrvQueryFontTree, asPfn(+[](DHPDEV h, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) -> PVOID {
         A::record(h, INDEX_DrvQueryFontTree);
         return nullptr;
       })},
      {INDEX_DrvQueryFontData, asPfn(+[](DHPDEV h, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) -> LONG {
         A::record(h, INDEX_DrvQueryFontData);
         return 0;
       })},
      {INDEX_DrvQueryAdvanceWidths, asPfn(+[](DHPDEV h, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) -> BOOL {
         return A::record(h, INDEX_DrvQueryAdvanceWidths) != nullptr;
       })},
      {INDEX_DrvFontManagement, asPfn(+[](SURFOBJ* s, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) -> ULONG {
         A::record(s, INDEX_DrvFontManagement);
         return 0;
       })},
      {INDEX_DrvGetGlyphMode, asPfn(+[](DHPDEV h, FONTOBJ*) -> ULONG {
         A::record(h, INDEX_DrvGetGlyphMode);
         return 0;
       })},
  };
  return table;
}

// The framework's interface as a plug-in sees it: the spool services of
// the DEVOBJ; the rest is not offered.
class DriverUni final : public IPrintOemDriverUni {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, drv::IID_IPrintOemDriverUni)) {
      *object = static_cast<IPrintOemDriverUni*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvWriteSpoolBuf(PDEVOBJ device, PVOID buffer, DWORD size, DWORD* written) override {
    if (device == nullptr || device->pDrvProcs == nullptr) return E_FAIL;
    const DWORD n = device->pDrvProcs->DrvWriteSpoolBuf(device, buffer, size);
    if (written != nullptr) *written = n;
    return n == size ? S_OK : E_FAIL;
  }
  HRESULT DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                        MIX) override {
    return E_NOTIMPL;
  }
  HRESULT DrvWriteAbortBuf(PDEVOBJ device, PVOID buffer, DWORD size, DWORD waitMs) override {
    if (device == nullptr || device->pDrvProcs == nullptr) return E_FAIL;
    return device->pDrvProcs->DrvWriteAbortBuf(device, buffer, size, waitMs) == size ? S_OK : E_FAIL;
  }

 private:
  ~DriverUni() = default;
  std::atomic<ULONG> refs_{1};
};

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

bool failRender(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

RenderHost::~RenderHost() {
  disable();
  if (plugin_ != nullptr) {
    plugin_->DisableDriver();
    plugin_->Release();
  }
  if (driverUni_ != nullptr) driverUni_->Release();
  if (printer_ != nullptr) ClosePrinter(printer_);
  if (module_ != nullptr) FreeLibrary(module_);
}

std::unique_ptr<RenderHost> RenderHost::load(const std::u16string& library, std::string* error) {
  std::unique_ptr<RenderHost> host(new RenderHost);
  const std::string name = platform::utf16ToUtf8(library).value_or("?");
  host->module_ = LoadLibraryW(library.c_str());
  if (host->module_ == nullptr) {
    failRender(error, "cannot load the rendering library " + name + ": " + platform::moduleLoadError(GetLastError()));
    return nullptr;
  }
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(host->module_, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    failRender(error, name + " is not a plug-in library: it has no DllGetClassObject");
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(drv::CLSID_RenderPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || factory == nullptr) {
    failRender(error, name + " offers no rendering plug-in class (" + hex(hr) + ")");
    return nullptr;
  }
  hr = factory->CreateInstance(nullptr, drv::IID_IPrintOemUni, reinterpret_cast<void**>(&host->plugin_));
  factory->Release();
  if (FAILED(hr) || host->plugin_ == nullptr) {
    host->plugin_ = nullptr;
    failRender(error, name + " made no IPrintOemUni object (" + hex(hr) + ")");
    return nullptr;
  }
  IPrintOemUni* plugin = host->plugin_;
  host->plugin_ = nullptr;
  std::unique_ptr<RenderHost> attached = attach(plugin, error);
  if (attached == nullptr) return nullptr;
  attached->module_ = host->module_;
  host->module_ = nullptr;
  return attached;
}

std::unique_ptr<RenderHost> RenderHost::attach(IPrintOemUni* plugin, std::string* error) {
  std::unique_ptr<RenderHost> host(new RenderHost);
  host->plugin_ = plugin;
  if (plugin == nullptr) {
    failRender(error, "no plug-in object");
    return nullptr;
  }
  const std::string name = "the rendering plug-in";
  host->driverUni_ = new DriverUni;
  HRESULT hr = host->plugin_->PublishDriverInterface(host->driverUni_);
  if (FAILED(hr)) {
    failRender(error, name + " refused the driver interface (" + hex(hr) + ")");
    return nullptr;
  }
  DWORD needed = 0;
  DWORD version = 0;
  hr = host->plugin_->GetInfo(OEMGI_GETVERSION, &version, sizeof version, &needed);
  if (FAILED(hr)) {
    failRender(error, name + " answers no version (" + hex(hr) + ")");
    return nullptr;
  }
  char enableDriver[] = "EnableDriver";
  if (host->plugin_->GetImplementedMethod(enableDriver) != S_OK ||
      FAILED(host->plugin_->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof host->hooks_, &host->hooks_))) {
    failRender(error, name + " hooks no DDI functions");
    return nullptr;
  }
  return host;
}

PFN RenderHost::hooked(ULONG index) const {
  for (ULONG i = 0; i < hooks_.c && hooks_.pdrvfn != nullptr; ++i)
    if (hooks_.pdrvfn[i].iFunc == index && hooks_.pdrvfn[i].pfn != nullptr) return hooks_.pdrvfn[i].pfn;
  const DRVFN* own = ownFunctions();
  for (ULONG i = 0; i < kDdiCount; ++i)
    if (own[i].iFunc == index) return own[i].pfn;
  return nullptr;
}

std::unique_ptr<RenderHost::Device> RenderHost::makeDevice(std::string* error) {
  auto d = std::make_unique<Device>();
  d->host = this;
  d->procs.DrvWriteSpoolBuf = &DdiAccess::writeSpool;
  d->procs.DrvWriteAbortBuf = &DdiAccess::writeAbort;
  d->devobj.dwSize = sizeof(DEVOBJ);
  d->devobj.hEngine = d.get();
  d->devobj.hPrinter = printer_;
  d->devobj.hOEM = module_;
  d->devobj.pPublicDM = publicDm_.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(publicDm_.data());
  d->devobj.pOEMDM = privateDm_.empty() ? nullptr : privateDm_.data();
  d->devobj.pDrvProcs = &d->procs;

  GDIINFO& g = d->gdiInfo;
  g.ulVersion = 0x5000;
  g.ulTechnology = 2;  // a raster printer
  g.ulHorzRes = static_cast<ULONG>(setup_.printable.cx);
  g.ulVertRes = static_cast<ULONG>(setup_.printable.cy);
  g.cBitsPixel = 24;
  g.cPlanes = 1;
  g.ulLogPixelsX = static_cast<ULONG>(setup_.dpi);
  g.ulLogPixelsY = static_cast<ULONG>(setup_.dpi);
  g.ulHorzSize = static_cast<ULONG>(setup_.printable.cx) * 254 / static_cast<ULONG>(setup_.dpi) / 10;
  g.ulVertSize = static_cast<ULONG>(setup_.printable.cy) * 254 / static_cast<ULONG>(setup_.dpi) / 10;
  g.ulDevicePelsDPI = static_cast<ULONG>(setup_.dpi);
  g.ptlPhysOffset = setup_.offset;
  g.szlPhysSize = setup_.physical;

  d->landscape = !publicDm_.empty() && reinterpret_cast<const DEVMODEW*>(publicDm_.data())->dmOrientation ==
                                           kOrientationLandscape;
  d->pageRows = setup_.printable.cy;
  d->pageColumns = setup_.printable.cx;
  d->bandRows = d->landscape ? setup_.printable.cy : std::min(kBandRows, setup_.printable.cy);
  d->bandColumns = d->landscape ? std::min(kBandRows, setup_.printable.cx) : setup_.printable.cx;
  const uint64_t rowBytes = 3 * static_cast<uint64_t>(d->bandColumns);
  const uint64_t surfaceBytes = rowBytes * static_cast<uint64_t>(d->bandRows);
  if (surfaceBytes > kMaxSurfaceBytes) {
    failRender(error, "a band of " + std::to_string(d->bandColumns) + " x " + std::to_string(d->bandRows) +
                    " pixels needs " + std::to_string(surfaceBytes) +
                    " bytes of surface, more than the framework's surface limit of " +
                    std::to_string(kMaxSurfaceBytes) + " bytes");
    return nullptr;
  }
  SURFOBJ& s = d->surface;
  s.dhpdev = &d->devobj;
  s.sizlBitmap = {d->bandColumns, d->bandRows};
  s.lDelta = static_cast<LONG>(rowBytes);
  // Band memory is kept from device to device.
  d->bits = std::move(spareBits_);
  if (d->bits.capacity() > 2 * surfaceBytes) d->bits = std::vector<uint8_t>();
  d->bits.resize(static_cast<size_t>(surfaceBytes));
  s.cjBits = static_cast<ULONG>(surfaceBytes);
  s.pvBits = d->bits.data();
  s.pvScan0 = d->bits.data();
  s.iBitmapFormat = BMF_24BPP;
  s.iType = STYPE_BITMAP;
  s.fjBitmap = BMF_TOPDOWN;

  DRVENABLEDATA framework{DDI_DRIVER_VERSION_NT5, kDdiCount, const_cast<DRVFN*>(ownFunctions())};
  std::u16string printer = setup_.printer;
  const HRESULT hr = plugin_->EnablePDEV(&d->devobj, printer.data(), 0, nullptr, sizeof(GDIINFO), &d->gdiInfo, 0,
                                         nullptr, &framework, &d->pluginDevice);
  if (FAILED(hr)) {
    failRender(error, "the plug-in refused the device (" + hex(hr) + ")");
    return nullptr;
  }
  d->devobj.pdevOEM = d->pluginDevice;
  record("EnablePDEV");
  return d;
}

bool RenderHost::enable(const DeviceSetup& setup, std::string* error) {
  if (device_ != nullptr) return failRender(error, "a device is already enabled");
  if (setup.dpi <= 0 || setup.printable.cx <= 0 || setup.printable.cy <= 0 || setup.printable.cx > 0x7FFF ||
      setup.printable.cy > 0x7FFFF)
    return failRender(error, "the page geometry is out of range");
  setup_ = setup;
  if (printer_ != nullptr) ClosePrinter(printer_);
  printer_ = nullptr;
  std::u16string name = setup.printer;
  if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
    printer_ = nullptr;
    return failRender(error, "no printer named " + platform::utf16ToUtf8(name).value_or("?"));
  }
  std::vector<uint8_t> given = setup.devmode;
  if (given.empty()) {
    std::vector<uint8_t> info;
    if (qv::platform::readPrinterRecord(printer_, info)) {
      const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
      if (p->pDevMode != nullptr) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(p->pDevMode);
        given.assign(bytes, bytes + p->pDevMode->dmSize + p->pDevMode->dmDriverExtra);
      }
    }
  }
  // The public part as given; the private part the plug-in's defaults with
  // the given private bytes merged in.
  publicDm_.assign(sizeof(DEVMODEW), 0);
  auto* pub = reinterpret_cast<DEVMODEW*>(publicDm_.data());
  const uint8_t* givenPrivate = nullptr;
  DWORD givenPrivateBytes = 0;
  if (given.size() >= sizeof(DEVMODEW)) {
    DEVMODEW head;
    std::memcpy(&head, given.data(), sizeof head);
    const size_t publicBytes = std::min<size_t>(std::max<size_t>(head.dmSize, 0), given.size());
    std::memcpy(publicDm_.data(), given.data(), std::min(publicBytes, sizeof(DEVMODEW)));
    if (publicBytes < given.size()) {
      givenPrivate = given.data() + publicBytes;
      givenPrivateBytes = static_cast<DWORD>(std::min<size_t>(head.dmDriverExtra, given.size() - publicBytes));
    }
  }
  pub->dmSize = sizeof(DEVMODEW);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.hModule = module_;
  if (FAILED(plugin_->DevMode(drv::OEMDM_SIZE, &param)) || param.cbBufSize == 0 || param.cbBufSize > 0x10000)
    return failRender(error, "the plug-in answers no private devmode size");
  privateDm_.assign(param.cbBufSize, 0);
  param.pPublicDMOut = pub;
  param.pOEMDMOut = privateDm_.data();
  if (FAILED(plugin_->DevMode(drv::OEMDM_DEFAULT, &param)))
    return failRender(error, "the plug-in gives no private devmode defaults");
  if (givenPrivate != nullptr && givenPrivateBytes >= privateDm_.size()) {
    std::vector<uint8_t> in(givenPrivate, givenPrivate + privateDm_.size());
    param.pPublicDMIn = pub;
    param.pOEMDMIn = in.data();
    if (FAILED(plugin_->DevMode(drv::OEMDM_MERGE, &param)))
      return failRender(error, "the plug-in refused the printer's private devmode");
  }
  pub->dmDriverExtra = static_cast<WORD>(privateDm_.size());
  device_ = makeDevice(error);
  return device_ != nullptr;
}

// The core writes its stream in small blocks; they are gathered into a
// buffer, and a full buffer goes to the spool file on the writer's thread
// while the plug-in fills the next, so the rendering thread never waits for
// the file. A failed append fails the next write after it.
bool RenderHost::spool(const void* data, DWORD size) {
  if (spoolFailed_) return false;
  if (data == nullptr && size != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (spoolBuffer_.size() + size > kSpoolFlushBytes && !handSpool()) return false;
  if (size < kSpoolFlushBytes) {
    spoolBuffer_.insert(spoolBuffer_.end(), bytes, bytes + size);
    return true;
  }
  // A block as large as the buffer goes straight to the file, after what
  // was handed over before it: the buffer never grows past its bound.
  if (!flushSpool()) return false;
  if (!platform::spooler::appendSpoolData(jobId_, data, size)) {
    spoolFailed_ = true;
    spoolError_ = GetLastError();
  }
  return !spoolFailed_;
}

void RenderHost::recordSpoolWrite(DWORD size) {
  static const std::string kName = "DrvWriteSpoolBuf";
  if (!calls_.empty() && calls_.back().name == kName) {
    DWORD& bytes = calls_.back().value;
    bytes = size > UINT32_MAX - bytes ? UINT32_MAX : bytes + size;
    return;
  }
  record(kName, size);
}

bool RenderHost::handSpool() {
  if (spoolFailed_) return false;
  if (spoolBuffer_.empty()) return true;
  if (!spoolWriter_->hand(&spoolBuffer_)) {
    spoolFailed_ = true;
    spoolError_ = spoolWriter_->error();
    return false;
  }
  // The buffer given back is the one written before, or a new one.
  spoolBuffer_.reserve(kSpoolFlushBytes);
  return true;
}

bool RenderHost::flushSpool() {
  if (!handSpool()) return false;
  if (!spoolWriter_->drain()) {
    spoolFailed_ = true;
    spoolError_ = spoolWriter_->error();
  }
  return !spoolFailed_;
}

bool RenderHost::startDocOn(Device& device, const std::u16string& document, std::string* error) {
  std::u16string name = document;
  auto start = reinterpret_cast<PFN_DrvStartDoc>(hooked(INDEX_DrvStartDoc));
  // Last error 0 is how a plug-in says the user cancelled the document.
  if (!start(&device.surface, name.data(), jobId_))
    return failRender(error, "DrvStartDoc refused the document (last " + platform::errorText(GetLastError()) + ")");
  return true;
}

bool RenderHost::startDoc(const std::u16string& document, std::string* error,
                          const std::function<void(DWORD)>& jobMade) {
  if (device_ == nullptr) return failRender(error, "no device is enabled");
  if (inDoc_) return failRender(error, "a document is already open");
  platform::spooler::JobSpec spec;
  spec.document = document;
  spec.status = JOB_STATUS_SPOOLING;
  const auto id = platform::spooler::addJob(setup_.printer, spec);
  if (!id) return failRender(error, "the spooler made no job (" + platform::errorText(GetLastError()) + ")");
  jobId_ = *id;
  if (jobMade) jobMade(jobId_);
  document_ = document;
  spoolBuffer_.clear();
  spoolBuffer_.reserve(kSpoolFlushBytes);
  spoolFailed_ = false;
  spoolWriter_.reset();
  spoolWriter_ = std::make_unique<SpoolWriter>(jobId_);
  if (!startDocOn(*device_, document, error)) {
    // The caller sees the plug-in's reason, not that of the clean-up.
    const DWORD reason = GetLastError();
    SetJobW(printer_, jobId_, 0, nullptr, JOB_CONTROL_DELETE);
    SetLastError(reason);
    jobId_ = 0;
    return false;
  }
  inDoc_ = true;
  return true;
}

namespace {

// A 24-bit source surface over `rows` rows of `width` pixels, `stride`
// bytes apart (packed when 0).
SURFOBJ sourceOf(LONG width, LONG rows, const uint8_t* rgb, size_t bytes, LONG stride = 0) {
  SURFOBJ source{};
  source.sizlBitmap = {width, rows};
  source.lDelta = stride != 0 ? stride : 3 * width;
  source.pvScan0 = const_cast<uint8_t*>(rgb);
  source.pvBits = source.pvScan0;
  source.cjBits = static_cast<ULONG>(bytes);
  source.iBitmapFormat = BMF_24BPP;
  return source;
}

// Draws `count` packed rows of `width` pixels, the page's from row `first`,
// into the band `surface`, which starts at page row `bandTop`.
bool drawRows(SURFOBJ* surface, PFN_DrvBitBlt bitBlt, LONG bandTop, LONG first, LONG count, LONG width,
              const uint8_t* rows, std::string* why) {
  SURFOBJ source = sourceOf(width, count, rows, 3 * static_cast<size_t>(width) * static_cast<size_t>(count));
  RECTL target{0, first - bandTop, std::min(width, surface->sizlBitmap.cx), first - bandTop + count};
  POINTL origin{0, 0};
  if (bitBlt(surface, &source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC))
    return true;
  *why = "DrvBitBlt did not draw the page";
  return false;
}

}  // namespace

bool RenderHost::printPage(const PageImage& page, std::string* error) {
  if (page.width < 0 || page.height < 0 ||
      page.rgb.size() != 3 * static_cast<uint64_t>(page.width) * static_cast<uint64_t>(page.height))
    return failRender(error, "the page image does not hold width x height pixels");
  // The image as an application draws a bitmap: the part of it in each band.
  return drawAndSend(page.callbacks, {page.width, page.height}, error,
                     [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
                       const LONG rows = std::min(page.height - d.bandTop, d.surface.sizlBitmap.cy);
                       const LONG columns = std::min(page.width - d.bandLeft, d.surface.sizlBitmap.cx);
                       if (rows <= 0 || columns <= 0) return true;
                       const size_t rowBytes = 3 * static_cast<size_t>(page.width);
                       const size_t offset =
                           static_cast<size_t>(d.bandTop) * rowBytes + 3 * static_cast<size_t>(d.bandLeft);
                       SURFOBJ source = sourceOf(columns, rows, page.rgb.data() + offset, page.rgb.size() - offset,
                                                 static_cast<LONG>(rowBytes));
                       RECTL target{0, 0, columns, rows};
                       POINTL origin{0, 0};
                       if (bitBlt(&d.surface, &source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr,
                                  nullptr, 0xCCCC))
                         return true;
                       *why = "DrvBitBlt did not draw the page";
                       return false;
                     });
}

bool RenderHost::rowsFit(LONG width, LONG height, std::string* error) {
  if (width < 0 || height < 0) return failRender(error, "the page size is negative");
  const uint64_t bandBytes = 3 * static_cast<uint64_t>(width) * static_cast<uint64_t>(kBandRows);
  if (bandBytes > kMaxSurfaceBytes)
    return failRender(error, "a band of " + std::to_string(width) + " x " + std::to_string(kBandRows) + " pixels needs " +
                           std::to_string(bandBytes) + " bytes, more than the framework's surface limit of " +
                           std::to_string(kMaxSurfaceBytes) + " bytes");
  return true;
}

bool RenderHost::printPage(LONG width, LONG height, const RowSource& rows, const std::vector<DWORD>& callbacks,
                           std::string* error) {
  if (!rowsFit(width, height, error)) return false;
  if (device_ != nullptr && device_->landscape) {
    rowBand_.resize(3 * static_cast<size_t>(width) * kBandRows);
    return printLandscapePage(width, height, rows, callbacks, error);
  }
  // The application draws each band's rows as the band comes; rows below
  // the printable area are not drawn. Rows as wide as the band are drawn
  // into it in place, so a page's pixels are copied once on their way to
  // FilterGraphics, not twice.
  return drawAndSend(callbacks, {width, height}, error, [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
    const LONG end = std::min(height, d.bandTop + d.surface.sizlBitmap.cy);
    const bool inPlace = width == d.surface.sizlBitmap.cx && d.surface.lDelta == 3 * width;
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    if (!inPlace) rowBand_.resize(rowBytes * static_cast<size_t>(kBandRows));
    for (LONG first = d.bandTop; width > 0 && first < end; first += kBandRows) {
      const LONG count = std::min(kBandRows, end - first);
      uint8_t* drawn = inPlace ? d.bits.data() + static_cast<size_t>(first - d.bandTop) * rowBytes : rowBand_.data();
      if (!rows(first, count, drawn)) {
        *why = "the page's rows could not be drawn";
        return false;
      }
      if (!drawRows(&d.surface, bitBlt, d.bandTop, first, count, width, drawn, why)) return false;
    }
    return true;
  });
}

bool RenderHost::printPage(LONG width, LONG height, const RowLender& lend, const std::vector<DWORD>& callbacks,
                           std::string* error) {
  if (!rowsFit(width, height, error)) return false;
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  if (device_ != nullptr && device_->landscape) {
    // The rows go into the page's record: lent ones are copied there.
    rowBand_.resize(rowBytes * kBandRows);
    const RowSource copy = [&](LONG first, LONG count, uint8_t* rgb) {
      const uint8_t* lent = lend(first, count);
      if (lent != nullptr) std::memcpy(rgb, lent, rowBytes * static_cast<size_t>(count));
      return lent != nullptr;
    };
    return printLandscapePage(width, height, copy, callbacks, error);
  }
  // Lent rows that fill the whole band become its surface: FilterGraphics
  // reads the application's pixels where they lie, and a page's pixels are
  // not copied on their way. Other rows are drawn into the band.
  return drawAndSend(callbacks, {width, height}, error, [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
    const LONG end = std::min(height, d.bandTop + d.surface.sizlBitmap.cy);
    const bool wholeRows = width == d.surface.sizlBitmap.cx && d.surface.lDelta == static_cast<LONG>(rowBytes);
    for (LONG first = d.bandTop; width > 0 && first < end; first += kBandRows) {
      const LONG count = std::min(kBandRows, end - first);
      const uint8_t* lent = lend(first, count);
      if (lent == nullptr) {
        *why = "the page's rows could not be drawn";
        return false;
      }
      if (wholeRows && first == d.bandTop && count == d.surface.sizlBitmap.cy) d.showRows(lent);
      if (!drawRows(&d.surface, bitBlt, d.bandTop, first, count, width, lent, why)) return false;
    }
    return true;
  });
}

// The application's rows are recorded on the first band and each band is
// played back from the record.
bool RenderHost::printLandscapePage(LONG width, LONG height, const RowSource& rows,
                                    const std::vector<DWORD>& callbacks, std::string* error) {
  const Device& device = *device_;
  const uint64_t playBytes = 3 * static_cast<uint64_t>(device.bandColumns) * static_cast<uint64_t>(height);
  if (playBytes > kMaxSurfaceBytes)
    return failRender(error, "a band of " + std::to_string(device.bandColumns) + " x " + std::to_string(height) +
                           " pixels needs " + std::to_string(playBytes) +
                           " bytes, more than the framework's surface limit of " + std::to_string(kMaxSurfaceBytes) +
                           " bytes");
  std::unique_ptr<PageRecord> record = PageRecord::create(width, height, device.bandColumns, error);
  if (record == nullptr) return false;
  std::vector<uint8_t> band(static_cast<size_t>(playBytes));
  return drawAndSend(callbacks, {width, height}, error, [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
    if (d.bandLeft == 0) {
      for (LONG first = 0; width > 0 && first < height; first += kBandRows) {
        const LONG count = std::min(kBandRows, height - first);
        if (!rows(first, count, rowBand_.data())) {
          *why = "the page's rows could not be drawn";
          return false;
        }
        if (!record->writeRows(first, count, rowBand_.data())) {
          *why = "the page record could not be written";
          return false;
        }
      }
    }
    const LONG columns = record->bandWidth(d.bandLeft);
    if (columns <= 0 || height <= 0) return true;
    if (!record->readBand(d.bandLeft, band.data())) {
      *why = "the page record could not be read";
      return false;
    }
    SURFOBJ source = sourceOf(columns, height, band.data(), band.size());
    RECTL target{0, 0, columns, std::min(height, d.surface.sizlBitmap.cy)};
    POINTL origin{0, 0};
    if (!bitBlt(&d.surface, &source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                0xCCCC)) {
      *why = "DrvBitBlt did not draw the page";
      return false;
    }
    return true;
  });
}

template <class Draw>
bool RenderHost::drawAndSend(const std::vector<DWORD>& callbacks, SIZEL drawn, std::string* error, Draw draw) {
  if (!inDoc_ || device_ == nullptr) return failRender(error, "no document is open");
  Device& d = *device_;
  d.callbacks = &callbacks;
  auto startPage = reinterpret_cast<PFN_DrvStartPage>(hooked(INDEX_DrvStartPage));
  const BOOL started = startPage(&d.surface);
  d.callbacks = nullptr;
  if (!started) return failRender(error, "DrvStartPage refused the page");
  d.drawn = drawn;
  auto startBanding = reinterpret_cast<PFN_DrvStartBanding>(hooked(INDEX_DrvStartBanding));
  auto nextBand = reinterpret_cast<PFN_DrvNextBand>(hooked(INDEX_DrvNextBand));
  auto bitBlt = reinterpret_cast<PFN_DrvBitBlt>(hooked(INDEX_DrvBitBlt));
  POINTL origin{0, 0};
  if (!startBanding(&d.surface, &origin)) return failRender(error, "DrvStartBanding refused the page");
  // Every band is sent however the drawing went, as the framework ends a
  // page: after a failure the bands left stay white.
  std::string why;
  bool drawing = true;
  while (origin.y >= 0) {
    if (drawing) {
      drawing = draw(d, bitBlt, &why);
      if (!drawing) {
        d.drawn = {0, 0};
        d.startBand(d.bandLeft, d.bandTop);
      }
    }
    if (!nextBand(&d.surface, &origin)) {
      d.ownSurface();
      return failRender(error, "DrvNextBand refused the band at row " + std::to_string(d.bandTop));
    }
  }
  // Lent rows are the application's again.
  d.ownSurface();
  if (!drawing) return failRender(error, why);
  // A job deleted while it spools takes no more pages: the application
  // learns it at the page's end, as from a failed write, instead of
  // drawing the rest of the document for nobody.
  if (spoolFailed_ || jobDeleted()) {
    if (!spoolFailed_) {
      spoolFailed_ = true;
      spoolError_ = ERROR_INVALID_PARAMETER;
    }
    return failRender(error, spoolFailure());
  }
  return true;
}

bool RenderHost::jobDeleted() {
  // Only the queue's "no such job" counts: a store that could not be read
  // now leaves the job to its next page.
  const DWORD keep = GetLastError();
  std::vector<uint8_t> info;
  bool gone = false;
  if (qv::platform::readJobRecord(printer_, jobId_, 1, info))
    gone = (reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_DELETING) != 0;
  else
    gone = GetLastError() == ERROR_INVALID_PARAMETER;
  SetLastError(keep);
  return gone;
}

std::string RenderHost::spoolFailure() const {
  // The spooler's answer to an append for a job that is no longer queued.
  if (spoolError_ == ERROR_INVALID_PARAMETER) return "the job was deleted from the queue while it spooled";
  return "the spool file could not be written (" + platform::errorText(spoolError_) + ")";
}

bool RenderHost::endDoc(std::string* error, bool queued) {
  if (!inDoc_ || device_ == nullptr) return failRender(error, "no document is open");
  auto end = reinterpret_cast<PFN_DrvEndDoc>(hooked(INDEX_DrvEndDoc));
  const BOOL ended = end(&device_->surface, 0);
  inDoc_ = false;
  bool written = flushSpool();
  if (written && queued && !platform::spooler::syncSpoolFile(jobId_)) {
    spoolFailed_ = true;
    spoolError_ = GetLastError();
    written = false;
  }
  // A spool file cut short is no job to print: it stays spooling until the
  // caller deletes it (or its writer's end gives it up).
  if (!written) return failRender(error, spoolFailure());
  platform::spooler::completeSpoolJob(jobId_);
  if (!ended) return failRender(error, "DrvEndDoc failed");
  return true;
}

bool RenderHost::reset(std::string* error) {
  if (device_ == nullptr) return failRender(error, "no device is enabled");
  std::unique_ptr<Device> fresh = makeDevice(error);
  if (fresh == nullptr) return false;
  plugin_->ResetPDEV(&device_->devobj, &fresh->devobj);
  record("ResetPDEV");
  plugin_->DisablePDEV(&device_->devobj);
  record("DisablePDEV");
  spareBits_ = std::move(device_->bits);
  device_ = std::move(fresh);
  if (inDoc_ && !startDocOn(*device_, document_, error)) {
    inDoc_ = false;
    return false;
  }
  return true;
}

void RenderHost::disable() {
  if (device_ == nullptr) return;
  plugin_->DisablePDEV(&device_->devobj);
  record("DisablePDEV");
  spareBits_ = std::move(device_->bits);
  device_.reset();
  if (inDoc_) {
    // A document left open is not a finished job; what was handed over is
    // written before the job and its file go.
    spoolBuffer_.clear();
    if (spoolWriter_ != nullptr) spoolWriter_->drain();
    SetJobW(printer_, jobId_, 0, nullptr, JOB_CONTROL_DELETE);
    inDoc_ = false;
  }
}

}  // namespace qv::unidrv
