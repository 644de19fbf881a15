// The document record most formatter tests start from.
#pragma once

#include "formatter/dvdatarec.h"
#include "formatter_job.h"

namespace qv::formatter::testing {

// Quality 2, four one-bit planes, compressed; alignments 7 across and down,
// 10 for both bidirectional values; no page-length limit.
inline DVDATAREC fourPlaneRecord(WORD swathWidth) {
  DVDATAREC r = {};
  r.wSwathWidth = swathWidth;
  r.bQuality = 2;
  r.bColorPlanes = 4;
  r.bBitsPerPixel = 1;
  r.bCompress = 1;
  r.bVerticalAdj = r.bHorizontalAdj = 7;
  r.bColorBidiAlign = r.bMonoBidiAlign = 10;
  return r;
}

// The job the formatter keeps behind a record it started.
inline FormatterJob* jobOf(const DVDATAREC& r) { return static_cast<FormatterJob*>(r.hFormatterJob); }

}  // namespace qv::formatter::testing
