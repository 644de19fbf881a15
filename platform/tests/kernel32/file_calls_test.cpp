// The Windows file calls over the machine's drive, the profile's UTF-16 form
// and the default locale ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/profile.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"

namespace qv::platform {
namespace {

constexpr const char* kDriverFiles = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

class FileCalls : public ::testing::Test {
 protected:
  ScopedMachine machine;

  std::vector<std::u16string> list(const char16_t* pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW d{};
    HANDLE h = FindFirstFileW(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      names.emplace_back(d.cFileName);
    } while (FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

TEST_F(FileCalls, ListingIsSortedWithoutCaseAndMatchesWildcards) {
  for (const char* f : {"zeta.ini", "Alpha.INI", "beta.ini", "beta.txt", "gamma.ini.bak"})
    machine.writeFile(std::string(kDriverFiles) + f, "x");
  machine.writeFile(std::string(kDriverFiles) + "sub\\inner.ini", "x");
  const std::u16string dir = u"c:\\windows\\SYSTEM32\\spool\\drivers\\w32x86\\3\\";
  EXPECT_EQ(list((dir + u"*.ini").c_str()), (std::vector<std::u16string>{u"Alpha.INI", u"beta.ini", u"zeta.ini"}));
  EXPECT_EQ(list((dir + u"?eta.*").c_str()), (std::vector<std::u16string>{u"beta.ini", u"beta.txt", u"zeta.ini"}));
  EXPECT_EQ(list((dir + u"*.*").c_str()).size(), 6u) << "five files and sub";
  WIN32_FIND_DATAW d{};
  EXPECT_EQ(FindFirstFileW((dir + u"*.dll").c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(u"C:\\nowhere\\*.ini", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  HANDLE h = FindFirstFileW((dir + u"sub*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x7)));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
}

TEST_F(FileCalls, AttributesAndSystemDirectory) {
  machine.writeFile("C:\\WINDOWS\\system32\\QVPLC.INI", "[Options]\n");
  EXPECT_EQ(GetFileAttributesW(u"C:\\windows\\system32\\qvplc.ini") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesW(u"C:\\WINDOWS\\system32"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\WINDOWS\\system32\\none.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"C:\\nowhere\\none.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  WCHAR small[19];
  EXPECT_EQ(GetSystemDirectoryW(small, 19), 20u) << "the size needed, terminator included";
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS\\system32");
}

TEST_F(FileCalls, CreateFileReadsWritesAndDeletesOnClose) {
  const char16_t* path = u"C:\\spool\\job.prn";
  EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  machine.writeFile("C:\\spool\\keep.txt", "");
  HANDLE w = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(w, "\x1b*bytes", 7, &n, nullptr));
  EXPECT_EQ(n, 7u);
  CloseHandle(w);
  EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  HANDLE r = CreateFileW(u"c:\\SPOOL\\JOB.PRN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  char buf[16];
  EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "\x1b*bytes");
  EXPECT_TRUE(ReadFile(r, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u) << "end of file";
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr)) << "opened for reading";
  CloseHandle(r);
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << "deleted on close";
  EXPECT_FALSE(ReadFile(r, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CreateFileW(u"C:\\spool", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileCalls, ProfileStringsInUtf16FromAnyEncoding) {
  // UTF-16LE with a byte-order mark, as Windows tools write ini files.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"[OEMFiles]\r\nOEMDriverName=QV kd Series\r\n[Strings.0407]\r\nCART_BLK=Schwarz\u00e4\r\n"))
    utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  machine.writeFile(std::string(kDriverFiles) + "qvkd.ini", utf16);
  machine.writeFile(std::string(kDriverFiles) + "latin.ini", "[Strings.0407]\nCART_BLK=Schwarz\xe4\n");
  const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  WCHAR out[64];
  struct Case {
    const char16_t* file;
    const char16_t* section;
    const char16_t* key;
    std::u16string want;
  };
  const Case kCases[] = {{u"qvkd.ini", u"oemfiles", u"OEMDRIVERNAME", u"QV kd Series"},
                         {u"qvkd.ini", u"Strings.0407", u"CART_BLK", u"Schwarz\u00e4"},
                         {u"latin.ini", u"Strings.0407", u"CART_BLK", u"Schwarz\u00e4"},
                         {u"qvkd.ini", u"Strings.0409", u"CART_BLK", u"Not Found"},
                         {u"none.ini", u"OEMFiles", u"PLC", u"Not Found"}};
  for (const Case& c : kCases) {
    const std::u16string file = dir + c.file;
    EXPECT_EQ(GetPrivateProfileStringW(c.section, c.key, u"Not Found  ", out, 64, file.c_str()), c.want.size());
    EXPECT_EQ(std::u16string(out), c.want);
  }
  WCHAR cut[5];
  EXPECT_EQ(GetPrivateProfileStringW(u"OEMFiles", u"OEMDriverName", u"", cut, 5, (dir + u"qvkd.ini").c_str()), 4u);
  EXPECT_EQ(std::u16string(cut), u"QV k");
  WCHAR names[32];
  const DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", names, 32, (dir + u"qvkd.ini").c_str());
  EXPECT_EQ(std::u16string(names, n), std::u16string(u"OEMFiles\0Strings.0407\0", 22));
}

TEST(Locale, DefaultsCanBeSetForATest) {
  locale::setDefaultLcids(0x0807, 0x0409);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0807u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
  locale::setDefaultLcids(0, 0);
  EXPECT_NE(GetUserDefaultLCID(), 0u);
}

}  // namespace
}  // namespace qv::platform
