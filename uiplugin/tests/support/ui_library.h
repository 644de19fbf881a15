// A model's UI library loaded by name through the platform's loader, with
// its plug-in object made the way the framework makes it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/dialog_host.h"
#include "platform/modules.h"
#include "platform/print_oem_ui.h"

namespace qv::ui::testing {

// Points the loader at the built deliverables for the test's lifetime.
void useBuiltDrivers();

class UiLibrary {
 public:
  // "qvkf": loads "qvkfui.dll" and creates its IPrintOemUI object.
  explicit UiLibrary(const std::string& prefix);
  ~UiLibrary();
  UiLibrary(const UiLibrary&) = delete;
  UiLibrary& operator=(const UiLibrary&) = delete;

  HMODULE module() const { return module_; }
  IPrintOemUI* ui() const { return ui_; }
  // An export by name, or null.
  template <class Function>
  Function proc(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  // Releases the object; the library stays loaded.
  void releaseObject();

 private:
  HMODULE module_ = nullptr;
  IPrintOemUI* ui_ = nullptr;
};

// The framework's side of the plug-in: it offers IPrintOemDriverUI and
// counts its references.
class FakeDriverUi final : public IPrintOemDriverUI {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT DrvGetDriverSetting(void*, LPCSTR, void*, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvUpgradeRegistrySetting(HANDLE, LPCSTR, LPCSTR) override { return E_NOTIMPL; }
  HRESULT DrvUpdateUISetting(void*, void*, DWORD, DWORD) override { return E_NOTIMPL; }

  int refs = 1;
};

// Answers the alignment start dialog that follows a finished wizard with
// Cancel, noting the store's AlignNeed and the dialog's owner as it opened.
std::vector<platform::dialogs::Action> cancelAlignmentStart(std::u16string printer, DWORD* alignNeed,
                                                             HWND* owner = nullptr);

// A fault the dialog host reports fails the test.
inline auto failOnFault() {
  return [](const std::string& m) { ADD_FAILURE() << m; };
}

}  // namespace qv::ui::testing
