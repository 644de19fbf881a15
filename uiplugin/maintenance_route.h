// What the maintenance actions share: the cartridges in the slots with the
// alignment combination they make, and whether a request goes through the
// language monitor's pipe rather than as a spooler job.
#pragma once

#include "uiplugin/ui_module.h"

namespace qv::ui {

struct Cartridges {
  DWORD left = 0, right = 0, combination = 0, count = 0;
};

Cartridges readCartridges(const UiModule& ui, LPCWSTR printer);

// Models with feature switches need the bidirectional feature as well as
// the port's link.
bool takesMonitorRoute(const UiModule& ui, LPCWSTR printer);

}  // namespace qv::ui
