#include "unidrv/ui_plugin_host.h"

#include <atomic>

#include "drvcommon/com_server.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/machine/wide.h"

namespace qv::unidrv {

namespace {

// The framework's own interface as a plug-in sees it; the plug-ins here only
// keep it, so its calls are not offered.
class DriverUi final : public IPrintOemDriverUI {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, drv::IID_IPrintOemDriverUI)) {
      *object = static_cast<IPrintOemDriverUI*>(this);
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
  HRESULT DrvGetDriverSetting(void*, LPCSTR, void*, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvUpgradeRegistrySetting(HANDLE, LPCSTR, LPCSTR) override { return E_NOTIMPL; }
  HRESULT DrvUpdateUISetting(void*, void*, DWORD, DWORD) override { return E_NOTIMPL; }

 private:
  ~DriverUi() = default;
  std::atomic<ULONG> refs_{1};
};

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace

UiPluginHost::~UiPluginHost() {
  if (plugin_ != nullptr) plugin_->Release();
  if (driver_ != nullptr) driver_->Release();
  if (module_ != nullptr) FreeLibrary(module_);
}

std::unique_ptr<UiPluginHost> UiPluginHost::load(const std::u16string& library, std::string* error) {
  std::unique_ptr<UiPluginHost> host(new UiPluginHost);
  const std::string name = platform::utf16ToUtf8(library).value_or("?");
  host->module_ = LoadLibraryW(library.c_str());
  if (host->module_ == nullptr) {
    *error = "cannot load the UI library " + name + ": " + platform::moduleLoadError(GetLastError());
    return nullptr;
  }
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
      reinterpret_cast<void*>(GetProcAddress(host->module_, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    *error = name + " is not a plug-in library: it has no DllGetClassObject";
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(drv::CLSID_UiPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (hr < 0 || factory == nullptr) {
    *error = name + " offers no UI plug-in class (" + hex(hr) + ")";
    return nullptr;
  }
  hr = factory->CreateInstance(nullptr, drv::IID_IPrintOemUI, reinterpret_cast<void**>(&host->plugin_));
  factory->Release();
  if (hr < 0 || host->plugin_ == nullptr) {
    host->plugin_ = nullptr;
    *error = name + " made no IPrintOemUI object (" + hex(hr) + ")";
    return nullptr;
  }
  host->driver_ = new DriverUi;
  hr = host->plugin_->PublishDriverInterface(host->driver_);
  if (hr < 0) {
    *error = name + " refused the framework's driver interface (" + hex(hr) + ")";
    return nullptr;
  }
  return host;
}

CommonUIPropCall UiPluginHost::commonUIProp() const {
  IPrintOemUI* plugin = plugin_;
  return [plugin](DWORD mode, POEMCUIPPARAM param) { return plugin->CommonUIProp(mode, param); };
}

DevicePropertySheetsCall UiPluginHost::devicePropertySheets() const {
  IPrintOemUI* plugin = plugin_;
  return [plugin](PPROPSHEETUI_INFO info, LPARAM param) { return plugin->DevicePropertySheets(info, param); };
}

std::vector<BYTE> UiPluginHost::defaultPrivateDevmode(DEVMODEW* publicDevmode, HANDLE printer) const {
  // OEMDM_SIZE and OEMDM_DEFAULT of the DevMode call.
  constexpr DWORD kSize = 1;
  constexpr DWORD kDefault = 2;
  // A private devmode is small; anything larger is refused rather than allocated.
  constexpr DWORD kMaxPrivateBytes = 64 * 1024;
  OEMDMPARAM p{};
  p.cbSize = sizeof(OEMDMPARAM);
  p.hPrinter = printer;
  p.hModule = module_;
  p.pPublicDMIn = publicDevmode;
  p.pPublicDMOut = publicDevmode;
  if (plugin_->DevMode(kSize, &p) < 0 || p.cbBufSize == 0 || p.cbBufSize > kMaxPrivateBytes) return {};
  std::vector<BYTE> block(p.cbBufSize);
  p.pOEMDMOut = block.data();
  if (plugin_->DevMode(kDefault, &p) < 0) return {};
  return block;
}

}  // namespace qv::unidrv
