// The protocol-A command writer of models rn and rt: the command units of
// protocol A with 16-unit carriage positions, a page start without data, the
// print-swath command telling compressed from raw, one colour and one black
// pen, and the maintenance schedule of these printers.
#pragma once

#include <cstdint>
#include <span>

#include "command_writer.h"
#include "protocol_a/carriage_a2.h"
#include "protocol_a/unit_encoder.h"

namespace qv::formatter {

class CommandWriterA2 final : public CommandWriter {
 public:
  static constexpr size_t kCommandBufferBytes = 65520;
  static constexpr size_t kCompressionBufferBytes = 140000;

  // Maintenance amounts, in dots per nozzle.
  struct Schedule {
    uint32_t dotLimit, amount, count;
  };
  static constexpr Schedule kColourSchedule{18048000, 608, 1};
  static constexpr Schedule kBlackSchedule{9984000, 384, 1};

  explicit CommandWriterA2(std::span<const uint8_t> downloadBlock);
  ~CommandWriterA2() override;
  CommandWriterA2(const CommandWriterA2&) = delete;
  CommandWriterA2& operator=(const CommandWriterA2&) = delete;

  int32_t EndPage(void* context) override;
  int32_t EndDoc(void* context, BYTE abort) override;
  int32_t StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) override;
  int32_t StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE flag) override;
  bool IsSwathTooDense(const SwathDescriptor& swath, DWORD a, DWORD b) override;
  void SplitSwath(SwathDescriptor& swath, DWORD a, DWORD b) override;
  // Every swath is checked for density whatever the flag says.
  void SetDensityCheck(BYTE) override {}
  void SetBlackSkewPattern(DWORD) override {}
  void SetBlackSkewAdjust(DWORD) override {}
  int32_t OutputSwath(SwathDescriptor& swath, void* context, DWORD swathBytes, DWORD marginBytes) override;

  // The service sequence as a page start or a due service writes it, from
  // wherever the carriage is (tests place it).
  CarriageA2& carriage() { return carriage_; }
  void writeServiceSequence() { serviceSequence(); }

 private:
  void pageHeader();
  void paperAdvance(uint32_t rows);
  void eject();
  void serviceSequence();
  void dotsFired(uint8_t channel, uint32_t count);
  void checkMaintenance(DWORD pen);
  void actOnMaintenance();
  void addDistance(int32_t d);
  bool maintenanceDue() const { return servicePending_ || colourWipePending_ || blackWipePending_; }

  void printSwath(SwathDescriptor& swath, bool secondHalf);
  void printSwathUnit(const SwathDescriptor& swath);
  void advanceAndMoveUnit(const SwathDescriptor& swath);
  void rasterBlockUnit(const SwathDescriptor& swath);
  void reverseGroups(SwathDescriptor& swath);

  std::span<const uint8_t> downloadBlock_;
  UnitEncoder encoder_;
  CarriageA2 carriage_{encoder_};

  uint8_t* comp_ = nullptr;
  uint8_t* split_ = nullptr;
  uint32_t splitSize_ = 0;

  uint8_t colourBidiDoc_ = 0, colourBidi_ = 0, monoBidi_ = 0, horizontalAdj_ = 0, verticalAdj_ = 0;

  int32_t printMode_ = 0, resolution_ = 0;
  DWORD mediaSize_ = 0;
  WORD lineBytes_ = 0;
  int32_t leftOffset_ = 0, topOffset_ = 0;
  uint32_t carry_ = 0;

  // Maintenance.
  Schedule colour_ = kColourSchedule, black_ = kBlackSchedule;
  uint32_t dotTotals_[4] = {};
  uint32_t amountA_ = 0, amountB_ = 0, amountC_ = 0, amountD_ = 0, countE_ = 0, countF_ = 0;
  bool servicePending_ = false, colourWipePending_ = false, blackWipePending_ = false;
  uint16_t colourDistance_ = 0, blackDistance_ = 0;
  uint32_t swathDots_ = 0;

  bool firstPage_ = false, firstSwath_ = false, secondHalfPending_ = false;

  SwathPositions cur_{};
  uint32_t compressedLength_ = 0;
  bool compressed_ = false;
};

}  // namespace qv::formatter
