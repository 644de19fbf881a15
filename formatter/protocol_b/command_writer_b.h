// The protocol-B command writer of model rh: page and swath headers, paper
// advances, and each swath's planes cut into raster blocks, compressed as
// word groups where that is shorter. There is no command buffer: every
// command, header and block leaves through the output function on its own.
#pragma once

#include <cstdint>

#include "command_writer.h"
#include "protocol_b/raster_blocks_b.h"

namespace qv::formatter {

class CommandWriterB final : public CommandWriter {
 public:
  static constexpr size_t kCompressionBufferBytes = 40000;
  // Room for the largest block: 1,638 colour rows of 20 bytes, 408 black rows of 80.
  static constexpr size_t kBlockBufferBytes = 32760;
  static constexpr uint8_t kColourRowBytes = 20;
  static constexpr uint8_t kBlackRowBytes = 80;
  // Alignment record: byte order and the largest value kept of each.
  enum AlignmentByte { kColourBidiDraft, kMonoBidiDraft, kColourBidi, kMonoBidi, kHorizontal, kVerticalPlus3 };
  static constexpr uint8_t kMaxBidi = 20, kMaxHorizontal = 14;

  CommandWriterB() = default;
  ~CommandWriterB() override;
  CommandWriterB(const CommandWriterB&) = delete;
  CommandWriterB& operator=(const CommandWriterB&) = delete;

  int32_t EndPage(void* context) override;
  int32_t EndDoc(void* context, BYTE abort) override;
  int32_t StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) override;
  int32_t StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE flag) override;
  // swathBytes, marginBytes: the swath buffer's layout, in units of 8 rows.
  bool IsSwathTooDense(const SwathDescriptor& swath, DWORD swathBytes, DWORD marginBytes) override;
  void SplitSwath(SwathDescriptor& swath, DWORD swathBytes, DWORD marginBytes) override;
  void SetDensityCheck(BYTE enabled) override { densityCheck_ = enabled != 0; }
  void SetBlackSkewPattern(DWORD pattern) override { skewPatternDoc_ = static_cast<uint8_t>(pattern); }
  void SetBlackSkewAdjust(DWORD adjust) override { skewAdjustDoc_ = static_cast<uint8_t>(adjust); }
  int32_t OutputSwath(SwathDescriptor& swath, void* context, DWORD swathBytes, DWORD marginBytes) override;
  void Park(void*) override {}  // protocol B has no park sequence

 private:
  void out(const uint8_t* bytes, size_t n) const;
  void control(uint8_t command, const uint8_t* data = nullptr, size_t n = 0) const;
  void pageHeader(const PageSetup& page, WORD lineBytes) const;
  void paperGeometry() const;
  void firstAdvance(uint32_t rows) const;
  void advance(uint32_t rows) const;
  void continuations(uint32_t rows) const;

  void printSwath(SwathDescriptor& swath, DWORD swathBytes, DWORD marginBytes, bool firstPass);
  void bidiCorrection(SwathDescriptor& swath) const;
  void positioning(const SwathDescriptor& swath) const;
  uint8_t speedCode(DWORD pen, DWORD direction) const;
  void swathHeader(const SwathDescriptor& swath, const protocol_b::PlanePlan* plans, int planCount) const;
  void writeBlocks(const SwathDescriptor& swath, const protocol_b::PlanePlan& plan, uint8_t rowBytes,
                   int64_t regionFirst, int64_t regionEnd);
  uint16_t penOffset(DWORD pen) const;

  void* context_ = nullptr;
  DV_OUTPUT_FN output_ = nullptr;
  uint8_t* comp_ = nullptr;
  uint8_t* block_ = nullptr;
  uint8_t* split_ = nullptr;
  uint32_t splitSize_ = 0;
  uint32_t pageSwathBufferSize_ = 0;

  // Alignment, limited as kept.
  uint8_t colourBidiDraft_ = kMaxBidi, monoBidiDraft_ = kMaxBidi;
  uint8_t colourBidi_ = kMaxBidi, monoBidi_ = kMaxBidi;
  uint8_t horizontalAdj_ = 7, verticalAdjPlus3_ = 0;
  // Black skew pattern and adjustment as the document gave them, and as this
  // page sends them (resolution code 0 fixes both).
  uint8_t skewPatternDoc_ = 0, skewAdjustDoc_ = 0;
  uint8_t skewPattern_ = 0, skewAdjust_ = 0;

  // Page.
  int32_t printMode_ = 0;
  DWORD mediaSize_ = 0, mediaType_ = 0;
  int32_t resolution_ = 0;
  uint32_t topFeed_ = 0;
  uint16_t colourPenOffset_ = 0, blackPenOffset_ = 0;

  bool densityCheck_ = true;
  bool firstSwathPending_ = false;
  bool firstPagePending_ = false;
  bool secondHalfPending_ = false;
  bool specialMediaOn_ = false;
};

}  // namespace qv::formatter
