// The paper sizes qvprint offers: each a size the core's paper-size table
// names, with its public devmode code and its dimensions on the 300-dpi grid.
// A model offers those its media-size table gives a code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "models/model.h"

namespace qv::picture {

struct PaperSize {
  std::string_view name;   // as --paper takes it
  uint32_t coreIndex;      // the core's paper-size index
  int16_t devmodeCode;     // dmPaperSize
  uint32_t width, height;  // portrait, in 1/300 in
};

std::span<const PaperSize> paperSizes();
const PaperSize& letterPaper();
// Nothing when the model's media tables do not know the size.
const PaperSize* findPaper(const ModelDescriptor& model, std::string_view name);
// "letter, a4, ..." for the model.
std::string paperNames(const ModelDescriptor& model);

}  // namespace qv::picture
