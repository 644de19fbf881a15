// The spooler's calls that change printers, and its drivers: installing a
// driver puts its UI and monitor modules into the system directory; adding
// a printer of an installed driver raises PRINTER_EVENT_INITIALIZE and
// deleting the driver DRIVER_EVENT_DELETE through the driver's UI library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/spooler.h"

// Sets printer data (REG_SZ, REG_BINARY, REG_DWORD) through a handle opened
// with PRINTER_ACCESS_ADMINISTER. Returns the error code: ERROR_ACCESS_DENIED
// for a handle without it, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER.
DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, const BYTE* data, DWORD size);
// Makes the printer the machine's default (PRINTER_ATTRIBUTE_DEFAULT, which
// no other printer keeps). FALSE with ERROR_INVALID_PRINTER_NAME.
BOOL SetDefaultPrinterW(LPCWSTR printerName);
// The default printer's name; `chars` in/out as on Windows (the count with
// the terminator). FALSE with ERROR_FILE_NOT_FOUND when there is none,
// ERROR_INSUFFICIENT_BUFFER with *chars the room needed.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD chars);

namespace qv::platform::spooler {

// A printer driver as the machine keeps it: the fields of DRIVER_INFO_3.
struct DriverSpec {
  DriverSpec(std::u16string name = {}, std::u16string uiModule = {}, std::u16string monitorModule = {})
      : name(std::move(name)), uiModule(std::move(uiModule)), monitorModule(std::move(monitorModule)) {}

  std::u16string name;
  std::u16string uiModule;       // pConfigFile, "qvkfui.dll": the UI library, looked up as LoadLibraryW does
  std::u16string monitorModule;  // pMonitorName, "qvkflmon.dll"; copied only when it is built
  std::u16string driverPath;
  std::u16string dataFile;
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string defaultDataType = u"RAW";
};

// Records the driver, copies its modules into the system directory and the
// files it uses (`dataFiles`, "qvkfcln4.out") from the driver module folder
// (platform/modules.h) into the driver files directory, under their own names; a data file not found there
// is skipped. false with ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER,
// ERROR_MOD_NOT_FOUND (no UI library of that name) or the copy's error.
bool addDriver(const DriverSpec& driver, const std::vector<std::u16string>& dataFiles = {});
// Records a driver whose files an installer put in place itself: nothing is
// looked up or copied. false with ERROR_ALREADY_EXISTS or
// ERROR_INVALID_PARAMETER (no name, or one too long).
bool addPrinterDriver(const DriverSpec& driver);
// Deletes a driver no printer uses (ERROR_PRINTER_DRIVER_IN_USE otherwise,
// ERROR_UNKNOWN_PRINTER_DRIVER for an unknown one), first raising
// DRIVER_EVENT_DELETE with a level-1 or level-3 driver record.
bool deleteDriver(const std::u16string& name, DWORD level);
// The UI library of an installed driver ("qvkfui.dll"), as the framework
// loads it for the driver's printers; nothing for a driver not installed.
std::optional<std::u16string> driverUiModule(std::u16string_view driverName);
// Its language monitor ("qvkflmon.dll", empty when it has none), as the
// spooler host loads it; nothing for a driver not installed.
std::optional<std::u16string> driverMonitorModule(std::u16string_view driverName);
// Gives an installed driver its language monitor, copied into the system
// directory as addDriver does. false with ERROR_UNKNOWN_PRINTER_DRIVER,
// ERROR_INVALID_PARAMETER, ERROR_MOD_NOT_FOUND (not built) or the copy's error.
bool setDriverMonitorModule(const std::u16string& driverName, const std::u16string& monitorModule);

// The spooler host's side of reading printer data "Load Language Monitor":
// the requests not yet served, and marking them served once the ports of
// printers added since the host started are open.
std::vector<int64_t> pendingMonitorLoads();
void finishMonitorLoads(const std::vector<int64_t>& requests);

}  // namespace qv::platform::spooler
