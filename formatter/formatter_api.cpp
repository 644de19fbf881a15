// Placeholder exports until the formatter lands.
#include "formatter/formatter_api.h"

namespace qv::formatter {

void FCEndDoc(const ModelDescriptor&, DVDATAREC*) noexcept {}
void FCEndPage(const ModelDescriptor&, DVDATAREC*) noexcept {}
void FCGetInkUsage(const ModelDescriptor&, DVDATAREC*, DWORD* u) noexcept {
  if (u)
    for (int i = 0; i < kInkUsageCounters; ++i) u[i] = 0;
}
WORD FCGetResolution(const ModelDescriptor&, DVDATAREC*, BYTE*, SHORT*) noexcept { return 1; }
void FCInstallCartridge(const ModelDescriptor&, DVDATAREC*) noexcept {}
WORD FCOutputStrip(const ModelDescriptor&, DVDATAREC*, const BYTE*, DWORD, DWORD, DWORD) noexcept { return 0; }
void FCProductReturns(const ModelDescriptor&, DVDATAREC*) noexcept {}
void FCSendCartridgeHome(const ModelDescriptor&, DVDATAREC*) noexcept {}
WORD FCStartDoc(const ModelDescriptor&, DVDATAREC*) noexcept { return 0; }
WORD FCStartPage(const ModelDescriptor&, DVDATAREC*) noexcept { return 0; }

}  // namespace qv::formatter
