// The print-mode configuration of the paired-line model: a colour pen of
// three 160-nozzle colours, a 320-nozzle black pen with two nozzle columns,
// resolutions up to 2400 dpi across (three of them pairing lines), and an
// end-of-page rule that shortens the steps as the paper nears its end.
#pragma once

#include <cstdint>

#include "masks/bit_transposer.h"
#include "models/print_modes_rh.h"
#include "modes/print_mode_config.h"

namespace qv::formatter {

class PrintModeConfigRh : public PrintModeConfig {
 public:
  static constexpr int kMaxPasses = 16;
  static constexpr int kMaxShiftEntries = 16;
  static constexpr int kMaskSlots = 8;
  enum MaskSlot : uint8_t {
    kSlotColour0,
    kSlotColour1,
    kSlotColour2,
    kSlotSecondPlane,
    kSlotUnused1,
    kSlotUnused2,
    kSlotBlackMain,
    kSlotBlackAlt,
  };
  // Vertical adjustment: its centre and the largest value applied.
  static constexpr uint8_t kVerticalCentre = 7;
  static constexpr uint8_t kVerticalMax = 14;

  PrintModeConfigRh() = default;
  ~PrintModeConfigRh() override;
  PrintModeConfigRh(const PrintModeConfigRh&) = delete;
  PrintModeConfigRh& operator=(const PrintModeConfigRh&) = delete;

  const uint8_t* GetShiftTable(int32_t penKind) const override;
  uint16_t GetShiftTableLength(int32_t penKind) const override;
  uint16_t GetNozzleCount(int32_t resolutionCode, int32_t penKind) const override;
  uint16_t PrepareNextSwath(uint32_t line) override;
  void GetResolutionInfo(ResolutionInfo& out) const override;
  void GetCarriageInfo(CarriageInfo& out) const override { out = carriage_; }
  void SetVerticalAdjustment(uint8_t value) override { verticalAdjustment_ = value; }
  uint8_t GetRepeatCount(int32_t resolutionCode, int32_t penKind) const override;
  int32_t ChooseDirection(int32_t penKind) override;
  uint16_t GetSwathStep() const override { return swathHeight_; }
  int32_t GetPassPen() const override;
  void SetBlackSkewAdjust(uint8_t adjust) override { blackSkewAdjust_ = adjust; }
  uint8_t IsSinglePass() const override { return singlePass_; }
  // The borderless flag and the overspills do not exist in this model.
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
  PassMask* CreateMask(uint16_t maskCode) const override;

  // Mode tables by resolution code.
  bool SetupModes300();
  bool SetupModes600();
  bool SetupModes600Media();
  bool SetupModes1200();
  bool SetupModes1200Paired();
  bool SetupModes2400Paired();
  bool SetupModes2400();
  void ApplyVerticalAdjustment();

  // Read-outs for tests.
  uint8_t StepCycleLength() const { return stepCycle_; }
  uint16_t Step(int i) const { return steps_[i]; }
  uint8_t PassCycleLength() const { return passCycle_; }
  uint8_t MaskCodeOf(MaskSlot slot) const { return maskCodes_[slot]; }
  PassMask* MaskIn(MaskSlot slot) const { return masks_[slot]; }
  int32_t BlackDirectionMode() const { return blackDirection_; }
  int32_t ColourDirectionMode() const { return colourDirection_; }
  uint16_t MinimumStep() const { return minimumStep_; }
  int64_t EndThreshold() const { return endThreshold_; }
  uint16_t LastStep() const { return lastStep_; }

 private:
  bool ApplyModeRow(const modes_rh::ModeRow& row);
  void DeleteMasks();
  // The step at a step index for the planning row, by the end-of-page rule.
  uint16_t StepAt(uint16_t index, uint32_t line) const;
  // Whether a step after the last one would bring the rows under the head
  // the same nozzle parity again (in the modes that balance their steps).
  bool BreaksBalance(int64_t step) const;
  // The step once the head is past the page.
  uint16_t TailStep() const;
  void FillResolutionInfo(uint16_t lineBytes);

  // Page inputs.
  int32_t printModeCode_ = kModeBlack;
  int32_t resolutionCode_ = 0;
  int32_t mediaTypeClass_ = 0;
  int32_t documentTypeClass_ = 0;
  uint8_t verticalAdjustment_ = 0;
  uint8_t blackSkewAdjust_ = 0;

  // Steps (in planning rows) and passes.
  uint16_t steps_[2] = {};
  uint8_t stepCycle_ = 0;
  uint16_t stepIndex_ = 0;
  uint16_t swathHeight_ = 0;
  uint8_t overrideFlag_ = 0;  // only ever cleared: this model has no step override
  int32_t passPens_[kMaxPasses] = {};
  uint8_t passCycle_ = 0;
  uint16_t passIndex_ = 0;
  uint8_t singlePass_ = 1;
  uint8_t altBlackMask_ = 0;

  int32_t blackDirection_ = 1;
  int32_t colourDirection_ = 1;
  int32_t lastDirection_ = 1;

  uint8_t maskCodes_[kMaskSlots] = {};
  PassMask* masks_[kMaskSlots] = {};

  uint8_t colourShift_[kMaxShiftEntries] = {};
  uint16_t colourShiftLength_ = 0;
  uint8_t blackShift_[kMaxShiftEntries] = {};
  uint16_t blackShiftLength_ = 0;
  uint8_t colourPlanes_ = 0;
  uint8_t colourMerge_ = 0;
  uint8_t blackMerge_ = 0;

  // End of page: the steps shorten once the next swath would pass the
  // threshold (page lines less the mode's bottom distance).
  uint32_t pageLines_ = 0;
  uint16_t minimumStep_ = 0;
  int32_t bottomDistance_ = 0;
  int64_t endThreshold_ = 0;
  uint16_t lastStep_ = 0;

  PenDescriptor* colourPen_ = nullptr;
  PenDescriptor* blackPen_ = nullptr;
  FourRowTransposer* blackTransposer_ = nullptr;
  EightRowTransposer* colourTransposer_ = nullptr;

  ResolutionInfo resolution_ = {};
  CarriageInfo carriage_ = {};
};

}  // namespace qv::formatter
