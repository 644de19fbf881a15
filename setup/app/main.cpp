// The setup program: without switches it runs its wizard; `setup /S`
// installs, `setup /S /R` reinstalls and `setup /S /U` uninstalls the
// product of the medium it is started from, without any window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "installer_app.h"

namespace {

void usage() {
  std::printf(
      "usage: setup [/S [/R | /U]] [/A DIR] [/L LANGUAGE] [/D]\n"
      "Installs the product of the medium it is started from; without switches\n"
      "its wizard asks what to do. A switch may start with '/' or '-', in either case.\n"
      "  /S            silent: no window; installs, or with /R or /U\n"
      "  /R            reinstalls the installed product\n"
      "  /U            uninstalls the installed product\n"
      "  /A DIR        installs into DIR (also /ADIR)\n"
      "  /L LANGUAGE   the language, by its identifier (decimal or 0x hexadecimal)\n"
      "  /D            deletes everything the product installed\n"
      "  --help, /?    this text\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Asked for help alone, it says what its switches are and starts nothing.
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "/?")) {
    usage();
    return 0;
  }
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
