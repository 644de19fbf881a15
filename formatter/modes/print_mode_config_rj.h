// The print-mode configuration of the three-group head in its family-B form:
// the colour, black and photo pens of family A with tables close to family
// A's, no page-edge stepping, and a print-direction test override read from
// the user's profile at every page set-up.
#pragma once

#include <cstdint>

#include "masks/bit_transposer.h"
#include "models/print_modes_rj.h"
#include "modes/print_mode_config.h"

namespace qv::formatter {

class PrintModeConfigRj : public PrintModeConfig {
 public:
  static constexpr int kMaxPasses = 16;
  static constexpr int kMaxShiftEntries = 16;
  using MaskSlot = modes_rj::Slot;
  // Vertical adjustment: its centre, and the value a larger one than
  // kVerticalMax is taken as.
  static constexpr uint8_t kVerticalCentre = 8;
  static constexpr uint8_t kVerticalMax = 14;
  // Where the print-direction test override lives in the user's profile.
  static constexpr const char* kOverrideSection = "Daltrop_Test";
  static constexpr const char* kOverrideKey = "PrintDirection";

  // The tables of the model: rj's own, or those of the head without a photo pen.
  explicit PrintModeConfigRj(const modes_rj::HeadTables& tables = modes_rj::kHeadRj) : tables_(tables) {}
  ~PrintModeConfigRj() override;
  PrintModeConfigRj(const PrintModeConfigRj&) = delete;
  PrintModeConfigRj& operator=(const PrintModeConfigRj&) = delete;

  const uint8_t* GetShiftTable(int32_t penKind) const override;
  uint16_t GetShiftTableLength(int32_t penKind) const override;
  uint16_t GetNozzleCount(int32_t resolutionCode, int32_t penKind) const override;
  uint16_t PrepareNextSwath(uint32_t line) override;
  void GetResolutionInfo(ResolutionInfo& out) const override;
  void GetCarriageInfo(CarriageInfo& out) const override { out = carriage_; }
  // Values above kVerticalMax are taken as the centre.
  void SetVerticalAdjustment(uint8_t value) override;
  uint8_t GetRepeatCount(int32_t, int32_t) const override { return 1; }
  int32_t ChooseDirection(int32_t penKind) override;
  uint16_t GetSwathStep() const override;
  int32_t GetPassPen() const override;
  uint8_t IsSinglePass() const override { return singlePass_; }
  // The borderless flag and the overspills do not exist in this model.
  bool SetupPage(int32_t mediaTypeClass, int32_t resolutionCode, int32_t documentTypeClass, int32_t printModeCode,
                 uint32_t pageLines, uint16_t lineBytes, uint8_t borderless, uint32_t topOverspill,
                 uint32_t bottomOverspill) override;
  void UseAltBlackMask() override { altBlackMask_ = 1; }
  void UseMainBlackMask() override { altBlackMask_ = 0; }
  PassMask* GetMask(int32_t penKind, uint16_t colourGroup) const override;
  PassMask* GetSecondPlaneMask() const override { return masks_[modes_rj::kSecondPlane]; }
  uint16_t NextPass() override;
  uint16_t TakeStep(uint32_t line) override;
  bool SetStepOverride(int32_t penKind, uint16_t step) override;
  void GetPenLayout(int32_t out[PenSettings::kMaxColours], int32_t penKind) const override;
  void GetPens(PenDescriptor* out[2]) const override;
  uint16_t GetPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour) const override;
  uint32_t GetPageLines() const override { return pageLines_; }
  bool FoldsSwathCounters(int32_t penKind) const override;
  PassMask* CreateMask(uint16_t maskCode) const override;

  // Mode tables by resolution code.
  bool SetupModes300();
  bool SetupModes600();
  bool SetupModes600Media();
  bool SetupModes1200();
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
  int32_t PhotoDirectionMode() const { return photoDirection_; }
  uint8_t VerticalAdjustment() const { return verticalAdjustment_; }

 private:
  bool ApplyTable(const modes_rj::ModeTable& table);
  void ApplyDirectionOverride();
  void DeleteMasks();
  int32_t TableResolution() const;
  uint16_t StepAt(uint16_t index) const;
  void FillResolutionInfo(uint16_t lineBytes);

  const modes_rj::HeadTables& tables_;

  // Page inputs.
  int32_t printModeCode_ = kModeBlack;
  int32_t resolutionCode_ = 0;
  int32_t mediaTypeClass_ = 0;
  int32_t documentTypeClass_ = 0;
  uint8_t verticalAdjustment_ = kVerticalCentre;

  // Steps (in planning rows) and passes.
  uint16_t steps_[2] = {};
  uint8_t stepCycle_ = 0;
  uint16_t stepIndex_ = 0;
  uint16_t swathHeight_ = 0;
  uint8_t overrideFlag_ = 0;
  uint16_t overrideValue_ = 0;
  int32_t passPens_[kMaxPasses] = {};
  uint8_t passCycle_ = 0;
  uint16_t passIndex_ = 0;
  uint8_t singlePass_ = 1;
  uint8_t altBlackMask_ = 0;

  // Direction modes: 0 alternating, 1 or 2 fixed.
  int32_t blackDirection_ = 0;
  int32_t colourDirection_ = 0;
  int32_t photoDirection_ = 1;
  int32_t lastDirection_ = 2;

  uint8_t maskCodes_[modes_rj::kSlots] = {};
  PassMask* masks_[modes_rj::kSlots] = {};

  uint8_t shift_[kMaxShiftEntries] = {};
  uint16_t shiftLength_ = 0;
  uint8_t colourPlanes_ = 0;
  uint8_t secondPlanes_ = 0;
  uint32_t pageLines_ = 0;

  PenDescriptor* colourPen_ = nullptr;
  PenDescriptor* secondPen_ = nullptr;  // black pen, or photo pen in codes 15 and 20
  EightRowTransposer* transposer_ = nullptr;

  ResolutionInfo resolution_ = {};
  CarriageInfo carriage_ = {};
};

}  // namespace qv::formatter
