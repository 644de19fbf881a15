#include "masks/bit_transposer.h"
#include "masks/transpose_kernels.h"

namespace qv::formatter {

uint32_t EightRowTransposer::ColumnsWritten(uint16_t bitCount) const { return transpose::ColumnsFor<8>(bitCount); }

TransposeKernel eightRowTransposeKernel(KernelPath path) {
  return path == KernelPath::Reference ? &TransposeEightRowsReference : &transpose::TransposeRows<8>;
}

// Chosen once per call: a call covers a whole nozzle group of the swath.
bool EightRowTransposer::Transpose(const uint8_t* const rows[kRows], uint32_t, uint8_t* out, uint16_t firstByte,
                                   uint16_t stride, uint16_t bitCount, size_t outRoom) const {
  return eightRowTransposeKernel(kernelPath())(rows, out, firstByte, stride, bitCount, outRoom);
}

}  // namespace qv::formatter
