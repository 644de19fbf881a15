// DVDATAREC: the formatter job record, filled by the imaging core and passed to
// every formatter export. Field order and widths are the contract between the
// two libraries; this 64-bit build keeps natural alignment, so pointer slots
// are 8 bytes and callers allocate sizeof(DVDATAREC). Family-B formatters
// read only the fields up to bEdgeDetect.
#pragma once

#include "platform/types.h"

extern "C" {

// Receives every block of printer bytes, synchronously and in stream order.
// context is pOutputContext; the result goes back to the formatter unchanged.
typedef DWORD (*DV_OUTPUT_FN)(void* context, const BYTE* data, DWORD length);

struct DVDATAREC {
  DV_OUTPUT_FN pfnOutput;
  void* hFormatterJob;
  void* pOutputContext;
  DWORD dwBottomRasterLineNumber;
  DWORD dwPaperWidth;
  DWORD dwSecondsSinceLastPrint;
  WORD wLeftMargin;
  WORD wRasterType;
  WORD wSwathWidth;
  WORD wTopMargin;
  BYTE bAbortJob;
  BYTE bBitsPerPixel;
  BYTE bBlackOnEnvelopes;
  BYTE bBlackSkewPattern;
  BYTE bBlackSkewAdjust;
  BYTE bColorBidiAlign;
  BYTE bColorBidiDraftAlign;
  BYTE bColorPlanes;
  BYTE bCompress;
  BYTE bDocumentType;
  BYTE bHorizontalAdj;
  BYTE bMediaSize;
  BYTE bMediaSource;
  BYTE bMediaType;
  BYTE bMonoBidiDraftAlign;
  BYTE bMonoBidiAlign;
  BYTE bQuality;
  BYTE bVerticalAdj;
  BYTE bEdgeDetect;
  // Family A from here on.
  BYTE bPageOption;
  BYTE bPrinterId;
  BYTE bBorderless;
  WORD wTopOverspill;
  WORD wBottomOverspill;
  WORD wLeftOverspill;
  WORD wRightOverspill;
};

}  // extern "C"

// The six dot counters of one page, as FCGetInkUsage returns them.
constexpr int kInkUsageCounters = 6;
