// The protocol-A rows as the writer and the decoder look them up.
#include "protocol_a/protocol_a_model.h"

namespace qv::formatter {

const ProtocolARow* protocolAModel(const ModelDescriptor& model) { return protocolARow(model.id); }

const ProtocolAPrinterRow& printerConstants(const ProtocolARow& model, uint8_t printerId) {
  return model.forPrinterId(printerId);
}

}  // namespace qv::formatter
