#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qv::qvprint {
namespace {

namespace fs = std::filesystem;

constexpr int kPartialNameAttempts = 16;

std::string randomSuffix() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device rd;
  std::string s;
  for (int i = 0; i < 8; ++i) s += kHex[rd() % 16];
  return s;
}

}  // namespace

Expected<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return Error{"empty output file name"};
  if (fs::is_directory(path, ec)) return Error{path + ": is a directory"};
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec))
    return Error{path + ": cannot write: directory " + parent.string() + " does not exist"};
  std::unique_ptr<OutputFile> out(new OutputFile);
  out->path_ = path;
  for (int attempt = 0; attempt < kPartialNameAttempts && !out->file_; ++attempt) {
    out->partial_ = path + ".part-" + randomSuffix();
    // "x": never reuse or clobber an existing file.
    out->file_ = std::fopen(out->partial_.c_str(), "wbx");
    if (!out->file_ && errno != EEXIST) return Error{out->partial_ + ": cannot create: " + std::strerror(errno)};
  }
  if (!out->file_) return Error{path + ": cannot create a partial file beside it"};
  return out;
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!committed_ && !partial_.empty()) {
    std::error_code ec;
    fs::remove(partial_, ec);
  }
}

bool OutputFile::write(const void* data, size_t bytes) {
  if (!failure_.empty() || !file_) return false;
  if (bytes == 0) return true;
  if (std::fwrite(data, 1, bytes, file_) != bytes) {
    failure_ = partial_ + ": write failed: " + std::strerror(errno);
    return false;
  }
  written_ += bytes;
  return true;
}

Status OutputFile::commit() {
  if (committed_) return {};
  if (!file_) return Error{path_ + ": already closed"};
  if (failure_.empty() && std::fflush(file_) != 0) failure_ = partial_ + ": write failed: " + std::strerror(errno);
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (failure_.empty() && closed != 0) failure_ = partial_ + ": write failed: " + std::strerror(errno);
  if (!failure_.empty()) return Error{failure_};
  std::error_code ec;
  fs::rename(partial_, path_, ec);
  if (ec) return Error{path_ + ": cannot move " + partial_ + " into place: " + ec.message()};
  committed_ = true;
  return {};
}

}  // namespace qv::qvprint
