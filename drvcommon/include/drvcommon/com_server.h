// The in-process COM server scaffolding each plug-in library uses: its
// module-wide counters, the class factory of its one plug-in class, and the
// reference counting and interface lookup both plug-in objects share.
#pragma once

#include <new>

#include "platform/com.h"
#include "platform/sync.h"
#include "platform/types.h"

namespace qv::drv {

// One per plug-in library: the LockServer count and the live objects.
class ComModule {
 public:
  void lock() { InterlockedIncrement(&locks_); }
  void unlock() { InterlockedDecrement(&locks_); }
  void objectCreated() { InterlockedIncrement(&objects_); }
  void objectDestroyed() { InterlockedDecrement(&objects_); }
  // DllCanUnloadNow: S_FALSE while anything is locked or alive.
  HRESULT canUnloadNow() const { return locks_ == 0 && objects_ == 0 ? S_OK : S_FALSE; }
  LONG liveObjects() const { return objects_; }

 private:
  LONG volatile locks_ = 0;
  LONG volatile objects_ = 0;
};

// The behaviour both plug-in objects share: IUnknown and their own
// interface, interlocked counts, deletion at zero, and the framework's
// driver interface kept once published. Interface must derive from
// IUnknown; kIid is its interface id, kDriverIid that of the driver
// interface the framework publishes.
template <class Interface, const IID& kIid, const IID& kDriverIid>
class PluginObject : public Interface {
 public:
  explicit PluginObject(ComModule& module) : module_(module) { module_.objectCreated(); }
  virtual ~PluginObject() {
    if (driver_) driver_->Release();
    module_.objectDestroyed();
  }
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIid)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // Keeps the driver interface when none is held yet; E_FAIL when the
  // object does not offer it.
  HRESULT publishDriverInterface(IUnknown* object) {
    if (driver_) return S_OK;
    if (!object) return E_FAIL;
    void* driver = nullptr;
    if (FAILED(object->QueryInterface(kDriverIid, &driver)) || !driver) return E_FAIL;
    driver_ = static_cast<IUnknown*>(driver);
    return S_OK;
  }
  IUnknown* driverInterface() const { return driver_; }
  // DisableDriver: the driver interface is given back and cleared.
  void releaseDriverInterface() {
    if (driver_) driver_->Release();
    driver_ = nullptr;
  }

 private:
  ComModule& module_;
  LONG volatile refs_ = 1;
  IUnknown* driver_ = nullptr;
};

// PluginClassFactory: creates the library's plug-in object, which is made
// with a reference count of 1 from (ComModule&).
template <class Plugin>
class PluginClassFactory final : public IClassFactory {
 public:
  explicit PluginClassFactory(ComModule& module) : module_(module) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Plugin* plugin = new (std::nothrow) Plugin(module_);
    if (!plugin) return E_OUTOFMEMORY;
    const HRESULT hr = plugin->QueryInterface(iid, object);
    plugin->Release();
    return hr;
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock)
      module_.lock();
    else
      module_.unlock();
    return S_OK;
  }

 private:
  ~PluginClassFactory() = default;

  ComModule& module_;
  LONG volatile refs_ = 1;
};

// DllGetClassObject of a library that serves `served`.
template <class Plugin>
HRESULT getClassObject(ComModule& module, REFCLSID served, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, served)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) PluginClassFactory<Plugin>(module);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

// The class and interface ids of the two plug-in libraries.
inline constexpr CLSID CLSID_UiPlugin = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr IID IID_IPrintOemUI = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemDriverUI = {0x92B05D50, 0x78BC, 0x11D1,
                                              {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr CLSID CLSID_RenderPlugin = {0x6D6ABF26, 0x9F38, 0x11D1,
                                             {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr IID IID_IPrintOemUni = {0xD67EBBF0, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemDriverUni = {0xD67EBBF1, 0x78BF, 0x11D1,
                                               {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

}  // namespace qv::drv
