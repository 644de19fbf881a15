// The IPrintOemUni object, its device records and the DDI hooks.
#include <cstdlib>
#include <cstring>
#include <new>

#include "drvcommon/private_devmode.h"
#include "models/ui_profile.h"
#include "platform/lasterror.h"
#include "render_device.h"

namespace qv::render {

const ULONG kHookIndexes[kHookCount] = {
    INDEX_DrvRealizeBrush, INDEX_DrvDitherColor,   INDEX_DrvCopyBits,         INDEX_DrvBitBlt,
    INDEX_DrvStretchBlt,   INDEX_DrvStretchBltROP, INDEX_DrvPlgBlt,           INDEX_DrvTransparentBlt,
    INDEX_DrvAlphaBlend,   INDEX_DrvGradientFill,  INDEX_DrvTextOut,          INDEX_DrvStrokePath,
    INDEX_DrvFillPath,     INDEX_DrvStrokeAndFillPath, INDEX_DrvPaint,        INDEX_DrvLineTo,
    INDEX_DrvStartPage,    INDEX_DrvSendPage,      INDEX_DrvEscape,           INDEX_DrvStartDoc,
    INDEX_DrvEndDoc,       INDEX_DrvNextBand,      INDEX_DrvStartBanding,     INDEX_DrvQueryFont,
    INDEX_DrvQueryFontTree, INDEX_DrvQueryFontData, INDEX_DrvQueryAdvanceWidths, INDEX_DrvFontManagement,
    INDEX_DrvGetGlyphMode,
};

int hookSlot(ULONG index) {
  for (ULONG i = 0; i < kHookCount; ++i)
    if (kHookIndexes[i] == index) return static_cast<int>(i);
  return -1;
}

RenderRules renderRules(const ModelDescriptor& model) {
  const UiRules& ui = uiRules(model.id);
  RenderRules r;
  r.familyRecord = model.coreRecord == CoreRecord::IPC_Block_B;
  r.featureSwitches = ui.hasFeatureSwitches;
  r.passesPrinterId = !r.familyRecord;
  // A model that senses its paper type reads tray and media from the printer.
  r.senseTrayOnce = !ui.hasFeatureSwitches && ui.sensesPaperType;
  r.senseMedia = r.senseTrayOnce;
  if (!ui.hasFeatureSwitches)
    r.highQuality = ui.topQualityIsBest ? HighQualityRule::ItemSetIsNormalElseBest
                                        : HighQualityRule::ItemZeroIsPresentation;
  return r;
}

namespace {

DEVOBJ* devobjOf(SURFOBJ* surface) {
  return surface == nullptr ? nullptr : static_cast<DEVOBJ*>(surface->dhpdev);
}
RenderDevice* deviceOf(SURFOBJ* surface) { return render::deviceOf(devobjOf(surface)); }
RenderDevice* deviceOf(void* handle) { return render::deviceOf(static_cast<DEVOBJ*>(handle)); }

// A hook that hands every argument to the framework's own function of the
// same table position; a function the framework did not offer answers 0.
template <ULONG kIndex, class Fn>
struct PassThrough;
template <ULONG kIndex, class R, class First, class... Args>
struct PassThrough<kIndex, R (*)(First, Args...)> {
  static R call(First first, Args... args) {
    RenderDevice* d = deviceOf(first);
    const int slot = hookSlot(kIndex);
    if (d == nullptr || slot < 0 || d->saved[slot] == nullptr) return R{};
    return reinterpret_cast<R (*)(First, Args...)>(d->saved[slot])(first, args...);
  }
};

template <ULONG kIndex, class Fn>
PFN passThrough() {
  return reinterpret_cast<PFN>(&PassThrough<kIndex, Fn>::call);
}

BOOL hookRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return TRUE; }
BOOL hookStartDoc(SURFOBJ* surface, LPWSTR document, DWORD jobId) {
  return renderStartDoc(devobjOf(surface), surface, document, jobId);
}
BOOL hookStartPage(SURFOBJ* surface) { return renderStartPage(devobjOf(surface), surface); }
BOOL hookEndDoc(SURFOBJ* surface, ULONG flags) { return renderEndDoc(devobjOf(surface), surface, flags); }

DRVFN* hookTable() {
  static DRVFN table[kHookCount] = {
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&hookRealizeBrush)},
      {INDEX_DrvDitherColor, passThrough<INDEX_DrvDitherColor, PFN_DrvDitherColor>()},
      {INDEX_DrvCopyBits, passThrough<INDEX_DrvCopyBits, PFN_DrvCopyBits>()},
      {INDEX_DrvBitBlt, passThrough<INDEX_DrvBitBlt, PFN_DrvBitBlt>()},
      {INDEX_DrvStretchBlt, passThrough<INDEX_DrvStretchBlt, PFN_DrvStretchBlt>()},
      {INDEX_DrvStretchBltROP, passThrough<INDEX_DrvStretchBltROP, PFN_DrvStretchBltROP>()},
      {INDEX_DrvPlgBlt, passThrough<INDEX_DrvPlgBlt, PFN_DrvPlgBlt>()},
      {INDEX_DrvTransparentBlt, passThrough<INDEX_DrvTransparentBlt, PFN_DrvTransparentBlt>()},
      {INDEX_DrvAlphaBlend, passThrough<INDEX_DrvAlphaBlend, PFN_DrvAlphaBlend>()},
      {INDEX_DrvGradientFill, passThrough<INDEX_DrvGradientFill, PFN_DrvGradientFill>()},
      {INDEX_DrvTextOut, passThrough<INDEX_DrvTextOut, PFN_DrvTextOut>()},
      {INDEX_DrvStrokePath, passThrough<INDEX_DrvStrokePath, PFN_DrvStrokePath>()},
      {INDEX_DrvFillPath, passThrough<INDEX_DrvFillPath, PFN_DrvFillPath>()},
      {INDEX_DrvStrokeAndFillPath, passThrough<INDEX_DrvStrokeAndFillPath, PFN_DrvStrokeAndFillPath>()},
      {INDEX_DrvPaint, passThrough<INDEX_DrvPaint, PFN_DrvPaint>()},
      {INDEX_DrvLineTo, passThrough<INDEX_DrvLineTo, PFN_DrvLineTo>()},
      {INDEX_DrvStartPage, reinterpret_cast<PFN>(&hookStartPage)},
      {INDEX_DrvSendPage, passThrough<INDEX_DrvSendPage, PFN_DrvSendPage>()},
      {INDEX_DrvEscape, passThrough<INDEX_DrvEscape, PFN_DrvEscape>()},
      {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&hookStartDoc)},
      {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&hookEndDoc)},
      {INDEX_DrvNextBand, passThrough<INDEX_DrvNextBand, PFN_DrvNextBand>()},
      {INDEX_DrvStartBanding, passThrough<INDEX_DrvStartBanding, PFN_DrvStartBanding>()},
      {INDEX_DrvQueryFont, passThrough<INDEX_DrvQueryFont, PFN_DrvQueryFont>()},
      {INDEX_DrvQueryFontTree, passThrough<INDEX_DrvQueryFontTree, PFN_DrvQueryFontTree>()},
      {INDEX_DrvQueryFontData, passThrough<INDEX_DrvQueryFontData, PFN_DrvQueryFontData>()},
      {INDEX_DrvQueryAdvanceWidths, passThrough<INDEX_DrvQueryAdvanceWidths, PFN_DrvQueryAdvanceWidths>()},
      {INDEX_DrvFontManagement, passThrough<INDEX_DrvFontManagement, PFN_DrvFontManagement>()},
      {INDEX_DrvGetGlyphMode, passThrough<INDEX_DrvGetGlyphMode, PFN_DrvGetGlyphMode>()},
  };
  return table;
}

