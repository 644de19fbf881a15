#include "planning/swath_planner.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "global_memory.h"

namespace qv::formatter {

namespace {

int64_t floorEven(int64_t x) { return x - (((x % 2) + 2) % 2); }

uint32_t asLine(int64_t row) { return static_cast<uint32_t>(row); }  // -1 is "before the first line"

// A planning step advances at least one row, so this many steps per line can
// only mean a configuration that never moves; stop rather than spin.
constexpr int kMaxStepsPerLine = 64;

constexpr int32_t kAnyCode = -1;
// Model rh's two-bit (16, 17) and four-plane (18, 19) modes, without and with
// black: their second-bit planes count divided by d.
constexpr int32_t kModeCmyTwoBitB = 16, kModeCmykTwoBitB = 17, kModeCmyFourPlaneB = 18, kModeCmykFourPlaneB = 19;

// Raw counters as bits of a fold row.
constexpr uint16_t C(int i) { return static_cast<uint16_t>(1u << i); }

// How the page's six counters are summed from the raw ones, per print-mode
// code: whole[u] are added as they are, divided[u] each divided by d first
// (the second-bit planes of the rh modes).
struct FoldRow {
  int32_t code;
  uint16_t whole[kInkUsageCounters];
  uint16_t divided[kInkUsageCounters];
};
constexpr FoldRow kFoldRows[] = {
    {kModeCmy2Bit, {C(0) | C(1), C(2) | C(3), C(4) | C(5), C(6), C(4), C(5)}, {}},
    {kModeCmyk2Bit, {C(0) | C(1), C(2) | C(3), C(4) | C(5), C(6), C(4), C(5)}, {}},
    {kModeCmyTwoBitB, {C(0), C(2), C(4), C(6), C(4), C(5)}, {C(1), C(3), C(5)}},
    {kModeCmykTwoBitB, {C(0), C(2), C(4), C(6), C(4), C(5)}, {C(1), C(3), C(5)}},
    {kModeCmyFourPlaneB, {C(0) | C(1), C(4) | C(5), C(8) | C(9), C(12), C(4), C(5)}, {C(2) | C(3), C(6) | C(7), C(10) | C(11)}},
    {kModeCmykFourPlaneB, {C(0) | C(1), C(4) | C(5), C(8) | C(9), C(12), C(4), C(5)}, {C(2) | C(3), C(6) | C(7), C(10) | C(11)}},
    {kModeSixColour2Bit, {C(0) | C(1), C(2) | C(3), C(4) | C(5), C(6), C(7), C(8)}, {}},
    // Every other code reports its raw counters as they are.
    {kAnyCode, {C(0), C(1), C(2), C(3), C(4), C(5)}, {}},
};

const FoldRow& foldRowFor(int32_t code) {
  for (const FoldRow& row : kFoldRows)
    if (row.code == code) return row;
  return kFoldRows[std::size(kFoldRows) - 1];
}

// What a planning step does besides stepping, per resolution code: print
// composite black through the colour pen (code 12 rows with all three
// colours), re-mask the black rows of a stretch without colour, and let the
// black pen's feed limit shorten the step.
struct StepRow {
  int32_t resolution;
  bool composesBlack;
  bool remasksBlack;
  bool blackFeedLimit;
};
constexpr StepRow kStepRows[] = {
    {kRes300, true, true, true},
    {kRes600, false, true, true},
    {kAnyCode, false, false, false},
};

const StepRow& stepRowFor(int32_t resolution) {
  for (const StepRow& row : kStepRows)
    if (row.resolution == resolution) return row;
  return kStepRows[std::size(kStepRows) - 1];
}

// Modes whose odd colour planes (the second bit of each colour) take the
// configuration's second-plane mask.
bool usesSecondPlaneMask(int32_t printModeCode) {
  switch (printModeCode) {
    case kModeCmy2Bit: case kModeCmyk2Bit: case kModeCmyFourPlaneB: case kModeCmykFourPlaneB:
    case kModeSixColour2Bit:
      return true;
    default: return false;
  }
}

}  // namespace

SwathPlanner::~SwathPlanner() { FreeBuffers(); }

void SwathPlanner::FoldCounters(int32_t code, const DWORD c[kRawInkCounters], DWORD d, DWORD u[kInkUsageCounters]) {
  if (d == 0) d = 1;
  const FoldRow& row = foldRowFor(code);
  for (int i = 0; i < kInkUsageCounters; ++i) {
    DWORD sum = 0;
    for (int k = 0; k < kRawInkCounters; ++k) {
      if (row.whole[i] & C(k)) sum += c[k];
      if (row.divided[i] & C(k)) sum += c[k] / d;
    }
    u[i] = sum;
  }
}

DWORD SwathPlanner::RowsPerLine() const {
  return res_.lineResolutionY ? std::max<DWORD>(1, res_.rowResolutionY / res_.lineResolutionY) : 1;
}

DWORD SwathPlanner::RowsPerBaseRow() const {
  return res_.headBaseResolution ? std::max<DWORD>(1, res_.rowResolutionY / res_.headBaseResolution) : 1;
}

DWORD SwathPlanner::PaperUnitsPerRow() const {
  return res_.rowResolutionY ? carriage_.paperUnitsPerInch / res_.rowResolutionY : 1;
}

int SwathPlanner::PensInUse(PenUse out[2]) const {
  int count = 0;
  const int pens = std::min<int>(2, carriage_.penCount ? carriage_.penCount : 2);
  for (int i = 0; i < pens; ++i) {
    PenDescriptor* pen = pens_[i];
    if (pen && pen->Enabled() && pen->PlaneCount() > 0) out[count++] = {pen, i};
  }
  return count;
}

int SwathPlanner::KindSlot(int32_t kind) const {
  switch (kind) {
    case kPenColour: return 0;
    case kPenPhoto: case kPenPhotoB: return 2;
    default: return 1;
  }
}

int64_t SwathPlanner::LookAhead() const {
  PenUse uses[2];
  const int count = PensInUse(uses);
  int64_t most = 0;
  for (int i = 0; i < count; ++i)
    most = std::max<int64_t>(most, int64_t{uses[i].pen->MaxRowOffset()} + uses[i].pen->VerticalOffset());
  most *= RowsPerBaseRow();
  if (resolutionCode_ == kResSpecial1200) most += 2 * delay_.depth;
  return most;
}

bool SwathPlanner::EnsureBuffer(BYTE*& buffer, DWORD& size, DWORD needed) {
  if (buffer && size >= needed) return true;
  globalRelease(buffer);
  buffer = static_cast<BYTE*>(globalAllocate(needed));
  size = buffer ? needed : 0;
  return buffer != nullptr;
}

BYTE SwathPlanner::StartPage(void* context, DV_OUTPUT_FN output, const PageRequest& page) {
  ResetPage(context, page);
  if (!writer_ || !config_) return 0;
  AdjustPrintMode(page.mediaSizeClass, page.blackOnEnvelopes);
  compress_ = page.compress;
  const bool modeChanged = printModeCode_ != previousPrintModeCode_;
  previousPrintModeCode_ = printModeCode_;

  if (!SetUpConfiguration(page)) return 0;
  if (!ConfigureWorkRing()) return 0;
  if (!ConfigureRings(modeChanged)) return 0;
  if (!EnsureSwathBuffers()) return 0;
  StartPlanning();
  if (!EnsureLineBuffers(page.rowBytes)) return 0;
  PageSetup setup = WriterPageSetup(page);
  if (writer_->StartPage(setup, context, output, res_.lineBytes) < 0) return 0;
  pageReady_ = true;
  return 1;
}

void SwathPlanner::ResetPage(void* context, const PageRequest& page) {
  pageReady_ = false;
  context_ = context;
  mediaTypeClass_ = page.mediaTypeClass;
  resolutionCode_ = page.resolutionCode;
  printModeCode_ = page.printModeCode;
  firstSwath_ = true;
  pageEnding_ = false;
  current_ = 0;
  waiting_ = 1;
  pending_ = 0;
  slotWritten_[0] = slotWritten_[1] = true;
  colourDotsSeen_ = false;
  stepTaken_ = false;
  linesStored_ = 0;
  paperAdvance_ = 0;
}

// The configuration sets up the page, then the planner reads its records and
// starts the page's counters afresh.
bool SwathPlanner::SetUpConfiguration(const PageRequest& page) {
  if (!config_->SetupPage(page.mediaTypeClass, page.resolutionCode, page.documentTypeClass, printModeCode_,
                          page.pageLengthLimit, page.rowBytes, page.borderless, page.overspill[0],
                          page.overspill[1]))
    return false;
  writer_->SetDensityCheck(config_->IsSinglePass());
  config_->GetResolutionInfo(res_);
  config_->GetCarriageInfo(carriage_);
  config_->GetPens(pens_);
  std::memset(raw_, 0, sizeof raw_);
  std::memset(delay_.counters, 0, sizeof delay_.counters);
  RestartSwathCounts();
  ringCount_ = 0;
  return true;
}

bool SwathPlanner::ConfigureWorkRing() {
  const BYTE subRows = std::clamp<BYTE>(res_.subRows, 1, kMaxSubRows);
  const DWORD margin = res_.marginBytes;
  subRowBytes_ = static_cast<WORD>((DWORD{res_.lineBytes} + subRows - 1) / subRows);
  // A fetched sub-row grows by the nozzle shift inside a work-ring row.
  if (DWORD{subRowBytes_} + 2 * margin + 2 > kWorkRowBytes) return false;
  return workRing_.Configure(kWorkRowBytes, kWorkRows, static_cast<WORD>(margin));
}

// One ring per plane of each pen in use, in pen order; a ring is kept from
// page to page unless the print mode or the pen changed.
bool SwathPlanner::ConfigureRings(bool modeChanged) {
  // A page started without the previous one ended must not inherit its rows.
  for (RasterRing* ring : rings_)
    if (ring) ring->Reset();
  const BYTE subRows = std::clamp<BYTE>(res_.subRows, 1, kMaxSubRows);
  const DWORD margin = res_.marginBytes;
  PenUse uses[2];
  const int penCount = PensInUse(uses);
  const DWORD rowsPerBase = RowsPerBaseRow();
  penFirstRing_[0] = penFirstRing_[1] = 0;
  penRingCount_[0] = penRingCount_[1] = 0;
  for (int u = 0; u < penCount; ++u) {
    PenDescriptor& pen = *uses[u].pen;
    const int planesPerColour = std::max(1, pen.PlaneCount() / std::max<int>(1, pen.ColourCount()));
    penFirstRing_[uses[u].index] = ringCount_;
    penRingCount_[uses[u].index] = pen.PlaneCount();
    for (int j = 0; j < pen.PlaneCount(); ++j) {
      if (ringCount_ >= kMaxRings) return false;
      RasterRing*& ring = rings_[ringCount_];
      if (ring && (modeChanged || ring->Id() != static_cast<DWORD>(pen.Kind()))) {
        globalDelete(ring);
        ring = nullptr;
      }
      if (!ring) ring = globalNew<RasterRing>(static_cast<DWORD>(pen.Kind()), static_cast<WORD>(j / planesPerColour));
      if (!ring) return false;
      const DWORD slots = std::min<DWORD>(0xFFFF, DWORD{pen.PlaneRowOffset(static_cast<uint8_t>(j))} * rowsPerBase +
                                                      pen.VerticalOffset() + 16);
      if (!ring->Configure(static_cast<WORD>(slots), res_.lineBytes, static_cast<WORD>(margin), subRows, subRowBytes_,
                           config_->GetShiftTable(pen.Kind()), config_->GetShiftTableLength(pen.Kind()), &workRing_))
        return false;
      ringRepeat_[ringCount_] = pen.RepeatCount();
      ++ringCount_;
    }
  }
  return true;
}

// The transposer writes whole byte columns, so the buffer must hold every
// column of a sub-row, its nozzle shift and the margins on both sides.
bool SwathPlanner::EnsureSwathBuffers() {
  const DWORD margin = res_.marginBytes;
  const DWORD columnBytes = std::max<DWORD>(carriage_.maxColumnBytes, 1);
  const DWORD bufferSize = std::max((DWORD{res_.swathBytes} + 2 * margin) * columnBytes * 9,
                                    (DWORD{subRowBytes_} + 2 * margin + 3) * 8 * columnBytes);
  if (!EnsureBuffer(swathBuffers_[0], swathBufferCapacity_[0], bufferSize) ||
      !EnsureBuffer(swathBuffers_[1], swathBufferCapacity_[1], bufferSize))
    return false;
  swathBufferSize_ = bufferSize;
  return true;
}

// Before the first line: the first swath closes at the largest odd row not
// above the first step.
void SwathPlanner::StartPlanning() {
  currentRow_ = -1;
  lastLine_ = -1;
  const int64_t s = config_->PrepareNextSwath(kBeforeFirstLine);
  nextClosingRow_ = s >= 1 ? s - ((s - 1) % 2) : 1;
}

// The zero line, the envelope switch's rows and the special mode's delay lines.
bool SwathPlanner::EnsureLineBuffers(WORD rowBytes) {
  const DWORD margin = res_.marginBytes;
  const DWORD zeroBytes = std::max<DWORD>(kWorkRowBytes, DWORD{subRowBytes_} + 8) + 2 * margin;
  if (zeroLineBytes_ < zeroBytes) {
    if (!EnsureBuffer(zeroLine_, zeroLineBytes_, zeroBytes)) return false;
    std::memset(zeroLine_, 0, zeroLineBytes_);
  }
  if (envelope_.active && envelope_.source != 0 &&
      !EnsureBuffer(envelopeRows_, envelopeRowsBytes_, 3 * DWORD{res_.lineBytes}))
    return false;
  return resolutionCode_ != kResSpecial1200 || SetUpSpecial(rowBytes);
}

PageSetup SwathPlanner::WriterPageSetup(const PageRequest& page) const {
  PageSetup setup = {};
  setup.dwPageLength = page.pageLengthLimit;
  setup.dwLineDots = DWORD{page.rowBytes} * 8;
  setup.wLeftMargin = page.leftMargin;
  setup.wTopMargin = page.topMargin;
  setup.bOne = 1;
  setup.dwPrintMode = static_cast<DWORD>(printModeCode_);
  setup.dwMediaSizeClass = static_cast<DWORD>(page.mediaSizeClass);
  setup.dwMediaSourceClass = static_cast<DWORD>(page.mediaSourceClass);
  setup.dwMediaTypeClass = static_cast<DWORD>(page.mediaTypeClass);
  setup.dwResolutionCode = static_cast<DWORD>(page.resolutionCode);
  setup.dwSwathBufferSize = swathBufferSize_;
  setup.dwPaperWidth = page.paperWidth;
  setup.wColourPenVerticalOffset = pens_[0] ? pens_[0]->VerticalOffset() : 0;
  setup.wSecondPenVerticalOffset = pens_[1] ? pens_[1]->VerticalOffset() : 0;
  for (int i = 0; i < 4; ++i) setup.wBorderless[i] = page.overspill[i];
  setup.bEdgeDetect = page.edgeDetect;
  setup.bJoinPages = page.pageOption;
  setup.bBorderless = page.borderless;
  return setup;
}

BYTE SwathPlanner::AddLine(void* context, const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride) {
  context_ = context;
  if (!pageReady_) return 1;
  lastLine_ = lineNumber;
  ++linesStored_;
  if (resolutionCode_ == kResSpecial1200)
    StoreSpecialLine(line, lineNumber, first, end, stride);
  else
    StoreLine(line, lineNumber, first, end, stride);

  const int64_t b = int64_t{RowsPerLine()} * (int64_t{lineNumber} + 1) - 1;
  if (b < nextClosingRow_) return 1;
  const WORD h = config_->GetSwathStep();
  const StepRow& step = stepRowFor(resolutionCode_);
  if (step.composesBlack && printModeCode_ == kModeCmyk && colourDotsSeen_) ComposeBlack(h, b);
  if (step.remasksBlack && !colourDotsSeen_ && printModeCode_ != kModeBlack) RemaskBlack(h, b);
  colourDotsSeen_ = false;
  for (int steps = 0; b >= nextClosingRow_ && steps < kMaxStepsPerLine; ++steps) PlanSwath();
  return 1;
}

void SwathPlanner::StoreLine(const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride) {
  const DWORD rowsPerLine = RowsPerLine();
  const DWORD row = rowsPerLine * lineNumber;
  const DWORD rowLength = stride ? std::min<DWORD>(res_.lineBytes, stride) : res_.lineBytes;
  const bool hasDots = line != nullptr && first < end && first < rowLength;
  const DWORD spanEnd = std::min(end, rowLength);

  if (hasDots && envelope_.active && envelope_.source != 0) {
    const BYTE* source = line + size_t{stride} * envelope_.source;
    for (int t = 0; t < 3; ++t) {
      const BYTE* target = line + size_t{stride} * envelope_.targets[t];
      BYTE* out = envelopeRows_ + size_t{res_.lineBytes} * t;
      for (DWORD i = first; i < spanEnd; ++i) out[i] = static_cast<BYTE>(target[i] | source[i]);
    }
  }

  PenUse uses[2];
  const int penCount = PensInUse(uses);
  for (int u = 0; u < penCount; ++u) {
    PenDescriptor& pen = *uses[u].pen;
    const int firstRing = penFirstRing_[uses[u].index];
    for (int j = 0; j < penRingCount_[uses[u].index]; ++j) {
      const int p = firstRing + j;
      RasterRing& ring = *rings_[p];
      const BYTE* rowStart = nullptr;
      if (hasDots) {
        rowStart = line + size_t{stride} * (envelope_.active && envelope_.source == 0 ? 0 : p);
        if (envelope_.active && envelope_.source != 0)
          for (int t = 0; t < 3; ++t)
            if (envelope_.targets[t] == p) rowStart = envelopeRows_ + size_t{res_.lineBytes} * t;
      }
      RowSlot* slot = hasDots ? ring.StoreRow(row, rowStart, rowStart + rowLength, rowStart + first, rowStart + spanEnd)
                              : ring.StoreRow(row, nullptr, nullptr, nullptr, nullptr);
      const int32_t kind = pen.Kind();
      if (usesSecondPlaneMask(printModeCode_) && kind == kPenColour && j % 2 == 1) {
        slot->SetMask(config_->GetSecondPlaneMask());
        const PassMask* firstPlaneMask = config_->GetMask(kind, ring.Group());
        slot->SetPassCount(firstPlaneMask ? firstPlaneMask->Period() : 1);
      } else {
        slot->SetMask(config_->GetMask(kind, ring.Group()));
      }
      slot->SetRepeat(ringRepeat_[p]);
      if (kind == kPenColour && !slot->IsFinished()) colourDotsSeen_ = true;
      ring.ReplicateRow(row, static_cast<WORD>(rowsPerLine - 1));
      if (pen.MergesRowPairs() && row % 2 == 1) ring.MergeRows(row, row - 1);
    }
  }
}

// Code 12 at 300 dpi: a row's black prints as composite black through the
// colour pen, in the same pass as the colours: where all three colours have
// dots, or, by the model's rule, wherever the colour rows were stored at all.
void SwathPlanner::ComposeBlack(WORD h, int64_t bottomRow) {
  if (penRingCount_[0] < 3 || penRingCount_[1] < 1) return;
  RasterRing& black = *rings_[penFirstRing_[1]];
  for (int64_t row = bottomRow - h + 1; row <= bottomRow; ++row) {
    if (row < 0) continue;
    RowSlot& k = black.Find(asLine(row));
    if (k.Start() == nullptr || k.IsFinished() || k.IsStarted()) continue;
    RowSlot* colours[3];
    bool allStored = true, allHold = true;
    for (int c = 0; c < 3; ++c) {
      colours[c] = &rings_[penFirstRing_[0] + c]->Find(asLine(row));
      allStored &= colours[c]->Start() != nullptr;
      allHold &= !colours[c]->IsFinished();
    }
    // A row no longer in a colour ring has no bytes to take the black.
    if (!allStored || (!allHold && !rules_.composesBlackOverAnyColour)) continue;
    for (RowSlot* colour : colours) colour->OrFrom(k);
    k.Finish();
  }
}

// A stretch without colour prints its black with the alternate black mask.
void SwathPlanner::RemaskBlack(WORD h, int64_t bottomRow) {
  config_->UseAltBlackMask();
  PenUse uses[2];
  const int penCount = PensInUse(uses);
  for (int u = 0; u < penCount; ++u) {
    if (uses[u].pen->Kind() != kPenBlack) continue;
    const int firstRing = penFirstRing_[uses[u].index];
    for (int j = 0; j < penRingCount_[uses[u].index]; ++j) {
      RasterRing& ring = *rings_[firstRing + j];
      for (int64_t row = std::max<int64_t>(0, bottomRow - h + 1); row <= bottomRow; ++row) {
        RowSlot& slot = ring.Find(asLine(row));
        if (slot.Start() == nullptr || slot.IsStarted()) continue;
        slot.SetMask(config_->GetMask(kPenBlack, ring.Group()));
        slot.SetRepeat(ringRepeat_[firstRing + j]);
      }
    }
  }
  config_->UseMainBlackMask();
}

int64_t SwathPlanner::NozzleRow(const PenDescriptor& pen, uint16_t nozzle, int colour) const {
  int32_t offsets[PenSettings::kMaxColours] = {};
  pen.GetColourOffsets(offsets);
  const int64_t nozzleCount = std::max<int64_t>(1, pen.NozzleCount());
  const int64_t last = pen.LastNozzle();
  const int64_t first = pen.FirstNozzle();
  const int64_t head = int64_t{nozzle} % nozzleCount - (last - first) - first - offsets[colour];
  return head * RowsPerBaseRow() + currentRow_ - pen.VerticalOffset();
}

bool SwathPlanner::FitsStep(const PenUse& use) {
  const PenDescriptor& pen = *use.pen;
  if (pen.Kind() != kPenBlack || !stepRowFor(resolutionCode_).blackFeedLimit) return true;
  const WORD rows = pen.ActiveNozzles();
  WORD limit = rows;
  const int firstRing = penFirstRing_[use.index];
  for (int j = 0; j < penRingCount_[use.index]; ++j) {
    const RasterRing& ring = *rings_[firstRing + j];
    const int64_t top = NozzleRow(pen, pen.FirstNozzle(), ring.Group());
    limit = std::min(limit, ring.FeedLimit(rows, 0, top));
  }
  return config_->SetStepOverride(pen.Kind(), limit);
}

void SwathPlanner::PlanSwath() {
  const int64_t unitsPerRow = PaperUnitsPerRow();
  if (config_->IsSinglePass() && !stepTaken_) {
    int64_t n = INT64_MAX;
    for (int i = 0; i < ringCount_; ++i) n = std::min<int64_t>(n, rings_[i]->CountFinishedAtHead());
    if (ringCount_ == 0) n = 0;
    n = n / 4 * 4;
    if (n > 0)
      for (int i = 0; i < ringCount_; ++i)
        if (!rings_[i]->IsEmpty()) rings_[i]->ForceRelease(static_cast<WORD>(std::min<int64_t>(n, 0xFFFF)));
    const int64_t pageLines = rules_.blankStepsIgnorePageLines ? 0 : config_->GetPageLines();
    if (n > 0 && !pageEnding_ && (pageLines == 0 || nextClosingRow_ < pageLines - 1)) {
      int64_t step = std::min<int64_t>(n, floorEven(config_->PrepareNextSwath(asLine(currentRow_))));
      if (pageLines != 0) step = std::min(step, floorEven(pageLines - nextClosingRow_));
      if (step > 0) {
        currentRow_ += step;
        nextClosingRow_ += step;
        paperAdvance_ += static_cast<DWORD>(step * unitsPerRow);
        return;
      }
    }
  }

  if (!stepTaken_) {
    const int64_t step = config_->TakeStep(asLine(currentRow_));
    currentRow_ += step;
    paperAdvance_ += static_cast<DWORD>(step * unitsPerRow);
  }
  // The step taken may reach past the step announced for it (the borderless
  // top edge of codes 12 and 14 steps by its edge steps but announces the
  // normal ones). The rows under the head must all have arrived before the
  // swath is assembled: otherwise it waits for them.
  const int64_t rowsPerLine = RowsPerLine();
  const int64_t lastFedRow = (lastLine_ + 1) * rowsPerLine - 1;
  if (currentRow_ > lastFedRow) {
    stepTaken_ = true;
    nextClosingRow_ = (currentRow_ + rowsPerLine) / rowsPerLine * rowsPerLine - 1;
    return;
  }
  stepTaken_ = false;

  PenUse uses[2];
  const int penCount = PensInUse(uses);
  for (int u = 0; u < penCount; ++u) {
    const PenUse& use = uses[u];
    const int32_t kind = use.pen->Kind();
    if (kind != config_->GetPassPen()) continue;
    bool prints;
    if (rules_.endPagePrintsEveryPass) {
      prints = pageEnding_ || FitsStep(use);
    } else {
      prints = FitsStep(use);
      pageEnding_ = config_->IsEdgeStepping();
    }
    const int firstRing = penFirstRing_[use.index];
    const int rings = penRingCount_[use.index];
    if (!prints && !pageEnding_) {
      for (int j = 0; j < rings; ++j) rings_[firstRing + j]->ReleaseFinished();
      config_->NextPass();
      continue;
    }
    DWORD counters[kRawInkCounters] = {};
    AssembleSwath(use, counters);
    if (JoinsPlaneGroups()) {
      for (int k = 0; k < 6; ++k) raw_[k] += delay_.counters[k];
      std::memset(delay_.counters, 0, sizeof delay_.counters);
    } else {
      for (int j = 0; j < rings && firstRing + j < kRawInkCounters; ++j) raw_[firstRing + j] += counters[j];
    }
    BYTE shiftEntry = 0;
    for (int j = 0; j < rings; ++j) {
      RasterRing& ring = *rings_[firstRing + j];
      ring.ReleaseFinished();
      if (j == 0) shiftEntry = ring.CurrentShift();
      ring.AdvanceShift(1);
    }
    config_->NextPass();
    ++swathCounts_[KindSlot(kind)];
    if (swathHadDots_) SwathDone(kind, shiftEntry, counters);
  }
  nextClosingRow_ = floorEven(currentRow_ + config_->PrepareNextSwath(asLine(currentRow_))) + 1;
}

void SwathPlanner::AssembleSwath(const PenUse& use, DWORD counters[kRawInkCounters]) {
  const PenDescriptor& pen = *use.pen;
  swathHadDots_ = false;
  swathFirst_ = subRowBytes_;
  swathEnd_ = 0;
  BYTE* buffer = swathBuffers_[current_];
  std::memset(buffer, 0, swathBufferSize_);
  BYTE* nozzleDots = nozzleBuffers_[current_];
  if (nozzleDots) std::memset(nozzleDots, 0, std::min<size_t>(pen.NozzleCount(), kNozzleBufferBytes));

  const WORD phaseCount = PhaseCount(pen.Kind());
  const WORD columnBytes = pen.ColumnBytes();
  const WORD groups = static_cast<WORD>(columnBytes / std::max<WORD>(1, pen.ColoursPerColumn()));
  const uint16_t* order = pen.NozzleOrder();
  const BitTransposer* transposer = pen.Transposer();
  const int firstRing = penFirstRing_[use.index];
  const int rings = penRingCount_[use.index];
  const DWORD margin = res_.marginBytes;
  const DWORD dotUnit = std::max<DWORD>(1, pen.DotUnit());
  const BYTE* zero = zeroLine_ + margin;
  int32_t dots[kRawInkCounters] = {};

  for (int c = 0; c < pen.ColourCount(); ++c) {
    WORD colourFirst = subRowBytes_;
    WORD colourEnd = 0;
    const DWORD base = PenOffset(pen, c);
    for (WORD g = 0; g < groups; ++g) {
      const BYTE* rows[BitTransposer::kRows];
      RowSlot copies[BitTransposer::kRows];
      ptrdiff_t groupFirst = PTRDIFF_MAX;
      ptrdiff_t groupEnd = 0;
      for (int i = 0; i < BitTransposer::kRows; ++i) {
        const int entry = g * BitTransposer::kRows + i;
        const uint16_t nozzle = static_cast<uint16_t>(order ? order[entry] - 1 : entry);
        const int64_t row = NozzleRow(pen, nozzle, c);
        lastRowEven_ = row % 2 == 0;
        rows[i] = zero;
        if (row < 0 || pen.IsNozzleOff(nozzle)) continue;
        const uint16_t plane = config_->GetPlaneIndex(pen, nozzle, static_cast<uint8_t>(c));
        if (plane >= rings) continue;
        RasterRing& ring = *rings_[firstRing + plane];
        const uint16_t shift = pen.NozzleShift(static_cast<uint8_t>(c), nozzle, res_.nozzleResolution);
        ring.Find(asLine(row)).InitPhase(phaseCount, nozzle, asLine(row));
        RowSlot& copy = copies[i];
        copy = ring.FetchForPass(asLine(row), true);
        const int32_t before = dots[plane];
        bool have = !copy.IsFinished();
        if (have) {
          copy.ApplyMask(phaseCount, nozzle, dots[plane]);
          copy.ShiftRight(static_cast<BYTE>(std::min<uint16_t>(shift, 0xFF)));
        }
        if (pen.AltOffset() == 2) {
          const uint16_t plane2 = config_->GetBitPlaneIndex(pen, nozzle, static_cast<uint8_t>(c), 2);
          if (plane2 < rings) {
            RasterRing& ring2 = *rings_[firstRing + plane2];
            ring2.Find(asLine(row)).InitPhase(phaseCount, nozzle, asLine(row));
            RowSlot second = ring2.FetchForPass(asLine(row), true);
            if (!second.IsFinished()) {
              second.ApplyMask(phaseCount, nozzle, dots[plane2]);
              second.ShiftRight(static_cast<BYTE>(std::min<uint16_t>(shift, 0xFF)));
              if (have)
                copy.OrFrom(second);
              else
                copy = second;
              have = true;
            }
          }
        }
        if (pen.MergesRowPairs()) {
          RowSlot& partner = ring.Find(asLine(row % 2 ? row - 1 : row + 1));
          if (partner.Start() != nullptr && !partner.IsFinished()) partner.CountPrint();
        }
        if (nozzleDots && nozzle < kNozzleBufferBytes)
          nozzleDots[nozzle] = static_cast<BYTE>(std::min<int32_t>(255, nozzleDots[nozzle] + dots[plane] - before));
        if (!have) continue;
        rows[i] = copy.Start();
        groupFirst = std::min(groupFirst, copy.First() - copy.Start());
        groupEnd = std::max(groupEnd, copy.End() - copy.Start());
      }
      if (groupEnd <= groupFirst) continue;
      const WORD bitCount = static_cast<WORD>((groupEnd - groupFirst) * 8 / dotUnit);
      const size_t offset = base + g + (static_cast<size_t>(groupFirst) * 8 / dotUnit + margin * 8) * columnBytes;
      if (offset >= swathBufferSize_) continue;
      if (transposer && transposer->Transpose(rows, 0, buffer + offset, static_cast<uint16_t>(groupFirst), columnBytes,
                                              bitCount, swathBufferSize_ - offset))
        swathHadDots_ = true;
      colourFirst = std::min<WORD>(colourFirst, static_cast<WORD>(groupFirst));
      colourEnd = std::max<WORD>(colourEnd, static_cast<WORD>(groupEnd));
    }
    if (colourEnd > colourFirst) {
      swathFirst_ = std::min(swathFirst_, colourFirst);
      swathEnd_ = std::max(swathEnd_, colourEnd);
    } else {
      colourFirst = colourEnd = 0;
    }
    if (c < 3) {
      colourFirst_[c] = colourFirst;
      colourEnd_[c] = colourEnd;
    }
  }
  for (int i = 0; i < kRawInkCounters; ++i) counters[i] = static_cast<DWORD>(std::max(0, dots[i]));
}

void SwathPlanner::RestartSwathCounts() {
  std::memset(swathCounts_, 0, sizeof swathCounts_);
  colourPhaseCount_ = 0;
  phaseFlag_ = 0;
}

WORD SwathPlanner::PhaseCount(int32_t penKind) const { return swathCounts_[KindSlot(penKind)]; }

void SwathPlanner::WriteWaiting() {
  SwathDescriptor& waiting = slots_[waiting_];
  waiting.wNextStart = waiting.wStart;
  waiting.wNextEnd = waiting.wEnd;
  waiting.dwAdvanceAfter = 0;
  waiting.dwNextPen = waiting.dwPen;
  waiting.dwNextDirection = waiting.dwDirection == kLeftToRight ? kRightToLeft : kLeftToRight;
  SwathDescriptor copy = waiting;
  writer_->OutputSwath(copy, context_, res_.swathBytes, res_.marginBytes);
  slotWritten_[waiting_] = true;
  pending_ = 0;
}

// Feeds blank lines until no ring holds a row with prints due. A row that can
// never be reached (it lies above every nozzle that could print it) must not
// keep the page open forever: the budget ends the drain.
void SwathPlanner::DrainRings() {
  const int64_t budget = LookAhead() * 4 + 4096;
  const int64_t start = lastLine_;
  const DWORD rowsPerLine = RowsPerLine();
  auto unfinished = [this] {
    for (int i = 0; i < ringCount_; ++i)
      if (rings_[i]->HasUnfinishedRows()) return true;
    return false;
  };
  while (unfinished() && lastLine_ - start < budget) {
    int64_t target = nextClosingRow_ / rowsPerLine;
    if (target <= lastLine_) target = lastLine_ + 1;
    while (lastLine_ < target) AddLine(context_, nullptr, static_cast<DWORD>(lastLine_ + 1), 0, 0, 0);
  }
}

int64_t SwathPlanner::SkipLines(void* context, DWORD count) {
  context_ = context;
  if (!pageReady_ || count == 0) return lastLine_;
  const int64_t target = lastLine_ + int64_t{count} + 1;
  const bool special = resolutionCode_ == kResSpecial1200 && delay_.depth > 0;
  if (count > LookAhead()) {
    if (special) FeedBlankDelayLines(static_cast<DWORD>(2 * delay_.depth));
    // Drain line by line while the gap lasts; when the rows are done before
    // the next real line, the rest of the gap is one paper advance.
    const DWORD rowsPerLine = RowsPerLine();
    bool drained = true;
    for (;;) {
      bool unfinished = false;
      for (int i = 0; i < ringCount_ && !unfinished; ++i) unfinished = rings_[i]->HasUnfinishedRows();
      if (!unfinished) break;
      if (lastLine_ + 1 >= target) {
        drained = false;
        break;
      }
      int64_t stop = std::min<int64_t>(nextClosingRow_ / rowsPerLine, target - 1);
      if (stop <= lastLine_) stop = lastLine_ + 1;
      while (lastLine_ < stop) AddLine(context_, nullptr, static_cast<DWORD>(lastLine_ + 1), 0, 0, 0);
    }
    if (drained) {
      for (int i = 0; i < ringCount_; ++i) rings_[i]->Reset();
      // The head moves to the row before the resuming line. The advance is that
      // move itself: the last swath may have left the head a row short of the
      // last line fed, and that row must not be lost from the paper position.
      const int64_t gap = std::max<int64_t>(0, (target - lastLine_ - 1) / 4 * 4);
      const int64_t resume = lastLine_ + gap + 1;
      const int64_t resumeRow = resume * rowsPerLine - 1;
      paperAdvance_ += static_cast<DWORD>(std::max<int64_t>(0, resumeRow - currentRow_) * PaperUnitsPerRow());
      lastLine_ = resume - 1;
      currentRow_ = std::max(currentRow_, resumeRow);
      stepTaken_ = false;
      nextClosingRow_ = floorEven(currentRow_ + config_->PrepareNextSwath(asLine(currentRow_))) + 1;
      RestartSwathCounts();
    }
  } else if (special) {
    FeedBlankDelayLines(std::min<DWORD>(count, static_cast<DWORD>(2 * delay_.depth)));
  }
  while (lastLine_ + 1 < target) AddLine(context_, nullptr, static_cast<DWORD>(lastLine_ + 1), 0, 0, 0);
  return lastLine_;
}

BYTE SwathPlanner::EndPage(void* context) {
  context_ = context;
  if (!pageReady_) return 1;
  pageEnding_ = true;
  if (resolutionCode_ == kResSpecial1200 && delay_.depth > 0) FeedBlankDelayLines(static_cast<DWORD>(2 * delay_.depth));
  DrainRings();
  for (int i = 0; i < ringCount_; ++i) rings_[i]->Reset();
  if (resolutionCode_ == kResSpecial1200) {
    for (int k = 0; k < 6; ++k) raw_[k] += delay_.counters[k];
    std::memset(delay_.counters, 0, sizeof delay_.counters);
  }
  if (pending_ > 0) WriteWaiting();
  writer_->EndPage(context);
  pageReady_ = false;
  return 1;
}

void SwathPlanner::GetInkUsage(DWORD out[kInkUsageCounters]) const {
  FoldCounters(printModeCode_, raw_, carriage_.dotCountDivisor, out);
}

BYTE SwathPlanner::EndDoc(void* context, BYTE abort) {
  context_ = context;
  if (writer_) writer_->EndDoc(context, abort);
  FreeBuffers();
  return 1;
}

void SwathPlanner::FreeBuffers() {
  for (RasterRing*& ring : rings_) {
    globalDelete(ring);
    ring = nullptr;
  }
  ringCount_ = 0;
  for (BYTE*& buffer : swathBuffers_) {
    globalRelease(buffer);
    buffer = nullptr;
  }
  swathBufferSize_ = 0;
  swathBufferCapacity_[0] = swathBufferCapacity_[1] = 0;
  for (BYTE*& buffer : nozzleBuffers_) {
    globalRelease(buffer);
    buffer = nullptr;
  }
  globalRelease(zeroLine_);
  zeroLine_ = nullptr;
  zeroLineBytes_ = 0;
  globalRelease(envelopeRows_);
  envelopeRows_ = nullptr;
  envelopeRowsBytes_ = 0;
  for (BYTE** buffer : {&delay_.merge, &delay_.shifted, &delay_.group, &delay_.ring}) {
    globalRelease(*buffer);
    *buffer = nullptr;
  }
  delay_.mergeBytes = delay_.shiftedBytes = delay_.groupBytes = delay_.ringBytes = 0;
  workRing_.Free();
  globalDelete(writer_);
  writer_ = nullptr;
  DeletePrintModeConfig(config_);
  config_ = nullptr;
  pens_[0] = pens_[1] = nullptr;
  pageReady_ = false;
}

bool SwathPlanner::SetUpSpecial(WORD rowBytes) {
  const DWORD n = rowBytes;
  const DWORD lineBytes = res_.lineBytes;
  if (lineBytes < n + delay_.rowTail) return false;
  if (!EnsureBuffer(delay_.merge, delay_.mergeBytes, lineBytes + 8) ||
      !EnsureBuffer(delay_.shifted, delay_.shiftedBytes, n + 8) ||
      !EnsureBuffer(delay_.group, delay_.groupBytes, 6 * (n + 8)))
    return false;
  if (delay_.depth > 0) {
    if (!EnsureBuffer(delay_.ring, delay_.ringBytes, 2 * delay_.depth * 3 * n)) return false;
    std::memset(delay_.ring, 0, delay_.ringBytes);
  }
  for (int i = 0; i < kDelayTableEntries; ++i) {
    delay_.spanFirst[i] = 0xFFFF;
    delay_.spanEnd[i] = 0;
  }
  return true;
}

void SwathPlanner::FeedBlankDelayLines(DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    delay_.blankLines = true;
    AddLine(context_, nullptr, static_cast<DWORD>(lastLine_ + 1), 0, 0, 0);
    delay_.blankLines = false;
  }
}

