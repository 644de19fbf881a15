// The main of a fuzz target built without libFuzzer: runs every file named on
// the command line, or found directly in a folder named there, through
// LLVMFuzzerTestOneInput once. A crash or sanitizer report is the failure; an
// empty or unreadable corpus fails too, so a seed generator that wrote
// nothing cannot pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool readFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Files of a folder in name order, so a failure names the same seed on every run.
bool collect(const fs::path& arg, std::vector<fs::path>& files) {
  std::error_code ec;
  if (!fs::is_directory(arg, ec)) {
    if (!fs::is_regular_file(arg, ec)) return false;
    files.push_back(arg);
    return true;
  }
  std::vector<fs::path> found;
  for (fs::directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) found.push_back(it->path());
  if (ec) return false;
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER-OR-FILE...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], files)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "%s: no seeds found\n", argv[0]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (const fs::path& f : files) {
    if (!readFile(f, bytes)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], f.c_str());
      return 1;
    }
    // Named first, so the last name before a crash report is the culprit.
    std::fprintf(stderr, "%s\n", f.c_str());
    // A copy of exactly the file's size, so a read past the end shows under the sanitizers.
    std::vector<uint8_t> input(bytes);
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
  }
  std::printf("%zu seeds replayed\n", files.size());
  return 0;
}
