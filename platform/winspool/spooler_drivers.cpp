// Printer drivers: their record, their modules in the system directory and
// the events the spooler raises through their UI library.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "kernel32/loaded_modules.h"
#include "machine/machine.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/print_oem_ui.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/wide.h"
#include "winspool/record_packer.h"
#include "winspool/spooler_events.h"
#include "winspool/spooler_store.h"
#include "machine/wide_text.h"

namespace qv::platform::spooler {
namespace {

namespace fs = std::filesystem;

constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
constexpr size_t kMaxDriverNameChars = 260;
constexpr DWORD kDriverVersion = 3;

// A DRIVER_INFO_3 record of either form over its strings in this order:
// name, environment, driver, data file, UI library, help file, dependent
// files, monitor (none when empty), default data type.
template <class Info, class Char>
void fillDriverInfo3(size_t, LPBYTE at, const std::vector<Char*>& s) {
  auto* info = reinterpret_cast<Info*>(at);
  info->cVersion = kDriverVersion;
  info->pName = s[0];
  info->pEnvironment = s[1];
  info->pDriverPath = s[2];
  info->pDataFile = s[3];
  info->pConfigFile = s[4];
  info->pHelpFile = s[5];
  info->pDependentFiles = s[6];
  info->pMonitorName = s[7][0] ? s[7] : nullptr;
  info->pDefaultDataType = s[8];
}

// The class a UI library serves: the framework asks every OEM UI library for it.
constexpr CLSID kOemUiClass = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
constexpr IID kPrintOemUi = {0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// A driver's record: the fields of DRIVER_INFO_3 (the spec's, named for it).
using DriverRow = DriverSpec;

constexpr char kDriverColumns[] =
    "name, config_file, monitor, driver_path, data_file, help_file, dependent_files, default_datatype";

// Dependent files are kept as one list, each name ending in a NUL.
std::u16string joinedList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const std::u16string& n : names) list += n + u'\0';
  return list;
}

std::vector<std::u16string> splitList(const std::u16string& list) {
  std::vector<std::u16string> names;
  size_t start = 0;
  for (size_t end; (end = list.find(u'\0', start)) != std::u16string::npos; start = end + 1)
    names.push_back(list.substr(start, end - start));
  return names;
}

DriverRow rowAt(const db::Statement& s) {
  DriverRow row;
  row.name = wide::fromBytes(s.blob(0));
  row.uiModule = wide::fromBytes(s.blob(1));
  row.monitorModule = wide::fromBytes(s.blob(2));
  row.driverPath = wide::fromBytes(s.blob(3));
  row.dataFile = wide::fromBytes(s.blob(4));
  row.helpFile = wide::fromBytes(s.blob(5));
  row.dependentFiles = splitList(wide::fromBytes(s.blob(6)));
  row.defaultDataType = wide::fromBytes(s.blob(7));
  return row;
}

std::optional<DriverRow> findDriver(std::u16string_view name) {
  std::optional<DriverRow> row;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(std::string("SELECT ") + kDriverColumns + " FROM drivers WHERE fold = ?");
    s.bind(1, key(name));
    if (s.step()) row = rowAt(s);
    return ERROR_SUCCESS;
  });
  return row;
}

std::vector<DriverRow> allDrivers(DWORD& error) {
  std::vector<DriverRow> rows;
  error = db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(std::string("SELECT ") + kDriverColumns + " FROM drivers ORDER BY rowid");
    while (s.step()) rows.push_back(rowAt(s));
    return ERROR_SUCCESS;
  });
  return rows;
}

DWORD insertDriver(const DriverSpec& d) {
  return db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare(std::string("INSERT OR IGNORE INTO drivers(fold, ") + kDriverColumns +
                       ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, key(d.name)).bind(2, wide::toBytes(d.name)).bind(3, wide::toBytes(d.uiModule));
    s.bind(4, wide::toBytes(d.monitorModule)).bind(5, wide::toBytes(d.driverPath)).bind(6, wide::toBytes(d.dataFile));
    s.bind(7, wide::toBytes(d.helpFile)).bind(8, wide::toBytes(joinedList(d.dependentFiles)));
    s.bind(9, wide::toBytes(d.defaultDataType));
    s.run();
    return t.changes() ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
  });
}

bool validName(const DriverSpec& d) { return !d.name.empty() && d.name.size() <= kMaxDriverNameChars; }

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

// Copies a driver's data file from where its modules are found into the
// driver files directory; a file not there is skipped.
DWORD copyDataFile(const std::u16string& windowsName) {
  const std::string dir = driverModuleFolder();
  const std::optional<std::string> name = narrow(windowsName);
  if (!name || name->empty() || name->find_first_of("\\/:") != std::string::npos) return ERROR_INVALID_PARAMETER;
  if (dir.empty()) return ERROR_SUCCESS;
  const fs::path source = fs::path(dir) / *name;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return ERROR_SUCCESS;
  const std::optional<std::string> target = toHostPath(std::string(kDriverDirectory) + "\\" + *name);
  if (!target) return ERROR_INVALID_PARAMETER;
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
  if (!row || row->uiModule.empty()) return;
  std::u16string name = printer;
  withUiPlugin(row->uiModule, [&](IPrintOemUI& ui) { ui.PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0); });
}

