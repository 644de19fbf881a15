// UiPlugin: the IPrintOemUI object the framework drives. It forwards the
// private devmode to the support library, option items to the option-item
// builders, and printer and driver events to their handlers; it adds the
// maintenance page and names the colour profile.
#pragma once

#include "drvcommon/com_server.h"
#include "platform/print_oem_ui.h"
#include "uiplugin/ui_module.h"

namespace qv::ui {

class UiPlugin final
    : public drv::PluginObject<IPrintOemUI, drv::IID_IPrintOemUI, drv::IID_IPrintOemDriverUI> {
 public:
  // The class factory makes it from the library's UiModule.
  explicit UiPlugin(drv::ComModule& module);

  HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, PDWORD needed) override;
  HRESULT DevMode(DWORD mode, POEMDMPARAM params) override;
  HRESULT PublishDriverInterface(IUnknown* driver) override;
  HRESULT CommonUIProp(DWORD mode, POEMCUIPPARAM params) override;
  HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param) override;
  HRESULT DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) override;
  HRESULT DevQueryPrintEx(POEMUIOBJ uiObject, void* queryInfo, DEVMODEW* publicDm, void* oemDm) override;
  HRESULT DeviceCapabilities(POEMUIOBJ uiObject, HANDLE printer, LPWSTR deviceName, WORD capability, void* output,
                             DEVMODEW* publicDm, void* oemDm, DWORD old, DWORD* result) override;
  HRESULT UpgradePrinter(DWORD level, LPBYTE upgradeInfo) override;
  HRESULT PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param) override;
  HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM param) override;
  HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ uiObject, DEVMODEW* publicDm, void* oemDm, ULONG queryMode,
                            void* profile, ULONG* profileBytes, FLONG* profileFlags) override;
  HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, LPWSTR cartridges) override;

 private:
  UiModule& module_;
};

inline constexpr char16_t kColorProfileName[] = u"OEMPROFILE.icm";
inline constexpr ULONG kColorProfileBytes = 32;
inline constexpr char16_t kDevicePageTitle[] = u"OEM UI Page";

}  // namespace qv::ui
