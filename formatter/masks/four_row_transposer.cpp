#include "masks/bit_transposer.h"
#include "masks/transpose_kernels.h"

namespace qv::formatter {

uint32_t FourRowTransposer::ColumnsWritten(uint16_t bitCount) const { return transpose::ColumnsFor<4>(bitCount); }

TransposeKernel fourRowTransposeKernel(KernelPath path) {
  return path == KernelPath::Reference ? &TransposeFourRowsReference : &transpose::TransposeRows<4>;
}

// Keeps pixels 0, 2, 4 and 6 of each byte; chosen once per call.
bool FourRowTransposer::Transpose(const uint8_t* const rows[kRows], uint32_t, uint8_t* out, uint16_t firstByte,
                                  uint16_t stride, uint16_t bitCount, size_t outRoom) const {
  return fourRowTransposeKernel(kernelPath())(rows, out, firstByte, stride, bitCount, outRoom);
}

}  // namespace qv::formatter
