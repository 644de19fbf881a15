// The generated resident-program blocks, looked up by model.
#include "formatter/download_block.h"

#include <array>

namespace qv::formatter {
// Generated per model (tools/gen_download_block).
namespace download_blocks {
extern const uint8_t kd[];
extern const size_t kd_size;
extern const uint8_t kf[];
extern const size_t kf_size;
}  // namespace download_blocks

namespace {
struct BlockRow {
  ModelId model;
  const uint8_t* bytes;
  const size_t* size;
};
constexpr std::array<BlockRow, 2> kBlocks{{
    {ModelId::kd, download_blocks::kd, &download_blocks::kd_size},
    {ModelId::kf, download_blocks::kf, &download_blocks::kf_size},
}};
}  // namespace

std::span<const uint8_t> downloadBlock(const ModelDescriptor& model) {
  for (const BlockRow& row : kBlocks)
    if (row.model == model.id) return {row.bytes, *row.size};
  return {};
}

}  // namespace qv::formatter
