// The swath planner: stores each incoming line per raster plane, decides when
// the rows under the print head are complete, assembles each pen's swath
// through its pass masks and bit transposer, counts the dots, and hands every
// finished swath to the command writer one swath late, so that each swath
// travels with the position, direction and paper advance of the next.
#pragma once

#include <cstdint>

#include "planning/byte_ring.h"
#include "command_writer.h"
#include "modes/print_mode_config.h"
#include "planning/raster_ring.h"

namespace qv::formatter {

constexpr int kRawInkCounters = 13;
constexpr int kMaxRings = 24;
constexpr WORD kWorkRowBytes = 7800;
constexpr WORD kWorkRows = 16;
constexpr WORD kNozzleBufferBytes = 208;
// Resolution code 10 joins two plane groups into one wide row: the fixed edge
// between them, the bytes the line record reserves for the join, and the
// delay-line tables.
constexpr int kSpecialEdgeBytes = 265;
constexpr int kSpecialExtraLineBytes = 538;
constexpr int kDelayTableEntries = 16;

// Everything StartPage takes besides the output channel.
struct PageRequest {
  WORD topMargin = 0;
  WORD leftMargin = 0;
  int32_t mediaTypeClass = 0;
  int32_t mediaSizeClass = 0;
  int32_t mediaSourceClass = 0;
  int32_t documentTypeClass = 0;
  int32_t resolutionCode = 0;
  int32_t printModeCode = 10;
  BYTE compress = 0;
  DWORD pageLengthLimit = 0;  // output lines; 0 = no limit
  DWORD paperWidth = 0;
  WORD rowBytes = 0;
  BYTE blackOnEnvelopes = 0;
  BYTE edgeDetect = 0;
  BYTE pageOption = 0;
  BYTE borderless = 0;
  WORD overspill[4] = {};  // top, bottom, left, right
};

class SwathPlanner {
 public:
  SwathPlanner(const SwathPlanner&) = delete;
  SwathPlanner& operator=(const SwathPlanner&) = delete;
  virtual ~SwathPlanner();

  // 1 when the page is set up; 0 when the configuration, a ring or a buffer is
  // missing or the writer refused the page. No line may be fed then (they are
  // ignored).
  BYTE StartPage(void* context, DV_OUTPUT_FN output, const PageRequest& page);
  // Feeds one line (null data: blank). Lines come in increasing order; the
  // caller skips gaps with SkipLines first. Always 1.
  BYTE AddLine(void* context, const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride);
  // The lines after the last one fed, up to last + count, are blank. Returns
  // the last line fed.
  int64_t SkipLines(void* context, DWORD count);
  BYTE EndPage(void* context);
  // The page's six ink counters, folded from the raw counters, which are kept:
  // asking twice gives the same answer.
  void GetInkUsage(DWORD out[kInkUsageCounters]) const;
  BYTE EndDoc(void* context, BYTE abort);

  // For tests: the page's raw counters, in ring order.
  const DWORD* RawCounters() const { return raw_; }
  int32_t PrintModeCode() const { return printModeCode_; }
  int64_t LastLine() const { return lastLine_; }
  // Lines stored on this page, blank ones included (a long gap stores few).
  DWORD LinesStored() const { return linesStored_; }
  bool PageReady() const { return pageReady_; }
  PrintModeConfig* Config() const { return config_; }
  RasterRing* RingAt(int index) const { return index >= 0 && index < ringCount_ ? rings_[index] : nullptr; }

  // The six page counters from raw counters by the print-mode code (d divides
  // the second-bit counters of the rh modes).
  static void FoldCounters(int32_t printModeCode, const DWORD raw[kRawInkCounters], DWORD d,
                           DWORD out[kInkUsageCounters]);

 protected:
  SwathPlanner() = default;

  virtual void SwathDone(int32_t penKind, BYTE shiftEntry, const DWORD counters[kRawInkCounters]) = 0;
  virtual void AdjustPrintMode(int32_t mediaSizeClass, BYTE blackOnEnvelopes) = 0;
  virtual DWORD PenOffset(const PenDescriptor& pen, int colour) const = 0;
  // The swath count a pen kind's masks take their phase from: by default the
  // swaths of that kind on the page so far.
  virtual WORD PhaseCount(int32_t penKind) const;
  int KindSlot(int32_t kind) const;

  // Hands the waiting swath, completed with the next swath's values, to the writer.
  void WriteWaiting();
  void FreeBuffers();

  struct EnvelopeSwitch {
    bool active = false;
    int targets[3] = {};
    int source = 0;
  };

