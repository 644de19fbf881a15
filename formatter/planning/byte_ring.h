// A ring of equal row buffers carved from one block of global memory. Every
// buffer has margin bytes on each side, so a row handed out may grow into its
// margins when it is shifted or merged.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace qv::formatter {

class ByteRing {
 public:
  ByteRing() = default;
  ByteRing(const ByteRing&) = delete;
  ByteRing& operator=(const ByteRing&) = delete;
  ~ByteRing() { Free(); }

  // Makes room for rows buffers of width bytes plus the margins. The block is
  // kept when it is large enough; otherwise it is replaced. False, with every
  // field zeroed, when no block can be had.
  bool Configure(WORD width, WORD rows, WORD margin);
  // Hands out the next buffer (pointer margin bytes in), zeroed over its width
  // and both margins.
  BYTE* NextRow();
  // As NextRow, but zeroes only the first used bytes of the width and the
  // margins: enough for a row that will never be read beyond used + margin.
  BYTE* NextRow(WORD used);
  // Forgets the block without freeing it (its owner moved it elsewhere).
  void Clear();
  void Free();

  WORD Width() const { return width_; }
  WORD Rows() const { return rows_; }
  WORD Margin() const { return margin_; }
  DWORD Capacity() const { return capacity_; }
  bool HasBuffers() const { return base_ != nullptr && rows_ != 0; }

 private:
  BYTE* base_ = nullptr;
  WORD margin_ = 0;
  WORD width_ = 0;
  WORD rows_ = 0;
  DWORD capacity_ = 0;
  BYTE* end_ = nullptr;
  BYTE* next_ = nullptr;
};

}  // namespace qv::formatter
