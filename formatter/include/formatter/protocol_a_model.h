// Printer constants of the protocol-A writer: one row per printer id, and the
// few values in which a model's own build differs. Carriage units throughout
// (4800 per inch; a command position is 32 units).
#pragma once

#include <array>
#include <cstdint>

#include "models/model.h"

namespace qv::formatter {

// Page-start values are chosen by media: size class 2, else size class 1,
// else type classes 2, 3 and 5, else standard.
enum PageStartMedia : int { kStandardMedia, kSizeClass1, kTypeClass235, kSizeClass2, kPageStartMediaRows };

struct PrinterConstants {
  int32_t carriageOffset;  // added to the left offset
  int32_t topConstant;     // added to the top offset
  int32_t rightService;
  int32_t leftService;
  int32_t travelWidth;
  int32_t columnReference;
  int32_t blackPhotoPenOffset;
  int32_t colourPenOffset;
  std::array<uint16_t, kPageStartMediaRows> pageStart1;
  std::array<uint16_t, kPageStartMediaRows> pageStart2;
  int32_t k1, k2, k3;       // bidirectional constants
  int32_t colourShift;      // h of the colour pen's alignment term
  int32_t shortMoveColour;  // R1 of a colour swath
  int32_t rampColour;       // ramp of a colour swath at ramp kind 1
};

enum class PrintModeSelectRule : uint8_t {
  Standard,              // printer id 1: 2 for size class 1 or type classes 2, 5
  TwoOnlyForSizeClass1,  // printer id 1: 2 only for size class 1
};

struct ProtocolAModel {
  ModelId model;
  PrinterConstants id0;  // printer ids 0 and 2
  PrinterConstants id1;
  PrintModeSelectRule modeSelect;
};

// The row of a protocol-A model; null for the other models.
const ProtocolAModel* protocolAModel(const ModelDescriptor& model);

// Printer ids 0, 1, 2; 3 is the second id of the printer with id 1.
const PrinterConstants& printerConstants(const ProtocolAModel& model, uint8_t printerId);

inline constexpr int32_t kHomePosition = 8192;
inline constexpr int32_t kPositionStep = 32;
inline constexpr int32_t kFastMoveDistance = 3600;

}  // namespace qv::formatter
