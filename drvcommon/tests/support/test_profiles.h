// Model profile values as the UI plug-ins of kf, kd and rj report them,
// standing in for the UI plug-in library in the support library's tests.
#pragma once

#include <array>
#include <string>

#include "drvcommon/cartridge.h"

namespace qv::drv::testing {

class TestProfile : public ModelProfileLink {
 public:
  TestProfile(const CartridgeRules& rules, std::u16string prefix, std::array<DWORD, 5> counts,
              std::array<std::array<LONG, 6>, 5> defaults)
      : rules_(rules), prefix_(std::move(prefix)), counts_(counts), defaults_(defaults) {}

  const CartridgeRules& cartridges() const override { return rules_; }
  void OEMGetNumAlignValues(DWORD* out) const override {
    for (DWORD i = 0; i < rules_.combinationCount; ++i) out[i] = counts_[i];
  }
  LONG alignDefault(DWORD combination, DWORD position) const override {
    return combination < 5 && position < 6 ? defaults_[combination][position] : 0;
  }
  std::u16string_view GetOEMPrefix() const override { return prefix_; }
  void GetCartridgeCaps(DWORD* left, DWORD* right) const override {
    *left = caps_[0];
    *right = caps_[1];
  }
  // The slot caps of the model's profile.
  TestProfile& withSlotCaps(DWORD left, DWORD right) {
    caps_ = {left, right};
    return *this;
  }

  std::array<DWORD, 5>& counts() { return counts_; }

 private:
  const CartridgeRules& rules_;
  std::u16string prefix_;
  std::array<DWORD, 5> counts_;
  std::array<std::array<LONG, 6>, 5> defaults_;
  std::array<DWORD, 2> caps_{~DWORD{0}, ~DWORD{0}};
};

TestProfile kfProfile();
TestProfile kdProfile();
TestProfile rjProfile();

}  // namespace qv::drv::testing
