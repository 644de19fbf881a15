// rescomp: containers it writes load through the platform, and bad
// arguments are refused without leaving an output behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/lasterror.h"
#include "platform/modules.h"
#include "platform/machine/test_machine.h"

namespace {

TEST(Rescomp, BuiltContainerLoadsThroughTheModuleLoader) {
  qv::platform::ScopedMachine machine;
  HMODULE m = LoadLibraryExA(QV_TEST_CONTAINER, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  HRSRC table = FindResourceA(m, "#101", "CTABLEBLOCK");
  ASSERT_NE(table, nullptr);
  const char want[] = "colour table bytes\n";
  ASSERT_EQ(SizeofResource(m, table), sizeof want - 1);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(m, table)), want, sizeof want - 1), 0);
  EXPECT_NE(FindResourceA(m, "LOGO", MAKEINTRESOURCEA(2)), nullptr);
  EXPECT_EQ(FreeLibrary(m), TRUE);
}

// The shell's status: 0 when rescomp succeeded.
int run(const std::string& args) {
  std::string command = std::string(QV_RESCOMP) + " " + args + " 2>/dev/null";
  return std::system(command.c_str());
}

TEST(Rescomp, RefusesBadArgumentsAndLeavesNoOutput) {
  qv::platform::ScopedMachine machine;
  const std::string out = machine.root() + "/out.qvr";
  const std::string in = std::string(QV_TEST_INPUT_DIR) + "/table.bin";
  struct Case {
    const char* name;
    std::string args;
  };
  const Case cases[] = {
      {"no resources", out},
      {"incomplete triple", out + " '#101' CTABLEBLOCK"},
      {"bad id", out + " '#0' CTABLEBLOCK " + in},
      {"id too large", out + " '#65536' CTABLEBLOCK " + in},
      {"missing input", out + " '#101' CTABLEBLOCK " + in + ".missing"},
      {"unwritable output", machine.root() + "/no/such/dir/out.qvr '#101' CTABLEBLOCK " + in},
      {"strings file missing", out + " --strings " + in + ".missing"},
      {"strings without file", out + " --strings"},
      {"string id too large", out + " --strings " + machine.writeFile("C:\\s1.txt", "65536 x\n")},
      {"string without text", out + " --strings " + machine.writeFile("C:\\s2.txt", "7\n")},
      {"string given twice", out + " --strings " + machine.writeFile("C:\\s3.txt", "7 a\n7 b\n")},
      {"unknown escape", out + " --strings " + machine.writeFile("C:\\s4.txt", "7 a\\qb\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(run(c.args), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(run(out + " '#101' CTABLEBLOCK " + in), 0);
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(Rescomp, StringTableLoadsFromTheModuleThatEmbedsIt) {
  qv::platform::ScopedMachine machine;
  HMODULE m = LoadLibraryA(QV_STRING_MODULE);
  ASSERT_NE(m, nullptr);
  struct Case {
    UINT id;
    std::u16string text;
  };
  const Case kCases[] = {{52, u"This functionality is not available while printer is busy."},
                         {87, u"Communication Not Available"},
                         {16, u"first of block 2"},
                         {1, u"tab\there\nand a line"},
                         {200, u"Gr\u00fc\u00dfe"}};
  for (const Case& c : kCases) {
    WCHAR buf[128];
    EXPECT_EQ(LoadStringW(m, c.id, buf, 128), static_cast<INT>(c.text.size()));
    EXPECT_EQ(std::u16string(buf), c.text);
  }
  WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(LoadStringW(m, 87, small, 5), 4) << "cut to the buffer, terminated";
  EXPECT_EQ(std::u16string(small), u"Comm");
  const WCHAR* inPlace = nullptr;
  EXPECT_EQ(LoadStringW(m, 87, reinterpret_cast<LPWSTR>(&inPlace), 0), 27);
  EXPECT_EQ(std::u16string(inPlace, 27), u"Communication Not Available");
  for (UINT missing : {0u, 53u, 17u, 300u, 70000u}) {
    WCHAR buf[8] = {u'x'};
    EXPECT_EQ(LoadStringW(m, missing, buf, 8), 0) << missing;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(buf[0], 0);
  }
  EXPECT_NE(FindResourceA(m, "LOGO", MAKEINTRESOURCEA(2)), nullptr) << "other resources ride along";
  WCHAR buf[8];
  EXPECT_EQ(LoadStringW(nullptr, 52, buf, 8), 0);
  EXPECT_EQ(FreeLibrary(m), TRUE);
  EXPECT_EQ(LoadStringW(m, 52, buf, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
