// The printer facts of the protocol-A writer of models kd and kf, by printer
// id: where the carriage stops and turns, where the pens sit, where a page
// starts, and the bidirectional constants. Carriage units throughout (4800 per
// inch; a command position is 32 units).
#pragma once

#include <array>
#include <cstdint>

#include "models/model.h"

namespace qv {

// The printer ids a family-A printer reports. Id 3 is the second id of the
// printer with id 1 and prints as it.
enum PrinterIdA : uint8_t {
  kPrinterIdBase = 0,
  kPrinterIdAltSteps = 1,   // its own step pairs, the special 1200-dpi mode, no joined pages
  kPrinterIdLongBlack = 2,  // the whole black pen on photo documents
  kPrinterIdAltStepsAlias = 3,
};

// Page-start values are chosen by media: size class 2, else size class 1,
// else type classes 2, 3 and 5, else standard.
enum PageStartMedia : int { kStandardMedia, kSizeClass1, kTypeClass235, kSizeClass2, kPageStartMediaRows };

struct ProtocolAPrinterRow {
  int32_t carriageOffset;       // added to the page's left offset
  int32_t topConstant;          // added to the page's top offset
  int32_t rightService;         // carriage position of the colour wipe
  int32_t leftService;          // carriage position of the service station and the black wipe
  int32_t travelWidth;          // right limit = home + travel width
  int32_t columnReference;      // column origin = home + column reference
  int32_t blackPhotoPenOffset;  // black and photo pens, from the column origin
  int32_t colourPenOffset;      // colour pen, subtracted from the column origin
  std::array<uint16_t, kPageStartMediaRows> pageStart1;
  std::array<uint16_t, kPageStartMediaRows> pageStart2;  // base, before advance and top offset
  int32_t k1, k2, k3;           // bidirectional constants
  int32_t colourShift;          // h of the colour pen's alignment term
  int32_t shortMoveColour;      // shortest medium-speed move of a colour swath
  int32_t rampColour;           // ramp of a colour swath at ramp kind 1
};

// How the print-mode select value 2 is chosen for printer id 1.
enum class PrintModeSelectRule : uint8_t {
  Standard,              // 2 for size class 1 or type classes 2, 5
  TwoOnlyForSizeClass1,  // 2 only for size class 1
};

struct ProtocolARow {
  ModelId model;
  ProtocolAPrinterRow base;      // printer id 0
  ProtocolAPrinterRow longBlack; // printer id 2
  ProtocolAPrinterRow altSteps;  // printer ids 1 and 3
  PrintModeSelectRule modeSelect;

  // Ids the writer has no row for print as id 0.
  const ProtocolAPrinterRow& forPrinterId(uint8_t printerId) const {
    switch (printerId) {
      case PrinterIdA::kPrinterIdAltSteps: case PrinterIdA::kPrinterIdAltStepsAlias: return altSteps;
      case PrinterIdA::kPrinterIdLongBlack: return longBlack;
      default: return base;
    }
  }
};

// The row of a protocol-A model; null for the other models.
const ProtocolARow* protocolARow(ModelId model);

}  // namespace qv
