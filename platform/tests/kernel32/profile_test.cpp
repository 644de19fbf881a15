// Private profile reads with the Windows rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/lasterror.h"
#include "platform/profile.h"
#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

constexpr const char* kProfile =
    "; trace settings\r\n"
    "[MONCORE]\r\n"
    "  Enable = 1  \r\n"
    "filename=c:/trace/core.out\r\n"
    "imagedata = 12abc\r\n"
    "negative = -7\r\n"
    "junk = abc\r\n"
    "quoted = \"  spaced  \"\r\n"
    "empty =\r\n"
    "\n"
    "[monhbp]\n"
    "enable=0\n"
    "filename = far\n";

class Profile : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void SetUp() override { machine.writeFile("C:\\WINDOWS\\jwcpcf.ini", kProfile); }
};

TEST_F(Profile, BareNameIsReadFromTheWindowsDirectoryWithoutRegardToCase) {
  EXPECT_EQ(GetPrivateProfileIntA("MONCORE", "enable", 0, "jwcpcf.ini"), 1u);
  EXPECT_EQ(GetPrivateProfileIntA("moncore", "ENABLE", 0, "JWCPCF.INI"), 1u);
  EXPECT_EQ(GetPrivateProfileIntA("MONHBP", "enable", 5, "jwcpcf.ini"), 0u);
  // A path names its own file: the same profile by full Windows path.
  EXPECT_EQ(GetPrivateProfileIntA("MONCORE", "enable", 0, "c:/windows/jwcpcf.ini"), 1u);
}

TEST_F(Profile, IntegersParseLeadingDigitsElseTakeTheDefault) {
  struct Case {
    const char* section;
    const char* key;
    INT fallback;
    UINT want;
  };
  const Case cases[] = {
      {"MONCORE", "imagedata", 1, 12},                      // "12abc" → 12
      {"MONCORE", "negative", 0, static_cast<UINT>(-7)},
      {"MONCORE", "junk", 9, 9},                            // no digits → default
      {"MONCORE", "empty", 4, 4},
      {"MONCORE", "missing", 3, 3},
      {"NOSECTION", "enable", -1, static_cast<UINT>(-1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.fallback, "jwcpcf.ini"), c.want);
  }
  EXPECT_EQ(GetPrivateProfileIntA("MONCORE", "enable", 6, "missing.ini"), 6u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, StringsAreTrimmedUnquotedAndDefaulted) {
  char buf[256];
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::string want;
  };
  const Case cases[] = {
      {"MONCORE", "FILENAME", "c:/moncore.out", "c:/trace/core.out"},
      {"MONHBP", "filename", "c:/monhbp.out", "far"},
      {"MONCORE", "quoted", "", "  spaced  "},
      {"MONCORE", "empty", "default", ""},               // present but empty is not missing
      {"MONCORE", "nokey", "c:/moncore.out  ", "c:/moncore.out"},
      {"MONCORE", "nokey", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, buf, sizeof buf, "jwcpcf.ini");
    EXPECT_EQ(std::string(buf), c.want);
    EXPECT_EQ(n, c.want.size());
  }
  DWORD n = GetPrivateProfileStringA("MONCORE", "filename", "dflt", buf, sizeof buf, "nowhere.ini");
  EXPECT_EQ(std::string(buf), "dflt");
  EXPECT_EQ(n, 4u);
}

TEST_F(Profile, StringsAreTruncatedToTheBuffer) {
  char buf[8];
  std::fill(std::begin(buf), std::end(buf), 'X');
  EXPECT_EQ(GetPrivateProfileStringA("MONCORE", "filename", "", buf, 8, "jwcpcf.ini"), 7u);
  EXPECT_EQ(std::string(buf), "c:/trac");
  EXPECT_EQ(GetPrivateProfileStringA("MONCORE", "filename", "", buf, 1, "jwcpcf.ini"), 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(GetPrivateProfileStringA("MONCORE", "filename", "", buf, 0, "jwcpcf.ini"), 0u);

  // Lists of names end in two NULs; a short buffer is cut to outSize - 2.
  char list[64];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, "jwcpcf.ini");
  EXPECT_EQ(std::string(list, n), std::string("MONCORE\0monhbp\0", 15));
  EXPECT_EQ(list[n], '\0');
  n = GetPrivateProfileStringA(nullptr, nullptr, "", list, 6, "jwcpcf.ini");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(list, 6), std::string("MONC\0\0", 6));
  n = GetPrivateProfileStringA("monhbp", nullptr, "", list, sizeof list, "jwcpcf.ini");
  EXPECT_EQ(std::string(list, n), std::string("enable\0filename\0", 16));
}

TEST_F(Profile, ChangesAreSeenOnTheNextRead) {
  EXPECT_EQ(GetPrivateProfileIntA("MONHBP", "enable", 0, "jwcpcf.ini"), 0u);
  machine.writeFile("C:\\WINDOWS\\jwcpcf.ini", "[MONHBP]\nenable=1\n");
  EXPECT_EQ(GetPrivateProfileIntA("MONHBP", "enable", 0, "jwcpcf.ini"), 1u);
}

TEST_F(Profile, UserProfileIsWinIniInTheWindowsDirectory) {
  EXPECT_EQ(GetProfileIntA("Printer", "PrintDirection", 2), 2u);
  machine.writeFile("C:\\Windows\\win.ini", "[printer]\nprintdirection=1\n");
  EXPECT_EQ(GetProfileIntA("Printer", "PrintDirection", 2), 1u);
}

}  // namespace
}  // namespace qv::platform
