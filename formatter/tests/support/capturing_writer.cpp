#include "support/capturing_writer.h"

#include "global_memory.h"

namespace qv::formatter::testing {

namespace {

Capture* current = nullptr;

class CapturingWriter final : public CommandWriter {
 public:
  explicit CapturingWriter(Capture* sink) : sink_(sink) {}

  int32_t EndPage(void*) override {
    if (sink_) ++sink_->endPages;
    return 0;
  }
  int32_t EndDoc(void*, BYTE abort) override {
    if (sink_) {
      ++sink_->endDocs;
      sink_->abortFlag = abort;
    }
    return 0;
  }
  int32_t StartPage(PageSetup& page, void*, DV_OUTPUT_FN, WORD) override {
    if (!sink_) return 0;
    if (sink_->failStartPage) return -1;
    sink_->pages.push_back(page);
    return 0;
  }
  int32_t StartDoc(const BYTE* alignment, void*, DV_OUTPUT_FN, BYTE) override {
    if (sink_) {
      ++sink_->startDocs;
      sink_->alignment.assign(alignment, alignment + kAlignmentRecordBytes);
    }
    return 0;
  }
  bool IsSwathTooDense(const SwathDescriptor&, DWORD, DWORD) override { return false; }
  void SplitSwath(SwathDescriptor&, DWORD, DWORD) override {}
  void SetDensityCheck(BYTE enabled) override {
    if (sink_) sink_->densityChecks.push_back(enabled);
  }
  void SetBlackSkewPattern(DWORD pattern) override {
    if (sink_) sink_->skewPattern = pattern;
  }
  void SetBlackSkewAdjust(DWORD adjust) override {
    if (sink_) sink_->skewAdjust = adjust;
  }
  int32_t OutputSwath(SwathDescriptor& swath, void*, DWORD swathBytes, DWORD marginBytes) override {
    if (!sink_) return 0;
    CapturedSwath captured;
    captured.descriptor = swath;
    captured.page = static_cast<int>(sink_->pages.size()) - 1;
    captured.swathBytes = swathBytes;
    captured.marginBytes = marginBytes;
    if (sink_->keepData) {
      captured.data.assign(swath.pData, swath.pData + size_t{swath.wGroupCount} * swath.bGroupBytes);
      if (swath.pNozzleDots) captured.nozzleDots.assign(swath.pNozzleDots, swath.pNozzleDots + kNozzleDotsBytes);
      if (swath.bRowBytes) capturePlanes(swath, swathBytes, marginBytes, captured);
    }
    sink_->swaths.push_back(std::move(captured));
    return 0;
  }
  // The planes start at pData, each plane's block (swathBytes + 2 × margin)
  // × 8 rows after the one before.
  static void capturePlanes(const SwathDescriptor& swath, DWORD swathBytes, DWORD margin, CapturedSwath& out) {
    const size_t rowBytes = swath.bRowBytes;
    if (swath.dwPen != kPenColour) {
      out.planes.emplace_back(swath.pData, swath.pData + swath.wRows * rowBytes);
      return;
    }
    for (int c = 0; c < kSwathPlanes; ++c) {
      const size_t row = (swathBytes + 2 * margin) * 8 * c + swath.wPlaneStart[c];
      const uint8_t* start = swath.pData + row * rowBytes;
      out.planes.emplace_back(start, start + swath.wPlaneRows[c] * rowBytes);
    }
  }
  void Park(void*) override {
    if (sink_) ++sink_->parks;
  }

 private:
  static constexpr size_t kNozzleDotsBytes = 208;
  Capture* sink_;
};

}  // namespace

CommandWriter* makeCapturingWriter(const ModelDescriptor&) { return globalNew<CapturingWriter>(current); }

CaptureScope::CaptureScope(Capture& capture) : previous_(current) { current = &capture; }
CaptureScope::~CaptureScope() { current = previous_; }

}  // namespace qv::formatter::testing
