// The print-mode configuration of family A (models kd and kf): a colour pen
// with three 64-nozzle groups, a 208-nozzle black pen that a photo pen
// replaces in the six-colour modes, resolutions from 300 to 4800 dpi across,
// and stepped page edges on borderless pages.
#pragma once

#include <cstdint>

#include "masks/bit_transposer.h"
#include "modes/print_mode_config.h"

namespace qv::formatter {

class PrintModeConfigA : public PrintModeConfig {
 public:
  static constexpr int kMaxSteps = 64;
  static constexpr int kMaxPasses = 64;
  static constexpr int kMaxShiftEntries = 64;
  static constexpr int kMaskSlots = 8;
  // Mask slots in order.
  enum MaskSlot : uint8_t {
    kSlotColour0,
    kSlotColour1,
    kSlotColour2,
    kSlotSecondPlane,
    kSlotPhoto,
    kSlotIdle,  // filled by no table
    kSlotBlackMain,
    kSlotBlackAlt,
  };
  // Edge states and phases of a borderless page.
  enum EdgeState : int32_t { kEdgeNone = 0, kEdgeInsideBottom = 1, kEdgeBottomEntered = 6 };
  enum EdgePhase : int32_t { kPhaseMiddle = 4, kPhaseTop = 5, kPhasePageStart = 7 };

  // One row of a mode table (the tables are data in the .cpp).
  struct ModeRow;

  PrintModeConfigA();
  ~PrintModeConfigA() override;
  PrintModeConfigA(const PrintModeConfigA&) = delete;
  PrintModeConfigA& operator=(const PrintModeConfigA&) = delete;

  const uint8_t* GetShiftTable(int32_t penKind) const override;
  uint16_t GetShiftTableLength(int32_t penKind) const override;
  uint16_t GetNozzleCount(int32_t resolutionCode, int32_t penKind) const override;
  uint16_t PrepareNextSwath(uint32_t line) override;
  void GetResolutionInfo(ResolutionInfo& out) const override;
  void GetCarriageInfo(CarriageInfo& out) const override { out = carriage_; }
  bool IsEdgeStepping() const override;
  void SetVerticalAdjustment(uint8_t value) override { verticalAdjustment_ = value; }
  uint8_t GetRepeatCount(int32_t, int32_t) const override { return 1; }
  int32_t ChooseDirection(int32_t penKind) override;
  uint16_t GetSwathStep() const override;
  int32_t GetPassPen() const override;
  void Reserved1(uint32_t) {}
  uint8_t IsSinglePass() const override { return singlePass_; }
  bool SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass, int32_t printModeCode,
                 uint32_t pageLines, uint16_t lineBytes, uint8_t borderless, uint32_t topOverspill,
                 uint32_t bottomOverspill) override;
  void UseAltBlackMask() override { altBlackMask_ = 1; }
  void UseMainBlackMask() override { altBlackMask_ = 0; }
  PassMask* GetMask(int32_t penKind, uint16_t colourGroup) const override;
  PassMask* GetSecondPlaneMask() const override { return masks_[kSlotSecondPlane]; }
  uint16_t NextPass() override;
  uint16_t TakeStep(uint32_t line) override;
  bool SetStepOverride(int32_t penKind, uint16_t step) override;
  void GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const override;
  void GetPens(PenDescriptor* out[2]) const override;
  uint16_t GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const override;
  uint32_t GetPageLines() const override { return pageLines_; }
  void SetPrinterId(uint8_t id) override { printerId_ = id; }
  bool FoldsSwathCounters(int32_t penKind) const override;
  PassMask* CreateMask(uint16_t maskCode) const override;

  // Mode tables by resolution code; each fills steps, passes, masks, shift
  // tables and directions for the page's print-mode code.
  bool SetupModes300();
  bool SetupModes600();
  bool SetupModes600Media();
  bool SetupModes1200();
  bool SetupModes2400();
  bool SetupModes4800();
  bool SetupModesSpecial1200();
  void ApplyVerticalAdjustment();

