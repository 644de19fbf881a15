// The protocol-A command buffer: checksummed 8-byte units (drawn in
// formatter/protocol_a.h) collected in one buffer and written in one output
// call at the writer's flush points, and the blocks that bypass the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "command_writer.h"

namespace qv::formatter {

class UnitEncoder {
 public:
  static constexpr size_t kBufferBytes = 70000;

  UnitEncoder() = default;
  ~UnitEncoder();
  UnitEncoder(const UnitEncoder&) = delete;
  UnitEncoder& operator=(const UnitEncoder&) = delete;

  // Allocates the buffer once, of `capacity` bytes (at most kBufferBytes);
  // false when the heap refuses.
  bool open(size_t capacity = kBufferBytes);
  // Frees the buffer; anything still in it is dropped.
  void close();
  bool isOpen() const { return buffer_ != nullptr; }

  // Every later write leaves through this function and context.
  void setOutput(void* context, DV_OUTPUT_FN output) {
    context_ = context;
    output_ = output;
  }
  void setContext(void* context) { context_ = context; }

  // One unit: escape, command, p1..p5, checksum. Without an open buffer
  // nothing is written.
  void unit(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5);
  // p2..p3 and p4..p5 as big-endian 16-bit numbers.
  void unitWord(uint8_t command, uint8_t p1, uint16_t p23, uint16_t p45);
  // p2..p5 as one big-endian 32-bit number.
  void unitLong(uint8_t command, uint8_t p1, uint32_t p2345);
  // Bytes that follow a unit into the buffer; a full buffer goes out first,
  // a block larger than the buffer goes out on its own.
  void put(const uint8_t* bytes, size_t n);
  // Writes the buffered units in one output call and empties the buffer.
  void flush();
  // A block written straight to the output, past the buffer.
  void emit(const uint8_t* bytes, size_t n);

 private:
  DV_OUTPUT_FN output_ = nullptr;
  void* context_ = nullptr;
  uint8_t* buffer_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = kBufferBytes;
};

}  // namespace qv::formatter
