#include "support/ui_library.h"

#include "drvcommon/printer_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "drvcommon/com_server.h"
#include "platform/lasterror.h"

namespace qv::ui::testing {

void useBuiltDrivers() { ::setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1); }

UiLibrary::UiLibrary(const std::string& prefix) {
  useBuiltDrivers();
  module_ = LoadLibraryA((prefix + "ui.dll").c_str());
  if (!module_) {
    ADD_FAILURE() << prefix << "ui.dll does not load: error " << GetLastError();
    return;
  }
  auto getClassObject = proc<LPFNGETCLASSOBJECT>("DllGetClassObject");
  IClassFactory* factory = nullptr;
  if (!getClassObject ||
      getClassObject(drv::CLSID_UiPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) {
    ADD_FAILURE() << "no class factory";
    return;
  }
  if (factory->CreateInstance(nullptr, drv::IID_IPrintOemUI, reinterpret_cast<void**>(&ui_)) != S_OK)
    ADD_FAILURE() << "no IPrintOemUI object";
  factory->Release();
}

UiLibrary::~UiLibrary() {
  releaseObject();
  if (module_) FreeLibrary(module_);
}

void UiLibrary::releaseObject() {
  if (ui_) ui_->Release();
  ui_ = nullptr;
}

HRESULT FakeDriverUi::QueryInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, drv::IID_IPrintOemDriverUI) || IsEqualIID(iid, IID_IUnknown)) {
    *object = this;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

std::vector<platform::dialogs::Action> cancelAlignmentStart(std::u16string printer, DWORD* alignNeed, HWND* owner) {
  namespace dlg = platform::dialogs;
  auto look = [printer = std::move(printer), alignNeed, owner](const dlg::DialogView& v) {
    if (alignNeed) drv::ReadAlignNeed(printer.c_str(), nullptr, alignNeed);
    if (owner) *owner = v.owner;
  };
  return {dlg::Action::inspect(look), dlg::Action::press(IDCANCEL)};
}

}  // namespace qv::ui::testing
