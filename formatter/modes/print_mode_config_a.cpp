#include "modes/print_mode_config_a.h"

#include <algorithm>

#include "masks/mask_factory.h"
#include "global_memory.h"
#include "models/nozzle_tables_a.h"

namespace qv::formatter {

namespace {

constexpr int32_t kAnyCode = -1;
constexpr uint16_t kNoStepIndex = 0xFFFF;
// A borderless page's bottom edge starts this many rows before the page
// limit, rounded down to the alignment; its top edge ends at kTopEdgeRows.
constexpr int64_t kBottomEdgeRows = 192;
constexpr int64_t kBottomEdgeAlign = 32;
constexpr uint32_t kTopEdgeRows = 575;
// The nozzle windows of a borderless page's first swath, and the nozzles kept
// at the bottom edge.
constexpr uint16_t kTopColourFirst = 32;
constexpr uint16_t kTopBlackFirst = 160;
constexpr uint16_t kTopPhotoFirst = 32;
constexpr uint16_t kBottomKeptNozzles = 32;
constexpr uint8_t kVerticalCentre = 7;
constexpr uint8_t kVerticalMax = 14;

// Which slots a mode table creates masks for.
constexpr uint8_t Slot(PrintModeConfigA::MaskSlot s) { return static_cast<uint8_t>(1u << s); }
constexpr uint8_t kSlotsAll = 0xFF & ~Slot(PrintModeConfigA::kSlotIdle);
constexpr uint8_t kSlots300 = kSlotsAll & ~Slot(PrintModeConfigA::kSlotSecondPlane);
constexpr uint8_t kSlotsFine = kSlots300 & ~Slot(PrintModeConfigA::kSlotBlackAlt);

// Sub-row printed by each swath in turn, each on two successive swaths.
constexpr uint8_t kShift1[] = {0};
constexpr uint8_t kShift2[] = {0, 0, 1, 1};
constexpr uint8_t kShift4[] = {0, 0, 1, 1, 2, 2, 3, 3};
constexpr uint8_t kShift8[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};

int32_t PenOfPass(char c) {
  switch (c) {
    case 'C': return kPenColour;
    case 'P': return kPenPhoto;
    default: return kPenBlack;
  }
}

bool IsSixColour(int32_t code) { return code == kModeSixColour || code == kModeSixColour2Bit; }

}  // namespace

// One row of a mode table. Mask codes by slot: colour groups 0/1/2, second
// plane, photo, idle, black main, black alternate. Directions: 0 alternating,
// 1 or 2 fixed.
struct PrintModeConfigA::ModeRow {
  int32_t code;              // kAnyCode: code 10 and every code without a row
  int8_t photo;              // -1 any document, 0 not photo, 1 photo
  int8_t longBlackId;        // -1 any printer, 0 not printer id 2, 1 printer id 2
  uint16_t steps[2];         // steps[1] 0: one step per cycle
  uint16_t stepsAltId[2];    // printer id 1; 0: as steps
  uint16_t borderlessStep;   // 0: as steps
  uint16_t edgeSteps[2];
  const char* passes;        // C colour, K black, P photo
  const char* edgePasses;    // null: as passes
  uint8_t singlePass;
  uint8_t masks[kMaskSlots];
  int8_t colourDirection, blackDirection, photoDirection;
  uint8_t colourPlanes, secondPlanes;
};

namespace {

// Rows: code, document, printer, steps, steps of printer id 1, borderless step,
// edge steps, pass cycle, edge pass cycle, single pass, mask codes by slot,
// colour / black / photo direction, colour / second pen planes.
using Row = PrintModeConfigA::ModeRow;

constexpr Row kModes300[] = {
    {kModeCmy, -1, -1, {64, 0}, {}, 0, {32, 32}, "C", nullptr, 1, {}, 0, 0, 1, 3, 0},
    {kModeCmyk, -1, -1, {64, 0}, {}, 0, {64, 64}, "CK", nullptr, 1, {}, 0, 0, 1, 3, 1},
    {kModeSixColour, -1, -1, {64, 0}, {}, 0, {32, 32}, "CP", nullptr, 1, {}, 0, 0, 0, 3, 3},
    {kAnyCode, -1, -1, {208, 0}, {}, 0, {32, 32}, "K", nullptr, 1, {}, 0, 0, 1, 0, 1},
};

constexpr Row kModes600[] = {
    {kModeBlack, 0, -1, {208, 0}, {}, 192, {32, 32}, "K", nullptr, 1, {}, 2, 0, 1, 0, 1},
    {kModeBlack, 1, 1, {208, 0}, {}, 64, {10, 10}, "K", nullptr, 1, {}, 2, 0, 1, 0, 1},
    {kModeBlack, 1, 0, {68, 0}, {}, 64, {10, 10}, "K", nullptr, 0, {0, 0, 0, 0, 0, 0, 2, 0}, 2, 0, 1, 0, 1},
    {kModeCmy, 0, -1, {64, 0}, {}, 0, {32, 32}, "C", nullptr, 1, {}, 2, 0, 1, 3, 0},
    {kModeCmy, 1, -1, {32, 0}, {}, 0, {16, 16}, "C", nullptr, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 2, 0, 1, 3, 0},
    {kModeCmyk, 0, -1, {64, 0}, {}, 0, {64, 64}, "CK", nullptr, 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, 0, 1, 3, 1},
    {kModeCmyk, 1, -1, {32, 0}, {}, 0, {32, 32}, "CK", nullptr, 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 3, 1},
    {kModeCmy2Bit, 0, -1, {64, 0}, {}, 0, {32, 32}, "C", nullptr, 1, {}, 2, 0, 1, 6, 0},
    {kModeCmy2Bit, 1, -1, {32, 0}, {}, 0, {16, 16}, "C", nullptr, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 2, 0, 1, 6, 0},
    {kModeCmyk2Bit, 0, -1, {64, 0}, {}, 0, {64, 64}, "CK", nullptr, 1, {0, 0, 0, 0, 0, 0, 2, 0}, 2, 0, 1, 6, 1},
    {kModeCmyk2Bit, 1, -1, {32, 0}, {}, 0, {32, 32}, "CK", nullptr, 0, {1, 1, 1, 0, 0, 0, 2, 1}, 2, 1, 1, 6, 1},
    {kModeSixColour, 0, -1, {64, 0}, {}, 0, {32, 32}, "CP", nullptr, 1, {}, 2, 0, 1, 3, 3},
    {kModeSixColour, 1, -1, {32, 0}, {}, 0, {16, 16}, "CP", nullptr, 0, {1, 1, 1, 0, 1, 0, 0, 0}, 2, 0, 1, 3, 3},
    {kModeSixColour2Bit, -1, -1, {32, 0}, {}, 0, {16, 16}, "CP", nullptr, 0, {1, 1, 1, 0, 1, 0, 0, 0}, 2, 0, 1, 6, 3},
    // Codes without a row take code 10's rows.
    {kAnyCode, 0, -1, {208, 0}, {}, 192, {32, 32}, "K", nullptr, 1, {}, 2, 0, 1, 0, 1},
    {kAnyCode, 1, 1, {208, 0}, {}, 64, {10, 10}, "K", nullptr, 1, {}, 2, 0, 1, 0, 1},
    {kAnyCode, 1, 0, {68, 0}, {}, 64, {10, 10}, "K", nullptr, 0, {0, 0, 0, 0, 0, 0, 2, 0}, 2, 0, 1, 0, 1},
};

// Media-type classes 1 to 3.
constexpr Row kModes600Media[] = {
    {kModeCmy, -1, -1, {32, 0}, {}, 0, {16, 16}, "C", nullptr, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 2, 1, 1, 3, 0},
    {kModeCmyk, -1, -1, {32, 0}, {}, 0, {32, 32}, "CK", nullptr, 0, {1, 1, 1, 0, 0, 0, 2, 1}, 0, 1, 1, 3, 1},
    {kModeCmy2Bit, -1, -1, {32, 0}, {}, 0, {16, 16}, "C", nullptr, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 0, 1, 1, 6, 0},
    {kModeCmyk2Bit, -1, -1, {32, 0}, {}, 0, {32, 32}, "CK", nullptr, 0, {1, 1, 1, 0, 0, 0, 2, 1}, 0, 1, 1, 6, 1},
    {kModeSixColour, -1, -1, {32, 0}, {}, 0, {16, 16}, "CP", nullptr, 0, {1, 1, 1, 0, 1, 0, 0, 0}, 2, 1, 1, 3, 3},
    {kModeSixColour2Bit, -1, -1, {20, 0}, {}, 0, {10, 10}, "CP", nullptr, 0, {2, 2, 2, 9, 2, 0, 0, 0}, 2, 1, 1, 6, 3},
    {kAnyCode, -1, -1, {68, 0}, {}, 64, {10, 10}, "K", nullptr, 0, {0, 0, 0, 0, 0, 0, 2, 0}, 0, 0, 1, 0, 1},
};

constexpr Row kModes1200[] = {
    {kModeCmy, -1, -1, {29, 35}, {31, 33}, 0, {15, 17}, "C", nullptr, 0, {}, 0, 0, 1, 3, 0},
    {kModeCmyk, -1, -1, {29, 35}, {31, 33}, 0, {31, 33}, "CCCK", "CKCK", 0, {}, 0, 1, 1, 3, 1},
    {kModeSixColour, -1, -1, {29, 35}, {31, 33}, 0, {15, 17}, "CP", nullptr, 0, {}, 2, 0, 1, 3, 3},
    {kAnyCode, -1, -1, {93, 99}, {95, 97}, 0, {15, 17}, "K", nullptr, 0, {}, 0, 0, 1, 0, 1},
};

constexpr Row kModes2400[] = {
    {kModeCmy, -1, -1, {13, 19}, {15, 17}, 0, {7, 9}, "C", nullptr, 0, {}, 0, 0, 1, 3, 0},
    {kModeCmyk, -1, -1, {13, 19}, {15, 17}, 0, {15, 17}, "CCCK", "CKCK", 0, {}, 0, 1, 1, 3, 1},
    {kModeSixColour, -1, -1, {13, 19}, {15, 17}, 0, {7, 9}, "CP", nullptr, 0, {}, 2, 0, 1, 3, 3},
    {kAnyCode, -1, -1, {45, 51}, {47, 49}, 0, {7, 9}, "K", nullptr, 0, {}, 0, 1, 1, 0, 1},
};

constexpr Row kModes4800[] = {
    {kModeCmy, -1, -1, {7, 9}, {}, 0, {3, 5}, "C", nullptr, 0, {}, 2, 0, 1, 3, 0},
    {kModeCmyk, -1, -1, {7, 9}, {}, 0, {7, 9}, "CCCK", "CKCK", 0, {}, 2, 1, 1, 3, 1},
    {kModeSixColour, -1, -1, {7, 9}, {}, 0, {3, 5}, "CP", nullptr, 0, {}, 2, 0, 1, 3, 3},
    {kAnyCode, -1, -1, {23, 25}, {}, 0, {3, 5}, "K", nullptr, 0, {}, 0, 1, 1, 0, 1},
};

// Resolution code 10, whatever the print-mode code; black and photo print in
// direction 1 on every page. A black-only page passes the black pen: with the
// colour pass alone its rows would never print.
constexpr Row kModesSpecial1200[] = {
    {kModeBlack, -1, -1, {31, 33}, {}, 0, {15, 17}, "K", nullptr, 1, {}, 0, 1, 1, 3, 0},
    {kAnyCode, -1, -1, {31, 33}, {}, 0, {15, 17}, "C", nullptr, 1, {}, 0, 1, 1, 3, 0},
};

template <size_t N>
const Row& SelectRow(const Row (&rows)[N], int32_t code, bool photo, uint8_t printerId) {
  const auto matches = [&](const Row& r, bool anyCode) {
    if (anyCode ? r.code != kAnyCode : r.code != code) return false;
    if (r.photo >= 0 && (r.photo == 1) != photo) return false;
    if (r.longBlackId >= 0 && (r.longBlackId == 1) != (printerId == kPrinterIdLongBlack)) return false;
    return true;
  };
  for (const Row& r : rows)
    if (matches(r, false)) return r;
  for (const Row& r : rows)
    if (matches(r, true)) return r;
  return rows[N - 1];
}

// Pen settings per print-mode code once the pens are built.
struct PenUse {
  uint8_t enabled, altOffset, planes;
};
struct ModePens {
  int32_t code;
  PenUse colour, second;
};
constexpr ModePens kModePens[] = {
    {kModeCmy, {1, 1, 3}, {0, 1, 0}},          {kModeCmyk, {1, 1, 3}, {1, 1, 1}},
    {kModeCmy2Bit, {1, 2, 6}, {0, 1, 0}},      {kModeCmyk2Bit, {1, 2, 6}, {1, 1, 1}},
    {kModeSixColour, {1, 1, 3}, {1, 1, 3}},    {kModeSixColour2Bit, {1, 2, 6}, {1, 1, 3}},
    {kAnyCode, {0, 1, 0}, {1, 1, 1}},
};

const ModePens& PensFor(int32_t code) {
  for (const ModePens& m : kModePens)
    if (m.code == code) return m;
  return kModePens[std::size(kModePens) - 1];
}

}  // namespace

PrintModeConfigA::PrintModeConfigA() {
  for (int32_t& pen : passPens_) pen = kPenColour;
}

PrintModeConfigA::~PrintModeConfigA() {
  DeleteMasks();
  globalDelete(colourPen_);
  globalDelete(secondPen_);
  globalDelete(transposer_);
}

void PrintModeConfigA::DeleteMasks() {
  for (int s = 0; s < kMaskSlots; ++s) {
    DeletePassMask(masks_[s]);
    masks_[s] = nullptr;
  }
}

PassMask* PrintModeConfigA::CreateMask(uint16_t maskCode) const {
  switch (maskCode) {
    case kMaskChecker: return NewPassMask(MaskKind::Checker);
    case kMaskDiagonal3: return NewPassMask(MaskKind::Diagonal3);
    case kMaskDiagonal4: return NewPassMask(MaskKind::Diagonal4);
    case kMaskDiagonal6: return NewPassMask(MaskKind::Diagonal6);
    case kMaskDense3: return NewPassMask(MaskKind::Dense3);
    case kMaskAltChecker: return NewPassMask(MaskKind::AltChecker);
    case kMaskDirectionalDiagonal3: return NewPassMask(MaskKind::DirectionalDiagonal3);
    default: return NewPassMask(MaskKind::Full);
  }
}

int32_t PrintModeConfigA::TableResolution() const {
  switch (resolutionCode_) {
    case kRes300:
    case kRes600:
    case kRes1200:
    case kRes2400:
    case kRes4800:
    case kResSpecial1200: return resolutionCode_;
    default: return kRes300;
  }
}

const uint8_t* PrintModeConfigA::GetShiftTable(int32_t penKind) const {
  return penKind == kPenBlack ? blackShift_ : colourShift_;
}

uint16_t PrintModeConfigA::GetShiftTableLength(int32_t penKind) const {
  return penKind == kPenBlack ? blackShiftLength_ : colourShiftLength_;
}

uint16_t PrintModeConfigA::GetNozzleCount(int32_t resolutionCode, int32_t penKind) const {
  if (penKind != kPenBlack) return head_a::kColourNozzles;
  return head_a::BlackActiveNozzles(resolutionCode, printModeCode_, borderless_ != 0);
}

void PrintModeConfigA::GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const {
  if (penKind == kPenColour || penKind == kPenPhoto) {
    for (int c = 0; c < head_a::kColourGroups; ++c) out[c] = head_a::kColourGroupOffsets[c];
    return;
  }
  out[0] = head_a::BlackRowOffset(TableResolution(), printModeCode_, borderless_ != 0);
}

void PrintModeConfigA::GetPens(PenDescriptor* out[2]) const {
  out[0] = colourPen_;
  out[1] = secondPen_;
}

PassMask* PrintModeConfigA::GetMask(int32_t penKind, uint16_t colourGroup) const {
  switch (penKind) {
    case kPenColour: return masks_[colourGroup == 0 ? kSlotColour0 : colourGroup == 1 ? kSlotColour1 : kSlotColour2];
    case kPenPhoto: return masks_[kSlotPhoto];
    case kPenBlack: return masks_[altBlackMask_ ? kSlotBlackAlt : kSlotBlackMain];
    default: return masks_[kSlotBlackAlt];
  }
}

uint16_t PrintModeConfigA::GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const {
  uint16_t plane = static_cast<uint16_t>(pen.PlanesPerColour() * colour);
  if ((line & 1u) && pen.State() == 2) plane = static_cast<uint16_t>(plane + pen.AltOffset());
  return plane;
}

// Family A folds a six-colour two-bit swath only when the colour pen printed
// it: the photo pen's three planes are not bit pairs.
bool PrintModeConfigA::FoldsSwathCounters(int32_t penKind) const {
  return printModeCode_ != kModeSixColour2Bit || penKind == kPenColour;
}

int32_t PrintModeConfigA::ChooseDirection(int32_t penKind) {
  int32_t d;
  if (penKind == kPenPhoto) {
    d = photoDirection_ ? 1 : (lastDirection_ == 2 ? 1 : 2);
  } else {
    const int32_t mode = penKind == kPenColour ? colourDirection_ : blackDirection_;
    d = mode == 0 ? (lastDirection_ == 2 ? 1 : 2) : mode == 1 ? 1 : 2;
  }
  lastDirection_ = d;
  return d;
}

uint16_t PrintModeConfigA::GetSwathStep() const {
  return overrideFlag_ ? overrideValue_ : static_cast<uint16_t>(swathHeight_);
}

int32_t PrintModeConfigA::GetPassPen() const {
  const int i = passIndex_ < kMaxPasses ? passIndex_ : 0;
  const bool edge = borderless_ && (edgeState_ == kEdgeInsideBottom || edgeState_ == kEdgeBottomEntered);
  return edge ? edgePassPens_[i] : passPens_[i];
}

bool PrintModeConfigA::IsEdgeStepping() const {
  return edgeState_ == kEdgeInsideBottom || edgeState_ == kEdgeBottomEntered || edgePhase_ == kPhaseTop;
}

uint16_t PrintModeConfigA::NextPass() {
  // Before the first page set-up there is no cycle to wrap in.
  if (passCycle_ == 0) {
    passIndex_ = 0;
    return 0;
  }
  const uint16_t next = static_cast<uint16_t>(passIndex_ + 1);
  passIndex_ = next >= passCycle_ ? 0 : next;
  return next;
}

bool PrintModeConfigA::IsBottomEdge(uint32_t line) const {
  return borderless_ && hasBottomEdge_ && line != kBeforeFirstLine && static_cast<int64_t>(line) > bottomEdge_;
}

bool PrintModeConfigA::IsTopEdge(uint32_t line) const {
  return borderless_ && (line < topEdge_ || line == kBeforeFirstLine);
}

uint16_t PrintModeConfigA::TakeStep(uint32_t line) {
  ++stepIndex_;
  // Before the first page set-up there are no steps.
  if (stepCycle_ == 0) return 0;
  const int j = stepIndex_ % stepCycle_;
  const uint16_t step = static_cast<uint16_t>(steps_[j]);
  const uint16_t edgeStep = edgeSteps_[j % 2];
  if (IsBottomEdge(line)) {
    if (edgeState_ == kEdgeNone) {
      edgeState_ = kEdgeBottomEntered;
      return step;
    }
    return edgeState_ == kEdgeBottomEntered ? step : edgeStep;
  }
  if (IsTopEdge(line)) {
    edgePhase_ = kPhaseTop;
    return edgeStep;
  }
  edgeState_ = kEdgeNone;
  edgePhase_ = kPhaseMiddle;
  return (TableResolution() == kRes300 && overrideFlag_) ? overrideValue_ : step;
}

void PrintModeConfigA::SetPenWindow(PenDescriptor* pen, uint16_t first, uint16_t last) {
  if (!pen) return;
  pen->SetFirstNozzle(first);
  pen->SetLastNozzle(last);
}

uint16_t PrintModeConfigA::PrepareNextSwath(uint32_t line) {
  if (stepCycle_ == 0) return 0;
  const int j = static_cast<uint16_t>(stepIndex_ + 1) % stepCycle_;
  const uint16_t step = static_cast<uint16_t>(steps_[j]);
  const uint16_t edgeStep = edgeSteps_[j % 2];
  const int32_t r = TableResolution();
  const uint16_t d = (r == kRes1200 || r == kRes2400 || r == kRes4800 || r == kResSpecial1200) ? 2 : 1;
  PenDescriptor* pens[2] = {colourPen_, secondPen_};

  const bool edgeModes = borderless_ && printModeCode_ != kModeCmyk && printModeCode_ != kModeCmyk2Bit;
  if (edgeModes && IsBottomEdge(line)) {
    edgePhase_ = kPhaseMiddle;
    if (edgeState_ == kEdgeNone) {
      edgeState_ = kEdgeBottomEntered;
      return step;
    }
    if (edgeState_ == kEdgeBottomEntered) {
      edgeState_ = kEdgeInsideBottom;
      return edgeStep;
    }
    // Inside the bottom edge the window shrinks towards its last nozzles.
    const uint16_t h = static_cast<uint16_t>(edgeStep / d);
    for (PenDescriptor* pen : pens) {
      if (!pen) continue;
      const int32_t first = pen->FirstNozzle() + h;
      const int32_t floor = pen->LastNozzle() - kBottomKeptNozzles;
      pen->SetFirstNozzle(static_cast<uint16_t>(first < floor ? first : floor));
    }
    return edgeStep;
  }
  if (edgeModes && IsTopEdge(line)) {
    edgeState_ = kEdgeNone;
    if (edgePhase_ == kPhasePageStart) {
      edgePhase_ = kPhaseTop;
      SetPenWindow(colourPen_, kTopColourFirst, head_a::kColourNozzles - 1);
      if (secondPen_)
        secondPen_->SetFirstNozzle(secondPen_->Kind() == kPenPhoto ? kTopPhotoFirst : kTopBlackFirst);
    }
    // The window opens upwards by the step as the paper comes in.
    const uint16_t h = static_cast<uint16_t>(edgeStep / d);
    for (PenDescriptor* pen : pens) {
      if (!pen) continue;
      const int32_t first = pen->FirstNozzle() - h;
      pen->SetFirstNozzle(static_cast<uint16_t>(first > 0 ? first : 0));
    }
    return edgeStep;
  }
  edgeState_ = kEdgeNone;
  edgePhase_ = kPhaseMiddle;
  if (borderless_) {
    SetPenWindow(colourPen_, 0, static_cast<uint16_t>(GetNozzleCount(r, kPenColour) - 1));
    if (secondPen_) SetPenWindow(secondPen_, 0, static_cast<uint16_t>(GetNozzleCount(r, secondPen_->Kind()) - 1));
  }
  return (r == kRes300 && overrideFlag_) ? overrideValue_ : step;
}

bool PrintModeConfigA::SetStepOverride(int32_t, uint16_t step) {
  overrideFlag_ = 0;
  const bool below = static_cast<int32_t>(step) < swathHeight_;
  if (TableResolution() == kRes300 && step != 0 && below) {
    overrideValue_ = step;
    overrideFlag_ = 1;
    return false;
  }
  return below;
}

void PrintModeConfigA::SetShiftTables(const uint8_t* table, uint16_t length) {
  std::copy(table, table + length, colourShift_);
  std::copy(table, table + length, blackShift_);
  colourShiftLength_ = blackShiftLength_ = length;
}

void PrintModeConfigA::ApplyModeRow(const ModeRow& row, const uint8_t* shift, uint16_t shiftLength) {
  stepIndex_ = kNoStepIndex;
  altBlackMask_ = 0;
  for (int s = 0; s < kMaskSlots; ++s) maskCodes_[s] = row.masks[s];

  const bool altSteps = printerId_ == kPrinterIdAltSteps && row.stepsAltId[0] != 0;
  const uint16_t* steps = altSteps ? row.stepsAltId : row.steps;
  stepCycle_ = steps[1] ? 2 : 1;
  steps_[0] = (borderless_ && row.borderlessStep) ? row.borderlessStep : steps[0];
  steps_[1] = steps[1];
  swathHeight_ = steps_[0] + steps_[1];
  edgeSteps_[0] = row.edgeSteps[0];
  edgeSteps_[1] = row.edgeSteps[1];

  const char* edge = row.edgePasses ? row.edgePasses : row.passes;
  passCycle_ = 0;
  for (const char* p = row.passes; *p && passCycle_ < kMaxPasses; ++p, ++passCycle_) {
    passPens_[passCycle_] = PenOfPass(*p);
    edgePassPens_[passCycle_] = PenOfPass(edge[passCycle_]);
  }
  singlePass_ = row.singlePass;
  colourDirection_ = row.colourDirection;
  blackDirection_ = row.blackDirection;
  photoDirection_ = row.photoDirection;
  colourPlanes_ = row.colourPlanes;
  secondPlanes_ = row.secondPlanes;
  SetShiftTables(shift, shiftLength);
}

bool PrintModeConfigA::CreateMasks(uint8_t slotsToCreate) {
  bool ok = true;
  for (int s = 0; s < kMaskSlots; ++s) {
    if (!(slotsToCreate & (1u << s))) continue;
    masks_[s] = CreateMask(maskCodes_[s]);
    if (!masks_[s]) ok = false;
  }
  if (borderless_) {
    blackDirection_ = 1;
    photoDirection_ = 1;
  }
  return ok;
}

bool PrintModeConfigA::SetupModes300() {
  ApplyModeRow(SelectRow(kModes300, printModeCode_, false, printerId_), kShift1, std::size(kShift1));
  return CreateMasks(kSlots300);
}

bool PrintModeConfigA::SetupModes600() {
  const bool photo = documentTypeClass_ == kDocumentPhoto;
  ApplyModeRow(SelectRow(kModes600, printModeCode_, photo, printerId_), kShift1, std::size(kShift1));
  return CreateMasks(kSlotsAll);
}

bool PrintModeConfigA::SetupModes600Media() {
  ApplyModeRow(SelectRow(kModes600Media, printModeCode_, false, printerId_), kShift1, std::size(kShift1));
  return CreateMasks(kSlotsAll);
}

bool PrintModeConfigA::SetupModes1200() {
  ApplyModeRow(SelectRow(kModes1200, printModeCode_, false, printerId_), kShift2, std::size(kShift2));
  return CreateMasks(kSlotsFine);
}

bool PrintModeConfigA::SetupModes2400() {
  ApplyModeRow(SelectRow(kModes2400, printModeCode_, false, printerId_), kShift4, std::size(kShift4));
  return CreateMasks(kSlotsFine);
}

bool PrintModeConfigA::SetupModes4800() {
  ApplyModeRow(SelectRow(kModes4800, printModeCode_, false, printerId_), kShift8, std::size(kShift8));
  return CreateMasks(kSlotsFine);
}

bool PrintModeConfigA::SetupModesSpecial1200() {
  // Both pens get the two-sub-row table: every ring of this resolution splits its rows in two.
  ApplyModeRow(SelectRow(kModesSpecial1200, printModeCode_, false, printerId_), kShift2, std::size(kShift2));
  const bool ok = CreateMasks(kSlotsFine);
  blackDirection_ = 1;
  photoDirection_ = 1;
  colourDirection_ = borderless_ ? 1 : 0;
  return ok;
}

void PrintModeConfigA::FillResolutionInfo(uint16_t b) {
  switch (TableResolution()) {
    case kRes600: resolution_ = {600, 600, 600, 600, 600, 600, b, 4, 600, b, 0, 8, 1}; break;
    case kRes1200:
      resolution_ = {1200, 1200, 1200, 1200, 600, 600, b, 4, 600, static_cast<uint16_t>(b / 2), 0, 4, 2};
      break;
    case kRes2400:
      resolution_ = {2400, 1200, 2400, 1200, 600, 600, b, 4, 600, static_cast<uint16_t>(b / 4), 0, 2, 4};
      break;
    case kRes4800:
      resolution_ = {4800, 1200, 4800, 1200, 600, 600, b, 4, 600, static_cast<uint16_t>(b / 8), 0, 1, 8};
      break;
    case kResSpecial1200: {
      // The two plane groups are joined side by side with a fixed overlap.
      const auto wide = static_cast<uint16_t>(b + 538);
      resolution_ = {1200, 1200, 600, 1200, 600, 600, wide, 4, 869, static_cast<uint16_t>(wide / 2), 0, 4, 2};
      break;
    }
    default: resolution_ = {300, 300, 300, 600, 300, 600, b, 4, 300, b, 0, 8, 1}; break;
  }
}

void PrintModeConfigA::GetResolutionInfo(ResolutionInfo& out) const { CopyResolutionInfo(resolution_, out); }

bool PrintModeConfigA::SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass,
                                 int32_t printModeCode, uint32_t pageLines, uint16_t lineBytes, uint8_t borderless,
                                 uint32_t, uint32_t) {
  DeleteMasks();
  mediaTypeClass_ = mediaTypeClass;
  resolutionCode_ = resolutionCode;
  documentTypeClass_ = documentTypeClass;
  printModeCode_ = printModeCode;
  pageLines_ = pageLines;
  borderless_ = borderless ? 1 : 0;
  passIndex_ = 0;
  // A step override belongs to the page whose rings it was computed from.
  overrideFlag_ = 0;
  overrideValue_ = 0;
  carriage_ = {1200, 4800, 2, static_cast<uint16_t>(IsSixColour(printModeCode) ? 24 : 26), 1};

  if (!transposer_) transposer_ = globalNew<EightRowTransposer>();

  const int32_t r = TableResolution();
  bool masksOk;
  switch (r) {
    case kRes600:
      masksOk = (mediaTypeClass >= 1 && mediaTypeClass <= 3) ? SetupModes600Media() : SetupModes600();
      break;
    case kRes1200: masksOk = SetupModes1200(); break;
    case kRes2400: masksOk = SetupModes2400(); break;
    case kRes4800: masksOk = SetupModes4800(); break;
    case kResSpecial1200: masksOk = SetupModesSpecial1200(); break;
    default: masksOk = SetupModes300(); break;
  }
  FillResolutionInfo(lineBytes);

  // Edge stepping needs a page limit; a page shorter than the bottom edge is
  // bottom edge throughout. The limit comes in output lines, the steps are
  // asked with planning rows: at 300 dpi two rows make a line.
  edgeState_ = kEdgeNone;
  hasBottomEdge_ = pageLines != 0;
  const uint64_t rowsPerLine =
      resolution_.lineResolutionY ? std::max(1, resolution_.rowResolutionY / resolution_.lineResolutionY) : 1;
  const int64_t pageRows = static_cast<int64_t>(std::min<uint64_t>(uint64_t{pageLines} * rowsPerLine, UINT32_MAX));
  const int64_t above = pageRows - kBottomEdgeRows;
  const int64_t floored = above >= 0 ? above / kBottomEdgeAlign * kBottomEdgeAlign
                                     : -((-above + kBottomEdgeAlign - 1) / kBottomEdgeAlign) * kBottomEdgeAlign;
  bottomEdge_ = static_cast<int32_t>(std::min<int64_t>(floored, INT32_MAX));
  topEdge_ = kTopEdgeRows;
  edgePhase_ = borderless_ ? kPhasePageStart : 0;

  PenSettings colour{};
  GetPenLayout(colour.colourOffsets, kPenColour);
  colour.activeNozzles = GetNozzleCount(r, kPenColour);
  colour.colourCount = head_a::kColourGroups;
  colour.columnBytes = 24;
  colour.nozzleOrder = head_a::kColourNozzleOrder.data();
  for (auto& t : colour.shiftTables) t = head_a::kColourNozzleShift.data();
  colour.planeCount = colourPlanes_;
  colour.kind = kPenColour;
  colour.repeatCount = GetRepeatCount(r, kPenColour);
  colour.dotUnit = 1;
  colour.nozzleCount = head_a::kColourNozzles;
  colour.windowCount = 1;
  colour.shiftResolution = head_a::kShiftResolution;
  colour.resolutionX = colour.resolutionY = 600;
  colour.coloursPerColumn = 3;
  colour.mergeRowPairs = 0;

  PenSettings second = colour;
  if (IsSixColour(printModeCode)) {
    second.nozzleOrder = head_a::kPhotoNozzleOrder.data();
    for (auto& t : second.shiftTables) t = head_a::kPhotoNozzleShift.data();
    second.planeCount = secondPlanes_;
    second.kind = kPenPhoto;
    second.repeatCount = GetRepeatCount(r, kPenPhoto);
  } else {
    const uint16_t n = GetNozzleCount(r, kPenBlack);
    second = PenSettings{};
    GetPenLayout(second.colourOffsets, kPenBlack);
    second.activeNozzles = n;
    second.colourCount = 1;
    second.columnBytes = static_cast<uint16_t>(n / 8);
    second.nozzleOrder = head_a::kBlackNozzleOrder.data();
    second.shiftTables[0] = head_a::kBlackNozzleShift.data();
    second.planeCount = 1;
    second.kind = kPenBlack;
    second.repeatCount = GetRepeatCount(r, kPenBlack);
    second.dotUnit = 1;
    second.nozzleCount = n;
    second.windowCount = 1;
    second.shiftResolution = head_a::kShiftResolution;
    second.resolutionX = second.resolutionY = 600;
    second.coloursPerColumn = 1;
    second.mergeRowPairs = 0;
  }
  colourPen_ = BuildPen(colourPen_, colour);
  secondPen_ = BuildPen(secondPen_, second);
  if (!colourPen_ || !secondPen_ || !transposer_) return false;

  colourPen_->SetTransposer(transposer_);
  secondPen_->SetTransposer(transposer_);
  const ModePens& use = PensFor(printModeCode);
  colourPen_->SetEnabled(use.colour.enabled);
  colourPen_->SetAltOffset(use.colour.altOffset);
  colourPen_->SetPlaneCount(use.colour.planes);
  secondPen_->SetEnabled(use.second.enabled);
  secondPen_->SetAltOffset(use.second.altOffset);
  // Six colours at resolution code 10 print with the colour pen alone.
  const bool photoIdle = printModeCode == kModeSixColour && r == kResSpecial1200;
  secondPen_->SetPlaneCount(photoIdle ? 0 : use.second.planes);

  colourPen_->SetState(1);
  secondPen_->SetState(1);
  ApplyVerticalAdjustment();

  // The planner compares its rows with these: the limit it was given is
  // already in output lines, so only rows per line remain to scale.
  pageLines_ = static_cast<uint32_t>(pageRows);
  return masksOk;
}

void PrintModeConfigA::ApplyVerticalAdjustment() {
  if (!colourPen_ || !secondPen_) return;
  const uint16_t m = resolution_.headBaseResolution ? resolution_.rowResolutionY / resolution_.headBaseResolution : 1;
  const int v = verticalAdjustment_;
  const bool evenOnly = TableResolution() == kRes300;
  const auto rows = [&](int steps) {
    const int offset = steps * m;
    return static_cast<uint16_t>(evenOnly ? offset & ~1 : offset);
  };
  if (v < kVerticalCentre) {
    colourPen_->SetVerticalOffset(rows(kVerticalCentre - v));
  } else if (v > kVerticalCentre && v < kVerticalMax) {
    secondPen_->SetVerticalOffset(rows(v - kVerticalCentre));
  } else {
    colourPen_->SetVerticalOffset(0);
    secondPen_->SetVerticalOffset(0);
  }
}

}  // namespace qv::formatter
