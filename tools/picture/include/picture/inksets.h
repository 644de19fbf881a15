// The ink sets a model prints with, by the names --inkset takes: those its
// colour tables convert to and its cartridge slots can hold. Each is named
// for the inks of its colour data, so model rh's set of black and colour
// cartridges is "seven".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/model.h"

namespace qv::picture {

struct InksetChoice {
  std::string_view name;
  uint32_t code;  // the core's ink set: the cartridge combination
};

std::vector<InksetChoice> inksetsOf(const ModelDescriptor& model);
// Nothing when the model does not print with the ink set.
std::optional<InksetChoice> findInkset(const ModelDescriptor& model, std::string_view name);
// The name of a core ink set on the model, whether or not its slots hold it;
// empty for a code its colour tables do not know.
std::string_view inksetName(const ModelDescriptor& model, uint32_t code);
// "black, cmy, cmyk" for the model.
std::string inksetNames(const ModelDescriptor& model, const char* separator = ", ");

}  // namespace qv::picture
