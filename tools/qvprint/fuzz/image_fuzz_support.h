// What both image fuzz targets do with an input: open it as their format and
// read every row, as qvprint would, until the end or the first failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_reader.h"

namespace qv::qvprint::fuzz {

template <class Open>
void readAllRows(const uint8_t* data, size_t size, Open open) {
  Expected<std::unique_ptr<ImageSource>> source = open(ByteInput::fromMemory({data, size}), "fuzz input");
  if (!source) return;
  std::vector<uint8_t> row(size_t{(*source)->width()} * 3);
  for (uint32_t y = 0; y < (*source)->height(); ++y)
    if (!(*source)->readRow(row.data())) return;
}

}  // namespace qv::qvprint::fuzz
