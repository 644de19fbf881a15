// The command line of a generator whose output is checked in:
//   <tool> OUT.cpp           writes the generated source
//   <tool> --check FILE.cpp  fails when FILE.cpp differs from what it would write
// The check is a test, so a frozen copy cannot drift from its generator.
#pragma once

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace qv::tools {

template <typename Generate>
int frozenSourceMain(int argc, char** argv, const char* tool, Generate generate) {
  try {
    const std::string text = generate();
    if (argc == 3 && std::string(argv[1]) == "--check") {
      std::ifstream in(argv[2], std::ios::binary);
      std::stringstream frozen;
      frozen << in.rdbuf();
      if (!in || frozen.str() != text) {
        std::cerr << argv[2] << " differs from the generator's output; regenerate it\n";
        return 1;
      }
      return 0;
    }
    if (argc != 2) {
      std::cerr << "usage: " << tool << " <out.cpp> | --check <file.cpp>\n";
      return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::cerr << "cannot write " << argv[1] << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << tool << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace qv::tools
