#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace qv::qvprint::test {

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device rd;
  for (;;) {
    path_ = (fs::temp_directory_path() / ("qvprint-test-" + std::to_string(rd()))).string();
    std::error_code ec;
    if (fs::create_directory(path_, ec)) break;
    if (ec) std::abort();
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv::qvprint::test