// "QVRD" as stored bytes.
constexpr DWORD kSignature = 'Q' | 'V' << 8 | 'R' << 16 | DWORD{'D'} << 24;
constexpr DWORD kVersion = 2;

constexpr const char* kImplemented[] = {
    "CommandCallback", "Compression",     "DisableDriver",   "DisablePDEV",     "DriverDMS",
    "DevMode",         "DownloadFontHeader", "DownloadCharGlyph", "EnableDriver", "EnablePDEV",
    "FilterGraphics",  "GetInfo",         "HalftonePattern", "ImageProcessing", "MemoryUsage",
    "OutputCharStr",   "ResetPDEV",       "SendFontCmd",     "TextOutAsBitmap", "TTDownloadMethod",
    "TTYGetInfo",
};

class RenderPlugin final
    : public drv::PluginObject<IPrintOemUni, drv::IID_IPrintOemUni, drv::IID_IPrintOemDriverUni> {
 public:
  explicit RenderPlugin(drv::ComModule& module)
      : PluginObject(module), module_(static_cast<RenderModule&>(module)) {}

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    if (needed == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
    }
    if (mode == OEMGI_GETSIGNATURE || mode == OEMGI_GETVERSION) {
      *needed = sizeof(DWORD);
      if (buffer == nullptr || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
      }
      const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
      std::memcpy(buffer, &value, sizeof value);
      return S_OK;
    }
    if (mode == OEMGI_GETPUBLISHERINFO) {
      *needed = 8;
      return E_FAIL;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }

  HRESULT DevMode(DWORD mode, POEMDMPARAM params) override {
    if (params == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return E_FAIL;
    }
    drv::DevmodeParams p;
    p.cbBufSize = params->cbBufSize;
    p.publicIn = params->pPublicDMIn;
    p.publicOut = params->pPublicDMOut;
    p.privateIn = static_cast<const BYTE*>(params->pOEMDMIn);
    p.privateInBytes = params->pOEMDMIn != nullptr ? drv::kPrivateDevmodeSize : 0;
    p.privateOut = static_cast<BYTE*>(params->pOEMDMOut);
    p.privateOutBytes = params->pOEMDMOut != nullptr ? drv::kPrivateDevmodeSize : 0;
    const bool res600 = module_.ui.isFeatureSupported != nullptr && module_.ui.isFeatureSupported(5);
    const HRESULT hr = drv::DevMode(mode, &p, res600);
    params->cbBufSize = p.cbBufSize;
    return hr;
  }

  HRESULT EnableDriver(DWORD, DWORD, PDRVENABLEDATA table) override {
    if (table == nullptr) return E_FAIL;
    table->iDriverVersion = PRINTER_OEMINTF_VERSION;
    table->c = kHookCount;
    table->pdrvfn = hookTable();
    return S_OK;
  }

  HRESULT DisableDriver() override {
    releaseDriverInterface();
    return S_OK;
  }

  HRESULT EnablePDEV(PDEVOBJ devobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO* gdiInfo, ULONG, DEVINFO*,
                     DRVENABLEDATA* framework, PDEVOEM* result) override {
    if (result == nullptr) return E_FAIL;
    RenderDevice* d = createRenderDevice(module_, devobj, gdiInfo, framework);
    *result = d;
    return d == nullptr ? E_FAIL : S_OK;
  }

  HRESULT DisablePDEV(PDEVOBJ devobj) override {
    if (devobj != nullptr) {
      destroyRenderDevice(deviceOf(devobj));
      devobj->pdevOEM = nullptr;
    }
    return S_OK;
  }

  HRESULT ResetPDEV(PDEVOBJ oldDevice, PDEVOBJ newDevice) override {
    moveRenderDevice(deviceOf(oldDevice), deviceOf(newDevice));
    // The core writes through the callback: its context is the device
    // object that lives on, not the one about to be freed.
    RenderDevice* to = deviceOf(newDevice);
    if (to != nullptr && to->output != nullptr) to->output->pContext = newDevice;
    return S_OK;
  }

  HRESULT PublishDriverInterface(IUnknown* driver) override { return publishDriverInterface(driver); }

  HRESULT GetImplementedMethod(PSTR method) override {
    if (method == nullptr) return S_FALSE;
    for (const char* name : kImplemented)
      if (name[0] == method[0] && std::strcmp(name, method) == 0) return S_OK;
    return S_FALSE;
  }

  HRESULT DriverDMS(PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }

  HRESULT CommandCallback(PDEVOBJ devobj, DWORD id, DWORD, PDWORD, INT* result) override {
    if (result != nullptr) *result = 0;
    commandCallback(devobj, id);
    return S_OK;
  }

  HRESULT ImageProcessing(PDEVOBJ, PBYTE, BITMAPINFOHEADER*, PBYTE, DWORD, IPPARAMS*, PBYTE*) override {
    return S_OK;
  }
  HRESULT FilterGraphics(PDEVOBJ devobj, PBYTE line, DWORD bytes) override {
    return filterGraphics(devobj, line, bytes);
  }
  HRESULT Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PVOID, DWORD) override { return E_NOTIMPL; }
  HRESULT MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) override { return E_NOTIMPL; }
  HRESULT DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, PDWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
  HRESULT OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) override { return E_NOTIMPL; }
  HRESULT SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) override { return E_NOTIMPL; }
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override {
    return E_NOTIMPL;
  }
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }

 private:
  RenderModule& module_;
};

}  // namespace

