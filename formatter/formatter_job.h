// The job handle behind hFormatterJob: what the exports keep between calls
// (page geometry, the next line accepted, the page-length limit, the held line
// of the paired modes) and the formatter document it owns.
#pragma once

#include <cstdint>

#include "command_writer.h"
#include "formatter/dvdatarec.h"
#include "formatter_document.h"
#include "models/model.h"

namespace qv::formatter {

class FormatterJob {
 public:
  FormatterJob() = default;
  FormatterJob(const FormatterJob&) = delete;
  FormatterJob& operator=(const FormatterJob&) = delete;
  ~FormatterJob();

  // The exports' work. StartDoc makes the handle (stored in the record) and
  // its document with a writer from makeWriter; the others take the handle
  // that the record holds.
  static WORD StartDoc(const ModelDescriptor& model, DVDATAREC* record, CommandWriterFactory makeWriter);
  WORD StartPage(const ModelDescriptor& model, DVDATAREC* record);
  WORD OutputStrip(const BYTE* line, DWORD lineNumber, DWORD first, DWORD end);
  void EndPage();
  void GetInkUsage(DWORD* inkUsage) const;
  void EndDoc(BYTE abort);
  void ProductReturns() const;

  // The output context of the record in hand: the document passes it to the writer.
  void UseContext(void* context) { context_ = context; }
  FormatterDocument* Document() const { return document_; }
  bool Failed() const { return failed_ != 0; }
  DWORD NextLine() const { return nextLine_; }
  DWORD PageLimit() const { return pageLimit_; }
  WORD RowBytes() const { return rowBytes_; }
  DWORD ResolutionCode() const { return resolutionCode_; }
  DWORD PrintModeCode() const { return printModeCode_; }
  DWORD HeldCapacity() const { return heldCapacity_; }

 private:
  bool IsPairedMode() const;
  void FeedHeld();
  void Feed(const BYTE* line, DWORD number, DWORD first, DWORD end);

  FormatterDocument* document_ = nullptr;
  WORD rowBytes_ = 0;
  BYTE dotMultiplier_ = 0;
  DWORD nextLine_ = 0;
  DWORD pageLimit_ = 0;
  BYTE failed_ = 0;
  DWORD resolutionCode_ = 1;
  DWORD printModeCode_ = 10;
  DWORD mediaTypeClass_ = 0;
  BYTE* heldLine_ = nullptr;
  DWORD heldCapacity_ = 0;
  int32_t heldNumber_ = -1;
  WORD heldFirst_ = 0;
  WORD heldEnd_ = 0;
  DWORD heldSize_ = 0;
  DWORD stride_ = 0;
  const FormatterRules* rules_ = nullptr;
  void* context_ = nullptr;
};

// FCStartDoc with the writer made by makeWriter instead of the model's
// protocol writer: the seam through which tests capture the swaths.
WORD startDocWith(const ModelDescriptor& model, DVDATAREC* record, CommandWriterFactory makeWriter) noexcept;

// The media-size class of a bMediaSize code (0 ordinary, 1 small photo sizes,
// 2 envelopes and small sizes, 3 banners).
int32_t mediaSizeClass(const ModelDescriptor& model, BYTE mediaSize, BYTE printerId);
// The print-mode code of a page (10..20).
int32_t printModeCodeFor(const ModelDescriptor& model, BYTE colourPlanes, BYTE quality, BYTE bitsPerPixel,
                         BYTE mediaType);

}  // namespace qv::formatter
