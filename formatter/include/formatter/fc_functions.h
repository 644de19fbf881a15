// Declarations of the formatter's exported functions, for the deliverable that
// links a formatter library by name.
#pragma once

#include "formatter/fc_exports.h"

extern "C" {
void FCEndDoc(DVDATAREC* record);
void FCEndPage(DVDATAREC* record);
void FCGetInkUsage(DVDATAREC* record, DWORD* inkUsage);
WORD FCGetResolution(DVDATAREC* record, BYTE* resolutionNumber, SHORT* dpi);
void FCInstallCartridge(DVDATAREC* record);
WORD FCOutputStrip(DVDATAREC* record, const BYTE* thisRasterLine, DWORD yStart, DWORD xStart, DWORD xEnd);
void FCProductReturns(DVDATAREC* record);
void FCSendCartridgeHome(DVDATAREC* record);
WORD FCStartDoc(DVDATAREC* record);
WORD FCStartPage(DVDATAREC* record);
}
