// The protocol-B2 command writer: protocol B's framing and page commands
// around protocol A's raster data. Each swath's dot-column groups go whole
// behind one swath command, coded as byte groups with even literal runs where
// that is shorter; the header carries the swath's and the next swath's
// positions, so no positioning command is sent.
#pragma once

#include <cstdint>

#include "command_writer.h"
#include "protocol_b/output_b.h"

namespace qv::formatter {

class CommandWriterB2 final : public CommandWriter {
 public:
  static constexpr size_t kCompressionBufferBytes = 140000;
  // Alignment record: byte 5 is the vertical adjustment.
  static constexpr int kVerticalByte = 5;
  // Carriage units before the left margin.
  static constexpr uint16_t kPositionLead = 90;
  // Density: a black window may fire half its nozzles, counted as 208.
  static constexpr unsigned kWindowGroups = 600, kWindowGroups300 = 300;
  static constexpr uint32_t kBlackNozzles = 208, kColourNozzles = 192;

  CommandWriterB2() = default;
  ~CommandWriterB2() override;
  CommandWriterB2(const CommandWriterB2&) = delete;
  CommandWriterB2& operator=(const CommandWriterB2&) = delete;

  int32_t EndPage(void* context) override;
  int32_t EndDoc(void* context, BYTE abort) override;
  int32_t StartPage(PageSetup& page, void* context, DV_OUTPUT_FN output, WORD lineBytes) override;
  int32_t StartDoc(const BYTE* alignment, void* context, DV_OUTPUT_FN output, BYTE flag) override;
  bool IsSwathTooDense(const SwathDescriptor& swath, DWORD a, DWORD b) override;
  void SplitSwath(SwathDescriptor& swath, DWORD a, DWORD b) override;
  // Stored only: every black swath is checked for density.
  void SetDensityCheck(BYTE enabled) override { densityCheck_ = enabled; }
  void SetBlackSkewPattern(DWORD) override {}
  void SetBlackSkewAdjust(DWORD) override {}
  int32_t OutputSwath(SwathDescriptor& swath, void* context, DWORD a, DWORD b) override;

  uint32_t TopValue() const { return topValue_; }

 private:
  protocol_b::Output out() const { return {output_, context_}; }
  void advance(uint32_t rows) const;
  void pageHeader(const PageSetup& page, WORD lineBytes) const;
  void mediaSetup() const;
  void printSwath(SwathDescriptor& swath);
  void swathHeader(const SwathDescriptor& swath, uint32_t dataLength, bool compressed) const;

  void* context_ = nullptr;
  DV_OUTPUT_FN output_ = nullptr;
  uint8_t* comp_ = nullptr;
  uint8_t* split_ = nullptr;
  uint32_t splitSize_ = 0;
  uint8_t verticalAdj_ = 0;

  DWORD printMode_ = 0, resolution_ = 0, mediaSize_ = 0, mediaSource_ = 0, mediaType_ = 0;
  uint16_t positionOffset_ = 0;
  uint32_t topValue_ = 0;
  uint32_t carry_ = 0;  // rows the page's first paper advance adds

  BYTE densityCheck_ = 1;
  bool setupDonePending_ = false;
  bool firstPage_ = false;
  bool pageSeen_ = false;  // 'v' 0 closes only a document that had a page at 300 dpi
  bool secondHalfPending_ = false;
};

}  // namespace qv::formatter
