#include "modes/print_mode_config_rh.h"

#include <algorithm>

#include "global_memory.h"
#include "masks/mask_factory.h"
#include "models/nozzle_tables_rh.h"

namespace qv::formatter {

namespace {

using modes_rh::ModeRow;

constexpr uint16_t kNoStepIndex = 0xFFFF;
// Once a swath at the minimum step would pass page lines + this, the head
// creeps one row at a time.
constexpr int64_t kPastEndRows = 6;
constexpr uint16_t kColourColumnBytes = 20;
constexpr uint16_t kBlackColumnBytes = 80;
constexpr uint16_t kHeadResolution = 600;
constexpr int32_t kThickPaper = 2;
constexpr CarriageInfo kCarriage{2400, 4800, 2, 80, 3};

int32_t penOfPass(char c) { return c == 'C' ? kPenColour : kPenBlack; }

// Pen settings per print-mode code once the pens are built: enabled,
// alternate-plane offset, plane count, state.
struct PenUse {
  uint8_t enabled, altOffset, planes, state;
};
struct ModePens {
  int32_t code;
  PenUse colour, black;
};
constexpr ModePens kModePens[] = {
    {kModeCmy, {1, 1, 3, 1}, {0, 1, 0, 1}},       {kModeCmyk, {1, 1, 3, 1}, {1, 1, 1, 1}},
    {kModeCmyHigh, {1, 1, 6, 2}, {0, 1, 0, 1}},   {kModeCmykHigh, {1, 1, 6, 2}, {1, 1, 1, 1}},
    {kModeCmyMedia, {1, 2, 12, 2}, {0, 1, 0, 1}}, {kModeCmykMedia, {1, 2, 12, 2}, {1, 1, 1, 1}},
    {modes_rh::kAnyMode, {0, 1, 0, 1}, {1, 1, 1, 1}},
};

const ModePens& pensFor(int32_t code) {
  for (const ModePens& m : kModePens)
    if (m.code == code) return m;
  return kModePens[std::size(kModePens) - 1];
}

// Codes in which only one pen prints: the vertical adjustment has nothing to align.
bool onePenPrints(int32_t code) {
  return code == kModeBlack || code == kModeCmy || code == kModeCmy2Bit || code == kModeCmyHigh ||
         code == kModeCmyMedia;
}

// The two-bit colour modes at 1200 and 2400 dpi keep the pairs of steps
// from landing on the same rows: see StepAt.
bool balancesEndSteps(int32_t resolution, int32_t code) {
  return (resolution == kRes1200 || resolution == kRes2400Media) && (code == kModeCmyHigh || code == kModeCmykHigh);
}

}  // namespace

PrintModeConfigRh::~PrintModeConfigRh() {
  DeleteMasks();
  globalDelete(colourPen_);
  globalDelete(blackPen_);
  globalDelete(blackTransposer_);
  globalDelete(colourTransposer_);
}

void PrintModeConfigRh::DeleteMasks() {
  for (PassMask*& mask : masks_) {
    DeletePassMask(mask);
    mask = nullptr;
  }
}

PassMask* PrintModeConfigRh::CreateMask(uint16_t maskCode) const {
  switch (maskCode) {
    case kMaskChecker: return NewPassMask(MaskKind::Checker);
    case kMaskDiagonal4: return NewPassMask(MaskKind::Diagonal4);
    case kMaskInvertedSwathPairChecker: return NewPassMask(MaskKind::InvertedSwathPairChecker);
    case kMaskSwathPairChecker: return NewPassMask(MaskKind::SwathPairChecker);
    default: return NewPassMask(MaskKind::Full);
  }
}

const uint8_t* PrintModeConfigRh::GetShiftTable(int32_t penKind) const {
  return penKind == kPenBlack ? blackShift_ : colourShift_;
}

uint16_t PrintModeConfigRh::GetShiftTableLength(int32_t penKind) const {
  return penKind == kPenBlack ? blackShiftLength_ : colourShiftLength_;
}

uint16_t PrintModeConfigRh::GetNozzleCount(int32_t resolutionCode, int32_t penKind) const {
  const modes_rh::NozzleCounts n = modes_rh::nozzleCounts(resolutionCode, printModeCode_);
  return penKind == kPenColour ? n.colour : n.black;
}

uint8_t PrintModeConfigRh::GetRepeatCount(int32_t, int32_t penKind) const { return penKind == kPenBlack ? 2 : 1; }

int32_t PrintModeConfigRh::ChooseDirection(int32_t penKind) {
  const int32_t mode = penKind == kPenColour ? colourDirection_ : blackDirection_;
  const int32_t d = mode == 0 ? (lastDirection_ == 2 ? 1 : 2) : mode == 1 ? 1 : 2;
  lastDirection_ = d;
  return d;
}

int32_t PrintModeConfigRh::GetPassPen() const {
  return passIndex_ < kMaxPasses ? passPens_[passIndex_] : passPens_[0];
}

uint16_t PrintModeConfigRh::NextPass() {
  if (passCycle_ == 0) {
    passIndex_ = 0;
    return 0;
  }
  const uint16_t next = static_cast<uint16_t>(passIndex_ + 1);
  passIndex_ = next >= passCycle_ ? 0 : next;
  return next;
}

bool PrintModeConfigRh::SetStepOverride(int32_t, uint16_t step) {
  overrideFlag_ = 0;
  return step < swathHeight_;
}

void PrintModeConfigRh::GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const {
  const int n = penKind == kPenColour ? head_rh::kColours : 1;
  for (int c = 0; c < n; ++c) out[c] = 0;
}

void PrintModeConfigRh::GetPens(PenDescriptor* out[2]) const {
  out[0] = colourPen_;
  out[1] = blackPen_;
}

PassMask* PrintModeConfigRh::GetMask(int32_t penKind, uint16_t colourGroup) const {
  switch (penKind) {
    case kPenColour: return masks_[colourGroup == 0 ? kSlotColour0 : colourGroup == 1 ? kSlotColour1 : kSlotColour2];
    case kPenBlack: return masks_[altBlackMask_ ? kSlotBlackAlt : kSlotBlackMain];
    default: return masks_[kSlotBlackAlt];
  }
}

// The colour pen of the two-bit modes sends its even nozzles to the colour's
// second plane, its odd ones to the first.
uint16_t PrintModeConfigRh::GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const {
  uint16_t plane = static_cast<uint16_t>(pen.PlanesPerColour() * colour);
  if (line % 2 == 0 && pen.State() == 2) plane = static_cast<uint16_t>(plane + pen.AltOffset());
  return plane;
}

// Lines are planning rows; kBeforeFirstLine stands for row -1.
uint16_t PrintModeConfigRh::StepAt(uint16_t index, uint32_t line) const {
  if (stepCycle_ == 0) return 0;
  const int64_t s = steps_[index % stepCycle_];
  const int64_t n = line == kBeforeFirstLine ? -1 : int64_t{line};
  const int64_t e = endThreshold_;
  if (pageLines_ == 0 || n + 2 * s < e) return static_cast<uint16_t>(s);

  int64_t r;
  const bool beforeEnd = n < e;
  if (beforeEnd) {
    // Halve what is left, so the last swaths before the threshold share it.
    r = n + s < e ? (e - n) / 2 : e - n;
    r = std::max<int64_t>(r, minimumStep_);
    if (r % 2 != s % 2) ++r;
  } else {
    r = minimumStep_;
    // A pen that merges row pairs shares each pair's prints between its two
    // rows, and relies on every swath reaching a row with nozzles of the other
    // parity than the swath before. An even minimum step under odd table steps
    // breaks that: a pair split by the head's edge then leaves one row a
    // sub-row short. Keep the table step's parity, as before the threshold.
    if (colourMerge_ && r % 2 != s % 2) ++r;
    if (n + r > int64_t{pageLines_} + kPastEndRows) return TailStep();
  }
  if (BreaksBalance(r)) r = beforeEnd && r + 2 <= s ? r + 2 : r - 2;
  return static_cast<uint16_t>(std::max<int64_t>(r, 1));
}

bool PrintModeConfigRh::BreaksBalance(int64_t step) const {
  return balancesEndSteps(resolutionCode_, printModeCode_) && ((lastStep_ + step) / 2) % 2 == 0;
}

// Past the page the head creeps a row at a time. In the balanced modes the
// visits to a row must keep alternating the nozzle parity, which picks the
// colour's bit plane and so which plane gets each sub-row: a one-row step
// after a step of 3 mod 4 brings the same parity back to the rows under the
// head, and a plane of such a row can miss a sub-row for good. Three rows
// keep the balance there.
uint16_t PrintModeConfigRh::TailStep() const {
  constexpr uint16_t kTailStep = 1;
  return BreaksBalance(kTailStep) ? kTailStep + 2 : kTailStep;
}

uint16_t PrintModeConfigRh::TakeStep(uint32_t line) {
  ++stepIndex_;
  lastStep_ = StepAt(stepIndex_, line);
  return lastStep_;
}

uint16_t PrintModeConfigRh::PrepareNextSwath(uint32_t line) {
  return StepAt(static_cast<uint16_t>(stepIndex_ + 1), line);
}

bool PrintModeConfigRh::ApplyModeRow(const ModeRow& row) {
  stepIndex_ = kNoStepIndex;
  altBlackMask_ = 0;
  const uint8_t codes[kMaskSlots] = {row.colourMasks[0],
                                     row.colourMasks[1],
                                     row.colourMasks[2],
                                     static_cast<uint8_t>(row.secondPlaneMask < 0 ? 0 : row.secondPlaneMask),
                                     0,
                                     0,
                                     row.blackMain,
                                     row.blackAlt};
  std::copy(std::begin(codes), std::end(codes), maskCodes_);
  steps_[0] = row.steps[0];
  steps_[1] = row.steps[1];
  stepCycle_ = row.steps[1] ? 2 : 1;
  passCycle_ = 0;
  for (const char* p = row.passes; *p && passCycle_ < kMaxPasses; ++p) passPens_[passCycle_++] = penOfPass(*p);
  swathHeight_ = row.swathHeight;
  singlePass_ = row.singlePass;
  colourDirection_ = row.colourForwardOnThickPaper && mediaTypeClass_ == kThickPaper ? 1 : row.colourDirection;
  blackDirection_ = row.blackDirection;
  colourPlanes_ = row.colourPlanes;
  colourMerge_ = row.colourMerge ? 1 : 0;
  colourShiftLength_ = std::min<uint16_t>(row.colourShift.length, kMaxShiftEntries);
  if (colourShiftLength_) std::copy_n(row.colourShift.entries, colourShiftLength_, colourShift_);
  blackShiftLength_ = std::min<uint16_t>(row.blackShift.length, kMaxShiftEntries);
  if (blackShiftLength_) std::copy_n(row.blackShift.entries, blackShiftLength_, blackShift_);
  minimumStep_ = row.minimumStep;
  bottomDistance_ = row.bottomDistance;

  bool ok = true;
  for (MaskSlot slot : {kSlotColour0, kSlotColour1, kSlotColour2, kSlotBlackMain, kSlotBlackAlt}) {
    masks_[slot] = CreateMask(maskCodes_[slot]);
    ok = ok && masks_[slot] != nullptr;
  }
  if (row.secondPlaneMask >= 0) {
    masks_[kSlotSecondPlane] = CreateMask(maskCodes_[kSlotSecondPlane]);
    ok = ok && masks_[kSlotSecondPlane] != nullptr;
  }
  return ok;
}

bool PrintModeConfigRh::SetupModes300() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes300, printModeCode_, false));
}

