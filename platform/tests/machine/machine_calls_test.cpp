// Registry trees, file moves and temporary names, the country code, the
// loader's entry call and the spooler's administrator calls.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "platform/spooler.h"
#include "platform/machine/spooler_admin.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace {

namespace fs = std::filesystem;

HKEY create(const std::u16string& path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

std::vector<std::u16string> subkeys(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    std::array<WCHAR, 256> name{};
    DWORD chars = name.size();
    const LONG rc = RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, static_cast<LONG>(ERROR_NO_MORE_ITEMS));
      break;
    }
    names.emplace_back(name.data(), chars);
  }
  return names;
}

TEST(RegistryTrees, EnumerateInNameOrderAndDeleteWholeTrees) {
  qv::platform::ScopedMachine machine;
  for (const char16_t* path : {u"Root\\beta", u"Root\\Alpha\\x\\y", u"Root\\gamma", u"Other"}) RegCloseKey(create(path));
  HKEY root = create(u"Root");
  const DWORD value = 7;
  HKEY leaf = create(u"Root\\Alpha\\x\\y");
  ASSERT_EQ(RegSetValueExW(leaf, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(leaf);
  EXPECT_EQ(subkeys(root), (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));

  std::array<WCHAR, 4> small{};
  DWORD chars = small.size();
  EXPECT_EQ(RegEnumKeyExW(root, 0, small.data(), &chars, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_MORE_DATA));

  EXPECT_EQ(RegDeleteKeyW(root, u"Alpha"), static_cast<LONG>(ERROR_ACCESS_DENIED)) << "it has subkeys";
  EXPECT_EQ(SHDeleteKeyW(root, u"Alpha"), ERROR_SUCCESS);
  EXPECT_EQ(subkeys(root), (std::vector<std::u16string>{u"beta", u"gamma"}));
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Root\\Alpha\\x\\y", 0, KEY_READ, &gone),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SHDeleteKeyW(root, u"Alpha"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(root);

  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Root", 0, KEY_QUERY_VALUE, &readOnly), ERROR_SUCCESS);
  chars = small.size();
  EXPECT_EQ(RegEnumKeyExW(readOnly, 0, small.data(), &chars, nullptr, nullptr, nullptr, nullptr),
            static_cast<LONG>(ERROR_ACCESS_DENIED));
  RegCloseKey(readOnly);
}

TEST(FileOps, DeleteMoveAndTemporaryNames) {
  qv::platform::ScopedMachine machine;
  machine.writeFile("C:\\data\\a.txt", "a");
  machine.writeFile("C:\\data\\b.txt", "b");
  EXPECT_FALSE(MoveFileW(u"C:\\data\\a.txt", u"C:\\data\\B.TXT"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileW(u"C:\\data\\a.txt", u"C:\\nowhere\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(MoveFileW(u"C:\\DATA\\A.TXT", u"C:\\data\\c.txt"));
  EXPECT_TRUE(fs::exists(machine.hostPath("C:\\data\\c.txt")));
  EXPECT_FALSE(DeleteFileW(u"C:\\data\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(u"C:\\data"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileW(u"C:\\data\\c.txt"));

  std::array<WCHAR, MAX_PATH> temp{};
  const DWORD n = GetTempPathW(temp.size(), temp.data());
  EXPECT_EQ(std::u16string(temp.data(), n), u"C:\\WINDOWS\\Temp\\");
  EXPECT_EQ(GetTempPathW(5, temp.data()), n + 1);
  std::array<WCHAR, MAX_PATH> first{}, second{};
  EXPECT_NE(GetTempFileNameW(temp.data(), u"DTX", 0, first.data()), 0u);
  EXPECT_NE(GetTempFileNameW(temp.data(), u"DT", 0, second.data()), 0u);
  EXPECT_NE(std::u16string(first.data()), std::u16string(second.data()));
  EXPECT_EQ(std::u16string(second.data()).rfind(u"C:\\WINDOWS\\Temp\\DT", 0), 0u);
  EXPECT_EQ(GetFileAttributesW(second.data()), FILE_ATTRIBUTE_NORMAL) << "the name's file is made";
  EXPECT_EQ(GetTempFileNameW(temp.data(), u"DT", 0x1A, first.data()), 0x1Au);
  EXPECT_EQ(std::u16string(first.data()), u"C:\\WINDOWS\\Temp\\DT1A.tmp");
  EXPECT_EQ(GetFileAttributesW(first.data()), INVALID_FILE_ATTRIBUTES) << "a given number makes no file";
  EXPECT_EQ(GetTempFileNameW(u"C:\\missing", u"DT", 0, first.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileOps, FindReportsTheCreationTimesSet) {
  qv::platform::ScopedMachine machine;
  machine.writeFile("C:\\inf\\oem1.inf", "");
  machine.writeFile("C:\\inf\\oem2.inf", "");
  ASSERT_TRUE(qv::platform::files::setCreationTime(u"C:\\inf\\oem2.inf", {5, 1}));
  EXPECT_FALSE(qv::platform::files::setCreationTime(u"C:\\inf\\oem3.inf", {5, 1}));
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"C:\\inf\\oem*.inf", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FindNextFileW(find, &found));
  EXPECT_EQ(std::u16string(found.cFileName), u"oem2.inf");
  EXPECT_EQ(found.ftCreationTime.dwHighDateTime, 1u);
  EXPECT_EQ(found.ftCreationTime.dwLowDateTime, 5u);
  FindClose(find);
  // The time goes with the file when it moves.
  ASSERT_TRUE(MoveFileW(u"C:\\inf\\oem2.inf", u"C:\\inf\\oem5.inf"));
  find = FindFirstFileW(u"C:\\inf\\oem5.inf", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.ftCreationTime.dwLowDateTime, 5u);
  FindClose(find);
}

void setCountry(const std::u16string& text) {
  HKEY key = create(u"Control Panel\\International");
  RegSetValueExW(key, u"iCountry", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() * 2));
  RegCloseKey(key);
}

TEST(Locale, CountryCodeComesFromTheMachine) {
  qv::platform::ScopedMachine machine;
  std::array<WCHAR, 8> text{};
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text.data(), text.size()), 2);
  EXPECT_EQ(std::u16string(text.data()), u"1");
  setCountry(u"886");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text.data(), 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text.data(), 4), 4);
  EXPECT_EQ(std::u16string(text.data()), u"886");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x2, text.data(), 4), 0);
}

TEST(Loader, RunsTheEntryPointOncePerLoad) {
  HMODULE first = LoadLibraryA(QV_TEST_PLUGIN);
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryA(QV_TEST_PLUGIN);
  EXPECT_EQ(second, first) << "a module is loaded once and counted";
  using Count = int (*)();
  auto attaches = reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(first, "qvTestPluginAttaches")));
  auto detaches = reinterpret_cast<Count>(reinterpret_cast<void*>(GetProcAddress(first, "qvTestPluginDetaches")));
  ASSERT_TRUE(attaches && detaches);
  EXPECT_EQ(attaches(), 1);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(detaches(), 0);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_FALSE(FreeLibrary(first));
}

