// The exports of one model's formatter: the model is bound here once.
#include "formatter/fc_functions.h"
#include "formatter/formatter_api.h"

namespace {
const qv::ModelDescriptor& kModel = qv::model(qv::ModelId::QV_MODEL_ID);
}

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT void FCEndDoc(DVDATAREC* r) { qv::formatter::FCEndDoc(kModel, r); }
QV_EXPORT void FCEndPage(DVDATAREC* r) { qv::formatter::FCEndPage(kModel, r); }
QV_EXPORT void FCGetInkUsage(DVDATAREC* r, DWORD* u) { qv::formatter::FCGetInkUsage(kModel, r, u); }
QV_EXPORT WORD FCGetResolution(DVDATAREC* r, BYTE* n, SHORT* dpi) { return qv::formatter::FCGetResolution(kModel, r, n, dpi); }
QV_EXPORT void FCInstallCartridge(DVDATAREC* r) { qv::formatter::FCInstallCartridge(kModel, r); }
QV_EXPORT WORD FCOutputStrip(DVDATAREC* r, const BYTE* line, DWORD y, DWORD x0, DWORD x1) {
  return qv::formatter::FCOutputStrip(kModel, r, line, y, x0, x1);
}
QV_EXPORT void FCProductReturns(DVDATAREC* r) { qv::formatter::FCProductReturns(kModel, r); }
QV_EXPORT void FCSendCartridgeHome(DVDATAREC* r) { qv::formatter::FCSendCartridgeHome(kModel, r); }
QV_EXPORT WORD FCStartDoc(DVDATAREC* r) { return qv::formatter::FCStartDoc(kModel, r); }
QV_EXPORT WORD FCStartPage(DVDATAREC* r) { return qv::formatter::FCStartPage(kModel, r); }
