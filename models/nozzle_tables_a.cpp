#include "models/nozzle_tables_a.h"

namespace qv::head_a {

namespace {
constexpr int32_t kModeBlack = 10, kModeCmy = 11, kModeCmy2Bit = 13;
constexpr int32_t kRes300 = 0, kRes600 = 1, kRes1200 = 2, kRes2400 = 4, kRes4800 = 9;
constexpr uint16_t kShortBlack = 192;
}  // namespace

uint16_t BlackActiveNozzles(int32_t resolutionCode, int32_t printModeCode, bool borderless) {
  const bool blackAlone = printModeCode == kModeBlack || printModeCode == kModeCmy || printModeCode == kModeCmy2Bit;
  if (blackAlone) {
    if (resolutionCode == kRes1200 || resolutionCode == kRes2400 || resolutionCode == kRes4800) return kShortBlack;
    if (borderless && resolutionCode == kRes600) return kShortBlack;
    return kBlackNozzles;
  }
  return resolutionCode == kRes300 ? kBlackNozzles : kShortBlack;
}

int32_t BlackRowOffset(int32_t resolutionCode, int32_t printModeCode, bool borderless) {
  if (printModeCode == kModeBlack) return 0;
  return BlackActiveNozzles(resolutionCode, printModeCode, borderless) == kBlackNozzles ? 20 : 34;
}

}  // namespace qv::head_a
