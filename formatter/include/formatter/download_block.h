// The resident-program block that a protocol-A document carries right after
// its start-of-document unit. Its content is model data of ours, generated at
// build time (tools/gen_download_block); the layout lets a reader skip and
// check it:
//
//   offset  size    content
//   0       2       1B 5F        escape introducing a resident program
//   2       2       model letters ("kd", "kf")
//   4       4       body length n, big-endian (block size − 12)
//   8       n       body
//   8 + n   4       32-bit sum of the body bytes, big-endian
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "models/model.h"

namespace qv::formatter {

// The size of the protocol-A writer's block: the download-block bytes of the
// kd and kf rows of the model table (a test holds the two together).
inline constexpr size_t kDownloadBlockBytes = 65668;
inline constexpr uint8_t kDownloadBlockEscape[2] = {0x1B, 0x5F};
inline constexpr size_t kDownloadBlockHeaderBytes = 8;
inline constexpr size_t kDownloadBlockTrailerBytes = 4;

// The model's block (model.downloadBlockBytes long); empty for a model without one.
std::span<const uint8_t> downloadBlock(const ModelDescriptor& model);
// The generated block of a formatter, by the model it is built from.
std::span<const uint8_t> generatedDownloadBlock(ModelId formatterModel);

}  // namespace qv::formatter
