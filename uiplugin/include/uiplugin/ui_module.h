// The state of one loaded UI library: its model's profile, its module
// handle (for its resources) and its COM counters. The deliverable owns the
// one instance; the plug-in object and every export reach it from there.
#pragma once

#include <span>
#include <string_view>

#include "drvcommon/cartridge.h"
#include "drvcommon/com_server.h"
#include "models/model.h"
#include "models/ui_tables.h"
#include "platform/types.h"
#include "platform/window.h"

namespace qv::ui {

// The model profile as the support library asks for it.
class UiModelProfile final : public drv::ModelProfileLink {
 public:
  UiModelProfile(const ModelDescriptor& model, const UiRules& rules);

  const drv::CartridgeRules& cartridges() const override { return cartridges_; }
  void OEMGetNumAlignValues(DWORD* counts) const override;
  LONG alignDefault(DWORD combination, DWORD position) const override;
  std::u16string_view GetOEMPrefix() const override { return rules_.prefix; }
  void GetCartridgeCaps(DWORD* left, DWORD* right) const override {
    *left = rules_.leftSlotCaps;
    *right = rules_.rightSlotCaps;
  }

  const UiRules& rules() const { return rules_; }
  const ModelDescriptor& model() const { return model_; }
  // TRUE only for the numbers the model lists; every other value is FALSE.
  bool isFeatureSupported(DWORD feature) const;
  // The cartridge types a new printer starts with: the defaults, or when
  // both are 0, derived from the slot caps.
  void firstCartridgeTypes(DWORD* left, DWORD* right) const;

 private:
  const ModelDescriptor& model_;
  const UiRules& rules_;
  const drv::CartridgeRules& cartridges_;
};

// DllMain's reason codes.
inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

struct UiModule : drv::ComModule {
  using PageProcedure = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
  UiModule(const ModelDescriptor& model, const UiRules& rules, PageProcedure page = nullptr)
      : profile(model, rules), maintenancePage(page) {}

  UiModelProfile profile;
  HMODULE handle = nullptr;  // set by the entry point on process attach
  // The cartridge page's procedure: the deliverable's thunk over
  // maintenancePageProc with this module.
  PageProcedure maintenancePage = nullptr;

  // DllMain: keeps the handle on process attach (low word 1); TRUE always.
  BOOL entry(HMODULE module, DWORD reason);
};

}  // namespace qv::ui
