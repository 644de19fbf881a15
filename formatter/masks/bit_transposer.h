// Bit transposers: turn eight raster rows (pixels along the row, leftmost in
// the most significant bit) into nozzle-major bytes, one byte per pixel column
// with row i in bit i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "models/kernel_path.h"

namespace qv::formatter {

class BitTransposer {
 public:
  static constexpr int kRows = 8;

  virtual ~BitTransposer() = default;
  // rows: the eight rows of one nozzle group, each read from byte firstByte on.
  // Output column k goes to out[k * stride]. bitCount counts output columns;
  // it is rounded up to whole input bytes, so up to 7 (four-row: 3) columns
  // past it are written too: the swath buffer's margins hold them. outRoom is
  // the bytes writable from out; a call that would pass it is a caller fault
  // (asserted) and is cut short at the last whole column that fits.
  // Returns true when any byte read was non-zero; bitCount 0 writes nothing
  // and returns false.
  virtual bool Transpose(const uint8_t* const rows[kRows], uint32_t reserved, uint8_t* out, uint16_t firstByte,
                         uint16_t stride, uint16_t bitCount, size_t outRoom) const = 0;
  // Output columns a call with bitCount writes (whole input bytes).
  virtual uint32_t ColumnsWritten(uint16_t bitCount) const = 0;
  virtual void Reserved(uint32_t, uint32_t) {}
};

// One output column per pixel: byte c of every row gives columns 8c .. 8c + 7.
class EightRowTransposer final : public BitTransposer {
 public:
  bool Transpose(const uint8_t* const rows[kRows], uint32_t reserved, uint8_t* out, uint16_t firstByte,
                 uint16_t stride, uint16_t bitCount, size_t outRoom) const override;
  uint32_t ColumnsWritten(uint16_t bitCount) const override;
};

// Half the horizontal resolution: byte c of every row gives columns 4c .. 4c + 3
// from its pixels 0, 2, 4 and 6; pixels 1, 3, 5 and 7 are dropped (but still
// make the result true).
class FourRowTransposer final : public BitTransposer {
 public:
  bool Transpose(const uint8_t* const rows[kRows], uint32_t reserved, uint8_t* out, uint16_t firstByte,
                 uint16_t stride, uint16_t bitCount, size_t outRoom) const override;
  uint32_t ColumnsWritten(uint16_t bitCount) const override;
};

// Plain bit-by-bit forms that the fast kernels must match exactly.
bool TransposeEightRowsReference(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out,
                                 uint16_t firstByte, uint16_t stride, uint16_t bitCount, size_t outRoom);
bool TransposeFourRowsReference(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out,
                                uint16_t firstByte, uint16_t stride, uint16_t bitCount, size_t outRoom);

// The kernel each transposer runs on a kernel path: the gathering one, or on
// the reference path the bit-by-bit form. Transpose takes the process's path.
using TransposeKernel = bool (*)(const uint8_t* const rows[BitTransposer::kRows], uint8_t* out, uint16_t firstByte,
                                 uint16_t stride, uint16_t bitCount, size_t outRoom);
TransposeKernel eightRowTransposeKernel(KernelPath path);
TransposeKernel fourRowTransposeKernel(KernelPath path);

}  // namespace qv::formatter
