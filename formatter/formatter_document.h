// The formatter document of one print job: creates the command writer and the
// print-mode configuration at the start of the document and supplies the
// model's own steps of the swath planner (swath hand-over, envelope switch,
// colour placement in the swath buffer).
#pragma once

#include "command_writer.h"
#include "models/model.h"
#include "planning/swath_planner.h"

namespace qv::formatter {

// The alignment values a document starts with, as the job record carries them.
struct AlignmentInput {
  BYTE blackSkewAdjust = 0;
  BYTE blackSkewPattern = 0;
  BYTE verticalAdj = 7;
  BYTE horizontalAdj = 7;
  BYTE monoBidiDraftAlign = 10;
  BYTE colourBidiDraftAlign = 10;
  BYTE monoBidiAlign = 10;
  BYTE colourBidiAlign = 10;
  BYTE printerId = 0;
};

// Alignment values outside these are replaced by the middle value.
constexpr BYTE kMaxAdjustment = 14;
constexpr BYTE kMiddleAdjustment = 7;
constexpr BYTE kMaxBidiAlign = 20;
constexpr BYTE kMiddleBidiAlign = 10;

class FormatterDocument final : public SwathPlanner {
 public:
  FormatterDocument(const ModelDescriptor& model, CommandWriterFactory makeWriter);
  ~FormatterDocument() override = default;

  // 1 when the writer and the configuration exist and the writer started the
  // document; 0 otherwise (what was created is freed with the document).
  BYTE StartDoc(void* context, DV_OUTPUT_FN output, const AlignmentInput& alignment);
  // Writes and flushes the writer's park sequence.
  void Park() const;
  CommandWriter* Writer() const { return writer_; }

  // The record the writer's StartDoc reads, from the alignment values.
  static void BuildAlignmentRecord(const AlignmentInput& in, BYTE out[kAlignmentRecordBytes]);
  // The six-byte record of the draft-alignment writers (the rest zero): draft
  // and final bidirectional values, horizontal, vertical + 3, unlimited.
  static void BuildDraftAlignmentRecord(const AlignmentInput& in, BYTE out[kAlignmentRecordBytes]);
  // The six-byte record of the short-record writers (the rest zero), each
  // value limited; a vertical value past its limit becomes the centre.
  static void BuildShortAlignmentRecord(const AlignmentInput& in, BYTE verticalCentre,
                                        BYTE out[kAlignmentRecordBytes]);

 protected:
  void SwathDone(int32_t penKind, BYTE shiftEntry, const DWORD counters[kRawInkCounters]) override;
  void AdjustPrintMode(int32_t mediaSizeClass, BYTE blackOnEnvelopes) override;
  DWORD PenOffset(const PenDescriptor& pen, int colour) const override;
  WORD PhaseCount(int32_t penKind) const override;

 private:
  BYTE StartDocDraftAligned(DV_OUTPUT_FN output, const AlignmentInput& alignment);
  BYTE StartDocShortRecord(DV_OUTPUT_FN output, const AlignmentInput& alignment);
  // The swath hand-over of the row-major writers.
  void SwathDoneRowMajor(int32_t penKind, BYTE shiftEntry, const DWORD counters[kRawInkCounters]);

  const ModelDescriptor& model_;
  CommandWriterFactory makeWriter_;
};

}  // namespace qv::formatter
