#include "uiplugin/ui_plugin.h"

#include <algorithm>
#include <cstring>

#include "drvcommon/private_devmode.h"
#include "drvcommon/spooler_info.h"
#include "platform/lasterror.h"
#include "uiplugin/events.h"
#include "uiplugin/maintenance_page.h"
#include "uiplugin/option_items.h"

namespace qv::ui {
namespace {

constexpr DWORD kInfoBytes = sizeof(DWORD);
constexpr DWORD kInterfaceVersion = 2;

HRESULT failPluginCall(DWORD error) {
  SetLastError(error);
  return E_FAIL;
}

// The input block's own header says how long it is; never more than ours
// is read.
DWORD privateBlockBytes(const void* block) {
  if (!block) return 0;
  DWORD declared = 0;
  std::memcpy(&declared, block, sizeof declared);
  return std::min(declared, drv::kPrivateDevmodeSize);
}

ULONG_PTR addMaintenancePage(const UiModule& module, PPROPSHEETUI_INFO info, const OEMUIPSPARAM& sheet) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.hInstance = module.handle;
  page.pszTemplate = MAKEINTRESOURCEW(module.profile.rules().resources.maintenancePage);
  page.pfnDlgProc = module.maintenancePage;
  page.lParam = reinterpret_cast<LPARAM>(sheet.pPrinterName);
  return static_cast<ULONG_PTR>(
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
}

}  // namespace

UiPlugin::UiPlugin(drv::ComModule& module) : PluginObject(module), module_(static_cast<UiModule&>(module)) {}

HRESULT UiPlugin::GetInfo(DWORD mode, void* buffer, DWORD size, PDWORD needed) {
  if (!needed) return failPluginCall(ERROR_INVALID_PARAMETER);
  DWORD value = 0;
  switch (mode) {
    case OEMGI_GETSIGNATURE:
      value = drv::kPrivateDevmodeSignature;
      break;
    case OEMGI_GETVERSION:
      value = kInterfaceVersion;
      break;
    case OEMGI_GETPUBLISHERINFO:
      break;
    default:
      return failPluginCall(ERROR_INVALID_PARAMETER);
  }
  *needed = kInfoBytes;
  if (!buffer || size < kInfoBytes) return failPluginCall(ERROR_INSUFFICIENT_BUFFER);
  if (mode == OEMGI_GETPUBLISHERINFO) {
    *needed = 0;
    return failPluginCall(ERROR_NOT_SUPPORTED);
  }
  std::memcpy(buffer, &value, sizeof value);
  return S_OK;
}

HRESULT UiPlugin::DevMode(DWORD mode, POEMDMPARAM params) {
  if (!params) return failPluginCall(ERROR_INVALID_PARAMETER);
  drv::DevmodeParams p;
  p.cbBufSize = params->cbBufSize;
  p.publicIn = params->pPublicDMIn;
  p.publicOut = params->pPublicDMOut;
  p.privateIn = static_cast<const BYTE*>(params->pOEMDMIn);
  p.privateInBytes = privateBlockBytes(params->pOEMDMIn);
  p.privateOut = static_cast<BYTE*>(params->pOEMDMOut);
  p.privateOutBytes = params->pOEMDMOut ? drv::kPrivateDevmodeSize : 0;
  const HRESULT hr = drv::DevMode(mode, &p, module_.profile.isFeatureSupported(FEATURE_RES_600));
  params->cbBufSize = p.cbBufSize;
  return hr;
}

HRESULT UiPlugin::PublishDriverInterface(IUnknown* driver) { return publishDriverInterface(driver); }

HRESULT UiPlugin::CommonUIProp(DWORD mode, POEMCUIPPARAM params) {
  if (mode == OEMCUIP_DOCPROP) return buildDocumentItems(module_, params);
  if (mode == OEMCUIP_PRNPROP) return buildPrinterItem(module_, params);
  return failPluginCall(ERROR_INVALID_PARAMETER);
}

HRESULT UiPlugin::DocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM) { return E_NOTIMPL; }

HRESULT UiPlugin::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) {
  // The record is checked before anything is written into it.
  if (!info || info->Version != PROPSHEETUI_INFO_VERSION) return failPluginCall(ERROR_INVALID_PARAMETER);
  const auto* sheet = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
  if (sheet) info->UserData = reinterpret_cast<ULONG_PTR>(sheet->pPrinterName);
  ULONG_PTR result = static_cast<ULONG_PTR>(param);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      if (!sheet || !info->pfnComPropSheet) return failPluginCall(ERROR_INVALID_PARAMETER);
      if (!drv::IsRemoteOrNetworkPrinter(sheet->pPrinterName, sheet->hPrinter))
        result = addMaintenancePage(module_, info, *sheet);
      break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      if (auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(param))
        header->pTitle = const_cast<LPWSTR>(kDevicePageTitle);
      result = 1;
      break;
    case PROPSHEETUI_REASON_DESTROY:
      result = 1;
      break;
    case PROPSHEETUI_REASON_SET_RESULT:
      if (const auto* set = reinterpret_cast<const SETRESULT_INFO*>(param))
        result = static_cast<ULONG_PTR>(set->Result);
      break;
    case PROPSHEETUI_REASON_GET_ICON:
      result = 0;
      break;
    default:
      break;
  }
  info->Result = result;
  return S_OK;
}

HRESULT UiPlugin::DevQueryPrintEx(POEMUIOBJ, void*, DEVMODEW*, void*) { return E_NOTIMPL; }

HRESULT UiPlugin::DeviceCapabilities(POEMUIOBJ, HANDLE, LPWSTR, WORD, void*, DEVMODEW*, void*, DWORD, DWORD*) {
  return E_NOTIMPL;
}

HRESULT UiPlugin::UpgradePrinter(DWORD, LPBYTE) { return E_NOTIMPL; }

HRESULT UiPlugin::PrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
  if (event != PRINTER_EVENT_INITIALIZE) return S_OK;
  return onPrinterInitialize(module_, printerName);
}

HRESULT UiPlugin::DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM) {
  if (event == DRIVER_EVENT_DELETE) onDriverDelete(module_, level, driverInfo);
  return S_OK;
}

HRESULT UiPlugin::QueryColorProfile(HANDLE, POEMUIOBJ, DEVMODEW*, void*, ULONG queryMode, void* profile,
                                    ULONG* profileBytes, FLONG* profileFlags) {
  if (queryMode != QCP_DEVICEPROFILE) return E_FAIL;
  if (!profileBytes) return failPluginCall(ERROR_INVALID_PARAMETER);
  if (!profile || *profileBytes < kColorProfileBytes) {
    *profileBytes = kColorProfileBytes;
    return failPluginCall(ERROR_INSUFFICIENT_BUFFER);
  }
  const size_t room = *profileBytes / sizeof(WCHAR);
  const size_t chars = std::min(std::size(kColorProfileName), room);
  std::memcpy(profile, kColorProfileName, chars * sizeof(WCHAR));
  *profileBytes = kColorProfileBytes;
  if (profileFlags) *profileFlags = QCP_PROFILEDISK;
  return S_OK;
}

HRESULT UiPlugin::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) { return E_NOTIMPL; }

HRESULT UiPlugin::UpdateExternalFonts(HANDLE, HANDLE, LPWSTR) { return E_NOTIMPL; }

}  // namespace qv::ui
