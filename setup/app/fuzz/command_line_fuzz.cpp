// The setup program's command line comes from whoever starts it. The input
// is a whole command line: its arguments are parsed as the program parses
// them, and every result must be one the program can act on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string_view arguments = ArgumentsAfterProgram(line);
  QV_FUZZ_CHECK(arguments.size() <= line.size());
  const SetupCommandLine parsed = ParseSetupCommandLine(arguments);
  QV_FUZZ_CHECK(parsed.mode == kModeInstall || parsed.mode == kModeUninstall || parsed.mode == kModeReinstall ||
                parsed.mode == kModeDeleteAll);
  if (parsed.destination) {
    const std::string& d = *parsed.destination;
    QV_FUZZ_CHECK(d.size() < kCommandLineBytes);
    if (!d.empty()) {
      for (char edge : {d.front(), d.back()}) QV_FUZZ_CHECK(edge != ' ' && edge != '\t' && edge != '"');
    }
  }
  return 0;
}
