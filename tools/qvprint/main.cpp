// qvprint: prints image files on a model's printer into a command-stream file.
#include <iostream>
#include <string>
#include <vector>

#include "qvprint_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qv::qvprint::runQvprint(args, std::cout, std::cerr);
}