bool SwathPlanner::JoinsPlaneGroups() const {
  return resolutionCode_ == kResSpecial1200 && penRingCount_[0] >= 3 && pens_[0] != nullptr;
}

// Resolution code 10: planes 0..2 and 3..5 are two head groups of the same
// three colours. One group is held back 2 × depth lines (vertical alignment);
// then each colour's two rows are joined into one wide row, the second group
// joinBytes to the right, where the two overlap ORed together.
void SwathPlanner::StoreSpecialLine(const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride) {
  if (!JoinsPlaneGroups()) {  // a black-only page stores its one plane as it came
    StoreLine(delay_.blankLines ? nullptr : line, lineNumber, first, end, stride);
    return;
  }
  const DWORD n = res_.lineBytes - kSpecialExtraLineBytes;
  const DWORD rowLength = stride ? std::min(n, stride) : n;
  const DWORD ownEnd = std::min(end, rowLength);
  const bool own = line != nullptr && first < ownEnd;
  if (!own && !delay_.blankLines && delay_.depth == 0) {
    StoreLine(nullptr, lineNumber, 0, 0, 0);
    return;
  }
  BYTE* clean[6];
  for (int q = 0; q < 6; ++q) {
    clean[q] = delay_.group + static_cast<size_t>(q) * (n + 8);
    std::memset(clean[q], 0, n + 8);
    if (own) std::memcpy(clean[q] + first, line + size_t{stride} * static_cast<size_t>(q) + first, ownEnd - first);
  }
  DWORD spanFirst = own ? first : 0xFFFF;
  DWORD spanEnd = own ? ownEnd : 0;
  if (delay_.depth > 0 && (own || delay_.blankLines)) {
    const int entry = static_cast<int>(lineNumber % (2u * delay_.depth));
    const int delayed = delay_.direction == 1 ? 0 : 3;
    BYTE* held = delay_.ring + static_cast<size_t>(entry) * 3 * n;
    for (int k = 0; k < 3; ++k) {
      BYTE* stored = held + static_cast<size_t>(k) * n;
      for (DWORD i = 0; i < n; ++i) std::swap(stored[i], clean[delayed + k][i]);
    }
    const DWORD heldFirst = delay_.spanFirst[entry % kDelayTableEntries];
    const DWORD heldEnd = delay_.spanEnd[entry % kDelayTableEntries];
    delay_.spanFirst[entry % kDelayTableEntries] = static_cast<WORD>(own ? first : 0xFFFF);
    delay_.spanEnd[entry % kDelayTableEntries] = static_cast<WORD>(own ? ownEnd : 0);
    if (heldEnd > heldFirst) {
      spanFirst = std::min(spanFirst, heldFirst);
      spanEnd = std::max(spanEnd, heldEnd);
    }
  } else if (delay_.depth > 0) {
    StoreLine(nullptr, lineNumber, 0, 0, 0);
    return;
  }
  if (spanEnd <= spanFirst) {
    StoreLine(nullptr, lineNumber, 0, 0, 0);
    return;
  }

  PenDescriptor& pen = *pens_[0];
  const DWORD joined = n + delay_.rowTail;
  const DWORD join = static_cast<DWORD>(delay_.joinBytes);
  for (int k = 0; k < 3; ++k) {
    BYTE* out = delay_.merge;
    std::memset(out, 0, joined + 8);
    std::memcpy(out, clean[k], n);
    const BYTE* second = clean[k + 3];
    DWORD secondBytes = n;
    if (delay_.shiftSecond) {
      BYTE carry = 0;
      for (DWORD i = 0; i < n; ++i) {
        delay_.shifted[i] = static_cast<BYTE>(carry | (second[i] >> 4));
        carry = static_cast<BYTE>(second[i] << 4);
      }
      delay_.shifted[n] = carry;
      second = delay_.shifted;
      secondBytes = n + 1;
    }
    for (DWORD i = 0; i < secondBytes && join + i < joined; ++i) out[join + i] |= second[i];
    delay_.counters[k] += static_cast<DWORD>(CountDots(clean[k], clean[k] + n));
    delay_.counters[k + 3] += static_cast<DWORD>(CountDots(clean[k + 3], clean[k + 3] + n));

    RasterRing& ring = *rings_[penFirstRing_[0] + k];
    const DWORD row = RowsPerLine() * lineNumber;
    RowSlot* slot = ring.StoreRow(row, out, out + joined, out, out + joined);
    slot->SetMask(config_->GetMask(pen.Kind(), ring.Group()));
    slot->SetRepeat(ringRepeat_[penFirstRing_[0] + k]);
    if (!slot->IsFinished()) colourDotsSeen_ = true;
    ring.ReplicateRow(row, static_cast<WORD>(RowsPerLine() - 1));
  }
}

}  // namespace qv::formatter
