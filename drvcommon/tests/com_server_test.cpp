// A host loads a COM server library built on the scaffolding and walks it
// the way the framework does.
#include "drvcommon/com_server.h"

#include <gtest/gtest.h>

#include <string>

#include "com_module/test_com_module.h"
#include "platform/modules.h"

namespace qv::drv {
namespace {

using testing::CLSID_TestPlugin;
using testing::IID_ITestDriver;
using testing::IID_ITestPlugin;
using testing::ITestPlugin;

class ComHost : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(QV_TEST_COM_MODULE);
    ASSERT_NE(module_, nullptr);
    getClassObject_ = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    canUnloadNow_ = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
    ASSERT_NE(getClassObject_, nullptr);
    ASSERT_NE(canUnloadNow_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  IClassFactory* factory() {
    void* f = nullptr;
    EXPECT_EQ(getClassObject_(CLSID_TestPlugin, IID_IClassFactory, &f), S_OK);
    return static_cast<IClassFactory*>(f);
  }

  HMODULE module_ = nullptr;
  LPFNGETCLASSOBJECT getClassObject_ = nullptr;
  LPFNCANUNLOADNOW canUnloadNow_ = nullptr;
};

// A driver interface object offered by the framework, counting its references.
struct FakeDriver final : IUnknown {
  LONG refs = 1;
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_ITestDriver) || IsEqualIID(iid, IID_IUnknown)) {
      *object = this;
      ++refs;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

TEST_F(ComHost, CreatesQueriesAndReleases) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_ITestPlugin, &obj), S_OK);
  auto* plugin = static_cast<ITestPlugin*>(obj);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);  // an object lives

  void* unk = nullptr;
  ASSERT_EQ(plugin->QueryInterface(IID_IUnknown, &unk), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(unk)->Release(), 1u);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(plugin->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(plugin->NotImplemented(), E_NOTIMPL);

  FakeDriver driver;
  FakeDriver other;
  EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
  EXPECT_EQ(plugin->PublishDriverInterface(&other), S_OK);  // the first one stays
  EXPECT_EQ(driver.refs, 2);
  EXPECT_EQ(other.refs, 1);

  EXPECT_EQ(plugin->Release(), 0u);
  EXPECT_EQ(driver.refs, 1);  // released with the object
  EXPECT_EQ(f->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(ComHost, RefusesWhatItDoesNotServe) {
  void* f = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject_(CLSID_UiPlugin, IID_IClassFactory, &f), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(getClassObject_(CLSID_TestPlugin, IID_ITestPlugin, &f), E_NOINTERFACE);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_OK);  // the failed request left no factory

  IClassFactory* factoryObj = factory();
  FakeDriver outer;
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(factoryObj->CreateInstance(&outer, IID_ITestPlugin, &obj), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factoryObj->CreateInstance(nullptr, IID_IClassFactory, &obj), E_NOINTERFACE);
  EXPECT_EQ(canUnloadNow_(), S_OK);  // the object made for the failed request is gone

  EXPECT_EQ(factoryObj->LockServer(TRUE), S_OK);
  EXPECT_EQ(factoryObj->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  void* again = nullptr;
  ASSERT_EQ(getClassObject_(CLSID_TestPlugin, IID_IUnknown, &again), S_OK);
  auto* f2 = static_cast<IClassFactory*>(again);
  EXPECT_EQ(f2->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);
  f2->Release();

  void* p = nullptr;
  IClassFactory* f3 = factory();
  ASSERT_EQ(f3->CreateInstance(nullptr, IID_IUnknown, &p), S_OK);
  auto* plugin = static_cast<ITestPlugin*>(static_cast<IUnknown*>(p));
  struct NoDriver final : IUnknown {
    HRESULT QueryInterface(REFIID, void** o) override { *o = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } refuses;
  EXPECT_EQ(plugin->PublishDriverInterface(&refuses), E_FAIL);
  plugin->Release();
  f3->Release();
}

}  // namespace
}  // namespace qv::drv
