// The formatter's exports, parameterised by model so that one static library
// serves every model. A deliverable binds the model once; tests call these
// directly or take a FormatterApi table bound to a model.
#pragma once

#include "formatter/fc_exports.h"
#include "models/model.h"

namespace qv::formatter {

void FCEndDoc(const ModelDescriptor& model, DVDATAREC* record) noexcept;
void FCEndPage(const ModelDescriptor& model, DVDATAREC* record) noexcept;
void FCGetInkUsage(const ModelDescriptor& model, DVDATAREC* record, DWORD* inkUsage) noexcept;
WORD FCGetResolution(const ModelDescriptor& model, DVDATAREC* record, BYTE* resolutionNumber, SHORT* dpi) noexcept;
void FCInstallCartridge(const ModelDescriptor& model, DVDATAREC* record) noexcept;
WORD FCOutputStrip(const ModelDescriptor& model, DVDATAREC* record, const BYTE* thisRasterLine, DWORD yStart,
                   DWORD xStart, DWORD xEnd) noexcept;
void FCProductReturns(const ModelDescriptor& model, DVDATAREC* record) noexcept;
void FCSendCartridgeHome(const ModelDescriptor& model, DVDATAREC* record) noexcept;
WORD FCStartDoc(const ModelDescriptor& model, DVDATAREC* record) noexcept;
WORD FCStartPage(const ModelDescriptor& model, DVDATAREC* record) noexcept;

// The exports of one model as a plain function table (for the imaging core in tests).
const FormatterApi& formatterFor(ModelId id);

}  // namespace qv::formatter
