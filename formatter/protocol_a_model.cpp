// Printer constants of the protocol-A models.
#include "formatter/protocol_a_model.h"

namespace qv::formatter {
namespace {

constexpr PrinterConstants kIds02{-40,   5,     62908, 13024, 54718, 10140, 3024, 3024,
                                  {300, 400, 400, 650}, {443, 460, 445, 460},
                                  15,    12,    12,    -4,    7488,  3744};
constexpr PrinterConstants kId1{56,    36,    66848, 14496, 58684, 12077, 4240, 4240,
                                {440, 500, 500, 650}, {417, 430, 430, 437},
                                16,    10,    8,     5,     6272,  3136};
// Model kd's own build starts the page differently on printer id 1.
constexpr PrinterConstants kKdId1{56,    36,    66848, 14496, 58684, 12077, 4240, 4240,
                                  {350, 400, 400, 600}, {417, 422, 422, 432},
                                  16,    10,    8,     5,     6272,  3136};

constexpr std::array<ProtocolAModel, 2> kModels{{
    {ModelId::kd, kIds02, kKdId1, PrintModeSelectRule::TwoOnlyForSizeClass1},
    {ModelId::kf, kIds02, kId1, PrintModeSelectRule::Standard},
}};

}  // namespace

const ProtocolAModel* protocolAModel(const ModelDescriptor& model) {
  for (const ProtocolAModel& row : kModels)
    if (row.model == model.id) return &row;
  return nullptr;
}

const PrinterConstants& printerConstants(const ProtocolAModel& model, uint8_t printerId) {
  return printerId == 1 || printerId == 3 ? model.id1 : model.id0;
}

}  // namespace qv::formatter
