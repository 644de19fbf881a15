// The document and printer option items (CommonUIProp modes 1 and 2). Both
// are called twice: without an item array to learn how many items the
// plug-in needs, then with the array to fill.
#pragma once

#include "platform/print_oem_ui.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

HRESULT buildDocumentItems(const UiModule& module, POEMCUIPPARAM params);
HRESULT buildPrinterItem(const UiModule& module, POEMCUIPPARAM params);

}  // namespace qv::ui
