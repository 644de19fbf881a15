#include "unidrv/render_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "drvcommon/com_server.h"
#include "drvcommon/private_devmode.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/spool_files.h"
#include "platform/spooler.h"
#include "platform/wide.h"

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

// One enabled device: the DEVOBJ the plug-in sees, its services, the page
// surface, and the page the host is drawing.
struct RenderHost::Device {
  DEVOBJ devobj{};
  DRVPROCS procs{};
  GDIINFO gdiInfo{};
  SURFOBJ surface{};
  std::vector<uint8_t> bits;
  std::vector<uint8_t> line;  // a landscape sheet line
  bool landscape = false;
  RenderHost* host = nullptr;
  const std::vector<DWORD>* callbacks = nullptr;  // of the page being started
  PDEVOEM pluginDevice = nullptr;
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
    d->host->record("DrvWriteSpoolBuf", size);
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
    std::fill(d->bits.begin(), d->bits.end(), uint8_t{0xFF});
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
    for (LONG y = 0; y < rows; ++y) {
      std::memcpy(static_cast<uint8_t*>(target->pvScan0) + static_cast<ptrdiff_t>(top + y) * target->lDelta +
                      3 * static_cast<ptrdiff_t>(left),
                  static_cast<const uint8_t*>(source->pvScan0) + static_cast<ptrdiff_t>(y) * source->lDelta,
                  3u * static_cast<size_t>(columns));
    }
    return TRUE;
  }
  // Every scan line of the sheet goes to FilterGraphics, top down. A
  // landscape surface is turned a quarter clockwise onto the sheet: its
  // left edge leads, its bottom edge lies along the sheet's left, so sheet
  // line n is surface column n read bottom up.
  static BOOL sendPage(SURFOBJ* surface) {
    RenderHost::Device* d = record(surface, INDEX_DrvSendPage);
    if (d == nullptr) return FALSE;
    const DWORD rowBytes = static_cast<DWORD>(surface->lDelta);
    DWORD lines = 0;
    if (!d->landscape) {
      for (LONG y = 0; y < surface->sizlBitmap.cy; ++y, ++lines)
        d->host->plugin_->FilterGraphics(&d->devobj, d->bits.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    } else {
      const LONG height = surface->sizlBitmap.cy;
      const DWORD lineBytes = 3u * static_cast<DWORD>(height);
      d->line.resize(lineBytes);
      for (LONG x = 0; x < surface->sizlBitmap.cx; ++x, ++lines) {
        const uint8_t* column = d->bits.data() + 3 * static_cast<size_t>(x);
        uint8_t* out = d->line.data();
        for (LONG y = height - 1; y >= 0; --y, out += 3) std::memcpy(out, column + static_cast<size_t>(y) * rowBytes, 3);
        d->host->plugin_->FilterGraphics(&d->devobj, d->line.data(), lineBytes);
      }
    }
    d->host->record("FilterGraphics", lines);
    return TRUE;
  }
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
      {INDEX_DrvNextBand, asPfn(+[](SURFOBJ* s, POINTL*) -> BOOL { return A::record(s, INDEX_DrvNextBand) != nullptr; })},
      {INDEX_DrvStartBanding,
       asPfn(+[](SURFOBJ* s, POINTL*) -> BOOL { return A::record(s, INDEX_DrvStartBanding) != nullptr; })},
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

bool fail(std::string* error, std::string message) {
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
    fail(error, "cannot load the rendering library " + name + ": " + platform::moduleLoadError(GetLastError()));
    return nullptr;
  }
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(host->module_, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    fail(error, name + " is not a plug-in library: it has no DllGetClassObject");
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(drv::CLSID_RenderPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || factory == nullptr) {
    fail(error, name + " offers no rendering plug-in class (" + hex(hr) + ")");
    return nullptr;
  }
  hr = factory->CreateInstance(nullptr, drv::IID_IPrintOemUni, reinterpret_cast<void**>(&host->plugin_));
  factory->Release();
  if (FAILED(hr) || host->plugin_ == nullptr) {
    host->plugin_ = nullptr;
    fail(error, name + " made no IPrintOemUni object (" + hex(hr) + ")");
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
    fail(error, "no plug-in object");
    return nullptr;
  }
  const std::string name = "the rendering plug-in";
  host->driverUni_ = new DriverUni;
  HRESULT hr = host->plugin_->PublishDriverInterface(host->driverUni_);
  if (FAILED(hr)) {
    fail(error, name + " refused the driver interface (" + hex(hr) + ")");
    return nullptr;
  }
  DWORD needed = 0;
  DWORD version = 0;
  hr = host->plugin_->GetInfo(OEMGI_GETVERSION, &version, sizeof version, &needed);
  if (FAILED(hr)) {
    fail(error, name + " answers no version (" + hex(hr) + ")");
    return nullptr;
  }
  char enableDriver[] = "EnableDriver";
  if (host->plugin_->GetImplementedMethod(enableDriver) != S_OK ||
      FAILED(host->plugin_->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof host->hooks_, &host->hooks_))) {
    fail(error, name + " hooks no DDI functions");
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

  SURFOBJ& s = d->surface;
  s.dhpdev = &d->devobj;
  s.sizlBitmap = setup_.printable;
  s.lDelta = 3 * setup_.printable.cx;
  // A page surface is large: the memory of the last device goes to the next.
  d->bits = std::move(spareBits_);
  d->bits.assign(static_cast<size_t>(s.lDelta) * static_cast<size_t>(setup_.printable.cy), 0xFF);
  s.cjBits = static_cast<ULONG>(d->bits.size());
  s.pvBits = d->bits.data();
  s.pvScan0 = d->bits.data();
  s.iBitmapFormat = BMF_24BPP;
  s.iType = STYPE_BITMAP;
  s.fjBitmap = BMF_TOPDOWN;
  d->landscape = !publicDm_.empty() && reinterpret_cast<const DEVMODEW*>(publicDm_.data())->dmOrientation ==
                                           kOrientationLandscape;

  DRVENABLEDATA framework{DDI_DRIVER_VERSION_NT5, kDdiCount, const_cast<DRVFN*>(ownFunctions())};
  std::u16string printer = setup_.printer;
  const HRESULT hr = plugin_->EnablePDEV(&d->devobj, printer.data(), 0, nullptr, sizeof(GDIINFO), &d->gdiInfo, 0,
                                         nullptr, &framework, &d->pluginDevice);
  if (FAILED(hr)) {
    fail(error, "the plug-in refused the device (" + hex(hr) + ")");
    return nullptr;
  }
  d->devobj.pdevOEM = d->pluginDevice;
  record("EnablePDEV");
  return d;
}

bool RenderHost::enable(const DeviceSetup& setup, std::string* error) {
  if (device_ != nullptr) return fail(error, "a device is already enabled");
  if (setup.dpi <= 0 || setup.printable.cx <= 0 || setup.printable.cy <= 0 || setup.printable.cx > 0x7FFF ||
      setup.printable.cy > 0x7FFFF)
    return fail(error, "the page geometry is out of range");
  setup_ = setup;
  if (printer_ != nullptr) ClosePrinter(printer_);
  printer_ = nullptr;
  std::u16string name = setup.printer;
  if (!OpenPrinterW(name.data(), &printer_, nullptr)) {
    printer_ = nullptr;
    return fail(error, "no printer named " + platform::utf16ToUtf8(name).value_or("?"));
  }
  std::vector<uint8_t> given = setup.devmode;
  if (given.empty()) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<uint8_t> info(needed);
    if (needed != 0 && GetPrinterW(printer_, 2, info.data(), needed, &needed)) {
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
    return fail(error, "the plug-in answers no private devmode size");
  privateDm_.assign(param.cbBufSize, 0);
  param.pPublicDMOut = pub;
  param.pOEMDMOut = privateDm_.data();
  if (FAILED(plugin_->DevMode(drv::OEMDM_DEFAULT, &param)))
    return fail(error, "the plug-in gives no private devmode defaults");
  if (givenPrivate != nullptr && givenPrivateBytes >= privateDm_.size()) {
    std::vector<uint8_t> in(givenPrivate, givenPrivate + privateDm_.size());
    param.pPublicDMIn = pub;
    param.pOEMDMIn = in.data();
    if (FAILED(plugin_->DevMode(drv::OEMDM_MERGE, &param)))
      return fail(error, "the plug-in refused the printer's private devmode");
  }
  pub->dmDriverExtra = static_cast<WORD>(privateDm_.size());
  device_ = makeDevice(error);
  return device_ != nullptr;
}

// The core writes its stream in small blocks; each append to the spool file
// is a transaction of the machine's store, so they are gathered first.
bool RenderHost::spool(const void* data, DWORD size) {
  if (spoolFailed_) return false;
  if (data == nullptr && size != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  spoolBuffer_.insert(spoolBuffer_.end(), bytes, bytes + size);
  return spoolBuffer_.size() < kSpoolFlushBytes || flushSpool();
}

bool RenderHost::flushSpool() {
  if (spoolFailed_) return false;
  if (!spoolBuffer_.empty() &&
      !platform::spooler::appendSpoolData(jobId_, spoolBuffer_.data(), spoolBuffer_.size())) {
    spoolFailed_ = true;
    spoolError_ = GetLastError();
  }
  spoolBuffer_.clear();
  return !spoolFailed_;
}

bool RenderHost::startDocOn(Device& device, const std::u16string& document, std::string* error) {
  std::u16string name = document;
  auto start = reinterpret_cast<PFN_DrvStartDoc>(hooked(INDEX_DrvStartDoc));
  // Last error 0 is how a plug-in says the user cancelled the document.
  if (!start(&device.surface, name.data(), jobId_))
    return fail(error, "DrvStartDoc refused the document (last " + platform::errorText(GetLastError()) + ")");
  return true;
}

bool RenderHost::startDoc(const std::u16string& document, std::string* error,
                          const std::function<void(DWORD)>& jobMade) {
  if (device_ == nullptr) return fail(error, "no device is enabled");
  if (inDoc_) return fail(error, "a document is already open");
  platform::spooler::JobSpec spec;
  spec.document = document;
  spec.status = JOB_STATUS_SPOOLING;
  const auto id = platform::spooler::addJob(setup_.printer, spec);
  if (!id) return fail(error, "the spooler made no job (" + platform::errorText(GetLastError()) + ")");
  jobId_ = *id;
  if (jobMade) jobMade(jobId_);
  document_ = document;
  spoolBuffer_.clear();
  spoolFailed_ = false;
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

// A 24-bit source surface over `rows` rows of `width` pixels.
SURFOBJ sourceOf(LONG width, LONG rows, const uint8_t* rgb, size_t bytes) {
  SURFOBJ source{};
  source.sizlBitmap = {width, rows};
  source.lDelta = 3 * width;
  source.pvScan0 = const_cast<uint8_t*>(rgb);
  source.pvBits = source.pvScan0;
  source.cjBits = static_cast<ULONG>(bytes);
  source.iBitmapFormat = BMF_24BPP;
  return source;
}

}  // namespace

bool RenderHost::printPage(const PageImage& page, std::string* error) {
  if (page.width < 0 || page.height < 0 ||
      page.rgb.size() != 3u * static_cast<size_t>(page.width) * static_cast<size_t>(page.height))
    return fail(error, "the page image does not hold width x height pixels");
  // The whole image in one blit, as an application draws a bitmap.
  return drawAndSend(page.callbacks, error, [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
    if (page.width == 0 || page.height == 0) return true;
    SURFOBJ source = sourceOf(page.width, page.height, page.rgb.data(), page.rgb.size());
    RECTL target{0, 0, std::min(page.width, d.surface.sizlBitmap.cx), std::min(page.height, d.surface.sizlBitmap.cy)};
    POINTL origin{0, 0};
    if (bitBlt(&d.surface, &source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0xCCCC))
      return true;
    *why = "DrvBitBlt did not draw the page";
    return false;
  });
}

bool RenderHost::printPage(LONG width, LONG height, const RowSource& rows, const std::vector<DWORD>& callbacks,
                           std::string* error) {
  if (width < 0 || height < 0) return fail(error, "the page size is negative");
  // The application draws the page band by band; rows below the printable
  // area are not drawn.
  return drawAndSend(callbacks, error, [&](Device& d, PFN_DrvBitBlt bitBlt, std::string* why) {
    const LONG drawnRows = std::min(height, d.surface.sizlBitmap.cy);
    const LONG bandRows = std::max<LONG>(1, std::min<LONG>(kBandRows, drawnRows));
    std::vector<uint8_t> band(3u * static_cast<size_t>(width) * static_cast<size_t>(bandRows));
    for (LONG first = 0; width > 0 && first < drawnRows; first += bandRows) {
      const LONG count = std::min(bandRows, drawnRows - first);
      if (!rows(first, count, band.data())) {
        *why = "the page's rows could not be drawn";
        return false;
      }
      SURFOBJ source = sourceOf(width, count, band.data(), band.size());
      RECTL target{0, first, std::min(width, d.surface.sizlBitmap.cx), first + count};
      POINTL origin{0, 0};
      if (!bitBlt(&d.surface, &source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                  0xCCCC)) {
        *why = "DrvBitBlt did not draw the page";
        return false;
      }
    }
    return true;
  });
}

template <class Draw>
bool RenderHost::drawAndSend(const std::vector<DWORD>& callbacks, std::string* error, Draw draw) {
  if (!inDoc_ || device_ == nullptr) return fail(error, "no document is open");
  Device& d = *device_;
  d.callbacks = &callbacks;
  auto startPage = reinterpret_cast<PFN_DrvStartPage>(hooked(INDEX_DrvStartPage));
  const BOOL started = startPage(&d.surface);
  d.callbacks = nullptr;
  if (!started) return fail(error, "DrvStartPage refused the page");
  std::string why;
  const bool drawn = draw(d, reinterpret_cast<PFN_DrvBitBlt>(hooked(INDEX_DrvBitBlt)), &why);
  // The page is sent however its drawing ended, as the framework ends a page.
  auto sendPage = reinterpret_cast<PFN_DrvSendPage>(hooked(INDEX_DrvSendPage));
  const BOOL sent = sendPage(&d.surface);
  if (!drawn) return fail(error, why);
  if (!sent) return fail(error, "DrvSendPage refused the page");
  return true;
}

bool RenderHost::endDoc(std::string* error) {
  if (!inDoc_ || device_ == nullptr) return fail(error, "no document is open");
  auto end = reinterpret_cast<PFN_DrvEndDoc>(hooked(INDEX_DrvEndDoc));
  const BOOL ended = end(&device_->surface, 0);
  inDoc_ = false;
  const bool written = flushSpool();
  platform::spooler::completeSpoolJob(jobId_);
  if (!written) return fail(error, "the spool file could not be written (" + platform::errorText(spoolError_) + ")");
  if (!ended) return fail(error, "DrvEndDoc failed");
  return true;
}

bool RenderHost::reset(std::string* error) {
  if (device_ == nullptr) return fail(error, "no device is enabled");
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
    // A document left open is not a finished job.
    spoolBuffer_.clear();
    SetJobW(printer_, jobId_, 0, nullptr, JOB_CONTROL_DELETE);
    inDoc_ = false;
  }
}

}  // namespace qv::unidrv
