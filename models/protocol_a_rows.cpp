// The protocol-A rows of models kd and kf.
#include "models/protocol_a_row.h"

namespace qv {
namespace {

constexpr ProtocolAPrinterRow kBaseRow{
    .carriageOffset = -40,
    .topConstant = 5,
    .rightService = 62908,
    .leftService = 13024,
    .travelWidth = 54718,
    .columnReference = 10140,
    .blackPhotoPenOffset = 3024,
    .colourPenOffset = 3024,
    .pageStart1 = {300, 400, 400, 650},
    .pageStart2 = {443, 460, 445, 460},
    .k1 = 15,
    .k2 = 12,
    .k3 = 12,
    .colourShift = -4,
    .shortMoveColour = 7488,
    .rampColour = 3744,
};

// Printer id 2 sits its carriage 65 units further right than id 0.
constexpr ProtocolAPrinterRow kLongBlackRow = [] {
  ProtocolAPrinterRow row = kBaseRow;
  row.carriageOffset = 25;
  return row;
}();

constexpr ProtocolAPrinterRow kAltStepsRow{
    .carriageOffset = 56,
    .topConstant = 36,
    .rightService = 66848,
    .leftService = 14496,
    .travelWidth = 58684,
    .columnReference = 12077,
    .blackPhotoPenOffset = 4240,
    .colourPenOffset = 4240,
    .pageStart1 = {440, 500, 500, 650},
    .pageStart2 = {417, 430, 430, 437},
    .k1 = 16,
    .k2 = 10,
    .k3 = 8,
    .colourShift = 5,
    .shortMoveColour = 6272,
    .rampColour = 3136,
};

// Model kd's own build starts the page differently on printer id 1.
constexpr ProtocolAPrinterRow kKdAltStepsRow = [] {
  ProtocolAPrinterRow row = kAltStepsRow;
  row.pageStart1 = {350, 400, 400, 600};
  row.pageStart2 = {417, 422, 422, 432};
  return row;
}();

constexpr ProtocolARow kRows[] = {
    {.model = ModelId::kd,
     .base = kBaseRow,
     .longBlack = kLongBlackRow,
     .altSteps = kKdAltStepsRow,
     .modeSelect = PrintModeSelectRule::TwoOnlyForSizeClass1},
    {.model = ModelId::kf,
     .base = kBaseRow,
     .longBlack = kLongBlackRow,
     .altSteps = kAltStepsRow,
     .modeSelect = PrintModeSelectRule::Standard},
};

}  // namespace

const ProtocolARow* protocolARow(ModelId model) {
  for (const ProtocolARow& row : kRows)
    if (row.model == model) return &row;
  return nullptr;
}

}  // namespace qv
