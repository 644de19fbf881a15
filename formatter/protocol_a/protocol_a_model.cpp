// The protocol-A rows as the writer and the decoder look them up.
#include "formatter/protocol_a_model.h"

namespace qv::formatter {

const ProtocolAModel* protocolAModel(const ModelDescriptor& model) { return protocolARow(model.id); }

const PrinterConstants& printerConstants(const ProtocolAModel& model, uint8_t printerId) {
  return model.forPrinterId(printerId);
}

}  // namespace qv::formatter
