// The protocol-A command writer of models kd and kf: turns finished swaths into
// the printer's command units and raster blocks. It composes the unit encoder
// (the command buffer), the carriage planner (motion) and the maintenance
// schedule (dots fired, service, wipes), and keeps the page itself: header,
// page start, paper advance, density protection and compressed or raw data.
#pragma once

#include <cstdint>
#include <span>

#include "protocol_a/carriage_planner.h"
#include "command_writer.h"
#include "protocol_a/protocol_a_model.h"
#include "protocol_a/maintenance_schedule.h"
#include "protocol_a/unit_encoder.h"

namespace qv::formatter {

class CommandWriterA final : public CommandWriter {
 public:
  static constexpr size_t kCommandBufferBytes = UnitEncoder::kBufferBytes;
  static constexpr size_t kCompressionBufferBytes = 140000;
  // A compressed swath at resolution code 10 must stay below this.
  static constexpr uint32_t kSpecial1200CompressedLimit = 115141;

  // The model must have a protocol-A row (protocolAModel) and a download block.
  CommandWriterA(const ProtocolARow& model, std::span<const uint8_t> downloadBlock);
  ~CommandWriterA() override;
  CommandWriterA(const CommandWriterA&) = delete;
  CommandWriterA& operator=(const CommandWriterA&) = delete;

  int32_t EndPage(void* context) override;
  int32_t EndDoc(void* context, BYTE abort) override;
  int32_t StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) override;
  int32_t StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE flag) override;
  bool IsSwathTooDense(const SwathDescriptor& swath, DWORD a, DWORD b) override;
  void SplitSwath(SwathDescriptor& swath, DWORD a, DWORD b) override;
  void SetDensityCheck(BYTE enabled) override;
  void SetBlackSkewPattern(DWORD) override {}
  void SetBlackSkewAdjust(DWORD) override {}
  int32_t OutputSwath(SwathDescriptor& swath, void* context, DWORD swathBytes, DWORD marginBytes) override;
  void Park(void* context) override;

 private:
  // Commands.
  void pageHeader();
  void printModeSelect();
  uint16_t paperPositionValue() const;
  void paperPosition();
  void paperPositionWithAdvance(uint32_t advance);
  void paperAdvance(uint32_t rows);
  void pageStartUnit(SwathDescriptor& swath);
  uint16_t pageStartReserve(uint32_t advanceBefore) const;
  void eject();

  // Swath printing.
  void addExtraGroups(SwathDescriptor& swath);
  void printSwath(SwathDescriptor& swath, bool secondHalf);
  void startFirstSwath(SwathDescriptor& swath);
  void printSwathUnit(const SwathDescriptor& swath);
  void advanceAndMoveUnit(const SwathDescriptor& swath);
  void rasterBlockUnit(const SwathDescriptor& swath);
  uint32_t compressSwath(const SwathDescriptor& swath);
  void reverseGroups(SwathDescriptor& swath);

  bool isAltStepsPrinter() const { return printerId_ == kPrinterIdAltSteps; }
  bool isSpecial1200() const { return resolution_ == kResSpecial1200; }
  int pageStartMediaRow() const;

  const ProtocolARow& model_;
  const ProtocolAPrinterRow* k_ = nullptr;
  std::span<const uint8_t> downloadBlock_;

  UnitEncoder encoder_;
  CarriagePlanner carriage_{encoder_};
  MaintenanceSchedule maintenance_{encoder_, carriage_};

  uint8_t* comp_ = nullptr;
  uint8_t* split_ = nullptr;
  uint32_t splitSize_ = 0;
  uint32_t pageSwathBufferSize_ = 0;

  // Alignment.
  uint8_t colourBidiDoc_ = 0;  // as given at the start of the document
  uint8_t colourBidi_ = 0;     // this page's value, derived from colourBidiDoc_
  uint8_t monoBidi_ = 0;
  uint8_t horizontalAdj_ = 0;
  uint8_t verticalAdj_ = 0;
  uint8_t printerId_ = kPrinterIdBase;

  // Page.
  int32_t printMode_ = kModeBlack;
  int32_t resolution_ = kRes600;
  DWORD mediaSize_ = 0, mediaType_ = 0;
  bool borderless_ = false;
  uint8_t join_ = 0, joinBefore_ = 0;
  uint32_t pageLength_ = 0;  // paper units
  int32_t leftOffset_ = 0;
  int32_t topOffset_ = 0;
  WORD lineBytes_ = 0;
  int32_t borderlessExtent_[4] = {};

  bool densityCheck_ = true;
  bool firstSwathPending_ = false;
  bool firstPagePending_ = false;
  bool secondHalfPending_ = false;

  // Current swath.
  SwathPositions cur_{};
  uint32_t heldCompressed_ = 0;  // resolution code 10: coded length kept from OutputSwath
  uint32_t compressedLength_ = 0;
  bool compressed_ = false;

  // Paper.
  uint32_t ejectTotal_ = 0;
  uint32_t serviceTotal_ = 0;
  uint32_t carry_ = 0;
};

}  // namespace qv::formatter
