// The setup program's ANSI calls: drives, program path, files and folders,
// profile writes, the registry's further roots, enumeration, key deletion
// and security, and system error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/format_message.h"
#include "platform/handles.h"
#include "platform/heap.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

std::string readHost(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AnsiCalls : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void TearDown() override {
    drives::setProgramPath(nullptr);
    SetCurrentDirectoryA("C:\\");
  }
};

TEST_F(AnsiCalls, DrivesAndProgramPath) {
  ASSERT_TRUE(drives::addDrive('D', DRIVE_CDROM));
  ASSERT_TRUE(drives::addDrive('F', DRIVE_REMOTE));
  const struct {
    const char* root;
    UINT kind;
  } kCases[] = {{"C:\\", DRIVE_FIXED}, {"d:\\", DRIVE_CDROM}, {"F:", DRIVE_REMOTE},
                {"E:\\", DRIVE_NO_ROOT_DIR}, {"D:\\x", DRIVE_NO_ROOT_DIR}, {"x", DRIVE_NO_ROOT_DIR}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(GetDriveTypeA(c.root), c.kind);
  }
  machine.writeFile("D:\\Setup.dat", "[S]\r\nA=1\r\n");
  drives::setProgramPath("D:\\Setup.exe");
  char path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), 12u);
  EXPECT_STREQ(path, "D:\\Setup.exe");
  char small[4];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 3u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, "D:\\");

  // Relative names follow the current directory, onto any drive.
  ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
  char current[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof current, current), 3u);
  EXPECT_STREQ(current, "D:\\");
  HANDLE f = CreateFileA("Setup.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  char data[32] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(f, data, sizeof data, &got, nullptr));
  EXPECT_EQ(std::string(data, got), "[S]\r\nA=1\r\n");
  CloseHandle(f);
  EXPECT_FALSE(SetCurrentDirectoryA("D:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(AnsiCalls, FilesAndFolders) {
  HANDLE f = CreateFileA("C:\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(f, "abc", 3, &put, nullptr));
  CloseHandle(f);
  EXPECT_EQ(CreateFileA("C:\\A.TXT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(readHost(machine.hostPath("C:\\a.txt")), "abc");

  EXPECT_TRUE(CreateDirectoryA("C:\\Dir", nullptr));
  EXPECT_FALSE(CreateDirectoryA("C:\\dir", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\no\\such", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(CopyFileA("C:\\a.txt", "C:\\Dir\\b.txt", TRUE));
  EXPECT_FALSE(CopyFileA("C:\\a.txt", "C:\\Dir\\b.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(RemoveDirectoryA("C:\\Dir"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(SetFileAttributesA("C:\\Dir\\b.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\Dir\\b.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyFileA("C:\\a.txt", "C:\\Dir\\b.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\Dir\\b.txt"));
  EXPECT_TRUE(SetFileAttributesA("C:\\Dir\\b.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\Dir\\b.txt"));
  EXPECT_FALSE(DeleteFileA("C:\\Dir\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA("C:\\Dir"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\"));

  char dir[MAX_PATH];
  EXPECT_EQ(GetTempPathA(sizeof dir, dir), 16u);
  EXPECT_STREQ(dir, "C:\\WINDOWS\\Temp\\");
  EXPECT_EQ(GetFileAttributesA(dir), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetWindowsDirectoryA(dir, 4), 11u);
  EXPECT_EQ(GetSystemDirectoryA(dir, sizeof dir), 19u);
  EXPECT_STREQ(dir, "C:\\WINDOWS\\system32");
}

TEST_F(AnsiCalls, ProfileWritesFollowTheWindowsRules) {
  const std::string host = machine.writeFile("C:\\p.ini", "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  EXPECT_TRUE(WritePrivateProfileStringA("a", "X", "9", "C:\\p.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("A", "n", "5", "C:\\p.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("C", "k", "v", "C:\\p.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("B", "z", nullptr, "C:\\p.ini"));
  EXPECT_EQ(readHost(host), "[A]\r\nX=9\r\ny=2\r\nn=5\r\n\r\n[B]\r\n[C]\r\nk=v\r\n");
  const char empty[2] = {0, 0};
  EXPECT_TRUE(WritePrivateProfileSectionA("A", empty, "C:\\p.ini"));
  EXPECT_TRUE(WritePrivateProfileSectionA("D", "a=1\0b=2\0", "C:\\p.ini"));
  EXPECT_EQ(readHost(host), "[A]\r\n\r\n[B]\r\n[C]\r\nk=v\r\n[D]\r\na=1\r\nb=2\r\n");
  char value[16];
  EXPECT_EQ(GetPrivateProfileStringA("D", "b", "", value, sizeof value, "C:\\p.ini"), 1u);
  EXPECT_STREQ(value, "2");
  EXPECT_TRUE(WritePrivateProfileStringA("New", "k", "v", "C:\\fresh.ini"));
  EXPECT_EQ(readHost(machine.hostPath("C:\\fresh.ini")), "[New]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("", "k", "v", "C:\\p.ini"));
}

TEST_F(AnsiCalls, RegistryRootsTypesAndSizes) {
  const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                         HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
  for (size_t i = 0; i < std::size(kRoots); ++i) {
    SCOPED_TRACE(i);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(kRoots[i], "Software\\Same", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    const DWORD v = static_cast<DWORD>(i);
    EXPECT_EQ(RegSetValueExA(key, "Root", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), 0);
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(RegCloseKey(kRoots[i]), 0);
  }
  for (size_t i = 0; i < std::size(kRoots); ++i) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(kRoots[i], "software\\same", 0, KEY_READ, &key), 0);
    DWORD v = 99, size = sizeof v;
    EXPECT_EQ(RegQueryValueExA(key, "Root", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
    EXPECT_EQ(v, i);
    RegCloseKey(key);
  }

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  const char text[] = "%WINDIR%\\x";
  ASSERT_EQ(RegSetValueExA(key, "E", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 0);
  DWORD type = 0, size = 4;
  char small[4] = "zzz";
  EXPECT_EQ(RegQueryValueExA(key, "E", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), 234);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_STREQ(small, "zzz");
  char whole[32];
  size = sizeof whole;
  EXPECT_EQ(RegQueryValueExA(key, "E", nullptr, &type, reinterpret_cast<BYTE*>(whole), &size), 0);
  EXPECT_STREQ(whole, text);
  // The wide form reads the same value as UTF-16.
  char16_t wideText[32] = {};
  size = sizeof wideText;
  EXPECT_EQ(RegQueryValueExW(key, u"E", nullptr, &type, reinterpret_cast<BYTE*>(wideText), &size), 0);
  EXPECT_EQ(std::u16string(wideText), u"%WINDIR%\\x");
  RegCloseKey(key);
}

TEST_F(AnsiCalls, EnumerationByStableIndexAndKeyDeletion) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\E", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  for (const char* name : {"b", "A", "c\\deep"}) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, name, 0, nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr), 0);
    RegCloseKey(sub);
  }
  const DWORD one = 1;
  RegSetValueExA(key, "zeta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExA(key, "Alpha", 0, REG_SZ, reinterpret_cast<const BYTE*>("hello"), 6);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[16];
    DWORD n = sizeof name;
    const LONG r = RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == 259) break;
    ASSERT_EQ(r, 0);
    EXPECT_EQ(n, std::strlen(name));
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  char name[2];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), 0);
  n = 1;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), 234);

  char valueName[16];
  BYTE data[8];
  DWORD nameSize = sizeof valueName, type = 0, dataSize = sizeof data;
  EXPECT_EQ(RegEnumValueA(key, 0, valueName, &nameSize, nullptr, &type, data, &dataSize), 0);
  EXPECT_STREQ(valueName, "Alpha");
  EXPECT_EQ(dataSize, 6u);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "hello");
  nameSize = sizeof valueName, dataSize = 2;
  EXPECT_EQ(RegEnumValueA(key, 0, valueName, &nameSize, nullptr, &type, data, &dataSize), 234);
  nameSize = sizeof valueName, dataSize = sizeof data;
  EXPECT_EQ(RegEnumValueA(key, 2, valueName, &nameSize, nullptr, &type, data, &dataSize), 259);

  DWORD subKeys = 0, values = 0, longestKey = 0, longestValue = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values, nullptr,
                             &longestValue, nullptr, nullptr),
            0);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longestKey, 1u);
  EXPECT_EQ(longestValue, 6u);

  EXPECT_EQ(RegDeleteKeyA(key, "c"), 5);
  EXPECT_EQ(RegDeleteKeyA(key, "c\\deep"), 0);
  EXPECT_EQ(RegDeleteKeyA(key, "c"), 0);
  EXPECT_EQ(RegDeleteKeyA(key, "c"), 2);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), 87);
  RegCloseKey(key);

  ASSERT_TRUE(registry::refuseKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\E\\A", true));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\E\\A"), 5);
  ASSERT_TRUE(registry::refuseKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\E\\A", false));
  ASSERT_TRUE(registry::denyKeyDeletion(HKEY_LOCAL_MACHINE, "Software\\E\\A"));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\E\\A"), 5);
}

TEST_F(AnsiCalls, KeySecurityIsEnforced) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\S", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  DWORD size = 0;
  EXPECT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size), 122);
  std::vector<uint8_t> before(size);
  EXPECT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, before.data(), &size), 0);

  PSECURITY_DESCRIPTOR readOnly = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;KR;;;WD)(A;;WD;;;WD)", SDDL_REVISION_1,
                                                                    &readOnly, nullptr));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly), 0);
  LocalFree(readOnly);
  RegCloseKey(key);
  HKEY again = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\S", 0, KEY_SET_VALUE, &again), 5);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\S", 0, KEY_READ, &again), 0);
  EXPECT_EQ(RegSetKeySecurity(again, DACL_SECURITY_INFORMATION, before.data()), 5);
  RegCloseKey(again);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\S", 0, WRITE_DAC, &again), 0);
  EXPECT_EQ(RegSetKeySecurity(again, DACL_SECURITY_INFORMATION, before.data()), 0);
  RegCloseKey(again);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\S", 0, KEY_SET_VALUE, &again), 0);
  RegCloseKey(again);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  std::vector<uint8_t> user(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), needed, &needed));
  char* sid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
  EXPECT_EQ(std::string(sid).rfind("S-1-5-21-", 0), 0u);
  LocalFree(sid);
  CloseHandle(token);
}

TEST_F(AnsiCalls, SystemErrorTexts) {
  char text[64];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 80, 0, text,
                           sizeof text, nullptr),
            26u);
  EXPECT_STREQ(text, "The file already exists.\r\n");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 80, 0, text, 8, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
}  // namespace qv::platform
