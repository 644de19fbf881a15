#include "byte_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qv::qvprint {
namespace {

constexpr size_t kReadBufferBytes = 256 * 1024;

}  // namespace

Expected<std::unique_ptr<ByteInput>> ByteInput::openFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return Error{path + ": cannot read image: no such file"};
  if (!fs::is_regular_file(st)) return Error{path + ": cannot read image: not a regular file"};
  std::unique_ptr<ByteInput> in(new ByteInput);
  in->file_ = std::fopen(path.c_str(), "rb");
  if (!in->file_) return Error{path + ": cannot read image: " + std::strerror(errno)};
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return Error{path + ": cannot read image: " + ec.message()};
  in->size_ = size;
  in->buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kReadBufferBytes, std::max<uint64_t>(size, 1))));
  in->begin_ = in->pos_ = in->end_ = in->buffer_.data();
  return in;
}

std::unique_ptr<ByteInput> ByteInput::fromMemory(std::span<const uint8_t> bytes) {
  std::unique_ptr<ByteInput> in(new ByteInput);
  in->size_ = bytes.size();
  in->begin_ = in->pos_ = bytes.data();
  in->end_ = bytes.data() + bytes.size();
  return in;
}

ByteInput::~ByteInput() {
  if (file_) std::fclose(file_);
}

bool ByteInput::refill() {
  if (!file_ || !failure_.empty()) return false;
  consumed_ += static_cast<uint64_t>(end_ - begin_);
  const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got == 0 && std::ferror(file_)) failure_ = std::string("read failed: ") + std::strerror(errno);
  begin_ = pos_ = buffer_.data();
  end_ = begin_ + got;
  // A file that shrank while being read ends here, whatever its size said.
  if (got == 0) size_ = consumed_;
  return got != 0;
}

size_t ByteInput::read(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (pos_ == end_) {
      // Large reads skip the buffer.
      if (file_ && failure_.empty() && count - done >= buffer_.size()) {
        consumed_ += static_cast<uint64_t>(end_ - begin_);
        begin_ = pos_ = end_ = buffer_.data();
        const size_t got = std::fread(out + done, 1, count - done, file_);
        consumed_ += got;
        done += got;
        if (got == 0) {
          if (std::ferror(file_)) failure_ = std::string("read failed: ") + std::strerror(errno);
          size_ = consumed_;
          break;
        }
        continue;
      }
      if (!refill()) break;
    }
    const size_t n = std::min(count - done, static_cast<size_t>(end_ - pos_));
    std::memcpy(out + done, pos_, n);
    pos_ += n;
    done += n;
  }
  return done;
}

bool ByteInput::skip(uint64_t count) {
  const auto buffered = static_cast<uint64_t>(end_ - pos_);
  if (count <= buffered) {
    pos_ += count;
    return true;
  }
  if (!file_ || !failure_.empty() || count > remaining()) {
    pos_ = end_;
    return false;
  }
  // What lies beyond the buffer is never read: a large chunk costs one seek.
  const uint64_t beyond = count - buffered;
  if (std::fseek(file_, static_cast<long>(beyond), SEEK_CUR) != 0) {
    failure_ = std::string("seek failed: ") + std::strerror(errno);
    return false;
  }
  consumed_ += static_cast<uint64_t>(end_ - begin_) + beyond;
  begin_ = pos_ = end_ = buffer_.data();
  return true;
}

}  // namespace qv::qvprint
