// rescomp: containers it writes load through the platform, and bad
// arguments are refused without leaving an output behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/modules.h"
#include "platform/test_machine.h"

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(run(c.args), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(run(out + " '#101' CTABLEBLOCK " + in), 0);
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
