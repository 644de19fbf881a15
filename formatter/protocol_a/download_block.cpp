// The generated resident-program blocks, looked up by model: a model carries
// the block of the formatter built under its name.
#include "formatter/download_block.h"

namespace qv::formatter {

std::span<const uint8_t> downloadBlock(const ModelDescriptor& model) {
  const std::span<const uint8_t> block = generatedDownloadBlock(model.formatterModel);
  // A block of another size than the table's would shift every command after it.
  return block.size() == model.downloadBlockBytes ? block : std::span<const uint8_t>{};
}

}  // namespace qv::formatter