  ByteRing workRing_;
  DWORD raw_[kRawInkCounters] = {};
  void* context_ = nullptr;
  CommandWriter* writer_ = nullptr;
  PrintModeConfig* config_ = nullptr;
  int32_t mediaTypeClass_ = 0;
  int32_t resolutionCode_ = 0;
  int32_t printModeCode_ = 10;
  int32_t previousPrintModeCode_ = -1;
  DWORD swathBufferSize_ = 0;
  DWORD swathBufferCapacity_[2] = {};
  int ringCount_ = 0;
  RasterRing* rings_[kMaxRings] = {};
  BYTE ringRepeat_[kMaxRings] = {};
  int penFirstRing_[2] = {};
  int penRingCount_[2] = {};
  BYTE* swathBuffers_[2] = {};
  BYTE* nozzleBuffers_[2] = {};
  WORD swathFirst_ = 0;
  WORD swathEnd_ = 0;
  WORD colourFirst_[3] = {};
  WORD colourEnd_[3] = {};
  SwathDescriptor slots_[2] = {};
  bool slotWritten_[2] = {};
  BYTE* zeroLine_ = nullptr;
  DWORD zeroLineBytes_ = 0;
  DWORD paperAdvance_ = 0;
  int64_t nextClosingRow_ = 0;
  int64_t currentRow_ = -1;
  int64_t lastLine_ = -1;
  bool swathHadDots_ = false;
  bool lastRowEven_ = false;
  BYTE compress_ = 0;
  bool firstSwath_ = true;
  bool pageEnding_ = false;
  int pending_ = 0;
  int current_ = 0;
  int waiting_ = 1;
  bool colourDotsSeen_ = false;
  bool pageReady_ = false;
  bool stepTaken_ = false;
  DWORD linesStored_ = 0;  // the step is taken, the swath waits for its rows
  EnvelopeSwitch envelope_;
  BYTE* envelopeRows_ = nullptr;  // the three target planes with the source ORed in
  DWORD envelopeRowsBytes_ = 0;
  WORD swathCounts_[3] = {};  // colour, black, photo
  // Row-major swaths: colour swaths counted for the mask phase (restarted when
  // the phase flag flips) and the one-unit carriage offset of the colour swaths.
  WORD colourPhaseCount_ = 0;
  BYTE phaseFlag_ = 0;
  // The model's planning rules, set by the document.
  FormatterRules rules_ = {};
  ResolutionInfo res_ = {};
  CarriageInfo carriage_ = {};
  PenDescriptor* pens_[2] = {};
  WORD subRowBytes_ = 0;
  BYTE printerId_ = 0;

  // Resolution code 10.
  struct DelayLines {
    BYTE* merge = nullptr;      // one joined row
    BYTE* shifted = nullptr;    // the second group's plane shifted by four bits
    BYTE* group = nullptr;      // the delayed group of the current line
    BYTE* ring = nullptr;       // 2 × depth entries of three plane rows
    DWORD mergeBytes = 0, shiftedBytes = 0, groupBytes = 0, ringBytes = 0;
    int depth = 0;
    int direction = 0;          // 1: planes 0..2 are delayed; 0: planes 3..5
    WORD spanFirst[kDelayTableEntries] = {};
    WORD spanEnd[kDelayTableEntries] = {};
    DWORD counters[6] = {};
    bool blankLines = false;
    int joinBytes = kSpecialEdgeBytes;  // L
    bool shiftSecond = false;
    int rowTail = 270;                  // bytes past the span the joined row keeps
  } delay_;
  BYTE horizontalAlign_ = 7;

 private:
  struct PenUse {
    PenDescriptor* pen;
    int index;
  };
  // The steps of StartPage, in order; each false ends the page set-up.
  void ResetPage(void* context, const PageRequest& page);
  bool SetUpConfiguration(const PageRequest& page);
  bool ConfigureWorkRing();
  bool ConfigureRings(bool modeChanged);
  bool EnsureSwathBuffers();
  void StartPlanning();
  bool EnsureLineBuffers(WORD rowBytes);
  PageSetup WriterPageSetup(const PageRequest& page) const;

  int PensInUse(PenUse out[2]) const;
  // The swath counts restart at each page set-up and each repositioning.
  void RestartSwathCounts();
  void StoreLine(const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride);
  void StoreSpecialLine(const BYTE* line, DWORD lineNumber, DWORD first, DWORD end, DWORD stride);
  // Resolution code 10 with the colour pen's three planes: the two plane
  // groups are joined, and the merged lines' dots are the page's counts.
  bool JoinsPlaneGroups() const;
  void PlanSwath();
  bool FitsStep(const PenUse& use);
  void AssembleSwath(const PenUse& use, DWORD counters[kRawInkCounters]);
  void ComposeBlack(WORD h, int64_t bottomRow);
  void RemaskBlack(WORD h, int64_t bottomRow);
  void DrainRings();
  void FeedBlankDelayLines(DWORD count);
  int64_t NozzleRow(const PenDescriptor& pen, uint16_t nozzle, int colour) const;
  DWORD RowsPerLine() const;
  DWORD RowsPerBaseRow() const;
  DWORD PaperUnitsPerRow() const;
  int64_t LookAhead() const;
  bool SetUpSpecial(WORD rowBytes);
  bool EnsureBuffer(BYTE*& buffer, DWORD& size, DWORD needed);
};

}  // namespace qv::formatter
