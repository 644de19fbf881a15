// The cartridge wizard: which kind of cartridge sits in each slot and
// whether it is new, checked against what the printer reports, stored,
// told to the printer, and the ink counters of new cartridges reset. Two
// dialogs share its procedure: install/change (from the maintenance page)
// and identification (from the first-print setup).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "platform/window.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

enum class WizardKind : uint8_t { install, identify };

// Runs the wizard modally and then, after "Continue >", the alignment start
// dialog owned by `owner`: the wizard's result, −1 when it could not be created.
INT_PTR runWizard(const UiModule& ui, WizardKind kind, HWND owner, LPCWSTR printer);
// TRUE unless the dialog could not be created.
BOOL showCartridgeWizard(const UiModule& ui, WizardKind kind, HWND owner, LPCWSTR printer);

struct SlotTypes {
  DWORD left = 0;
  DWORD right = 0;
};

// The slot types from the codes of the printer's first and second cartridge
// fields: a model whose left slot takes black cartridges reports that slot
// second.
SlotTypes SetDetectedTypes(const UiModelProfile& profile, DWORD firstCode, DWORD secondCode);

// The kinds a slot's list offers, in list order ("No Cartridge" is type 0).
std::vector<DWORD> cartridgeListTypes(const UiModelProfile& profile, bool leftSlot);

// Zeroes the used-ink totals of a cartridge kind, re-arms the ink-low
// warnings and, over the monitor, the printer's counters. The result of
// writing the totals; 1 for a kind without totals, 0 when they cannot be read.
BOOL ResetInkLevels(const UiModule& ui, LPCWSTR printer, DWORD type);

// The printer named between the last two double quotes of a command line;
// none when there are not two.
std::optional<std::u16string> vendorSetupPrinter(std::string_view commandLine);

// The vendor setup the first-print prompt starts through the command-line
// stand-in: after the model's wait, the identification wizard (or, where
// the printer knows its cartridges, the alignment start) without owner.
void startVendorSetup(const UiModule& ui, const char* commandLine);

}  // namespace qv::ui