bool PrintModeConfigRh::SetupModes600() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes600, printModeCode_, documentTypeClass_ == kDocumentPhoto));
}

bool PrintModeConfigRh::SetupModes600Media() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes600Media, printModeCode_, false));
}

bool PrintModeConfigRh::SetupModes1200() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes1200, printModeCode_, false));
}

bool PrintModeConfigRh::SetupModes1200Paired() {
  return ApplyModeRow(
      modes_rh::selectRow(modes_rh::kModes1200Paired, printModeCode_, documentTypeClass_ == kDocumentPhoto));
}

bool PrintModeConfigRh::SetupModes2400Paired() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes2400Paired, printModeCode_, false));
}

bool PrintModeConfigRh::SetupModes2400() {
  return ApplyModeRow(modes_rh::selectRow(modes_rh::kModes2400, printModeCode_, false));
}

void PrintModeConfigRh::FillResolutionInfo(uint16_t b) {
  switch (resolutionCode_) {
    case kRes600: resolution_ = {600, 600, 600, 600, 600, 600, b, 4, 600, 600, 0, 8, 1}; break;
    case kRes1200: resolution_ = {1200, 1200, 1200, 1200, 600, 600, b, 4, 600, 600, 0, 4, 2}; break;
    case kRes1200Paired: resolution_ = {1200, 600, 1200, 600, 600, 600, b, 4, 600, 600, 0, 4, 2}; break;
    case kRes2400Paired: resolution_ = {2400, 600, 2400, 600, 600, 600, b, 4, 600, 600, 0, 2, 4}; break;
    case kRes2400Media: resolution_ = {2400, 1200, 2400, 1200, 600, 600, b, 4, 600, 600, 0, 2, 4}; break;
    default: resolution_ = {300, 300, 300, 600, 300, 600, b, 4, 300, 300, 0, 8, 1}; break;
  }
  // The head's nozzles lie 600 to the inch across: a finer row prints as
  // sub-rows of every second or fourth dot, one per swath as the shift
  // table picks them (the record itself carries no sub-row count).
}

