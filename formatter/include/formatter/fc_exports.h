// The formatter's exported interface, and the table through which the imaging
// core reaches a formatter: the deliverable binds it to the linked formatter
// library, tests bind it to the real formatter or to a recording stand-in.
#pragma once

#include "formatter/dvdatarec.h"

extern "C" {
typedef void (*FC_END_DOC)(DVDATAREC*);
typedef void (*FC_END_PAGE)(DVDATAREC*);
typedef void (*FC_GET_INK_USAGE)(DVDATAREC*, DWORD* inkUsage /* [kInkUsageCounters] */);
typedef WORD (*FC_GET_RESOLUTION)(DVDATAREC*, BYTE* resolutionNumber, SHORT* dpi);
typedef void (*FC_INSTALL_CARTRIDGE)(DVDATAREC*);
typedef WORD (*FC_OUTPUT_STRIP)(DVDATAREC*, const BYTE* thisRasterLine, DWORD yStart, DWORD xStart, DWORD xEnd);
typedef void (*FC_PRODUCT_RETURNS)(DVDATAREC*);
typedef void (*FC_SEND_CARTRIDGE_HOME)(DVDATAREC*);
typedef WORD (*FC_START_DOC)(DVDATAREC*);
typedef WORD (*FC_START_PAGE)(DVDATAREC*);
}

namespace qv {

struct FormatterApi {
  FC_START_DOC startDoc;
  FC_START_PAGE startPage;
  FC_OUTPUT_STRIP outputStrip;
  FC_END_PAGE endPage;
  FC_GET_INK_USAGE getInkUsage;
  FC_END_DOC endDoc;
  // Reached only through the family-B cores' IPCmark_frame; may be absent.
  FC_PRODUCT_RETURNS productReturns = nullptr;
};

}  // namespace qv