TEST(SpoolerAdmin, PrinterDataNeedsAnAdministratorAndOneDefaultPrinter) {
  qv::platform::ScopedMachine machine;
  namespace sp = qv::platform::spooler;
  ASSERT_TRUE(sp::addPort(u"USB001"));
  for (const char16_t* name : {u"P1", u"P2"}) {
    sp::PrinterSpec p;
    p.name = name;
    p.port = u"USB001";
    ASSERT_TRUE(sp::addPrinter(p));
  }
  const DWORD value = 3;
  HANDLE user = nullptr, admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P1"), &user, nullptr));
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P1"), &admin, &defaults));
  EXPECT_EQ(SetPrinterDataW(user, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<const BYTE*>(&value), 3),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"V"), REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_SUCCESS);
  DWORD read = 0, type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(user, const_cast<LPWSTR>(u"v"), &type, reinterpret_cast<BYTE*>(&read), 4, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(read, 3u);
  ClosePrinter(user);
  ClosePrinter(admin);

  EXPECT_TRUE(SetDefaultPrinterW(u"P1"));
  EXPECT_TRUE(SetDefaultPrinterW(u"p2"));
  std::array<WCHAR, 8> name{};
  DWORD chars = 2;
  EXPECT_FALSE(GetDefaultPrinterW(name.data(), &chars));
  EXPECT_EQ(chars, 3u);
  chars = name.size();
  ASSERT_TRUE(GetDefaultPrinterW(name.data(), &chars));
  EXPECT_EQ(std::u16string(name.data()), u"P2");
  EXPECT_FALSE(SetDefaultPrinterW(u"P3"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);

  EXPECT_FALSE(sp::addDriver({u"D", u"qvnosuchui.dll", u""}));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(sp::deleteDriver(u"D", 3));
  EXPECT_EQ(GetLastError(), 1797u);
}

}  // namespace
