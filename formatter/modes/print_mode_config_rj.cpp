#include "modes/print_mode_config_rj.h"

#include <algorithm>

#include "global_memory.h"
#include "masks/mask_factory.h"
#include "models/nozzle_tables_a.h"
#include "platform/profile.h"

namespace qv::formatter {

namespace {

constexpr uint16_t kNoStepIndex = 0xFFFF;
constexpr uint16_t kColourColumnBytes = 24;
constexpr uint16_t kHeadResolution = 600;
// Black pen's row offset on the head when it is not the only pen, by its
// active nozzles (the shorter window starts further down).
constexpr int32_t kBlackRowOffsetLong = 20;
constexpr int32_t kBlackRowOffsetShort = 34;

int32_t penOfPass(char c) {
  switch (c) {
    case 'C': return kPenColour;
    case 'P': return kPenPhotoB;
    default: return kPenBlack;
  }
}

bool isSixColour(int32_t code) { return code == kModeSixColour || code == kModeSixColour2Bit; }

int32_t directionOf(int32_t mode, int32_t last) {
  if (mode == 0) return last == 2 ? 1 : 2;
  return mode == 1 ? 1 : 2;
}

}  // namespace

PrintModeConfigRj::~PrintModeConfigRj() {
  DeleteMasks();
  globalDelete(colourPen_);
  globalDelete(secondPen_);
  globalDelete(transposer_);
}

void PrintModeConfigRj::DeleteMasks() {
  for (PassMask*& mask : masks_) {
    DeletePassMask(mask);
    mask = nullptr;
  }
}

PassMask* PrintModeConfigRj::CreateMask(uint16_t maskCode) const {
  switch (maskCode) {
    case kMaskChecker: return NewPassMask(MaskKind::Checker);
    case kMaskDiagonal3: return NewPassMask(MaskKind::Diagonal3);
    case kMaskDiagonal4: return NewPassMask(MaskKind::Diagonal4);
    case kMaskDiagonal6: return NewPassMask(MaskKind::Diagonal6);
    case kMaskDense3: return NewPassMask(MaskKind::Dense3);
    default: return NewPassMask(MaskKind::Full);
  }
}

int32_t PrintModeConfigRj::TableResolution() const {
  switch (resolutionCode_) {
    case kRes600:
    case kRes1200:
    case kRes2400: return resolutionCode_;
    default: return kRes300;
  }
}

// Every pen prints the same sub-rows in turn.
const uint8_t* PrintModeConfigRj::GetShiftTable(int32_t) const { return shift_; }
uint16_t PrintModeConfigRj::GetShiftTableLength(int32_t) const { return shiftLength_; }

uint16_t PrintModeConfigRj::GetNozzleCount(int32_t resolutionCode, int32_t penKind) const {
  if (penKind != kPenBlack) return head_a::kColourNozzles;
  return modes_rj::blackNozzles(resolutionCode, printModeCode_);
}

void PrintModeConfigRj::GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const {
  // Without a photo pen every kind but the colour pen's is laid out as black.
  if (penKind == kPenColour || (tables_.photoPen && penKind != kPenBlack)) {
    for (int c = 0; c < head_a::kColourGroups; ++c) out[c] = head_a::kColourGroupOffsets[static_cast<size_t>(c)];
    return;
  }
  if (printModeCode_ == kModeBlack) {
    out[0] = 0;
    return;
  }
  const bool longWindow = GetNozzleCount(TableResolution(), kPenBlack) == head_a::kBlackNozzles;
  out[0] = longWindow ? kBlackRowOffsetLong : kBlackRowOffsetShort;
}

void PrintModeConfigRj::GetPens(PenDescriptor* out[2]) const {
  out[0] = colourPen_;
  out[1] = secondPen_;
}

PassMask* PrintModeConfigRj::GetMask(int32_t penKind, uint16_t colourGroup) const {
  using namespace modes_rj;
  switch (penKind) {
    case kPenColour: return masks_[colourGroup == 0 ? kColour0 : colourGroup == 1 ? kColour1 : kColour2];
    case kPenPhotoB: return tables_.photoPen ? masks_[kPhoto] : masks_[kBlackAlt];
    case kPenBlack: return masks_[altBlackMask_ ? kBlackAlt : kBlackMain];
    default: return masks_[kBlackAlt];
  }
}

uint16_t PrintModeConfigRj::GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const {
  uint16_t plane = static_cast<uint16_t>(pen.PlanesPerColour() * colour);
  if ((line & 1u) && pen.State() == 2) plane = static_cast<uint16_t>(plane + pen.AltOffset());
  return plane;
}

void PrintModeConfigRj::SetVerticalAdjustment(uint8_t value) {
  verticalAdjustment_ = value > kVerticalMax ? kVerticalCentre : value;
}

// As in family A, a six-colour two-bit swath folds only when the colour pen
// printed it: the photo pen's three planes are three inks, not bit pairs, and
// folding them would report light cyan and light magenta as one channel.
bool PrintModeConfigRj::FoldsSwathCounters(int32_t penKind) const {
  return printModeCode_ != kModeSixColour2Bit || penKind == kPenColour;
}

int32_t PrintModeConfigRj::ChooseDirection(int32_t penKind) {
  const int32_t mode = penKind == kPenColour                         ? colourDirection_
                       : penKind == kPenPhotoB && tables_.photoPen ? photoDirection_
                                                                   : blackDirection_;
  lastDirection_ = directionOf(mode, lastDirection_);
  return lastDirection_;
}

uint16_t PrintModeConfigRj::GetSwathStep() const { return overrideFlag_ ? overrideValue_ : swathHeight_; }

int32_t PrintModeConfigRj::GetPassPen() const {
  return passIndex_ < kMaxPasses ? passPens_[passIndex_] : passPens_[0];
}

uint16_t PrintModeConfigRj::NextPass() {
  // Before the first page set-up there is no cycle to wrap in.
  if (passCycle_ == 0) {
    passIndex_ = 0;
    return 0;
  }
  const uint16_t next = static_cast<uint16_t>(passIndex_ + 1);
  passIndex_ = next >= passCycle_ ? 0 : next;
  return next;
}

uint16_t PrintModeConfigRj::StepAt(uint16_t index) const {
  if (TableResolution() == kRes300 && overrideFlag_) return overrideValue_;
  // Before the first page set-up there are no steps.
  return stepCycle_ ? steps_[index % stepCycle_] : 0;
}

uint16_t PrintModeConfigRj::PrepareNextSwath(uint32_t) { return StepAt(static_cast<uint16_t>(stepIndex_ + 1)); }

uint16_t PrintModeConfigRj::TakeStep(uint32_t) {
  ++stepIndex_;
  return StepAt(stepIndex_);
}

bool PrintModeConfigRj::SetStepOverride(int32_t, uint16_t step) {
  overrideFlag_ = 0;
  const bool below = step < swathHeight_;
  if (TableResolution() == kRes300 && step != 0 && below) {
    overrideValue_ = step;
    overrideFlag_ = 1;
    return false;
  }
  return below;
}

bool PrintModeConfigRj::ApplyTable(const modes_rj::ModeTable& table) {
  const bool photo = documentTypeClass_ == kDocumentPhoto;
  const bool coated = mediaTypeClass_ == modes_rj::kCoatedMedia;
  const modes_rj::ModeRow& row = modes_rj::selectRow(table.rows, printModeCode_, photo, coated);
  stepIndex_ = kNoStepIndex;
  altBlackMask_ = 0;
  std::copy(std::begin(row.masks), std::end(row.masks), maskCodes_);
  stepCycle_ = row.steps[1] ? 2 : 1;
  steps_[0] = row.steps[0];
  steps_[1] = row.steps[1];
  swathHeight_ = row.swathHeight ? row.swathHeight : static_cast<uint16_t>(steps_[0] + steps_[1]);
  passCycle_ = 0;
  for (const char* p = row.passes; *p && passCycle_ < kMaxPasses; ++p) passPens_[passCycle_++] = penOfPass(*p);
  singlePass_ = row.singlePass;
  colourDirection_ = row.colourDirection;
  blackDirection_ = row.blackDirection;
  photoDirection_ = row.photoDirection;
  colourPlanes_ = row.colourPlanes;
  secondPlanes_ = row.secondPlanes;
  shiftLength_ = static_cast<uint16_t>(std::min<size_t>(table.shift.size(), kMaxShiftEntries));
  std::copy_n(table.shift.begin(), shiftLength_, shift_);

  bool ok = true;
  for (int s = 0; s < modes_rj::kSlots; ++s) {
    if (!(table.slots & (1u << s))) continue;
    masks_[s] = CreateMask(maskCodes_[s]);
    if (!masks_[s]) ok = false;
  }
  return ok;
}

bool PrintModeConfigRj::SetupModes300() { return ApplyTable(tables_.t300); }
bool PrintModeConfigRj::SetupModes600() { return ApplyTable(tables_.t600); }
bool PrintModeConfigRj::SetupModes600Media() { return ApplyTable(tables_.t600Media); }
bool PrintModeConfigRj::SetupModes1200() { return ApplyTable(tables_.t1200); }
bool PrintModeConfigRj::SetupModes2400() { return ApplyTable(tables_.t2400); }

void PrintModeConfigRj::FillResolutionInfo(uint16_t b) {
  switch (TableResolution()) {
    case kRes600: resolution_ = {600, 600, 600, 600, 600, 600, b, 4, 600, 600, 0, 8, 1}; break;
    case kRes1200: resolution_ = {1200, 1200, 1200, 1200, 600, 600, b, 4, 600, 600, 0, 2, 2}; break;
    case kRes2400: resolution_ = {2400, 1200, 2400, 1200, 600, 600, b, 4, 600, 600, 0, 1, 4}; break;
    default: resolution_ = {300, 300, 300, 600, 300, 600, b, 4, 300, 300, 0, 8, 1}; break;
  }
}

void PrintModeConfigRj::GetResolutionInfo(ResolutionInfo& out) const { CopyResolutionInfo(resolution_, out); }

void PrintModeConfigRj::ApplyDirectionOverride() {
  if (!tables_.directionOverride) return;
  // Read at every page so that a change takes effect from the next page.
  const auto value = static_cast<uint8_t>(GetProfileIntA(kOverrideSection, kOverrideKey, 0) & 0xFF);
  const modes_rj::DirectionOverride o = modes_rj::directionOverride(value);
  if (o.black >= 0) blackDirection_ = o.black;
  if (o.colour >= 0) colourDirection_ = o.colour;
  if (o.photo >= 0) photoDirection_ = o.photo;
}

bool PrintModeConfigRj::SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass,
                                  int32_t printModeCode, uint32_t pageLines, uint16_t lineBytes, uint8_t, uint32_t,
                                  uint32_t) {
  DeleteMasks();
  passIndex_ = 0;
  mediaTypeClass_ = mediaTypeClass;
  resolutionCode_ = resolutionCode;
  documentTypeClass_ = documentTypeClass;
  printModeCode_ = printModeCode;
  // A step override belongs to the page whose rings it was computed from.
  overrideFlag_ = 0;
  overrideValue_ = 0;
  carriage_ = {1200, 2400, 2, static_cast<uint16_t>(isSixColour(printModeCode) ? 24 : 26), 1};
  if (!transposer_) transposer_ = globalNew<EightRowTransposer>();

  const int32_t r = TableResolution();
  bool masksOk;
  switch (r) {
    case kRes600:
      masksOk = (mediaTypeClass >= 1 && mediaTypeClass <= 3) ? SetupModes600Media() : SetupModes600();
      break;
    case kRes1200: masksOk = SetupModes1200(); break;
    case kRes2400: masksOk = SetupModes2400(); break;
    default: masksOk = SetupModes300(); break;
  }
  FillResolutionInfo(lineBytes);
  pageLines_ = pageLines;

  PenSettings colour{};
  GetPenLayout(colour.colourOffsets, kPenColour);
  colour.activeNozzles = GetNozzleCount(r, kPenColour);
  colour.colourCount = head_a::kColourGroups;
  colour.columnBytes = kColourColumnBytes;
  colour.nozzleOrder = head_a::kColourNozzleOrder.data();
  for (auto& t : colour.shiftTables) t = head_a::kColourNozzleShift.data();
  colour.planeCount = colourPlanes_;
  colour.kind = kPenColour;
  colour.repeatCount = 1;
  colour.dotUnit = 1;
  colour.nozzleCount = head_a::kColourNozzles;
  colour.windowCount = 1;
  colour.shiftResolution = head_a::kShiftResolution;
  colour.resolutionX = colour.resolutionY = kHeadResolution;
  colour.coloursPerColumn = 3;

  PenSettings second = colour;
  if (isSixColour(printModeCode)) {
    second.nozzleOrder = head_a::kPhotoNozzleOrder.data();
    for (auto& t : second.shiftTables) t = head_a::kPhotoNozzleShift.data();
    second.planeCount = secondPlanes_;
    second.kind = kPenPhotoB;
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
    second.repeatCount = 1;
    second.dotUnit = 1;
    second.nozzleCount = n;
    second.windowCount = 1;
    second.shiftResolution = head_a::kShiftResolution;
    second.resolutionX = second.resolutionY = kHeadResolution;
    second.coloursPerColumn = 1;
  }
  colourPen_ = BuildPen(colourPen_, colour);
  secondPen_ = BuildPen(secondPen_, second);
  if (!colourPen_ || !secondPen_ || !transposer_) return false;

  colourPen_->SetTransposer(transposer_);
  secondPen_->SetTransposer(transposer_);
  const modes_rj::ModePens& use = modes_rj::pensFor(printModeCode);
  colourPen_->SetEnabled(use.colour.enabled);
  colourPen_->SetAltOffset(use.colour.altOffset);
  colourPen_->SetPlaneCount(use.colour.planes);
  secondPen_->SetEnabled(use.second.enabled);
  secondPen_->SetAltOffset(use.second.altOffset);
  secondPen_->SetPlaneCount(use.second.planes);
  colourPen_->SetState(1);
  secondPen_->SetState(1);
  ApplyVerticalAdjustment();

  pageLines_ = pageLines * (r == kRes1200 || r == kRes2400 ? 4u : 2u);
  ApplyDirectionOverride();
  return masksOk;
}

void PrintModeConfigRj::ApplyVerticalAdjustment() {
  if (!colourPen_ || !secondPen_) return;
  const uint16_t m = resolution_.headBaseResolution ? resolution_.rowResolutionY / resolution_.headBaseResolution : 1;
  const int v = verticalAdjustment_;
  const bool evenOnly = TableResolution() == kRes300;
  const auto rows = [&](int steps) {
    const int offset = steps * m;
    return static_cast<uint16_t>(evenOnly ? offset & ~1 : offset);
  };
  // The pens' (re)initialisation left both offsets 0.
  if (v < kVerticalCentre) {
    colourPen_->SetVerticalOffset(rows(kVerticalCentre - v));
  } else if (v > kVerticalCentre && v < 2 * kVerticalCentre) {
    secondPen_->SetVerticalOffset(rows(v - kVerticalCentre));
  } else {
    colourPen_->SetVerticalOffset(0);
    secondPen_->SetVerticalOffset(0);
  }
}

}  // namespace qv::formatter
