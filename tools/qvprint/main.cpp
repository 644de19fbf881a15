// qvprint: prints image files on a model's printer into a command stream.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/machine/database_exit.h"
#include "qvprint_app.h"

int main(int argc, char** argv) {
  // A reader that goes away (a closed pipe) is a write failure to report,
  // not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  // A run is over in a second and the next comes at once: its database
  // writes are made durable without being copied into the database.
  qv::platform::db::keepLogAtExit();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  qv::qvprint::RunContext context;
  context.showProgress = ::isatty(STDERR_FILENO) == 1;
  return qv::qvprint::runQvprint(args, std::cout, std::cerr, context);
}
