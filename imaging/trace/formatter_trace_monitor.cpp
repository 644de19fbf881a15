#include "trace/formatter_trace_monitor.h"

namespace qv::imaging {
namespace {

// The named fields of the record in record order; the pointers are not traced.
#define QV_TRACED_DVDATAREC_FIELDS(X)                                                                      \
  X(dwBottomRasterLineNumber, Dword_Value) X(dwPaperWidth, Dword_Value) X(dwSecondsSinceLastPrint, Dword_Value) \
  X(wLeftMargin, Word_Value) X(wRasterType, Word_Value) X(wSwathWidth, Word_Value) X(wTopMargin, Word_Value)  \
  X(bAbortJob, Byte_Value) X(bBitsPerPixel, Byte_Value) X(bBlackOnEnvelopes, Byte_Value)                      \
  X(bBlackSkewPattern, Byte_Value) X(bBlackSkewAdjust, Byte_Value) X(bColorBidiAlign, Byte_Value)             \
  X(bColorBidiDraftAlign, Byte_Value) X(bColorPlanes, Byte_Value) X(bCompress, Byte_Value)                    \
  X(bDocumentType, Byte_Value) X(bHorizontalAdj, Byte_Value) X(bMediaSize, Byte_Value)                        \
  X(bMediaSource, Byte_Value) X(bMediaType, Byte_Value) X(bMonoBidiDraftAlign, Byte_Value)                    \
  X(bMonoBidiAlign, Byte_Value) X(bQuality, Byte_Value) X(bVerticalAdj, Byte_Value) X(bEdgeDetect, Byte_Value)

bool namedFieldsDiffer(const DVDATAREC& a, const DVDATAREC& b) {
#define QV_DIFFERS(field, writer) || a.field != b.field
  return false QV_TRACED_DVDATAREC_FIELDS(QV_DIFFERS);
#undef QV_DIFFERS
}

}  // namespace

void Formatter_Trace_Monitor::Open() { Open_From_Profile("MONHBP", "c:/monhbp.out"); }

void Formatter_Trace_Monitor::Dump_Record(const DVDATAREC& record) {
  if (!namedFieldsDiffer(record, last_)) return;
  Begin_Section("DVDATAREC");
#define QV_WRITE(field, writer) writer(#field, record.field);
  QV_TRACED_DVDATAREC_FIELDS(QV_WRITE)
#undef QV_WRITE
  End_Section();
  last_ = record;
}

}  // namespace qv::imaging
