// Printer drivers: their record, their modules in the system directory and
// the events the spooler raises through their UI library.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "loaded_modules.h"
#include "machine.h"
#include "machine_db.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/print_oem_ui.h"
#include "platform/spooler_admin.h"
#include "platform/wide.h"
#include "spooler_events.h"
#include "wide_text.h"

namespace qv::platform::spooler {
namespace {

namespace fs = std::filesystem;

constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
constexpr size_t kMaxDriverNameChars = 260;
constexpr WCHAR kEnvironment[] = u"Windows NT x86";
constexpr DWORD kDriverVersion = 3;

// The class a UI library serves: the framework asks every OEM UI library for it.
constexpr CLSID kOemUiClass = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
constexpr IID kPrintOemUi = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

std::vector<uint8_t> key(std::u16string_view name) { return wide::toBytes(wide::folded(name)); }

struct DriverRow {
  std::u16string name, ui, monitor;
};

std::optional<DriverRow> findDriver(std::u16string_view name) {
  std::optional<DriverRow> row;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT name, ui, monitor FROM drivers WHERE fold = ?");
    s.bind(1, key(name));
    if (s.step()) row = DriverRow{wide::fromBytes(s.blob(0)), wide::fromBytes(s.blob(1)), wide::fromBytes(s.blob(2))};
    return ERROR_SUCCESS;
  });
  return row;
}

std::optional<std::string> narrow(std::u16string_view s) { return utf16ToUtf8(s); }

// Copies a module under its own (Windows) name into the system directory.
DWORD copyToSystem(const std::string& source, const std::u16string& windowsName) {
  const std::optional<std::string> name = narrow(windowsName);
  const std::optional<std::string> target =
      name ? toHostPath(std::string(kSystemDirectory) + "\\" + *name) : std::nullopt;
  if (!target) return ERROR_INVALID_PARAMETER;
  std::error_code ec;
  fs::create_directories(fs::path(*target).parent_path(), ec);
  fs::copy_file(source, *target, fs::copy_options::overwrite_existing, ec);
  return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// Runs `call` on the UI plug-in object of the driver's UI library.
template <class Call>
void withUiPlugin(const std::u16string& uiModule, Call&& call) {
  HMODULE module = LoadLibraryW(uiModule.c_str());
  if (!module) return;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  if (getClassObject && SUCCEEDED(getClassObject(kOemUiClass, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
      factory) {
    IPrintOemUI* plugin = nullptr;
    if (SUCCEEDED(factory->CreateInstance(nullptr, kPrintOemUi, reinterpret_cast<void**>(&plugin))) && plugin) {
      call(*plugin);
      plugin->Release();
    }
    factory->Release();
  }
  FreeLibrary(module);
}

bool fail(DWORD e) {
  SetLastError(e);
  return false;
}

}  // namespace

void raisePrinterInitialize(const std::u16string& printer, const std::u16string& driver) {
  const std::optional<DriverRow> row = findDriver(driver);
  if (!row || row->ui.empty()) return;
  std::u16string name = printer;
  withUiPlugin(row->ui, [&](IPrintOemUI& ui) { ui.PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0); });
}

bool addDriver(const DriverSpec& d) {
  if (d.name.empty() || d.name.size() > kMaxDriverNameChars || d.uiModule.empty()) return fail(ERROR_INVALID_PARAMETER);
  if (findDriver(d.name)) return fail(ERROR_ALREADY_EXISTS);
  const std::optional<std::string> uiName = narrow(d.uiModule);
  const std::optional<std::string> uiFile = uiName ? findModuleFile(*uiName) : std::nullopt;
  if (!uiFile) return fail(ERROR_MOD_NOT_FOUND);
  if (DWORD e = copyToSystem(*uiFile, d.uiModule); e != ERROR_SUCCESS) return fail(e);
  if (const std::optional<std::string> monitorName = narrow(d.monitorModule); monitorName && !monitorName->empty()) {
    if (const std::optional<std::string> monitorFile = findModuleFile(*monitorName))
      if (DWORD e = copyToSystem(*monitorFile, d.monitorModule); e != ERROR_SUCCESS) return fail(e);
  }
  const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT OR IGNORE INTO drivers(fold, name, ui, monitor) VALUES(?, ?, ?, ?)");
    s.bind(1, key(d.name)).bind(2, wide::toBytes(d.name)).bind(3, wide::toBytes(d.uiModule));
    s.bind(4, wide::toBytes(d.monitorModule));
    s.run();
    return t.changes() ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
  });
  SetLastError(e);
  return e == ERROR_SUCCESS;
}

std::optional<std::u16string> driverUiModule(std::u16string_view driverName) {
  std::optional<DriverRow> row = findDriver(driverName);
  if (!row) return std::nullopt;
  return row->ui;
}

std::optional<std::u16string> driverMonitorModule(std::u16string_view driverName) {
  std::optional<DriverRow> row = findDriver(driverName);
  if (!row) return std::nullopt;
  return row->monitor;
}

bool setDriverMonitorModule(const std::u16string& name, const std::u16string& monitorModule) {
  if (!findDriver(name)) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  const std::optional<std::string> monitorName = narrow(monitorModule);
  if (!monitorName || monitorName->empty()) return fail(ERROR_INVALID_PARAMETER);
  const std::optional<std::string> monitorFile = findModuleFile(*monitorName);
  if (!monitorFile) return fail(ERROR_MOD_NOT_FOUND);
  if (DWORD e = copyToSystem(*monitorFile, monitorModule); e != ERROR_SUCCESS) return fail(e);
  const DWORD e = db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("UPDATE drivers SET monitor = ? WHERE fold = ?");
    s.bind(1, wide::toBytes(monitorModule)).bind(2, key(name));
    s.run();
    return ERROR_SUCCESS;
  });
  SetLastError(e);
  return e == ERROR_SUCCESS;
}

bool deleteDriver(const std::u16string& name, DWORD level) {
  if (level != 1 && level != 3) return fail(ERROR_INVALID_LEVEL);
  const std::optional<DriverRow> row = findDriver(name);
  if (!row) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  bool inUse = false;
  const DWORD e = db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT driver FROM printers");
    while (s.step() && !inUse) inUse = wide::equalsIgnoreCase(wide::fromBytes(s.blob(0)), row->name);
    return ERROR_SUCCESS;
  });
  if (e != ERROR_SUCCESS) return fail(e);
  if (inUse) return fail(ERROR_PRINTER_DRIVER_IN_USE);

  std::u16string driverName = row->name;
  std::u16string environment = kEnvironment;
  DRIVER_INFO_1W info1{driverName.data()};
  DRIVER_INFO_3W info3{kDriverVersion, driverName.data(), environment.data(), nullptr, nullptr, nullptr,
                       nullptr,        nullptr,           nullptr,            nullptr};
  LPBYTE record = level == 1 ? reinterpret_cast<LPBYTE>(&info1) : reinterpret_cast<LPBYTE>(&info3);
  withUiPlugin(row->ui, [&](IPrintOemUI& ui) { ui.DriverEvent(DRIVER_EVENT_DELETE, level, record, 0); });

  const DWORD removed = db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("DELETE FROM drivers WHERE fold = ?");
    s.bind(1, key(row->name));
    s.run();
    return ERROR_SUCCESS;
  });
  SetLastError(removed);
  return removed == ERROR_SUCCESS;
}

}  // namespace qv::platform::spooler
