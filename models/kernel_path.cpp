#include "models/kernel_path.h"

#include <cstdlib>
#include <cstring>

namespace qv {

KernelPath kernelPathFor(const char* value) {
  return value != nullptr && std::strcmp(value, "1") == 0 ? KernelPath::Reference : KernelPath::Fast;
}

KernelPath kernelPath() {
  // Read once: a page must not switch forms half way through.
  static const KernelPath path = kernelPathFor(std::getenv(kReferenceKernelsVariable));
  return path;
}

}  // namespace qv
