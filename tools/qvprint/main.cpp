// qvprint: prints image files on a model's printer into a command stream.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "qvprint_app.h"

int main(int argc, char** argv) {
  // A reader that goes away (a closed pipe) is a write failure to report,
  // not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  qv::qvprint::RunContext context;
  context.showProgress = ::isatty(STDERR_FILENO) == 1;
  return qv::qvprint::runQvprint(args, std::cout, std::cerr, context);
}
