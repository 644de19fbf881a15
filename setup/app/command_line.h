// The setup program's command line: switches led by '/' or '-', the first
// letter naming the switch, the rest its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

enum SetupMode : int {
  kModeNone = 0,
  kModeInstall = 1,
  kModeUninstall = 2,
  kModeReinstall = 3,
  kModeReinstallLocal = 4,
  kModeReinstallCd = 5,
  kModeDeleteAll = 6,
};

// The command line is copied into a buffer of this size, NUL included.
inline constexpr size_t kCommandLineBytes = 16384;

struct SetupCommandLine {
  int mode = kModeInstall;  // the last mode switch, else install
  bool silent = false;
  std::optional<std::string> destination;  // the last /A, trimmed of blanks, tabs and quotes
  std::optional<WORD> language;            // the last /L
};

// Splits at every '/' and '-' outside double quotes: a quoted value
// ("/A\"C:\\Printer-Drivers\"") is one token, while unquoted text is cut at
// each separator as the switches have always been read. Unknown switches
// are ignored; text beyond kCommandLineBytes - 1 bytes is dropped.
SetupCommandLine ParseSetupCommandLine(std::string_view arguments);

// The text after the program's path of a whole command line: a quoted path
// ends at its closing quote, an unquoted one at the first blank; the blanks
// before the arguments are dropped.
std::string_view ArgumentsAfterProgram(std::string_view commandLine);