bool addDriver(const DriverSpec& d, const std::vector<std::u16string>& dataFiles) {
  if (!validName(d) || d.uiModule.empty()) return fail(ERROR_INVALID_PARAMETER);
  if (findDriver(d.name)) return fail(ERROR_ALREADY_EXISTS);
  const std::optional<std::string> uiName = narrow(d.uiModule);
  const std::optional<std::string> uiFile = uiName ? findModuleFile(*uiName) : std::nullopt;
  if (!uiFile) return fail(ERROR_MOD_NOT_FOUND);
  if (DWORD e = copyToSystem(*uiFile, d.uiModule); e != ERROR_SUCCESS) return fail(e);
  if (const std::optional<std::string> monitorName = narrow(d.monitorModule); monitorName && !monitorName->empty()) {
    if (const std::optional<std::string> monitorFile = findModuleFile(*monitorName))
      if (DWORD e = copyToSystem(*monitorFile, d.monitorModule); e != ERROR_SUCCESS) return fail(e);
  }
  for (const std::u16string& file : dataFiles)
    if (DWORD e = copyDataFile(file); e != ERROR_SUCCESS) return fail(e);
  const DWORD e = insertDriver(d);
  SetLastError(e);
  return e == ERROR_SUCCESS;
}

bool addPrinterDriver(const DriverSpec& d) {
  if (!validName(d)) return fail(ERROR_INVALID_PARAMETER);
  const DWORD e = insertDriver(d);
  SetLastError(e);
  return e == ERROR_SUCCESS;
}

std::optional<std::u16string> driverUiModule(std::u16string_view driverName) {
  std::optional<DriverRow> row = findDriver(driverName);
  if (!row) return std::nullopt;
  return row->uiModule;
}

std::optional<std::u16string> driverMonitorModule(std::u16string_view driverName) {
  std::optional<DriverRow> row = findDriver(driverName);
  if (!row) return std::nullopt;
  return row->monitorModule;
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

  DriverRow d = *row;
  std::u16string environment(kEnvironment);
  std::u16string dependentFiles = joinedList(d.dependentFiles);
  const auto orNull = [](std::u16string& s) { return s.empty() ? nullptr : s.data(); };
  DRIVER_INFO_1W info1{d.name.data()};
  DRIVER_INFO_3W info3{kDriverVersion,           d.name.data(),          environment.data(),
                       orNull(d.driverPath),     orNull(d.dataFile),     orNull(d.uiModule),
                       orNull(d.helpFile),       dependentFiles.data(),  orNull(d.monitorModule),
                       orNull(d.defaultDataType)};
  LPBYTE record = level == 1 ? reinterpret_cast<LPBYTE>(&info1) : reinterpret_cast<LPBYTE>(&info3);
  withUiPlugin(row->uiModule, [&](IPrintOemUI& ui) { ui.DriverEvent(DRIVER_EVENT_DELETE, level, record, 0); });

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

BOOL EnumPrinterDriversW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned) {
  namespace sp = qv::platform::spooler;
  if (!needed || !returned) return sp::fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  if (server && *server) return sp::fail(ERROR_INVALID_NAME);
  if (environment && *environment && !qv::platform::wide::equalsIgnoreCase(environment, sp::kEnvironment))
    return sp::fail(ERROR_INVALID_ENVIRONMENT);
  if (level != 3) return sp::fail(ERROR_INVALID_LEVEL);
  DWORD error = ERROR_SUCCESS;
  const std::vector<sp::DriverRow> rows = sp::allDrivers(error);
  if (error != ERROR_SUCCESS) return sp::fail(error);
  sp::RecordPacker<WCHAR> packer(sizeof(DRIVER_INFO_3W));
  for (const sp::DriverRow& d : rows)
    packer.add({d.name, std::u16string(sp::kEnvironment), d.driverPath, d.dataFile, d.uiModule, d.helpFile,
                sp::joinedList(d.dependentFiles), d.monitorModule, d.defaultDataType});
  return packer.pack(buffer, size, needed, returned, sp::fillDriverInfo3<DRIVER_INFO_3W, WCHAR>);
}

BOOL EnumPrinterDriversA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD returned) {
  namespace sp = qv::platform::spooler;
  if (!needed || !returned) return sp::fail(ERROR_INVALID_PARAMETER);
  *needed = 0;
  *returned = 0;
  std::u16string wideServer = qv::platform::ansi::widen(server ? server : "");
  std::u16string wideEnvironment = qv::platform::ansi::widen(environment ? environment : "");
  DWORD wideNeeded = 0, count = 0;
  std::vector<uint8_t> records;
  while (!EnumPrinterDriversW(wideServer.data(), wideEnvironment.data(), level, records.data(),
                              static_cast<DWORD>(records.size()), &wideNeeded, &count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || wideNeeded <= records.size()) return FALSE;
    records.resize(wideNeeded);
  }
  sp::RecordPacker<char> p(sizeof(DRIVER_INFO_3A));
  const auto* wideInfo = reinterpret_cast<const DRIVER_INFO_3W*>(records.data());
  const auto text = [](LPCWSTR s) { return s ? qv::platform::ansi::narrow(s) : std::string(); };
  for (DWORD i = 0; i < count; ++i) {
    const DRIVER_INFO_3W& w = wideInfo[i];
    std::string dependent;
    for (LPCWSTR f = w.pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1) dependent += text(f) + '\0';
    p.add({text(w.pName), text(w.pEnvironment), text(w.pDriverPath), text(w.pDataFile), text(w.pConfigFile),
           text(w.pHelpFile), dependent, text(w.pMonitorName), text(w.pDefaultDataType)});
  }
  return p.pack(buffer, size, needed, returned, sp::fillDriverInfo3<DRIVER_INFO_3A, char>);
}