  // Read-outs for the document and tests.
  int32_t PrintModeCode() const { return printModeCode_; }
  int32_t ResolutionCodeInUse() const { return resolutionCode_; }
  uint8_t StepCycleLength() const { return stepCycle_; }
  int32_t Step(int i) const { return steps_[i]; }
  uint16_t EdgeStep(int i) const { return edgeSteps_[i]; }
  uint8_t PassCycleLength() const { return passCycle_; }
  int32_t PassPen(int i) const { return passPens_[i]; }
  int32_t EdgePassPen(int i) const { return edgePassPens_[i]; }
  uint8_t MaskCodeOf(MaskSlot slot) const { return maskCodes_[slot]; }
  PassMask* MaskIn(MaskSlot slot) const { return masks_[slot]; }
  int32_t BlackDirectionMode() const { return blackDirection_; }
  int32_t ColourDirectionMode() const { return colourDirection_; }
  int32_t PhotoDirectionMode() const { return photoDirection_; }
  int32_t SwathHeight() const { return swathHeight_; }
  int32_t EdgeStateNow() const { return edgeState_; }
  int32_t EdgePhaseNow() const { return edgePhase_; }
  // Last line before the bottom edge of a borderless page; negative for a
  // page shorter than the edge; meaningless without a page limit.
  int32_t BottomEdgeThreshold() const { return bottomEdge_; }
  bool HasBottomEdge() const { return hasBottomEdge_; }

 private:
  void ApplyModeRow(const ModeRow& row, const uint8_t* shift, uint16_t shiftLength);
  bool CreateMasks(uint8_t slotsToCreate);
  void DeleteMasks();
  void SetShiftTables(const uint8_t* table, uint16_t length);
  bool IsBottomEdge(uint32_t line) const;
  bool IsTopEdge(uint32_t line) const;
  int32_t TableResolution() const;
  void FillResolutionInfo(uint16_t lineBytes);
  void SetPenWindow(PenDescriptor* pen, uint16_t first, uint16_t last);

  // Page inputs.
  int32_t printModeCode_ = kModeBlack;
  int32_t resolutionCode_ = 0;
  int32_t mediaTypeClass_ = 0;
  int32_t documentTypeClass_ = 0;
  uint8_t borderless_ = 0;
  uint8_t printerId_ = 0;
  uint8_t verticalAdjustment_ = 0;

  // Steps (in planning rows) and passes.
  int32_t steps_[kMaxSteps] = {};
  uint8_t stepCycle_ = 0;
  uint16_t stepIndex_ = 0;
  int32_t swathHeight_ = 0;
  uint8_t overrideFlag_ = 0;
  uint16_t overrideValue_ = 0;
  uint16_t edgeSteps_[2] = {};
  int32_t passPens_[kMaxPasses];
  int32_t edgePassPens_[kMaxPasses] = {};
  uint8_t passCycle_ = 0;
  uint16_t passIndex_ = 0;
  uint8_t singlePass_ = 1;
  uint8_t altBlackMask_ = 0;

  // Direction modes: 0 alternating, 1 or 2 fixed (photo: non-zero is 1).
  int32_t blackDirection_ = 0;
  int32_t colourDirection_ = 0;
  int32_t photoDirection_ = 1;
  int32_t lastDirection_ = 2;

  uint8_t maskCodes_[kMaskSlots] = {};
  PassMask* masks_[kMaskSlots] = {};

  uint8_t colourShift_[kMaxShiftEntries] = {};
  uint16_t colourShiftLength_ = 0;
  uint8_t blackShift_[kMaxShiftEntries] = {};
  uint16_t blackShiftLength_ = 0;

  uint8_t colourPlanes_ = 0;
  uint8_t secondPlanes_ = 0;

  PenDescriptor* colourPen_ = nullptr;
  PenDescriptor* secondPen_ = nullptr;  // black pen, or photo pen in codes 15 and 20
  EightRowTransposer* transposer_ = nullptr;

  uint32_t pageLines_ = 0;
  int32_t bottomEdge_ = 0;
  bool hasBottomEdge_ = false;
  uint32_t topEdge_ = 575;
  int32_t edgeState_ = kEdgeNone;
  int32_t edgePhase_ = 0;

  ResolutionInfo resolution_ = {};
  CarriageInfo carriage_ = {};
};

}  // namespace qv::formatter
