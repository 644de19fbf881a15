// Writing a seed corpus: one file per seed in the folder a seed generator is
// given. Generators are build steps, so any failure ends them with a message
// and a non-zero status, which fails the build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fuzz {

class SeedWriter {
 public:
  // argv[1] is the folder; it must exist.
  SeedWriter(int argc, char** argv) {
    if (argc != 2) {
      std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argc > 0 ? argv[0] : "seed-generator");
      std::exit(2);
    }
    folder_ = argv[1];
  }

  void write(std::string_view name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder_ + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
      std::exit(1);
    }
    ++count_;
  }
  void write(std::string_view name, std::string_view text) {
    write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  int finish() const {
    if (count_ == 0) {
      std::fprintf(stderr, "no seeds written to %s\n", folder_.c_str());
      return 1;
    }
    return 0;
  }

 private:
  std::string folder_;
  int count_ = 0;
};

}  // namespace qv::fuzz
