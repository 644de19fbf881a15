// A plug-in library in miniature: one class served through the support
// library's scaffolding, exported as a COM server by name.
#include "com_module/test_com_module.h"

#include "drvcommon/com_server.h"

namespace {

using namespace qv::drv;
using namespace qv::drv::testing;

ComModule gModule;

class TestPlugin final : public PluginObject<ITestPlugin, IID_ITestPlugin, IID_ITestDriver> {
 public:
  using PluginObject::PluginObject;
  HRESULT PublishDriverInterface(IUnknown* driver) override { return publishDriverInterface(driver); }
  HRESULT NotImplemented() override { return E_NOTIMPL; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            LPVOID* object) {
  return getClassObject<TestPlugin>(gModule, CLSID_TestPlugin, clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return gModule.canUnloadNow(); }
