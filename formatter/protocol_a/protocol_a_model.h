// The protocol-A writer's view of the per-model rows in models/: the row of a
// model and the constants of a printer id, and the carriage facts common to
// every printer id.
#pragma once

#include <cstdint>

#include "models/model.h"
#include "models/protocol_a_row.h"

namespace qv::formatter {

// The row of a protocol-A model; null for the other models.
const ProtocolARow* protocolAModel(const ModelDescriptor& model);

// Printer ids 0, 1, 2; 3 is the second id of the printer with id 1; any other
// id prints as 0.
const ProtocolAPrinterRow& printerConstants(const ProtocolARow& model, uint8_t printerId);

inline constexpr int32_t kHomePosition = 8192;
inline constexpr int32_t kPositionStep = 32;
inline constexpr int32_t kFastMoveDistance = 3600;

}  // namespace qv::formatter