void PrintModeConfigRh::GetResolutionInfo(ResolutionInfo& out) const { CopyResolutionInfo(resolution_, out); }

bool PrintModeConfigRh::SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass,
                                  int32_t printModeCode, uint32_t pageLines, uint16_t lineBytes, uint8_t, uint32_t,
                                  uint32_t) {
  DeleteMasks();
  passIndex_ = 0;
  lastStep_ = 0;
  mediaTypeClass_ = mediaTypeClass;
  resolutionCode_ = resolutionCode;
  documentTypeClass_ = documentTypeClass;
  printModeCode_ = printModeCode;
  colourMerge_ = blackMerge_ = 0;
  lastDirection_ = 1;
  overrideFlag_ = 0;
  carriage_ = kCarriage;
  if (!blackTransposer_) blackTransposer_ = globalNew<FourRowTransposer>();
  if (!colourTransposer_) colourTransposer_ = globalNew<EightRowTransposer>();

  bool masksOk;
  switch (resolutionCode) {
    case kRes600:
      masksOk = mediaTypeClass != 0 ? SetupModes600Media() : SetupModes600();
      lastDirection_ = 2;
      break;
    case kRes1200: masksOk = SetupModes1200(); break;
    case kRes1200Paired: masksOk = SetupModes1200Paired(); break;
    case kRes2400Paired: masksOk = SetupModes2400Paired(); break;
    case kRes2400Media: masksOk = SetupModes2400(); break;
    default:
      masksOk = SetupModes300();
      lastDirection_ = 2;
      break;
  }
  FillResolutionInfo(lineBytes);

  PenSettings colour{};
  GetPenLayout(colour.colourOffsets, kPenColour);
  colour.activeNozzles = GetNozzleCount(resolutionCode, kPenColour);
  colour.colourCount = head_rh::kColours;
  colour.columnBytes = kColourColumnBytes;
  colour.nozzleOrder = head_rh::colourNozzleOrder().data();
  for (int c = 0; c < head_rh::kColours; ++c) colour.shiftTables[c] = head_rh::kColourShifts[static_cast<size_t>(c)];
  colour.planeCount = colourPlanes_;
  colour.kind = kPenColour;
  colour.repeatCount = GetRepeatCount(resolutionCode, kPenColour);
  colour.dotUnit = 1;
  colour.nozzleCount = head_rh::kColourNozzles;
  colour.windowCount = 1;
  colour.shiftResolution = head_rh::kShiftResolution;
  colour.resolutionX = colour.resolutionY = kHeadResolution;
  colour.coloursPerColumn = 1;
  colour.mergeRowPairs = colourMerge_;

  const head_rh::BlackTables tables = head_rh::blackTablesFor(blackSkewAdjust_, resolutionCode == kRes300);
  PenSettings black{};
  GetPenLayout(black.colourOffsets, kPenBlack);
  black.activeNozzles = GetNozzleCount(resolutionCode, kPenBlack);
  black.colourCount = 1;
  black.columnBytes = kBlackColumnBytes;
  black.nozzleOrder = head_rh::blackNozzleOrder(tables.order).data();
  black.shiftTables[0] = head_rh::kBlackShifts[static_cast<size_t>(tables.shift)].data();
  black.planeCount = 1;
  black.kind = kPenBlack;
  black.repeatCount = GetRepeatCount(resolutionCode, kPenBlack);
  black.dotUnit = 2;
  black.nozzleCount = head_rh::kBlackNozzles;
  black.windowCount = 2;
  black.shiftResolution = head_rh::kShiftResolution;
  black.resolutionX = black.resolutionY = kHeadResolution;
  black.coloursPerColumn = 1;
  black.mergeRowPairs = blackMerge_;

  colourPen_ = BuildPen(colourPen_, colour);
  blackPen_ = BuildPen(blackPen_, black);
  if (!colourPen_ || !blackPen_ || !blackTransposer_ || !colourTransposer_) return false;
  blackPen_->SetTransposer(blackTransposer_);
  colourPen_->SetTransposer(colourTransposer_);
  ApplyVerticalAdjustment();

  const ModePens& use = pensFor(printModeCode);
  colourPen_->SetEnabled(use.colour.enabled);
  colourPen_->SetAltOffset(use.colour.altOffset);
  colourPen_->SetPlaneCount(use.colour.planes);
  colourPen_->SetState(use.colour.state);
  blackPen_->SetEnabled(use.black.enabled);
  blackPen_->SetAltOffset(use.black.altOffset);
  blackPen_->SetPlaneCount(use.black.planes);
  blackPen_->SetState(use.black.state);

  // The planner asks in planning rows: at 300 dpi two rows make a line.
  const uint64_t rows = resolutionCode == kRes300 ? uint64_t{pageLines} * 2 : pageLines;
  pageLines_ = static_cast<uint32_t>(std::min<uint64_t>(rows, UINT32_MAX));
  endThreshold_ = int64_t{pageLines_} - bottomDistance_;
  return masksOk;
}

