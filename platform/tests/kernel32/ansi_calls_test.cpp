// The setup program's ANSI calls: drives, program path, files and folders,
// profile writes, the registry's further roots, enumeration, key deletion
// and security, system error texts, the ANSI code page, and A forms that
// answer as their W forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialogs.h"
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

// A line's text ends at a NUL for the reader and the writer alike: what
// follows it names nothing, a name the lists give can be written and read
// back, and the line itself stays in the file.
TEST_F(AnsiCalls, ProfileLinesEndAtANulForReaderAndWriter) {
  const std::string before("[S]\r\nk=3\r\nx\0; k=4\r\n[T\0]\r\nt=1\r\n", 30);
  const std::string host = machine.writeFile("C:\\p.ini", before);
  char list[32];
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, "C:\\p.ini"), 4u);
  EXPECT_EQ(std::string(list, 4), std::string("k\0t\0", 4));
  char value[16];
  EXPECT_EQ(GetPrivateProfileStringA("S", "t", "", value, sizeof value, "C:\\p.ini"), 1u);
  EXPECT_TRUE(WritePrivateProfileStringA("S", "x", "v", "C:\\p.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("S", "t", "2", "C:\\p.ini"));
  EXPECT_EQ(readHost(host), std::string("[S]\r\nk=3\r\nx\0; k=4\r\n[T\0]\r\nt=2\r\nx=v\r\n", 35));
  EXPECT_EQ(GetPrivateProfileStringA("S", "x", "", value, sizeof value, "C:\\p.ini"), 1u);
  EXPECT_STREQ(value, "v");
}

// The file's bytes in UTF-16LE behind its mark.
std::string utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// UTF-8 cannot hold a lone surrogate: into a UTF-8 file it goes as U+FFFD.
TEST_F(AnsiCalls, ALoneSurrogateGoesIntoAUtf8ProfileAsTheReplacementCharacter) {
  const std::string host = machine.writeFile("C:\\p.ini", "\xEF\xBB\xBF[A]\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"\u0436", u"\u20AC\xD800", u"C:\\p.ini"));
  EXPECT_EQ(readHost(host), "\xEF\xBB\xBF[A]\r\n\xD0\xB6=\xE2\x82\xAC\xEF\xBF\xBD\r\n");
}

// A write keeps the file's encoding: UTF-16LE and UTF-8 stay so behind
// their marks, ANSI stays ANSI, and what was written reads back through the
// A and the W reader alike; characters the code page lacks stay where no
// write went.
TEST_F(AnsiCalls, ProfileWritesKeepTheFilesEncoding) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  const Case cases[] = {
      {"UTF-16LE", utf16File(u"[A]\r\nx=1\r\nw=\u20AC\u0416\r\n\r\n[B]\r\nz=3\r\n"),
       utf16File(u"[A]\r\nX=caf\u00E9\r\nw=\u20AC\u0416\r\nn=5\r\n\r\n[B]\r\n[C]\r\nk=v\r\n[D]\r\na=1\r\n")},
      {"ANSI", "[A]\r\nx=1\r\nw=\x80\r\n\r\n[B]\r\nz=3\r\n",
       "[A]\r\nX=caf\xE9\r\nw=\x80\r\nn=5\r\n\r\n[B]\r\n[C]\r\nk=v\r\n[D]\r\na=1\r\n"},
      // Behind the UTF-8 mark, what is written goes in as UTF-8 bytes.
      {"UTF-8", "\xEF\xBB\xBF[A]\r\nx=1\r\nw=\xE2\x82\xAC\r\n\r\n[B]\r\nz=3\r\n",
       "\xEF\xBB\xBF[A]\r\nX=caf\xC3\xA9\r\nw=\xE2\x82\xAC\r\nn=5\r\n\r\n[B]\r\n[C]\r\nk=v\r\n[D]\r\na=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string host = machine.writeFile("C:\\p.ini", c.before);
    EXPECT_TRUE(WritePrivateProfileStringA("a", "X", "caf\xE9", "C:\\p.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("A", "n", "5", "C:\\p.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("C", "k", "v", "C:\\p.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("B", "z", nullptr, "C:\\p.ini"));
    EXPECT_TRUE(WritePrivateProfileSectionA("D", "a=1\0", "C:\\p.ini"));
    EXPECT_EQ(readHost(host), c.after);

    char value[16];
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "", value, sizeof value, "C:\\p.ini"), 4u);
    EXPECT_STREQ(value, "caf\xE9");
    EXPECT_EQ(GetPrivateProfileIntA("A", "n", 0, "C:\\p.ini"), 5u);
    EXPECT_EQ(GetPrivateProfileStringA("C", "k", "", value, sizeof value, "C:\\p.ini"), 1u);
    EXPECT_STREQ(value, "v");
    char16_t wide[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"A", u"X", u"", wide, 16, u"C:\\p.ini"), 4u);
    EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
    EXPECT_EQ(GetPrivateProfileStringW(u"D", u"a", u"", wide, 16, u"C:\\p.ini"), 1u);
    EXPECT_EQ(std::u16string(wide), u"1");
    EXPECT_EQ(GetPrivateProfileStringW(u"A", u"w", u"", wide, 16, u"C:\\p.ini"), c.after[0] == '\xFF' ? 2u : 1u);
  }
}

// The W form writes the same way, into a file of either encoding, and by
// a bare name into the Windows directory.
TEST_F(AnsiCalls, ProfileWritesOfTheWideFormReadBackAlike) {
  for (const std::string& before : {utf16File(u"[A]\r\nx=1\r\n"), std::string("[A]\r\nx=1\r\n")}) {
    SCOPED_TRACE(before[0] == '\xFF' ? "UTF-16LE" : "ANSI");
    const std::string host = machine.writeFile("C:\\WINDOWS\\w.ini", before);
    EXPECT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"caf\u00E9", u"w.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"N", u"k", u"v", u"C:\\WINDOWS\\w.ini"));
    EXPECT_EQ(readHost(host).substr(0, 2), before.substr(0, 2)) << "the file's encoding changed";
    char value[16];
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "", value, sizeof value, "w.ini"), 4u);
    EXPECT_STREQ(value, "caf\xE9");
    char16_t wide[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"N", u"K", u"", wide, 16, u"w.ini"), 1u);
    EXPECT_EQ(std::u16string(wide), u"v");
    EXPECT_TRUE(WritePrivateProfileStringW(u"N", nullptr, nullptr, u"w.ini"));
    EXPECT_EQ(GetPrivateProfileStringW(u"N", u"k", u"gone", wide, 16, u"w.ini"), 4u);
  }
  EXPECT_FALSE(WritePrivateProfileStringW(u"", u"k", u"v", u"w.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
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

// MoveFileExA, or MoveFileExW with the same ANSI paths widened (Latin-1
// characters only, which the code page keeps at their own values).
DWORD move(bool ansi, const char* from, const char* to, DWORD flags) {
  if (ansi) return MoveFileExA(from, to, flags);
  auto widen = [](const char* s) {
    std::u16string w;
    for (; *s; ++s) w += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return w;
  };
  const std::u16string wideTo = to ? widen(to) : std::u16string();
  return MoveFileExW(widen(from).c_str(), to ? wideTo.c_str() : nullptr, flags);
}

// Each call on a fixture of its own, through the A and the W form alike:
// the same result, the same last error and the same files afterwards.
TEST_F(AnsiCalls, FileCallsAnswerAsTheirWideForms) {
  namespace fs = std::filesystem;
  enum class Fixture { none, file, readOnly, inUse, folder, link };
  auto prepare = [&](Fixture f) {
    fs::remove_all(machine.hostPath("C:\\t"));
    machine.writeFile("C:\\t\\keep.txt", "k");
    const std::string host = machine.hostPath("C:\\t\\x");
    switch (f) {
      case Fixture::none: break;
      case Fixture::file: machine.writeFile("C:\\t\\x", "x"); break;
      case Fixture::readOnly:
        machine.writeFile("C:\\t\\x", "x");
        fs::permissions(host, fs::perms::owner_write, fs::perm_options::remove);
        break;
      case Fixture::inUse:
        machine.writeFile("C:\\t\\x", "x");
        ASSERT_TRUE(files::setInUse("C:\\t\\x", true));
        break;
      case Fixture::folder: fs::create_directory(host); break;
      case Fixture::link: fs::create_symlink(machine.hostPath("C:\\t\\keep.txt"), host); break;
    }
  };
  auto state = [&] {
    std::string s;
    for (const auto& e : fs::directory_iterator(machine.hostPath("C:\\t")))
      s += e.path().filename().string() + (fs::is_symlink(e.symlink_status()) ? "@" : e.is_directory() ? "/" : "") + " ";
    return s;
  };
  struct Case {
    const char* name;
    Fixture fixture;
    std::function<DWORD(bool ansi)> call;  // the result as a number
  };
  const Case cases[] = {
      {"delete a file", Fixture::file, [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"delete a missing file", Fixture::none, [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"delete in a missing folder", Fixture::none,
       [](bool a) { return DWORD(a ? DeleteFileA("C:\\u\\x") : DeleteFileW(u"C:\\u\\x")); }},
      {"delete a read-only file", Fixture::readOnly,
       [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"delete a file in use", Fixture::inUse, [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"delete a folder", Fixture::folder, [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"delete a link", Fixture::link, [](bool a) { return DWORD(a ? DeleteFileA("C:\\t\\x") : DeleteFileW(u"C:\\t\\x")); }},
      {"attributes of a file", Fixture::file,
       [](bool a) { return a ? GetFileAttributesA("C:\\t\\x") : GetFileAttributesW(u"C:\\t\\x"); }},
      {"attributes of a read-only file", Fixture::readOnly,
       [](bool a) { return a ? GetFileAttributesA("C:\\t\\x") : GetFileAttributesW(u"C:\\t\\x"); }},
      {"attributes of a folder", Fixture::folder,
       [](bool a) { return a ? GetFileAttributesA("C:\\t\\x") : GetFileAttributesW(u"C:\\t\\x"); }},
      {"attributes of a link", Fixture::link,
       [](bool a) { return a ? GetFileAttributesA("C:\\t\\x") : GetFileAttributesW(u"C:\\t\\x"); }},
      {"attributes of nothing", Fixture::none,
       [](bool a) { return a ? GetFileAttributesA("C:\\t\\x") : GetFileAttributesW(u"C:\\t\\x"); }},
      {"make a read-only file writable", Fixture::readOnly,
       [](bool a) {
         const BOOL r = a ? SetFileAttributesA("C:\\t\\x", 0) : SetFileAttributesW(u"C:\\t\\x", 0);
         return DWORD(r) * 10 + (GetFileAttributesW(u"C:\\t\\x") & FILE_ATTRIBUTE_READONLY ? 1 : 0);
       }},
      {"make a folder that exists", Fixture::folder,
       [](bool a) { return DWORD(a ? CreateDirectoryA("C:\\t\\x", nullptr) : CreateDirectoryW(u"C:\\t\\x", nullptr)); }},
      {"make a folder", Fixture::none,
       [](bool a) { return DWORD(a ? CreateDirectoryA("C:\\t\\x", nullptr) : CreateDirectoryW(u"C:\\t\\x", nullptr)); }},
      {"remove a folder", Fixture::folder,
       [](bool a) { return DWORD(a ? RemoveDirectoryA("C:\\t\\x") : RemoveDirectoryW(u"C:\\t\\x")); }},
      {"remove a folder that holds files", Fixture::none,
       [](bool a) { return DWORD(a ? RemoveDirectoryA("C:\\t") : RemoveDirectoryW(u"C:\\t")); }},
      {"remove a drive's root", Fixture::none,
       [](bool a) { return DWORD(a ? RemoveDirectoryA("C:\\") : RemoveDirectoryW(u"C:\\")); }},
      {"copy over a file in use", Fixture::inUse,
       [](bool a) {
         return DWORD(a ? CopyFileA("C:\\t\\keep.txt", "C:\\t\\x", FALSE) : CopyFileW(u"C:\\t\\keep.txt", u"C:\\t\\x", FALSE));
       }},
      {"copy over a link", Fixture::link,
       [](bool a) {
         return DWORD(a ? CopyFileA("C:\\t\\keep.txt", "C:\\t\\x", FALSE) : CopyFileW(u"C:\\t\\keep.txt", u"C:\\t\\x", FALSE));
       }},
      {"copy from nothing", Fixture::none,
       [](bool a) {
         return DWORD(a ? CopyFileA("C:\\t\\x", "C:\\t\\y", FALSE) : CopyFileW(u"C:\\t\\x", u"C:\\t\\y", FALSE));
       }},
      {"move a file", Fixture::file, [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\y", 0); }},
      {"move a file to a name outside ASCII", Fixture::file,
       [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\\xE9t\xE9", 0); }},
      {"move a file onto another", Fixture::file, [](bool a) { return move(a, "C:\\t\\keep.txt", "C:\\t\\x", 0); }},
      {"replace a file", Fixture::file,
       [](bool a) { return move(a, "C:\\t\\keep.txt", "C:\\t\\x", MOVEFILE_REPLACE_EXISTING); }},
      {"replace a read-only file", Fixture::readOnly,
       [](bool a) { return move(a, "C:\\t\\keep.txt", "C:\\t\\x", MOVEFILE_REPLACE_EXISTING); }},
      {"replace a file in use", Fixture::inUse,
       [](bool a) { return move(a, "C:\\t\\keep.txt", "C:\\t\\x", MOVEFILE_REPLACE_EXISTING); }},
      {"replace a folder", Fixture::folder,
       [](bool a) { return move(a, "C:\\t\\keep.txt", "C:\\t\\x", MOVEFILE_REPLACE_EXISTING); }},
      {"move a file in use", Fixture::inUse,
       [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\y", 0) * 10 + files::isInUse("C:\\t\\y"); }},
      {"move a link", Fixture::link, [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\y", MOVEFILE_COPY_ALLOWED); }},
      {"move a folder", Fixture::folder, [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\y", 0); }},
      {"move onto another spelling of itself", Fixture::file, [](bool a) { return move(a, "C:\\t\\x", "c:\\T\\X", 0); }},
      {"move nothing", Fixture::none, [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\y", 0); }},
      {"move into a missing folder", Fixture::file, [](bool a) { return move(a, "C:\\t\\x", "C:\\u\\y", 0); }},
      {"move to no name", Fixture::file, [](bool a) { return move(a, "C:\\t\\x", nullptr, 0); }},
      {"move to an empty name", Fixture::file, [](bool a) { return move(a, "C:\\t\\x", "", 0); }},
      {"delete at the restart", Fixture::file,
       [](bool a) { return move(a, "C:\\t\\x", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }},
      {"delete at the restart, empty name", Fixture::file,
       [](bool a) { return move(a, "C:\\t\\x", "", MOVEFILE_DELAY_UNTIL_REBOOT); }},
      {"move at the restart", Fixture::file,
       [](bool a) { return move(a, "C:\\t\\x", "C:\\t\\\xE9", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING); }},
      {"move nothing at the restart", Fixture::none,
       [](bool a) { return move(a, "C:\\t\\x", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }},
  };
  // What each call added to the pending list, for comparison.
  auto pendingSince = [](size_t before) {
    std::string s;
    const std::vector<files::PendingMove> moves = files::pendingMoves();
    for (size_t i = before; i < moves.size(); ++i) s += moves[i].from + " -> " + moves[i].to + "; ";
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(c.fixture);
    size_t pending = files::pendingMoves().size();
    SetLastError(0);
    const DWORD wideResult = c.call(false);
    const DWORD wideError = GetLastError();
    const std::string wideState = state();
    const std::string widePending = pendingSince(pending);
    files::setInUse("C:\\t\\x", false);
    files::setInUse("C:\\t\\y", false);
    prepare(c.fixture);
    pending = files::pendingMoves().size();
    SetLastError(0);
    EXPECT_EQ(c.call(true), wideResult);
    EXPECT_EQ(GetLastError(), wideError);
    EXPECT_EQ(state(), wideState);
    EXPECT_EQ(pendingSince(pending), widePending);
    files::setInUse("C:\\t\\x", false);
    files::setInUse("C:\\t\\y", false);
  }
}

// The rules that differ between the calls' old answers, named once.
TEST_F(AnsiCalls, FileCallsRefuseWhatWindowsRefuses) {
  machine.writeFile("C:\\t\\x", "x");
  ASSERT_TRUE(files::setInUse("C:\\t\\x", true));
  EXPECT_FALSE(DeleteFileW(u"C:\\t\\x"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(files::setInUse("C:\\t\\x", false));
  EXPECT_TRUE(SetFileAttributesW(u"C:\\t\\x", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\t\\x"), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileW(u"C:\\t\\x"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Relative A paths are taken from the current directory before the W form sees them.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\t"));
  EXPECT_TRUE(SetFileAttributesA("x", 0));
  EXPECT_TRUE(DeleteFileA("x"));
  EXPECT_FALSE(std::filesystem::exists(machine.hostPath("C:\\t\\x")));
}

// Bytes where Windows-1252 and Latin-1 differ, and one where they agree.
struct AnsiChar {
  char byte;
  char16_t wide;
};
const AnsiChar kAnsiChars[] = {{'\x80', u'\u20AC'}, {'\x93', u'\u201C'}, {'\x94', u'\u201D'}, {'\x8A', u'\u0160'},
                               {'\x96', u'\u2013'}, {'\x9F', u'\u0178'}, {'\xE9', u'\u00E9'}};

TEST_F(AnsiCalls, AnsiTextsAreWindows1252) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Texts", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const AnsiChar& c : kAnsiChars) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    const std::string name = std::string("C:\\a") + c.byte + ".txt";
    const std::u16string wideName = std::u16string(u"C:\\a") + c.wide + u".txt";

    // A file name: made by the A form, found by the W form and named back by the A form.
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_NE(GetFileAttributesW(wideName.c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(name.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(std::string(found.cFileName), name.substr(3));
    EXPECT_TRUE(DeleteFileA(name.c_str()));

    // A registry value: set as ANSI, read as UTF-16 and as ANSI again.
    const std::string text = std::string("t") + c.byte;
    ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    WCHAR wide[8] = {};
    DWORD size = sizeof wide;
    ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wide), std::u16string(u"t") + c.wide);
    char back[8] = {};
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(back), text);

    // A message box.
    dialogs::ScriptedAnswers answers({IDOK});
    EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), name.c_str(), MB_OK), IDOK);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, std::u16string(u"t") + c.wide);
    EXPECT_EQ(answers.shown()[0].caption, wideName);
  }
  RegCloseKey(key);
}

}  // namespace
}  // namespace qv::platform
