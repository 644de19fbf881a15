// The framework's side of a plug-in's device page hook: DevicePropertySheets
// with each reason a printer sheet makes (initialise, header, set result,
// icon, destroy), and the pfnComPropSheet through which the plug-in adds its
// pages, which are recorded instead of shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/print_oem_ui.h"
#include "platform/property_sheet.h"
#include "platform/types.h"
#include "platform/window.h"

namespace qv::unidrv {

using DevicePropertySheetsCall = std::function<HRESULT(PPROPSHEETUI_INFO info, LPARAM param)>;

struct AddedPage {
  DWORD recordSize = 0;  // the page record's dwSize as the plug-in set it
  DWORD flags = 0;
  HINSTANCE module = nullptr;
  WORD templateId = 0;  // 0 when the template is named, not numbered
  bool hasProcedure = false;
  DLGPROC procedure = nullptr;
  std::u16string parameter;  // the page parameter read as a string
};

struct DeviceSheetStep {
  WORD reason = 0;
  HRESULT hr = 0;
  ULONG_PTR result = 0;
  ULONG_PTR userData = 0;
};

struct DeviceSheetRun {
  std::vector<DeviceSheetStep> steps;
  std::vector<AddedPage> pages;
  std::optional<std::u16string> title;  // the header's title after reason 1
};

// Runs reasons 0 to 4 in a sheet's order (0 initialise, 1 header, 3 set
// result with `setResult`, 4 icon, 2 destroy) over the plug-in's call.
DeviceSheetRun runDeviceSheet(DevicePropertySheetsCall call, const std::u16string& printerName, HANDLE printer,
                              HMODULE pluginModule, LRESULT setResult = 1);

// Shows an added page as a dialog of its own, as the sheet shows it: its
// procedure gets the page record (parameter: the page's parameter string)
// at initialisation and then the sheet's activation notice. The dialog's
// result; −1 for a page without a numbered template or procedure.
INT_PTR showDevicePage(const AddedPage& page);

// The pfnComPropSheet of a run; exposed for tests that drive one reason.
LONG_PTR recordingComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2);

}  // namespace qv::unidrv
