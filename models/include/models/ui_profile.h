// The UI profile of each model (models.def, QV_UI rows).
#pragma once

#include <cstdint>
#include <optional>

#include "models/model.h"
#include "models/ui_tables.h"

namespace qv {

const UiRules& uiRules(ModelId id);
// The cartridges that print a core ink set on the model; nothing when its
// slots take no pair for it or the set is none of the core's.
std::optional<CartridgePair> cartridgesForInkset(const ModelDescriptor& model, uint32_t inkset);

}  // namespace qv
