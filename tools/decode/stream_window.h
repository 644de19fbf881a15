// The bytes of a stream as the protocol readers see them: a stream held in
// memory whole, or a file read in pieces into one buffer that is reused from
// piece to piece, so a reader of a long job holds the buffer and its page,
// never the job.
//
// A reader asks for the bytes of a unit once it knows they lie within
// size(); the pointer it gets stays good until its next request. The buffer
// grows only when one request is larger than it, so it stays as large as
// the largest unit the readers ask for at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/decoder.h"

namespace qv::decode {

class StreamWindow {
 public:
  explicit StreamWindow(std::span<const uint8_t> bytes) : data_(bytes.data()), held_(bytes.size()), size_(bytes.size()) {}
  // What one read of a file takes at least: large enough that the reads
  // cost little beside the decoding, small beside a page.
  static constexpr size_t kPieceBytes = size_t{1} << 20;

  // Reads `size` bytes of the open descriptor `fd` (not owned) from its
  // start, at least `pieceBytes` at a time (tests make it small).
  StreamWindow(int fd, size_t size, size_t pieceBytes = kPieceBytes);
  StreamWindow(const StreamWindow&) = delete;
  StreamWindow& operator=(const StreamWindow&) = delete;

  size_t size() const { return size_; }

  // The n bytes at `at`, which lie within size().
  const uint8_t* bytes(size_t at, size_t n) {
    if (at >= base_ && at - base_ <= held_ && n <= held_ - (at - base_)) return data_ + (at - base_);
    return load(at, n);
  }
  uint8_t operator[](size_t at) { return *bytes(at, 1); }
  std::span<const uint8_t> span(size_t at, size_t n) { return {bytes(at, n), n}; }

  // The first read of the file that failed: its bytes read as zeros, and the
  // reader's result must say so instead of its verdict.
  const std::optional<DecodeError>& readFault() const { return fault_; }

 private:
  const uint8_t* load(size_t at, size_t n);

  const uint8_t* data_ = nullptr;
  size_t base_ = 0;  // stream offset of data_[0]
  size_t held_ = 0;
  size_t size_ = 0;
  size_t piece_ = 0;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  std::optional<DecodeError> fault_;
};

// Reads `stream` as decodeStreamPages does: the one entry of every reader.
[[nodiscard]] DecodeResult decodeWindowPages(StreamWindow& stream, const DecodeSettings& settings,
                                             const PageSink& sink);

}  // namespace qv::decode
