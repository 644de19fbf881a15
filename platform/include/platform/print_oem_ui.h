// The interface between the printer driver framework and a UI plug-in:
// IPrintOemUI (the plug-in's object), IPrintOemDriverUI (what the framework
// offers back) and the parameter records of their calls. The records hold
// pointers: fields in the documented order, sizes our sizeof.
#pragma once

#include "platform/com.h"
#include "platform/devmode.h"
#include "platform/property_sheet.h"
#include "platform/spooler.h"
#include "platform/types.h"

using FLONG = ULONG;

// The framework's own UI callbacks a plug-in may reach through OEMUIOBJ.
struct OEMUIPROCS;

struct OEMUIOBJ {
  DWORD cbSize;
  OEMUIPROCS* pOemUIProcs;
};
using POEMUIOBJ = OEMUIOBJ*;

struct OEMDMPARAM {
  DWORD cbSize;
  void* pdriverobj;
  HANDLE hPrinter;
  HANDLE hModule;
  DEVMODEW* pPublicDMIn;
  DEVMODEW* pPublicDMOut;
  void* pOEMDMIn;
  void* pOEMDMOut;
  DWORD cbBufSize;
};
using POEMDMPARAM = OEMDMPARAM*;

// CommonUIProp modes.
constexpr DWORD OEMCUIP_DOCPROP = 1;
constexpr DWORD OEMCUIP_PRNPROP = 2;

struct OEMCUIPPARAM;
using OEMCUIPCALLBACK = LONG (*)(PCPSUICBPARAM, OEMCUIPPARAM*);

struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  LPWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  POPTITEM pOEMOptItems;
  DWORD cOEMOptItems;
  void* pOEMUserData;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

// What the framework hands DevicePropertySheets in lParamInit.
struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  LPWSTR pPrinterName;
  HANDLE hModule;
  HANDLE hOEMHeap;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  void* pOEMUserData;
  DWORD dwFlags;
  void* pOemEntry;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

// GetInfo modes.
constexpr DWORD OEMGI_GETSIGNATURE = 1;
constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;
constexpr DWORD OEMGI_GETVERSION = 3;
constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;

// QueryColorProfile.
constexpr ULONG QCP_DEVICEPROFILE = 0;
constexpr FLONG QCP_PROFILEMEMORY = 1;
constexpr FLONG QCP_PROFILEDISK = 2;

// The spooler's events.
constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr INT PRINTER_EVENT_INITIALIZE = 3;
constexpr INT PRINTER_EVENT_DELETE = 4;
constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
constexpr DWORD DRIVER_EVENT_INITIALIZE = 1;
constexpr DWORD DRIVER_EVENT_DELETE = 2;

// {92B05D50-78BC-11D1-9480-00A0C90640B8}
struct IPrintOemDriverUI : IUnknown {
  virtual HRESULT DrvGetDriverSetting(void* driverObject, LPCSTR feature, void* output, DWORD size, PDWORD needed,
                                      PDWORD options) = 0;
  virtual HRESULT DrvUpgradeRegistrySetting(HANDLE printer, LPCSTR feature, LPCSTR option) = 0;
  virtual HRESULT DrvUpdateUISetting(void* driverObject, void* optItem, DWORD previousSelection, DWORD mode) = 0;

 protected:
  ~IPrintOemDriverUI() = default;
};

// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}: the operation table in order.
struct IPrintOemUI : IUnknown {
  virtual HRESULT GetInfo(DWORD mode, void* buffer, DWORD size, PDWORD needed) = 0;
  virtual HRESULT DevMode(DWORD mode, POEMDMPARAM params) = 0;
  virtual HRESULT PublishDriverInterface(IUnknown* driver) = 0;
  virtual HRESULT CommonUIProp(DWORD mode, POEMCUIPPARAM params) = 0;
  virtual HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM param) = 0;
  virtual HRESULT DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM param) = 0;
  virtual HRESULT DevQueryPrintEx(POEMUIOBJ uiObject, void* queryInfo, DEVMODEW* publicDm, void* oemDm) = 0;
  virtual HRESULT DeviceCapabilities(POEMUIOBJ uiObject, HANDLE printer, LPWSTR deviceName, WORD capability,
                                     void* output, DEVMODEW* publicDm, void* oemDm, DWORD old, DWORD* result) = 0;
  virtual HRESULT UpgradePrinter(DWORD level, LPBYTE upgradeInfo) = 0;
  virtual HRESULT PrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param) = 0;
  virtual HRESULT DriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM param) = 0;
  virtual HRESULT QueryColorProfile(HANDLE printer, POEMUIOBJ uiObject, DEVMODEW* publicDm, void* oemDm,
                                    ULONG queryMode, void* profile, ULONG* profileBytes, FLONG* profileFlags) = 0;
  virtual HRESULT FontInstallerDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT UpdateExternalFonts(HANDLE printer, HANDLE heap, LPWSTR cartridges) = 0;

 protected:
  ~IPrintOemUI() = default;
};
