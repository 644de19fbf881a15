// INF files through the built-in SetupAPI: opened by class and style, their
// [Version] values read, and copies into the INF folder as oem<N>.inf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/lasterror.h"
#include "platform/files.h"
#include "platform/machine/test_machine.h"
#include "platform/setup_api.h"

namespace qv::platform {
namespace inf_files {

constexpr char kPrinterInf[] =
    "; a printer driver\r\n"
    "[Version]\r\n"
    "Signature=\"$Windows NT$\"\r\n"
    "Class = Printer ; the class\r\n"
    "CatalogFile=qvkd.cat\r\n"
    "[Manufacturer]\r\n"
    "CatalogFile=not this one\r\n";

std::string versionValue(HINF inf, const char* key, DWORD* error) {
  DWORD needed = 0;
  EXPECT_TRUE(SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  auto* info = reinterpret_cast<PSP_INF_INFORMATION>(buffer.data());
  EXPECT_FALSE(SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, info, needed - 1, &needed));
  EXPECT_TRUE(SetupGetInfInformationA(inf, INFINFO_INF_SPEC_IS_HINF, info, needed, &needed));
  EXPECT_EQ(info->InfStyle, INF_STYLE_WIN4);
  char value[260] = {};
  *error = SetupQueryInfVersionInformationA(info, 0, key, value, sizeof value, nullptr) ? 0 : GetLastError();
  return value;
}

TEST(InfFiles, OpenedByClassAndStyleWithTheirVersionValues) {
  ScopedMachine machine;
  machine.writeFile("C:\\drv\\qvkd.inf", kPrinterInf);
  machine.writeFile("C:\\drv\\old.inf", "[Version]\r\nClass=Printer\r\n");
  machine.writeFile("C:\\drv\\net.inf", "[Version]\r\nSignature=$CHICAGO$\r\nClass=Net\r\n");
  UINT line = 7;
  HINF inf = SetupOpenInfFileA("C:\\DRV\\QVKD.INF", "printer", INF_STYLE_WIN4, &line);
  ASSERT_NE(inf, INVALID_HANDLE_VALUE_HINF) << GetLastError();
  EXPECT_EQ(line, 0u);
  DWORD error = 0;
  EXPECT_EQ(versionValue(inf, "catalogfile", &error), "qvkd.cat");
  EXPECT_EQ(error, 0u);
  versionValue(inf, "DriverVer", &error);
  EXPECT_EQ(error, ERROR_INVALID_DATA);
  SetupCloseInfFile(inf);

  struct Case {
    const char* path;
    const char* cls;
    DWORD error;
  };
  for (const Case& c : {Case{"C:\\drv\\old.inf", "Printer", ERROR_WRONG_INF_STYLE},
                        Case{"C:\\drv\\net.inf", "Printer", ERROR_CLASS_MISMATCH},
                        Case{"C:\\drv\\none.inf", "Printer", ERROR_FILE_NOT_FOUND}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SetupOpenInfFileA(c.path, c.cls, INF_STYLE_WIN4, nullptr), INVALID_HANDLE_VALUE_HINF);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// A NUL byte in the [Version] section ends the text it stands in: the
// values after it are read as they are, never from past the block.
TEST(InfFiles, ANulByteEndsItsTextAndNoMore) {
  ScopedMachine machine;
  using namespace std::string_literals;
  machine.writeFile("C:\\drv\\nul.inf", "[Version]\r\n"
                                         "Signature=$Windows NT$\r\n"
                                         "CatalogFile=qvkd.cat\0tail\r\n"  // a NUL inside a value
                                         "\0=lost\r\n"                     // a key that is only a NUL
                                         "Class=Printer\r\n"
                                         "DriverVer=1.0\r\n"s);
  HINF inf = SetupOpenInfFileA("C:\\drv\\nul.inf", "Printer", INF_STYLE_WIN4, nullptr);
  ASSERT_NE(inf, INVALID_HANDLE_VALUE_HINF) << GetLastError();
  struct Case {
    const char* key;
    const char* want;
    DWORD error;
  };
  for (const Case& c : {Case{"CatalogFile", "qvkd.cat", 0}, Case{"Class", "Printer", 0}, Case{"DriverVer", "1.0", 0},
                        Case{"tail", "", ERROR_INVALID_DATA}, Case{"", "", ERROR_INVALID_DATA}}) {
    SCOPED_TRACE(c.key);
    DWORD error = 0;
    EXPECT_EQ(versionValue(inf, c.key, &error), c.want);
    EXPECT_EQ(error, c.error);
  }
  SetupCloseInfFile(inf);
}

TEST(InfFiles, CopiedOnceAsTheLowestFreeOemName) {
  ScopedMachine machine;
  machine.writeFile("C:\\WINDOWS\\inf\\oem0.inf", "someone else's");
  machine.writeFile("C:\\drv\\qvkd.inf", kPrinterInf);
  machine.writeFile("C:\\drv\\other.inf", "[Version]\r\nSignature=$Windows NT$\r\nClass=Printer\r\n");
  const auto copy = [](const char* inf, DWORD style, std::string* name) {
    char destination[260] = {};
    LPSTR component = nullptr;
    const BOOL ok = SetupCopyOEMInfA(inf, nullptr, SPOST_PATH, style, destination, sizeof destination, nullptr,
                                     &component);
    *name = component ? component : "";
    return ok ? ERROR_SUCCESS : GetLastError();
  };
  std::string name;
  EXPECT_EQ(copy("C:\\drv\\qvkd.inf", SP_COPY_NOOVERWRITE, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "oem1.inf");
  std::ifstream in(machine.hostPath("C:\\WINDOWS\\inf\\oem1.inf"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPrinterInf);
  EXPECT_EQ(copy("C:\\drv\\qvkd.inf", SP_COPY_NOOVERWRITE, &name), ERROR_FILE_EXISTS);
  EXPECT_EQ(name, "oem1.inf") << "the one already there is named";
  EXPECT_EQ(copy("C:\\drv\\qvkd.inf", 0, &name), ERROR_SUCCESS);
  EXPECT_EQ(copy("C:\\drv\\other.inf", SP_COPY_NOOVERWRITE, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "oem2.inf");
  EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\inf\\oem3.inf"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(copy("C:\\drv\\none.inf", 0, &name), ERROR_FILE_NOT_FOUND);
}

}  // namespace inf_files
}  // namespace qv::platform
