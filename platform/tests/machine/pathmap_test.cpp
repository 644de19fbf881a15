// Windows paths onto the machine: case, separators, climbing out, other drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "platform/files.h"
#include "machine/machine.h"
#include "platform/machine/test_machine.h"

namespace qv::platform {
namespace {

TEST(PathMap, MapsWindowsPathsOntoDriveC) {
  ScopedMachine m;
  m.writeFile("C:\\windows\\jwcpcf.ini", "x");
  std::filesystem::create_directories(m.root() + "/drive_c/Program Files/QV");
  const std::string c = m.root() + "/drive_c";

  struct Case {
    const char* windows;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"C:\\WINDOWS\\JWCPCF.INI", c + "/windows/jwcpcf.ini"},      // every component by case
      {"c:/Windows/jwcpcf.ini", c + "/windows/jwcpcf.ini"},        // forward slashes, lower drive
      {"C:\\windows/./JwcPcf.ini", c + "/windows/jwcpcf.ini"},     // mixed separators, "."
      {"c:/moncore.out", c + "/moncore.out"},                      // missing file keeps its spelling
      {"C:\\WINDOWS\\New\\Trace.OUT", c + "/windows/New/Trace.OUT"},  // missing folder too
      {"C:\\PROGRAM FILES\\qv\\", c + "/Program Files/QV"},        // trailing separator
      {"C:\\windows\\..\\windows\\jwcpcf.ini", c + "/windows/jwcpcf.ini"},
      {"C:\\", c},
      {"C:\\..\\secret", std::nullopt},                            // climbs out of C:
      {"C:\\windows\\..\\..\\machine.db", std::nullopt},
      {"D:\\data\\file", std::nullopt},                            // other drives
      {"z:/x", std::nullopt},
      {"relative/path.txt", "relative/path.txt"},                  // host paths unchanged
      {"/tmp/x.bin", "/tmp/x.bin"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.windows);
    EXPECT_EQ(toHostPath(k.windows), k.host);
  }
}

TEST(PathMap, TestMachineIsPrivateAndRestoresTheRootBefore) {
  std::optional<std::string> outer;
  {
    ScopedMachine a;
    outer = a.root();
    {
      ScopedMachine b;
      EXPECT_EQ(machineRoot(), b.root());
      setMachineRoot(b.root() + "/nested");
      struct stat st {};
      ASSERT_EQ(::stat((b.root() + "/nested").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_TRUE(std::filesystem::is_directory(b.root() + "/nested/drive_c"));
      // A root made beforehand keeps its mode: its folder may be others' too.
      for (const mode_t mode : {mode_t{0755}, mode_t{01777}}) {
        const std::string open = b.root() + "/open" + std::to_string(mode);
        ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(open.c_str(), mode), 0);
        setMachineRoot(open);
        ASSERT_EQ(::stat(open.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(::stat((open + "/drive_c").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the machine's own folder";
      }
    }
    EXPECT_EQ(machineRoot(), *outer);
  }
  EXPECT_FALSE(std::filesystem::exists(*outer));
}

TEST(Files, OpenFileMapsWindowsPaths) {
  ScopedMachine m;
  std::FILE* f = openFile("c:/moncore.out", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("trace", f);
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(m.root() + "/drive_c/moncore.out"));

  f = openFile("C:\\MONCORE.OUT", "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  EXPECT_EQ(openFile("D:\\x.out", "w"), nullptr);
  EXPECT_EQ(openFile("C:\\..\\x.out", "w"), nullptr);
  EXPECT_EQ(openFile("C:\\no\\such\\folder\\x.out", "w"), nullptr);  // parents are not created
}

}  // namespace
}  // namespace qv::platform
