// A rendering plug-in of the host's tests. It hooks five DDI functions and
// passes each on to the framework's own; what reaches it goes into the spool
// file as tagged records, so a test reads the road from the job's bytes:
//   'D' job id (4 bytes)    DrvStartDoc
//   'P'                     DrvStartPage
//   'C' id (2 bytes)        a command callback
//   'L' line (2 bytes) then its bytes, for a line that is not all white
//   'E' through the abort buffer, wait 2000, at DrvEndDoc
// A document named "refuse" is refused at DrvStartDoc, as one cancelled.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "drvcommon/com_server.h"
#include "platform/ddi.h"
#include "platform/lasterror.h"

namespace {

qv::drv::ComModule gModule;

struct TestDevice {
  PFN_DrvStartDoc startDoc = nullptr;
  PFN_DrvStartPage startPage = nullptr;
  PFN_DrvSendPage sendPage = nullptr;
  PFN_DrvEndDoc endDoc = nullptr;
  PFN_DrvBitBlt bitBlt = nullptr;
  DWORD jobId = 0;
  uint16_t line = 0;
};

TestDevice* testDevice(SURFOBJ* surface) {
  auto* devobj = static_cast<DEVOBJ*>(surface->dhpdev);
  return static_cast<TestDevice*>(devobj->pdevOEM);
}

void write(DEVOBJ* devobj, std::vector<uint8_t> bytes) {
  devobj->pDrvProcs->DrvWriteSpoolBuf(devobj, bytes.data(), static_cast<DWORD>(bytes.size()));
}

BOOL hookStartDoc(SURFOBJ* surface, LPWSTR document, DWORD jobId) {
  static const char16_t kRefused[] = u"refuse";
  // Refused as a plug-in refuses a document cancelled at its check: last error 0.
  if (document != nullptr && std::memcmp(document, kRefused, sizeof kRefused) == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  TestDevice* d = testDevice(surface);
  d->jobId = jobId;
  write(static_cast<DEVOBJ*>(surface->dhpdev),
        {'D', uint8_t(jobId), uint8_t(jobId >> 8), uint8_t(jobId >> 16), uint8_t(jobId >> 24)});
  return d->startDoc(surface, document, jobId);
}
BOOL hookStartPage(SURFOBJ* surface) {
  TestDevice* d = testDevice(surface);
  d->line = 0;
  write(static_cast<DEVOBJ*>(surface->dhpdev), {'P'});
  return d->startPage(surface);
}
BOOL hookSendPage(SURFOBJ* surface) { return testDevice(surface)->sendPage(surface); }
BOOL hookEndDoc(SURFOBJ* surface, ULONG flags) {
  auto* devobj = static_cast<DEVOBJ*>(surface->dhpdev);
  uint8_t end = 'E';
  devobj->pDrvProcs->DrvWriteAbortBuf(devobj, &end, 1, 2000);
  return testDevice(surface)->endDoc(surface, flags);
}
BOOL hookBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
                POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  return testDevice(target)->bitBlt(target, source, mask, clip, xlate, rect, sourcePoint, maskPoint, brush,
                                    brushOrigin, rop);
}

DRVFN gHooks[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&hookStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&hookStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&hookSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&hookEndDoc)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&hookBitBlt)},
};

template <class F>
F saved(const DRVENABLEDATA* framework, ULONG index) {
  for (ULONG i = 0; i < framework->c; ++i)
    if (framework->pdrvfn[i].iFunc == index) return reinterpret_cast<F>(framework->pdrvfn[i].pfn);
  return nullptr;
}

class TestRenderPlugin final
    : public qv::drv::PluginObject<IPrintOemUni, qv::drv::IID_IPrintOemUni, qv::drv::IID_IPrintOemDriverUni> {
 public:
  using PluginObject::PluginObject;

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    if (needed == nullptr || mode != OEMGI_GETVERSION) return E_FAIL;
    *needed = 4;
    if (buffer == nullptr || size < 4) return E_FAIL;
    const DWORD version = 2;
    std::memcpy(buffer, &version, 4);
    return S_OK;
  }
  HRESULT DevMode(DWORD mode, POEMDMPARAM params) override {
    if (params == nullptr) return E_FAIL;
    if (mode == 1) {
      params->cbBufSize = 4;
    } else if (mode == 2) {
      std::memcpy(params->pOEMDMOut, "TDEF", 4);
    } else if (mode == 4) {
      std::memcpy(params->pOEMDMOut, params->pOEMDMIn, 4);
    }
    return S_OK;
  }
  HRESULT EnableDriver(DWORD, DWORD, PDRVENABLEDATA table) override {
    table->iDriverVersion = PRINTER_OEMINTF_VERSION;
    table->c = sizeof gHooks / sizeof gHooks[0];
    table->pdrvfn = gHooks;
    return S_OK;
  }
  HRESULT DisableDriver() override { return S_OK; }
  HRESULT EnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, DRVENABLEDATA* framework,
                     PDEVOEM* result) override {
    auto* d = new (std::nothrow) TestDevice;
    if (d == nullptr) return E_FAIL;
    d->startDoc = saved<PFN_DrvStartDoc>(framework, INDEX_DrvStartDoc);
    d->startPage = saved<PFN_DrvStartPage>(framework, INDEX_DrvStartPage);
    d->sendPage = saved<PFN_DrvSendPage>(framework, INDEX_DrvSendPage);
    d->endDoc = saved<PFN_DrvEndDoc>(framework, INDEX_DrvEndDoc);
    d->bitBlt = saved<PFN_DrvBitBlt>(framework, INDEX_DrvBitBlt);
    *result = d;
    return S_OK;
  }
  HRESULT DisablePDEV(PDEVOBJ device) override {
    delete static_cast<TestDevice*>(device->pdevOEM);
    return S_OK;
  }
  HRESULT ResetPDEV(PDEVOBJ oldDevice, PDEVOBJ newDevice) override {
    static_cast<TestDevice*>(newDevice->pdevOEM)->jobId = static_cast<TestDevice*>(oldDevice->pdevOEM)->jobId;
    return S_OK;
  }
  HRESULT PublishDriverInterface(IUnknown* driver) override { return publishDriverInterface(driver); }
  HRESULT GetImplementedMethod(PSTR method) override {
    return method != nullptr && std::strcmp(method, "EnableDriver") == 0 ? S_OK : S_FALSE;
  }
  HRESULT DriverDMS(PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT CommandCallback(PDEVOBJ device, DWORD id, DWORD, PDWORD, INT* result) override {
    write(device, {'C', uint8_t(id), uint8_t(id >> 8)});
    *result = 0;
    return S_OK;
  }
  HRESULT ImageProcessing(PDEVOBJ, PBYTE, BITMAPINFOHEADER*, PBYTE, DWORD, IPPARAMS*, PBYTE*) override {
    return S_OK;
  }
  HRESULT FilterGraphics(PDEVOBJ device, PBYTE line, DWORD bytes) override {
    TestDevice* d = static_cast<TestDevice*>(device->pdevOEM);
    const uint16_t index = d->line++;
    bool white = true;
    for (DWORD i = 0; i < bytes && white; ++i) white = line[i] == 0xFF;
    if (white) return S_FALSE;
    std::vector<uint8_t> record{'L', uint8_t(index), uint8_t(index >> 8)};
    record.insert(record.end(), line, line + bytes);
    write(device, record);
    return S_OK;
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
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            LPVOID* object) {
  return qv::drv::getClassObject<TestRenderPlugin>(gModule, qv::drv::CLSID_RenderPlugin, clsid, iid, object);
}
