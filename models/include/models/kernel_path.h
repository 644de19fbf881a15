// Which form of the hot kernels runs: the fast one (vector lanes, AVX2, mask
// coding, gathers) or the plain reference it must match bit for bit. CI runs
// every test both ways, so a fault in either form shows as a difference.
#pragma once

#include <cstdint>

namespace qv {

enum class KernelPath : uint8_t { Fast, Reference };

// The environment variable that forces every kernel to its reference.
inline constexpr const char* kReferenceKernelsVariable = "QV_REFERENCE_KERNELS";

// How a value of that variable reads: "1" forces the references; anything
// else, or no value at all, leaves the fast kernels.
KernelPath kernelPathFor(const char* value);

// The process's path, read from the environment once, at the first call.
// Kernels consult it where they choose their instance (once per page or
// pass), never per pixel.
KernelPath kernelPath();
inline bool referenceKernelsForced() { return kernelPath() == KernelPath::Reference; }

}  // namespace qv
