// The setup program: without switches it runs its wizard; `setup /S`
// installs, `setup /S /R` reinstalls and `setup /S /U` uninstalls the
// product of the medium it is started from, without any window.
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "installer_app.h"

int main(int argc, char** argv) {
  // Started by another program of the machine, the whole command line is
  // given as that program wrote it, quotes included; from a shell, the
  // arguments are joined again.
  std::string arguments;
  if (const char* line = std::getenv("QV_COMMAND_LINE"); line && *line) {
    arguments = std::string(ArgumentsAfterProgram(line));
  } else {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) arguments += ' ';
      arguments += argv[i];
    }
  }
  CInstallerApp app;
  app.SetArguments(std::move(arguments));
  return AfxWinMain(app);
}