HRESULT getClassObject(RenderModule& module, REFCLSID clsid, REFIID iid, void** object) {
  return drv::getClassObject<RenderPlugin>(module, drv::CLSID_RenderPlugin, clsid, iid, object);
}

RenderDevice* createRenderDevice(RenderModule& module, DEVOBJ* devobj, const GDIINFO* gdiInfo,
                                 const DRVENABLEDATA* framework) {
  if (devobj == nullptr || gdiInfo == nullptr) return nullptr;
  auto* d = new (std::nothrow) RenderDevice{};
  if (d == nullptr) return nullptr;
  d->module = &module;
  d->physicalWidth = gdiInfo->szlPhysSize.cx;
  d->physicalHeight = gdiInfo->szlPhysSize.cy;
  d->printableWidth = static_cast<LONG>(gdiInfo->ulHorzRes);
  d->printableHeight = static_cast<LONG>(gdiInfo->ulVertRes);
  d->offsetX = gdiInfo->ptlPhysOffset.x;
  const bool landscape = devobj->pPublicDM != nullptr && devobj->pPublicDM->dmOrientation == 2;
  if (landscape) {
    d->offsetY = d->physicalHeight - gdiInfo->ptlPhysOffset.y - d->printableHeight;
    d->pageLength = static_cast<DWORD>(d->physicalWidth);
  } else {
    d->offsetY = gdiInfo->ptlPhysOffset.y;
    d->pageLength = static_cast<DWORD>(d->physicalHeight);
  }
  for (ULONG i = 0; framework != nullptr && framework->pdrvfn != nullptr && i < framework->c; ++i) {
    const int slot = hookSlot(framework->pdrvfn[i].iFunc);
    if (slot >= 0) d->saved[slot] = framework->pdrvfn[i].pfn;
  }
  return d;
}

