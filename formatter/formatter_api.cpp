// The ten formatter exports over the job handle in DVDATAREC. Every export
// checks its record and handle before use; nothing here throws.
#include "formatter/formatter_api.h"

#include <algorithm>

#include "formatter_job.h"
#include "global_memory.h"

namespace qv::formatter {

namespace {

FormatterJob* jobOf(const DVDATAREC* record) {
  return record ? static_cast<FormatterJob*>(record->hFormatterJob) : nullptr;
}

FormatterJob* jobInUse(DVDATAREC* record) {
  FormatterJob* job = jobOf(record);
  if (job) job->UseContext(record->pOutputContext);
  return job;
}

// Null only when memory runs out; the document then refuses to start.
CommandWriter* makeProtocolWriter(const ModelDescriptor& model) {
  switch (model.protocol) {
    case Protocol::A: return createCommandWriterA(model);
    case Protocol::B: return createCommandWriterB(model);
    case Protocol::A2: return createCommandWriterA2(model);
    case Protocol::B2: return createCommandWriterB2(model);
  }
  return nullptr;
}

ResolutionAnswer resolutionFor(const ModelDescriptor& model, BYTE quality) {
  const auto answers = model.formatter.resolutionAnswers;
  return answers[std::min<size_t>(quality, answers.size() - 1)];
}

}  // namespace

WORD startDocWith(const ModelDescriptor& model, DVDATAREC* record, CommandWriterFactory makeWriter) noexcept {
  if (!record) return 0;
  return FormatterJob::StartDoc(model, record, makeWriter);
}

WORD FCStartDoc(const ModelDescriptor& model, DVDATAREC* record) noexcept {
  return startDocWith(model, record, makeProtocolWriter);
}

WORD FCStartPage(const ModelDescriptor& model, DVDATAREC* record) noexcept {
  FormatterJob* job = jobInUse(record);
  return job ? job->StartPage(model, record) : 0;
}

WORD FCOutputStrip(const ModelDescriptor&, DVDATAREC* record, const BYTE* line, DWORD yStart, DWORD xStart,
                   DWORD xEnd) noexcept {
  FormatterJob* job = jobInUse(record);
  return job ? job->OutputStrip(line, yStart, xStart, xEnd) : 0;
}

void FCEndPage(const ModelDescriptor&, DVDATAREC* record) noexcept {
  if (FormatterJob* job = jobInUse(record)) job->EndPage();
}

void FCGetInkUsage(const ModelDescriptor&, DVDATAREC* record, DWORD* inkUsage) noexcept {
  if (!inkUsage) return;
  FormatterJob* job = jobOf(record);
  if (!job) {
    for (int i = 0; i < kInkUsageCounters; ++i) inkUsage[i] = 0;
    return;
  }
  job->GetInkUsage(inkUsage);
}

void FCEndDoc(const ModelDescriptor&, DVDATAREC* record) noexcept {
  FormatterJob* job = jobInUse(record);
  if (!job) return;
  job->EndDoc(record->bAbortJob);
  globalDelete(job);
  // The handle is gone: a later call with this record must not reach it.
  record->hFormatterJob = nullptr;
}

WORD FCGetResolution(const ModelDescriptor& model, DVDATAREC* record, BYTE* resolutionNumber, SHORT* dpi) noexcept {
  const ResolutionAnswer answer = resolutionFor(model, record ? record->bQuality : 0);
  if (resolutionNumber) *resolutionNumber = answer.number;
  if (dpi) *dpi = answer.dpi;
  return 1;
}

void FCInstallCartridge(const ModelDescriptor&, DVDATAREC*) noexcept {}

void FCSendCartridgeHome(const ModelDescriptor&, DVDATAREC*) noexcept {}

void FCProductReturns(const ModelDescriptor& model, DVDATAREC* record) noexcept {
  if (!model.formatter.parksCarriage) return;
  if (FormatterJob* job = jobOf(record)) job->ProductReturns();
}

namespace {

template <ModelId M>
struct BoundExports {
  static const ModelDescriptor& m() { return model(M); }
  static WORD startDoc(DVDATAREC* r) { return FCStartDoc(m(), r); }
  static WORD startPage(DVDATAREC* r) { return FCStartPage(m(), r); }
  static WORD outputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD x0, DWORD x1) {
    return FCOutputStrip(m(), r, line, y, x0, x1);
  }
  static void endPage(DVDATAREC* r) { FCEndPage(m(), r); }
  static void getInkUsage(DVDATAREC* r, DWORD* u) { FCGetInkUsage(m(), r, u); }
  static void endDoc(DVDATAREC* r) { FCEndDoc(m(), r); }
  static constexpr FormatterApi table{startDoc, startPage, outputStrip, endPage, getInkUsage, endDoc};
};

}  // namespace

// Each model's table is that of the formatter built under its name.
const FormatterApi& formatterFor(ModelId id) {
  switch (id) {
#define QV_MODEL(id, family, record, formatter, ...) \
  case ModelId::id: return BoundExports<ModelId::formatter>::table;
#define QV_CORE(...)
#define QV_FORMATTER(...)
#include "models/models.def"
#undef QV_MODEL
#undef QV_CORE
#undef QV_FORMATTER
  }
  return BoundExports<ModelId{}>::table;
}

}  // namespace qv::formatter
