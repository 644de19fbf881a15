// Printer and driver events raised by the machine's spooler through the
// real UI libraries: the store a new printer gets, and what deleting the
// driver removes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "support/ui_library.h"

namespace {

namespace sp = qv::platform::spooler;
namespace fs = std::filesystem;
using qv::ui::testing::UiLibrary;

constexpr char kSystem[] = "C:\\WINDOWS\\system32\\";
constexpr char kInf[] = "C:\\WINDOWS\\inf\\";

struct Value {
  DWORD type;
  std::vector<BYTE> data;
  bool operator==(const Value&) const = default;
};
using Values = std::map<std::u16string, Value>;

std::vector<BYTE> four(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
Value dword(DWORD v) { return {REG_DWORD, four(v)}; }
Value binary(DWORD v) { return {REG_BINARY, four(v)}; }
Value text(std::u16string_view s, bool terminated) {
  std::vector<BYTE> bytes;
  for (char16_t c : s) bytes.insert(bytes.end(), {BYTE(c), BYTE(c >> 8)});
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return {REG_SZ, bytes};
}

std::u16string wide(std::string_view s) { return {s.begin(), s.end()}; }

// Every value of a key, or nothing when it does not exist.
std::optional<Values> readKey(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  Values values;
  for (DWORD i = 0;; ++i) {
    std::array<WCHAR, 256> name{};
    std::array<BYTE, 1024> data{};
    DWORD chars = name.size(), bytes = data.size(), type = 0;
    if (RegEnumValueW(key, i, name.data(), &chars, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) break;
    values[std::u16string(name.data(), chars)] = {type, std::vector<BYTE>(data.begin(), data.begin() + bytes)};
  }
  RegCloseKey(key);
  return values;
}

std::optional<Values> store(const std::u16string& name) { return readKey(u"Software\\Daltrop\\" + name); }

void setStoreValue(const std::u16string& name, const std::u16string& value, const Value& v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"Software\\Daltrop\\" + name).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, value.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

std::optional<Value> printerData(const std::u16string& printer, const std::u16string& value) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) return std::nullopt;
  std::array<BYTE, 600> data{};
  DWORD type = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(value.c_str()), &type, data.data(), data.size(), &needed);
  ClosePrinter(h);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return Value{type, std::vector<BYTE>(data.begin(), data.begin() + needed)};
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override { qv::ui::testing::useBuiltDrivers(); }

  void installDriver(const std::u16string& driver, const std::string& prefix) {
    ASSERT_TRUE(sp::addDriver({driver, wide(prefix + "ui.dll"), wide(prefix + "lmon.dll")})) << GetLastError();
  }
  void addPrinter(const std::u16string& name, const std::u16string& driver, const std::u16string& port) {
    sp::addPort(port);
    sp::PrinterSpec p;
    p.name = name;
    p.driver = driver;
    p.port = port;
    ASSERT_TRUE(sp::addPrinter(p)) << GetLastError();
  }
  // An INF copy in the Windows INF folder with a creation time.
  void addInf(const std::string& name, DWORD created) {
    machine_.writeFile(std::string(kInf) + name, "[Version]\n");
    ASSERT_TRUE(qv::platform::files::setCreationTime(wide(std::string(kInf) + name).c_str(), {created, 0x01D00000}));
  }
  bool exists(const std::string& windowsPath) const { return fs::exists(machine_.hostPath(windowsPath)); }

  qv::platform::ScopedMachine machine_;
};

struct ModelStore {
  const char* prefix;
  Values values;  // besides the ink levels and the three every model has
  std::vector<const char16_t*> inkLevels;
};