void PrintModeConfigRh::ApplyVerticalAdjustment() {
  if (!colourPen_ || !blackPen_ || onePenPrints(printModeCode_)) return;
  const int v = std::min<int>(verticalAdjustment_, kVerticalMax);
  const int c = kVerticalCentre;
  const int m = resolution_.headBaseResolution ? resolution_.rowResolutionY / resolution_.headBaseResolution : 1;

  if (resolutionCode_ == kRes300) {
    // Whole lines only: a line is two planning rows here.
    const auto rows = [&](int d) { return static_cast<uint16_t>((d * m) & ~1); };
    if (v < c)
      colourPen_->SetVerticalOffset(rows(c - v));
    else
      blackPen_->SetVerticalOffset(rows(v - c));
    return;
  }

  // The windows of both pens slide along the head instead.
  const int n1 = colourPen_->NozzleCount(), a1 = colourPen_->ActiveNozzles();
  const int n2 = blackPen_->NozzleCount(), a2 = blackPen_->ActiveNozzles();
  const int g = (n1 - a1) / 2;
  int colourFirst = n1 - g - a1, colourLast = n1 - g - 1;
  int blackFirst = n2 - g - a2, blackLast = n2 - g - 1;
  int colourMove = 0, blackMove = 0;
  if (v < c) {
    colourMove = (c - v + 1) / 2;
    blackMove = -((c - v) / 2);
  } else if (v > c) {
    colourMove = -((v - c) / 2);
    blackMove = (v - c + 1) / 2;
  }
  // A window never leaves the head, whatever the tables hold.
  colourMove = std::clamp(colourMove, -colourFirst, n1 - 1 - colourLast);
  blackMove = std::clamp(blackMove, -blackFirst, n2 - 1 - blackLast);
  colourPen_->SetFirstNozzle(static_cast<uint16_t>(colourFirst + colourMove));
  colourPen_->SetLastNozzle(static_cast<uint16_t>(colourLast + colourMove));
  blackPen_->SetFirstNozzle(static_cast<uint16_t>(blackFirst + blackMove));
  blackPen_->SetLastNozzle(static_cast<uint16_t>(blackLast + blackMove));
}

}  // namespace qv::formatter
