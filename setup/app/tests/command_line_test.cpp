// The setup program's command line: switches, values and the quoting that
// keeps a destination with '-' in one piece.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "command_line.h"

namespace {

TEST(SetupCommandLine, SwitchesAndValues) {
  struct Case {
    const char* arguments;
    int mode;
    bool silent;
    const char* destination;  // null: none given
    int language;             // -1: none given
  };
  const Case cases[] = {
      {"", kModeInstall, false, nullptr, -1},
      {"/S", kModeInstall, true, nullptr, -1},
      {"-s -u", kModeUninstall, true, nullptr, -1},
      {"/S/U/R", kModeReinstall, true, nullptr, -1},  // the last mode switch counts
      {"/d", kModeDeleteAll, false, nullptr, -1},
      {"/X /Y", kModeInstall, false, nullptr, -1},
      {"/AC:\\Printer", kModeInstall, false, "C:\\Printer", -1},
      // Unquoted, the destination is cut at '-' and "Drivers" reads as /D.
      {"/AC:\\Printer-Drivers", kModeDeleteAll, false, "C:\\Printer", -1},
      // Quoted, it is one value.
      {"/A\"C:\\Printer-Drivers\"", kModeInstall, false, "C:\\Printer-Drivers", -1},
      {"/S /A \"C:\\Program Files\\Q-P\" -U", kModeUninstall, true, "C:\\Program Files\\Q-P", -1},
      // An open quote runs to the end.
      {"/A\"C:\\x -D /S", kModeInstall, false, "C:\\x -D /S", -1},
      {"/L0x0407", kModeInstall, false, nullptr, 0x0407},
      {"/L \"1031\" /S", kModeInstall, true, nullptr, 1031},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SetupCommandLine parsed = ParseSetupCommandLine(c.arguments);
    EXPECT_EQ(parsed.mode, c.mode);
    EXPECT_EQ(parsed.silent, c.silent);
    EXPECT_EQ(parsed.destination.has_value(), c.destination != nullptr);
    if (c.destination && parsed.destination) {
      EXPECT_EQ(*parsed.destination, c.destination);
    }
    EXPECT_EQ(parsed.language.has_value(), c.language >= 0);
    if (c.language >= 0 && parsed.language) {
      EXPECT_EQ(*parsed.language, c.language);
    }
  }
  // Text beyond the 16 KB buffer is not read.
  const std::string longLine = "/A" + std::string(kCommandLineBytes, 'x') + " /S";
  EXPECT_FALSE(ParseSetupCommandLine(longLine).silent);
}

TEST(SetupCommandLine, ArgumentsFollowTheProgramPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"D:\\Setup.exe\" /S /U", "/S /U"},
      {"\"C:\\Program Files\\Q\\Setup.exe\"/S", "/S"},
      {"D:\\Setup.exe \t /S", "/S"},
      {"\"D:\\Setup.exe", ""},
      {"setup", ""},
      {"", ""},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(ArgumentsAfterProgram(line), want) << line;
}

}  // namespace
