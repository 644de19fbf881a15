// The machine's store: a machine.db of any earlier shape opens migrated to
// the current one with its contents, a newer one is refused, and a full
// disk costs it nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/machine_db.h"
#include "machine/switches.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/machine/spooler_admin.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

// Runs SQL on the machine's database file directly, as another program would.
void runSql(const ScopedMachine& machine, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((machine.root() + "/machine.db").c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

int64_t userVersion(const ScopedMachine& machine) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((machine.root() + "/machine.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  int64_t version = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    version = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return version;
}

std::string fixture(const char* name) {
  std::ifstream in(std::string(QV_PLATFORM_TEST_DATA) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

std::u16string registryText(const char16_t* path, const char16_t* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(no key)";
  WCHAR data[64] = {};
  DWORD size = sizeof data - sizeof(WCHAR);
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::u16string(data) : u"(no value)";
}

std::vector<std::string> ansiDriverNames() {
  DWORD needed = 0, count = 0;
  if (!EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count) && needed == 0) return {};
  std::vector<uint8_t> buffer(needed);
  if (!EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count)) return {"(failed)"};
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) names.emplace_back(reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data())[i].pName);
  return names;
}

LONG setLevel(DWORD level) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvin", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, u"Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level), sizeof level);
  RegCloseKey(key);
  return rc;
}

DWORD level() {
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvin", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueExW(key, u"Level", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  return value;
}

std::string integrity(const ScopedMachine& machine) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((machine.root() + "/machine.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  std::string said = "(no answer)";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    said = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return said;
}

TEST(MachineStore, AFreshMachineIsOfTheCurrentVersion) {
  ScopedMachine machine;
  EXPECT_TRUE(ansiDriverNames().empty());
  EXPECT_EQ(userVersion(machine), db::kSchemaVersion);
}

TEST(MachineStore, AMachineFromBeforeVersionsOpensMigratedWithItsContents) {
  ScopedMachine machine;
  runSql(machine, fixture("machine_before_versions.sql"));
  ASSERT_EQ(userVersion(machine), 0);

  EXPECT_EQ(registryText(u"Software\\Quorvin", u"Version"), u"1.0");
  EXPECT_EQ(spooler::driverUiModule(u"QV kd").value_or(u"(none)"), u"qvkdui.dll");
  EXPECT_EQ(spooler::driverMonitorModule(u"qv KD").value_or(u"(none)"), u"qvkdlmon.dll");
  const std::vector<std::string> drivers = ansiDriverNames();
  EXPECT_NE(std::find(drivers.begin(), drivers.end(), "Quorvin KF Series"), drivers.end());
  const std::vector<process::Started> starts = process::started();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].commandLine, u"setup.exe /s");
  EXPECT_EQ(starts[0].program, "");
  EXPECT_EQ(userVersion(machine), db::kSchemaVersion);
}

TEST(MachineStore, AMachineOfANewerVersionIsRefusedUntouched) {
  ScopedMachine machine;
  const int64_t newer = db::kSchemaVersion + 1;
  runSql(machine, "PRAGMA user_version = " + std::to_string(newer) + ";");
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_BADDB);
  EXPECT_EQ(userVersion(machine), newer);
}

// Calls keep their statements prepared on the process's connection; going
// to another machine still closes the first one's connection (its log then
// goes into its database, as the last connection's does), and coming back
// prepares them anew.
TEST(MachineStore, LeavingAMachineClosesItsConnectionAndComingBackWorks) {
  ScopedMachine first;
  const std::string log = first.root() + "/machine.db-wal";
  for (DWORD round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(setLevel(round), ERROR_SUCCESS);
    EXPECT_EQ(level(), round);
    ASSERT_TRUE(std::filesystem::exists(log));
    {
      ScopedMachine second(first.root() + "/other-" + std::to_string(round));
      EXPECT_EQ(level(), 0u) << "the other machine has no such value";
      EXPECT_FALSE(std::filesystem::exists(log)) << "the first machine's connection is closed";
    }
    EXPECT_EQ(level(), round);
  }
}

// A disk full under the machine refuses the store's writes as such, keeps
// what the store held readable and whole, and takes writes again once
// there is room.
TEST(MachineStore, AFullDiskRefusesWritesAndKeepsTheStoreWhole) {
  ScopedMachine machine;
  spooler::limitPrintedRoom(std::nullopt);  // a machine a test fills: its store is opened to be filled
  ASSERT_EQ(setLevel(1), ERROR_SUCCESS);
  ASSERT_TRUE(switches::fillDisk(true));
  EXPECT_EQ(setLevel(2), ERROR_DISK_FULL);
  EXPECT_EQ(level(), 1u);
  ASSERT_TRUE(switches::fillDisk(false));
  EXPECT_EQ(setLevel(3), ERROR_SUCCESS);
  EXPECT_EQ(level(), 3u);
  EXPECT_EQ(integrity(machine), "ok");
}

}  // namespace
}  // namespace qv::platform