const std::vector<const char16_t*> kLevelsA = {
    u"LevelK",  u"LevelK2", u"LevelK0", u"LevelC",      u"LevelC2",     u"LevelC0",     u"LevelM",    u"LevelM2",   u"LevelM0",
    u"LevelY",  u"LevelY2", u"LevelY0", u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM", u"LevelAltC", u"LevelAltM", u"LevelAltY"};
const std::vector<const char16_t*> kLevelsB = {u"LevelK", u"LevelK2", u"LevelC",      u"LevelC2",     u"LevelM",     u"LevelM2",
                                               u"LevelY", u"LevelY2", u"LevelPhotoK", u"LevelPhotoC", u"LevelPhotoM"};

Values alignSeries(const std::u16string& prefix, std::initializer_list<DWORD> values) {
  Values out;
  DWORD i = 0;
  for (DWORD v : values) out[prefix + char16_t(u'0' + i++)] = binary(v);
  return out;
}

Values merged(std::initializer_list<Values> parts) {
  Values out;
  for (const Values& p : parts) out.insert(p.begin(), p.end());
  return out;
}

TEST_F(Events, AddingAPrinterFillsItsStoreWithTheModelsDefaults) {
  UiLibrary kf("qvkf");
  const DWORD kfId = kf.proc<DWORD (*)()>("GetDeviceID")();
  const Values bidiAndInf = {{u"JobBidi", binary(1)}, {u"OemInf", text(u"oem7.inf", true)}};
  const std::vector<ModelStore> models = {
      {"qvkf",
       merged({{{u"CartLeftCaps", dword(9)}, {u"CartRightCaps", dword(7)}, {u"CartLeft", binary(3)},
                {u"CartRight", binary(1)}, {u"ProductIdentifier", dword(kfId)}},
               alignSeries(u"AlignK_", {8}), alignSeries(u"AlignCMY_", {11}), alignSeries(u"AlignCMYK_", {14, 5, 8, 11}),
               alignSeries(u"AlignCMYKcm_", {14, 5, 12, 0})}),
       kLevelsA},
      {"qvkd",
       merged({{{u"CartLeftCaps", dword(9)}, {u"CartRightCaps", dword(3)}, {u"CartLeft", binary(3)},
                {u"CartRight", binary(1)}, {u"ProductIdentifier", dword(kfId - 1)}},
               alignSeries(u"AlignK_", {10}), alignSeries(u"AlignCMY_", {10}), alignSeries(u"AlignCMYK_", {5, 5, 10, 10})}),
       kLevelsA},
      {"qvrh",
       merged({{{u"CartLeftCaps", dword(2)}, {u"CartRightCaps", dword(8)}, {u"CartLeft", binary(1)}, {u"CartRight", binary(3)}},
               // Black alone and colour alone count no values but are read with one.
               alignSeries(u"AlignK_", {0}), alignSeries(u"AlignCMY_", {0}),
               alignSeries(u"AlignCMYK_", {6, 6, 10, 10, 3}), bidiAndInf}),
       kLevelsB},
      {"qvrj",
       merged({{{u"CartLeftCaps", dword(8)}, {u"CartRightCaps", dword(6)}, {u"CartLeft", binary(3)}, {u"CartRight", binary(1)}},
               alignSeries(u"AlignK_", {0}), alignSeries(u"AlignCMY_", {0}), alignSeries(u"AlignCMYK_", {8, 8, 11, 8}),
               alignSeries(u"AlignCMYKcm_", {8, 8, 11, 8}), bidiAndInf}),
       kLevelsB},
      {"qvrn",
       merged({{{u"CartLeftCaps", dword(9)}, {u"CartRightCaps", dword(3)}, {u"CartLeft", binary(3)}, {u"CartRight", binary(1)}},
               alignSeries(u"AlignK_", {10}), alignSeries(u"AlignCMY_", {10}), alignSeries(u"AlignCMYK_", {6, 6, 10, 10}),
               bidiAndInf}),
       kLevelsB},
      {"qvrt",
       merged({{{u"CartLeftCaps", dword(9)}, {u"CartRightCaps", dword(3)}, {u"CartLeft", binary(3)}, {u"CartRight", binary(1)}},
               alignSeries(u"AlignK_", {10}), alignSeries(u"AlignCMY_", {10}), alignSeries(u"AlignCMYK_", {6, 6, 10, 10}),
               bidiAndInf}),
       kLevelsB},
  };
  for (const ModelStore& m : models) {
    SCOPED_TRACE(m.prefix);
    qv::platform::ScopedMachine machine;
    addInf("oem3.inf", 100);
    addInf("oem7.inf", 300);  // the newest
    addInf("oem9.inf", 300);  // as new, found later
    installDriver(u"DriverA", m.prefix);
    addPrinter(u"Office", u"DriverA", u"USB001");

    EXPECT_EQ(printerData(u"Office", u"OriginalFriendlyName"), text(u"DriverA USB001", false)) << "28 bytes";
    Values want = m.values;
    for (const char16_t* level : m.inkLevels) want[level] = dword(0);
    want[u"AlignNeed"] = binary(0);
    want[u"UseDefaultValues"] = dword(1);
    want[u"InkLowWarningMask"] = dword(0);
    EXPECT_EQ(store(u"DriverA USB001"), want);
  }
}

TEST_F(Events, InitialisationFillsAStoreOnce) {
  installDriver(u"DriverB", "qvrn");
  addInf("oem1.inf", 10);
  addPrinter(u"First", u"DriverB", u"USB001");
  setStoreValue(u"DriverB USB001", u"CartLeft", binary(5));

  // Another printer of the driver gets its own store, without an INF of its own.
  addPrinter(u"Second", u"DriverB", u"USB002");
  ASSERT_TRUE(store(u"DriverB USB002"));
  EXPECT_EQ(store(u"DriverB USB002")->count(u"OemInf"), 0u);
  EXPECT_EQ(store(u"DriverB USB001")->at(u"OemInf"), text(u"oem1.inf", true));

  // A second initialisation rewrites the name only.
  UiLibrary lib("qvrn");
  ASSERT_TRUE(sp::setPrinterData(u"First", u"OriginalFriendlyName", REG_SZ, text(u"elsewhere", false).data));
  std::u16string first = u"First";
  EXPECT_EQ(lib.ui()->PrinterEvent(first.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  EXPECT_EQ(printerData(u"First", u"OriginalFriendlyName"), text(u"DriverB USB001", false));
  EXPECT_EQ(store(u"DriverB USB001")->at(u"CartLeft"), binary(5));
  EXPECT_FALSE(store(u"elsewhere"));

  // Other events and unknown printers change nothing.
  std::u16string unknown = u"Nobody";
  EXPECT_EQ(lib.ui()->PrinterEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  EXPECT_EQ(lib.ui()->PrinterEvent(first.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
}

TEST_F(Events, TheOptionsFileMakesANewPrinterTheDefault) {
  installDriver(u"DriverA", "qvkd");
  addPrinter(u"Plain", u"DriverA", u"USB001");
  std::array<WCHAR, 64> name{};
  DWORD chars = name.size();
  EXPECT_FALSE(GetDefaultPrinterW(name.data(), &chars));

  machine_.writeFile(std::string(kSystem) + "qvkdPLC.INI", "[Options]\nDefaultPrinter=1\n");
  addPrinter(u"Chosen", u"DriverA", u"USB002");
  chars = name.size();
  ASSERT_TRUE(GetDefaultPrinterW(name.data(), &chars));
  EXPECT_EQ(std::u16string(name.data()), u"Chosen");
}

TEST_F(Events, AFailedFillingLeavesNoHalfStore) {
  installDriver(u"DriverA", "qvkf");
  addPrinter(u"Office", u"DriverA", u"USB001");
  sp::addPort(u"USB002");
  ASSERT_TRUE(sp::deletePrinter(u"Office"));
  sp::PrinterSpec p;
  p.name = u"Office";
  p.driver = u"Other driver";  // no UI library: no event while it is added
  p.port = u"USB002";
  ASSERT_TRUE(sp::addPrinter(p));

  UiLibrary lib("qvkf");
  std::u16string office = u"Office";
  qv::platform::registry::failSetValueAfter(5);
  EXPECT_EQ(lib.ui()->PrinterEvent(office.data(), PRINTER_EVENT_INITIALIZE, 0, 0), E_FAIL);
  qv::platform::registry::failSetValueAfter(-1);
  EXPECT_FALSE(store(u"Other driver USB002")) << "the half-filled store was left";

  EXPECT_EQ(lib.ui()->PrinterEvent(office.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  ASSERT_TRUE(store(u"Other driver USB002"));
  EXPECT_EQ(store(u"Other driver USB002")->size(), store(u"DriverA USB001")->size());
}

TEST_F(Events, DeletingADriverRemovesItsStoresAndModules) {
  for (DWORD level : {1u, 3u}) {
    SCOPED_TRACE(level);
    qv::platform::ScopedMachine machine;
    installDriver(u"DriverA", "qvkf");
    installDriver(u"DriverA Photo", "qvkd");
    machine.writeFile(std::string(kSystem) + "qvkflmon.dll", "monitor");
    addPrinter(u"One", u"DriverA", u"USB001");
    addPrinter(u"Two", u"DriverA", u"\\\\host\\share");
    addPrinter(u"Photo", u"DriverA Photo", u"USB003");
    setStoreValue(u"DriverAB USB004", u"CartLeft", binary(3));

    EXPECT_FALSE(sp::deleteDriver(u"DriverA", level));
    EXPECT_EQ(GetLastError(), 3001u) << "printers first";
    ASSERT_TRUE(sp::deletePrinter(u"One"));
    ASSERT_TRUE(sp::deletePrinter(u"Two"));
    ASSERT_TRUE(exists(std::string(kSystem) + "qvkfui.dll"));
    ASSERT_TRUE(sp::deleteDriver(u"DriverA", level)) << GetLastError();

    EXPECT_FALSE(store(u"DriverA USB001"));
    EXPECT_FALSE(store(u"DriverA //host/share"));
    EXPECT_TRUE(store(u"DriverA Photo USB003")) << "another driver's store";
    EXPECT_TRUE(store(u"DriverAB USB004"));
    EXPECT_FALSE(exists(std::string(kSystem) + "qvkfui.dll"));
    EXPECT_FALSE(exists(std::string(kSystem) + "qvkflmon.dll"));
    EXPECT_TRUE(exists(std::string(kSystem) + "qvkdui.dll"));
  }
}

TEST_F(Events, ALoadedUiModuleIsMovedAsideInstead) {
  installDriver(u"DriverA", "qvkf");
  HMODULE loaded = LoadLibraryW(u"C:\\WINDOWS\\system32\\qvkfui.dll");
  ASSERT_NE(loaded, nullptr) << GetLastError();
  EXPECT_FALSE(DeleteFileW(u"C:\\WINDOWS\\system32\\qvkfui.dll"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  ASSERT_TRUE(sp::deleteDriver(u"DriverA", 3));
  EXPECT_FALSE(exists(std::string(kSystem) + "qvkfui.dll"));
  std::vector<std::string> moved;
  for (const auto& e : fs::directory_iterator(machine_.hostPath("C:\\WINDOWS\\Temp")))
    moved.push_back(e.path().filename().string());
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].substr(0, 2), "DT");
  EXPECT_EQ(moved[0].substr(moved[0].size() - 4), ".tmp");
  EXPECT_TRUE(FreeLibrary(loaded));
}

TEST_F(Events, FamilyBDeletesTheRecordedInfOnlyByAPlainName) {
  installDriver(u"DriverB", "qvrh");
  addInf("oem4.inf", 1);
  addPrinter(u"One", u"DriverB", u"USB001");
  ASSERT_EQ(store(u"DriverB USB001")->at(u"OemInf"), text(u"oem4.inf", true));
  machine_.writeFile("C:\\WINDOWS\\oem5.inf", "not the driver's");
  setStoreValue(u"DriverB USB002", u"OemInf", text(u"..\\oem5.inf", true));
  // A store whose value sits two levels down is still found.
  setStoreValue(u"DriverB USB003\\a\\b", u"OemInf", text(u"oem6.inf", true));
  addInf("oem6.inf", 2);
  ASSERT_TRUE(sp::deletePrinter(u"One"));

  ASSERT_TRUE(sp::deleteDriver(u"DriverB", 1));
  EXPECT_FALSE(exists(std::string(kInf) + "oem4.inf"));
  EXPECT_FALSE(exists(std::string(kInf) + "oem6.inf"));
  EXPECT_TRUE(exists("C:\\WINDOWS\\oem5.inf"));
  EXPECT_FALSE(store(u"DriverB USB002"));
  EXPECT_FALSE(store(u"DriverB USB003"));
}

}  // namespace
