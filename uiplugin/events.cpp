#include "uiplugin/events.h"

#include <array>
#include <cstdlib>
#include <ctime>

#include "drvcommon/oem_ini.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "platform/files.h"
#include "platform/file_ops.h"
#include "platform/lasterror.h"
#include "platform/print_oem_ui.h"
#include "platform/shell_execute.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "uiplugin/oem_inf.h"

namespace qv::ui {
namespace {

constexpr WCHAR kFriendlyNameValue[] = u"OriginalFriendlyName";
constexpr WCHAR kDefaultPrinterKey[] = u"DefaultPrinter";
constexpr WCHAR kCartLeftCaps[] = u"CartLeftCaps";
constexpr WCHAR kCartRightCaps[] = u"CartRightCaps";
constexpr WCHAR kUseDefaultValues[] = u"UseDefaultValues";
constexpr WCHAR kProductIdentifier[] = u"ProductIdentifier";
constexpr WCHAR kInkLowWarningMask[] = u"InkLowWarningMask";
constexpr WCHAR kAutoQualAdjust[] = u"AutoQualAdjust";
constexpr WCHAR kUseBothTrays[] = u"UseBothTrays";
constexpr WCHAR kHostId[] = u"HostID";
constexpr WCHAR kJobBidi[] = u"JobBidi";
constexpr std::u16string_view kUiModuleSuffix = u"UI.DLL";
constexpr std::u16string_view kMonitorModuleSuffix = u"LMON.DLL";

// Sets "OriginalFriendlyName" (no terminator stored) with an administrator's handle.
bool setFriendlyName(LPWSTR printerName, const std::u16string& name) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, &defaults)) return false;
  const DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(kFriendlyNameValue), REG_SZ,
                                   reinterpret_cast<const BYTE*>(name.data()),
                                   static_cast<DWORD>(name.size() * sizeof(WCHAR)));
  ClosePrinter(printer);
  if (rc != ERROR_SUCCESS) SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

bool storeExists(const std::u16string& path) {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

// The model's defaults, in order; false at the first write that fails
// (the two the printer will send again later excepted).
bool fillStore(const UiModelProfile& profile, LPCWSTR printer) {
  const UiRules& rules = profile.rules();
  if (!drv::WritePrinterValue(printer, nullptr, kCartLeftCaps, rules.leftSlotCaps) ||
      !drv::WritePrinterValue(printer, nullptr, kCartRightCaps, rules.rightSlotCaps))
    return false;
  DWORD left = 0, right = 0;
  profile.firstCartridgeTypes(&left, &right);
  if (!drv::WriteCartridgeTypes(printer, nullptr, left, right)) return false;
  if (!drv::WriteDefaultAlignValues(profile, printer, nullptr)) return false;
  const std::array<LONG, drv::kMaxInkLevels> noInk{};
  if (!drv::WriteInkLevels(profile.cartridges(), printer, nullptr, noInk.data())) return false;
  if (!drv::WriteAlignNeed(printer, nullptr, rules.initialAlignNeed != 0 ? 1 : 0)) return false;
  drv::WritePrinterValue(printer, nullptr, kUseDefaultValues, 1);
  if (rules.storesProductIdentifier) drv::WritePrinterValue(printer, nullptr, kProductIdentifier, rules.deviceId);
  if (!drv::WritePrinterValue(printer, nullptr, kInkLowWarningMask, 0)) return false;
  if (profile.isFeatureSupported(FEATURE_AUTO_QUALITY) && !drv::WritePrinterValue(printer, nullptr, kAutoQualAdjust, 1))
    return false;
  if (profile.isFeatureSupported(FEATURE_BOTH_TRAYS) && !drv::WritePrinterValue(printer, nullptr, kUseBothTrays, 1))
    return false;
  if (profile.isFeatureSupported(FEATURE_PRINTER_CAPACITY)) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const DWORD high = static_cast<DWORD>(std::rand()) << 16;
    const DWORD id = high | (static_cast<DWORD>(std::rand()) & 0xFFFF);
    if (!drv::WritePrinterValue(printer, nullptr, kHostId, id)) return false;
  }
  if (rules.storesJobBidi && !drv::WritePrinterBinary(printer, nullptr, kJobBidi, 1)) return false;
  return true;
}

// Names the printer's store and fills it once.
bool initializePrinterStore(const UiModelProfile& profile, const PRINTER_INFO_2W& info) {
  if (!info.pDriverName || !info.pPortName || !info.pPrinterName) return false;
  const std::optional<std::u16string> name = formatStoreName(info.pDriverName, info.pPortName);
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!setFriendlyName(info.pPrinterName, *name)) return false;
  std::u16string path;
  if (!drv::GetPrinterRegistryPath(info.pPrinterName, nullptr, &path)) return false;
  if (storeExists(path)) return true;
  if (fillStore(profile, info.pPrinterName)) return true;
  // A half-filled store would pass for a filled one at the next event.
  const DWORD error = GetLastError();
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  SetLastError(error);
  return false;
}

LPCWSTR driverNameOf(DWORD level, const BYTE* driverInfo) {
  if (!driverInfo) return nullptr;
  if (level == 1) return reinterpret_cast<const DRIVER_INFO_1W*>(driverInfo)->pName;
  return reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo)->pName;
}

void deleteDriversStores(const UiModule& module, std::u16string_view driver) {
  std::u16string root(drv::kStoreRoot);
  root.pop_back();
  HKEY stores = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, KEY_ALL_ACCESS, &stores) != ERROR_SUCCESS) return;
  for (const std::u16string& name : driversStores(driver)) {
    if (module.profile.rules().tracksOemInf) {
      if (auto inf = FindOemInf(std::u16string(drv::kStoreRoot) + name)) DeleteOemInfFile(*inf);
    }
    SHDeleteKeyW(stores, name.c_str());
  }
  RegCloseKey(stores);
}

void deleteSystemModule(const UiModule& module, std::u16string_view suffix) {
  std::array<WCHAR, MAX_PATH> system{};
  const UINT n = GetSystemDirectoryW(system.data(), system.size());
  if (n == 0 || n >= system.size()) return;
  std::u16string path(system.data(), n);
  path += u'\\';
  path += module.profile.GetOEMPrefix();
  path += suffix;
  if (!DeleteFileW(path.c_str())) MoveToTempName(path.c_str());
}

}  // namespace

HRESULT onPrinterInitialize(const UiModule& module, LPCWSTR printerName) {
  const auto info = drv::GetPrinterInfo2(printerName, nullptr);
  if (!info) return S_OK;
  if (!initializePrinterStore(module.profile, *info.get())) return E_FAIL;
  if (drv::ReadOptionsFlag(module.profile, printerName, kDefaultPrinterKey, 0) == 1)
    SetDefaultPrinterW(info->pPrinterName);
  if (module.profile.rules().tracksOemInf && info->pDriverName && !DriverHasOemInf(info->pDriverName))
    RecordNewestOemInf(printerName);
  return S_OK;
}

void onDriverDelete(const UiModule& module, DWORD level, const BYTE* driverInfo) {
  if (LPCWSTR driver = driverNameOf(level, driverInfo); driver && *driver) deleteDriversStores(module, driver);
  deleteSystemModule(module, kUiModuleSuffix);
  deleteSystemModule(module, kMonitorModuleSuffix);
}

}  // namespace qv::ui