void freeJobRecord(RenderDevice& d) {
  if (d.record == nullptr) return;
  BYTE* alignment;
  char* path;
  if (d.module->rules.familyRecord) {
    auto* b = static_cast<IPC_Block_B*>(d.record);
    alignment = b->pAlignmentValues;
    path = b->pColorDataPath;
  } else {
    auto* b = static_cast<IPC_Block*>(d.record);
    alignment = b->pAlignmentValues;
    path = b->pColorDataPath;
  }
  std::free(alignment);
  std::free(path);
  std::free(d.record);
  d.record = nullptr;
}

void destroyRenderDevice(RenderDevice* d) {
  if (d == nullptr) return;
  if (d->record != nullptr) {
    // A document left open: the core's page and job end, no ink is counted.
    const CoreCalls& core = d->module->core;
    auto endAll = [&core](auto* record) {
      callCore(core.endPage, record);
      callCore(core.endJob, record);
      callCoreDestroy(core.destroyPrinter, record);
    };
    if (d->module->rules.familyRecord)
      endAll(static_cast<IPC_Block_B*>(d->record));
    else
      endAll(static_cast<IPC_Block*>(d->record));
    freeJobRecord(*d);
  }
  std::free(d->mirror);
  delete d->output;
  delete d;
}

void moveRenderDevice(RenderDevice* from, RenderDevice* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  if (to->record != nullptr && to->record != from->record) freeJobRecord(*to);
  to->record = from->record;
  if (to->output != from->output) delete to->output;
  to->output = from->output;
  if (to->mirror != from->mirror) std::free(to->mirror);
  to->mirror = from->mirror;
  to->mirrorCapacity = from->mirrorCapacity;
  to->leftCartridge = from->leftCartridge;
  to->rightCartridge = from->rightCartridge;
  to->bandFlag = from->bandFlag;
  to->paperClass = from->paperClass;
  to->jobId = from->jobId;
  to->lineLimit = from->lineLimit;
  to->pageLength = from->pageLength;
  from->record = nullptr;
  from->output = nullptr;
  from->mirror = nullptr;
  from->mirrorCapacity = 0;
}

void alignmentMatch(DWORD combination, BYTE* record, const LONG* values) {
  if (record == nullptr || values == nullptr) return;
  auto v = [&](int n) { return static_cast<BYTE>(values[n - 1] & 0xFF); };
  enum { kH, kV, kColorBidi, kMonoBidi, kLqColorBidi, kLqMonoBidi };
  switch (combination) {
    case drv::kComboCMY:
      record[kColorBidi] = v(1);
      record[kLqColorBidi] = v(1);
      break;
    case drv::kComboCMYK:
      record[kH] = v(1);
      record[kV] = v(2);
      record[kLqColorBidi] = v(3);
      record[kLqMonoBidi] = v(4);
      record[kMonoBidi] = v(5);
      record[kColorBidi] = v(6);
      break;
    case drv::kComboCMYKcm:
      record[kH] = v(1);
      record[kV] = v(2);
      record[kLqMonoBidi] = v(3);
      record[kLqColorBidi] = v(4);
      break;
    default:
      record[kMonoBidi] = v(1);
      record[kLqMonoBidi] = v(1);
      break;
  }
}

}  // namespace qv::render
