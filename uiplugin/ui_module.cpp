#include "uiplugin/ui_module.h"

namespace qv::ui {

UiModelProfile::UiModelProfile(const ModelDescriptor& model, const UiRules& rules)
    : model_(model), rules_(rules), cartridges_(drv::cartridgeRulesFor(model)) {}

void UiModelProfile::OEMGetNumAlignValues(DWORD* counts) const {
  for (size_t i = 0; i < rules_.alignCombinations; ++i) counts[i] = rules_.align[i].count;
}

LONG UiModelProfile::alignDefault(DWORD combination, DWORD position) const {
  if (combination >= rules_.alignCombinations || position >= drv::kMaxAlignValues) return 0;
  return rules_.align[combination].defaults[position];
}

bool UiModelProfile::isFeatureSupported(DWORD feature) const {
  return rules_.hasFeatureSwitches && feature >= 1 && feature <= kHighestFeature &&
         (rules_.featureMask >> feature & 1u) != 0;
}

void UiModelProfile::firstCartridgeTypes(DWORD* left, DWORD* right) const {
  if (rules_.defaultLeftType != 0 || rules_.defaultRightType != 0) {
    *left = rules_.defaultLeftType;
    *right = rules_.defaultRightType;
    return;
  }
  auto derive = [&](DWORD caps) -> DWORD {
    if (caps & (1u << drv::kCartBlack)) return rules_.slotCount != 1 ? drv::kCartBlack : drv::kCartNone;
    return drv::kCartColour;
  };
  *left = derive(rules_.leftSlotCaps);
  *right = derive(rules_.rightSlotCaps);
}

BOOL UiModule::entry(HMODULE module, DWORD reason) {
  if ((reason & 0xFFFF) == DLL_PROCESS_ATTACH) handle = module;
  return TRUE;
}

}  // namespace qv::ui
