// The spooler's printer and driver events: a printer initialised (its
// registry store named and filled once with the model's defaults) and the
// driver deleted (its printers' stores and the model's files removed).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

// PRINTER_EVENT_INITIALIZE: S_OK, or E_FAIL when the first filling failed
// (the half-written store is then removed, so the next event tries again).
HRESULT onPrinterInitialize(const UiModule& module, LPCWSTR printerName);
// DRIVER_EVENT_DELETE with a level-1 or later driver record; never fails.
void onDriverDelete(const UiModule& module, DWORD level, const BYTE* driverInfo);

// The store name of a printer: driver name, one blank, port name. Nothing
// when it would not fit the printer-data value that holds it.
std::optional<std::u16string> formatStoreName(std::u16string_view driver, std::u16string_view port);
// A store (as its key is named, network ports escaped) belongs to the
// driver when it is the driver name, one blank and a port name without
// blanks.
bool isDriversStore(std::u16string_view keyName, std::u16string_view driver);

}  // namespace qv::ui
