// The UI profile of each model (models.def, QV_UI rows).
#pragma once

#include "models/model.h"
#include "models/ui_tables.h"

namespace qv {

const UiRules& uiRules(ModelId id);

}  // namespace qv
