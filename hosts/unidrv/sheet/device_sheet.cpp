#include "unidrv/device_sheet.h"

#include "platform/dialogs.h"
#include "platform/heap.h"
#include "platform/lasterror.h"

namespace qv::unidrv {

namespace {

std::u16string textAt(const WCHAR* p) {
  constexpr size_t kMaxShownChars = 1024;
  std::u16string s;
  if (p == nullptr) return s;
  for (size_t i = 0; i < kMaxShownChars && p[i] != 0; ++i) s.push_back(p[i]);
  return s;
}

// The handle a page add answers with; the plug-in only compares it with 0.
constexpr LONG_PTR kPageAdded = 1;

// The page procedure of the page being shown on this thread.
thread_local DLGPROC tPageProcedure = nullptr;

// Passes every message on; after initialisation the page hears that it is
// the sheet's active page, as a sheet tells the page it opens on.
INT_PTR pageHost(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const DLGPROC procedure = tPageProcedure;
  if (!procedure) return FALSE;
  const INT_PTR result = procedure(page, message, wParam, lParam);
  // OK and Cancel are the sheet's buttons: they close the page.
  const bool sheetButton = message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL);
  if (sheetButton && !result) {
    EndDialog(page, LOWORD(wParam));
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    NMHDR notice{nullptr, 0, PSN_SETACTIVE};
    procedure(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
  }
  return result;
}

}  // namespace

INT_PTR showDevicePage(const AddedPage& page) {
  if (page.templateId == 0 || !page.procedure) return -1;
  std::u16string parameter = page.parameter;
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.dwFlags = page.flags;
  record.hInstance = page.module;
  record.pszTemplate = MAKEINTRESOURCEW(page.templateId);
  record.pfnDlgProc = page.procedure;
  record.lParam = reinterpret_cast<LPARAM>(parameter.data());
  const DLGPROC outer = tPageProcedure;
  tPageProcedure = page.procedure;
  const INT_PTR result =
      DialogBoxParamW(page.module, MAKEINTRESOURCEW(page.templateId), nullptr, pageHost, reinterpret_cast<LPARAM>(&record));
  tPageProcedure = outer;
  return result;
}

LONG_PTR recordingComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM) {
  auto* run = static_cast<DeviceSheetRun*>(sheet);
  if (run == nullptr || function != CPSFUNC_ADD_PROPSHEETPAGEW || lParam1 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
  AddedPage added;
  added.recordSize = page->dwSize;
  added.flags = page->dwFlags;
  added.module = page->hInstance;
  const auto templ = reinterpret_cast<ULONG_PTR>(page->pszTemplate);
  if ((templ >> 16) == 0) added.templateId = static_cast<WORD>(templ);
  added.hasProcedure = page->pfnDlgProc != nullptr;
  added.procedure = page->pfnDlgProc;
  added.parameter = textAt(reinterpret_cast<const WCHAR*>(page->lParam));
  run->pages.push_back(added);
  return kPageAdded + static_cast<LONG_PTR>(run->pages.size()) - 1;
}

DeviceSheetRun runDeviceSheet(DevicePropertySheetsCall call, const std::u16string& printerName, HANDLE printer,
                              HMODULE pluginModule, LRESULT setResult) {
  DeviceSheetRun run;
  std::u16string name = printerName;
  HANDLE heap = HeapCreate(0, 0, 0);
  OEMUIPSPARAM param{};
  param.cbSize = sizeof(OEMUIPSPARAM);
  param.hPrinter = printer;
  param.pPrinterName = name.data();
  param.hModule = pluginModule;
  param.hOEMHeap = heap;

  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(PROPSHEETUI_INFO);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.hComPropSheet = &run;
  info.pfnComPropSheet = recordingComPropSheet;
  info.lParamInit = reinterpret_cast<LPARAM>(&param);

  WCHAR title[MAX_PATH] = {};
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
  header.pTitle = title;
  SETRESULT_INFO result{};
  result.cbSize = sizeof(SETRESULT_INFO);
  result.Result = setResult;

  const std::pair<WORD, LPARAM> steps[] = {
      {PROPSHEETUI_REASON_INIT, 0},
      {PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)},
      {PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&result)},
      {PROPSHEETUI_REASON_GET_ICON, 0},
      {PROPSHEETUI_REASON_DESTROY, 0},
  };
  for (const auto& [reason, lParam] : steps) {
    info.Reason = reason;
    info.Result = 0;
    HRESULT hr = call(&info, lParam);
    run.steps.push_back({reason, hr, info.Result, info.UserData});
    if (reason == PROPSHEETUI_REASON_GET_INFO_HEADER && hr >= 0) {
      // The plug-in may point the title at its own text or write into ours.
      run.title = textAt(header.pTitle);
    }
  }
  if (heap != nullptr) HeapDestroy(heap);
  return run;
}

}  // namespace qv::unidrv
