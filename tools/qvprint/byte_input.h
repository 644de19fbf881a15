// The bytes of an image, read front to back through a small buffer: from a
// file (never held whole) or from memory (tests, fuzzing). Both know how
// many bytes are left, so a reader can check that a header's promise can be
// kept before it sets anything up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "expected.h"

namespace qv::qvprint {

class ByteInput {
 public:
  // A regular file, opened for reading; the message names the path.
  static Expected<std::unique_ptr<ByteInput>> openFile(const std::string& path);
  // Bytes that must outlive the input.
  static std::unique_ptr<ByteInput> fromMemory(std::span<const uint8_t> bytes);
  ~ByteInput();
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  // Up to `count` bytes; fewer only at the end of the data or on a read error.
  size_t read(uint8_t* out, size_t count);
  // Passes over `count` bytes without handing them out; a file seeks past
  // what is not already buffered. False when the data ends first.
  bool skip(uint64_t count);
  // The next byte, or -1 at the end.
  int get() {
    if (pos_ == end_ && !refill()) return -1;
    return *pos_++;
  }
  int peek() {
    if (pos_ == end_ && !refill()) return -1;
    return *pos_;
  }
  // Bytes not read yet.
  uint64_t remaining() const {
    const uint64_t used = consumed_ + static_cast<uint64_t>(pos_ - begin_);
    return used < size_ ? size_ - used : 0;
  }
  // Set when the file could not be read (as against ending).
  const std::string& failure() const { return failure_; }

 private:
  ByteInput() = default;
  bool refill();

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  const uint8_t* begin_ = nullptr;  // the bytes in hand
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t consumed_ = 0;  // bytes before begin_
  uint64_t size_ = 0;
  std::string failure_;
};

}  // namespace qv::qvprint
