// The protocol-A command writer of models kd and kf: turns finished swaths into
// the printer's 8-byte command units, and keeps the printer-side bookkeeping
// those commands depend on (carriage motion, paper advance, maintenance,
// density protection, compressed or raw raster data).
#pragma once

#include <cstdint>
#include <span>

#include "command_writer.h"
#include "formatter/protocol_a_model.h"

namespace qv::formatter {

class CommandWriterA final : public CommandWriter {
 public:
  static constexpr size_t kCommandBufferBytes = 70000;
  static constexpr size_t kCompressionBufferBytes = 140000;
  // A compressed swath at resolution code 10 must stay below this.
  static constexpr uint32_t kSpecial1200CompressedLimit = 115141;
  static constexpr uint32_t kBlackWindowDots = 62400;  // 300 × 208
  static constexpr uint32_t kOtherWindowDots = 57600;  // 300 × 192
  static constexpr unsigned kDensityWindowGroups = 600;

  // The model must have a protocol-A row (protocolAModel) and a download block.
  CommandWriterA(const ProtocolAModel& model, std::span<const uint8_t> downloadBlock);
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
  enum SpeedClass : uint8_t { kFast = 0, kMedium = 1, kSlow = 2, kNoClass = 3 };
  // Swath positions in carriage units, signed: a negative left offset must
  // not wrap before the arithmetic is done.
  struct Positions {
    int32_t start, end, nextStart, nextEnd;
  };
  struct Schedule {
    uint32_t dotLimit, amount, count;
  };
  struct PendingMove {
    int32_t target = 0;  // 0 = none
    bool right = false;
    SpeedClass speed = kNoClass;
  };

  // Command buffer.
  void put(const uint8_t* bytes, size_t n);
  void unit(uint8_t cmd, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5);
  void unitWord(uint8_t cmd, uint8_t p1, uint16_t w23, uint16_t w45);
  void flush();
  void emit(const uint8_t* bytes, size_t n);

  // Commands.
  void pageHeader();
  void printModeSelect();
  void paperPosition();
  void paperPositionWithAdvance(uint32_t advance);
  void paperAdvance(uint32_t rows);
  void pageStartUnit(SwathDescriptor& swath);
  void carriageHome();
  void carriageMove(int32_t target, bool right, SpeedClass speed);
  void serviceSequence();
  void serviceAction(uint8_t p1, uint8_t p2);
  void dotsFired(uint8_t channel, uint32_t count);
  void carriageReturn();
  void eject();

  // Swath printing.
  void addExtraGroups(SwathDescriptor& swath);
  void printSwath(SwathDescriptor& swath, bool secondHalf);
  void countDots(const SwathDescriptor& swath);
  void maintenanceCheck();
  void maintenanceActions();
  void planTravel(const SwathDescriptor& swath);
  DWORD chooseNextDirection(const SwathDescriptor& swath) const;
  void extendTravel(const SwathDescriptor& swath, DWORD nextDirection);
  void planPostMove(const SwathDescriptor& swath, DWORD nextDirection);
  void printSwathUnit(const SwathDescriptor& swath);
  void advanceAndMoveUnit(const SwathDescriptor& swath);
  void rasterBlockUnit(const SwathDescriptor& swath);
  uint32_t compressSwath(const SwathDescriptor& swath);
  void reverseGroups(SwathDescriptor& swath);

  // Geometry.
  int32_t pos(DWORD pen, int32_t column, int side) const;
  int32_t rampDistance() const;
  int32_t shortMoveDistance() const;
  bool currentIsColour() const;
  bool rampKindOne() const;
  int pageStartMediaRow() const;

  const ProtocolAModel& model_;
  const PrinterConstants* k_ = nullptr;
  std::span<const uint8_t> downloadBlock_;

  DV_OUTPUT_FN output_ = nullptr;
  void* context_ = nullptr;
  uint8_t* cmd_ = nullptr;
  size_t cmdLen_ = 0;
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
  uint8_t printerId_ = 0;
  int32_t rightLimit_ = 0, columnOrigin_ = 0, leftLimit_ = 0;

  // Page.
  DWORD printMode_ = 10;
  DWORD resolution_ = 1;
  DWORD mediaSize_ = 0, mediaType_ = 0;
  bool borderless_ = false;
  uint8_t join_ = 0, joinBefore_ = 0;
  uint32_t pageLength_ = 0;
  int32_t leftOffset_ = 0;
  int32_t topOffset_ = 0;
  WORD lineBytes_ = 0;
  int32_t borderlessExtent_[4] = {};

  bool densityCheck_ = true;
  bool firstSwathPending_ = false;
  bool firstPagePending_ = false;
  bool secondHalfPending_ = false;

  // Current swath.
  Positions cur_{};
  DWORD curPen_ = kPenBlack;
  uint32_t heldCompressed_ = 0;  // resolution code 10: coded length kept from OutputSwath
  uint32_t compressedLength_ = 0;
  bool compressed_ = false;

  // Paper.
  uint32_t ejectTotal_ = 0;
  uint32_t serviceTotal_ = 0;
  uint32_t carry_ = 0;

  // Carriage.
  int32_t position_ = kHomePosition;
  int32_t spanLow_ = kHomePosition, spanHigh_ = kHomePosition;
  int32_t travelEnd_ = 0;
  DWORD plannedDirection_ = 6;
  PendingMove postMove_{};

  // Maintenance.
  Schedule colourSchedule_{}, blackSchedule_{}, photoSchedule_{};
  uint32_t dotTotals_[7] = {};
  uint32_t amountA_ = 0, amountB_ = 0, amountC_ = 0, amountD_ = 0, countE_ = 0, countF_ = 0;
  DWORD secondPen_ = kPenBlack;
  uint16_t colourDistance_ = 0, blackDistance_ = 0;
  bool servicePending_ = false, colourWipePending_ = false, blackWipePending_ = false;
  uint32_t swathDots_ = 0;
};

}  // namespace qv::formatter
