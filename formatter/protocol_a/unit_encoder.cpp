#include "protocol_a/unit_encoder.h"

#include <cstring>

#include "protocol_a/protocol_a.h"
#include "global_memory.h"

namespace qv::formatter {
namespace pa = protocol_a;

UnitEncoder::~UnitEncoder() { close(); }

bool UnitEncoder::open(size_t capacity) {
  if (!buffer_) {
    capacity_ = capacity < kBufferBytes ? capacity : kBufferBytes;
    buffer_ = static_cast<uint8_t*>(globalAllocate(capacity_));
  }
  return buffer_ != nullptr;
}

void UnitEncoder::close() {
  globalRelease(buffer_);
  buffer_ = nullptr;
  length_ = 0;
}

void UnitEncoder::emit(const uint8_t* bytes, size_t n) {
  if (output_ && n) output_(context_, bytes, static_cast<DWORD>(n));
}

void UnitEncoder::flush() {
  if (!buffer_ || length_ == 0) return;
  emit(buffer_, length_);
  length_ = 0;
}

void UnitEncoder::put(const uint8_t* bytes, size_t n) {
  if (!buffer_) return;  // no document open: nothing can be written
  // A full buffer goes out early rather than overrunning.
  if (length_ + n > capacity_) flush();
  if (n > capacity_) {
    emit(bytes, n);
    return;
  }
  std::memcpy(buffer_ + length_, bytes, n);
  length_ += n;
}

void UnitEncoder::unit(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5) {
  uint8_t u[pa::kUnitBytes] = {pa::kEscape, command, p1, p2, p3, p4, p5, 0};
  u[pa::kChecksumByte] = pa::unitChecksum(u);
  put(u, sizeof u);
}

void UnitEncoder::unitWord(uint8_t command, uint8_t p1, uint16_t p23, uint16_t p45) {
  unit(command, p1, uint8_t(p23 >> 8), uint8_t(p23), uint8_t(p45 >> 8), uint8_t(p45));
}

void UnitEncoder::unitLong(uint8_t command, uint8_t p1, uint32_t p2345) {
  unit(command, p1, uint8_t(p2345 >> 24), uint8_t(p2345 >> 16), uint8_t(p2345 >> 8), uint8_t(p2345));
}

}  // namespace qv::formatter
