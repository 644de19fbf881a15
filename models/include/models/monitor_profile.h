// The language monitor's rules of each model (models.def, QV_LMON rows).
#pragma once

#include "models/model.h"
#include "models/monitor_tables.h"

namespace qv {

const MonitorRules& monitorRules(ModelId id);

}  // namespace qv
