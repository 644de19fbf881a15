#include "modes/print_mode_config.h"

#include "modes/print_mode_config_a.h"
#include "modes/print_mode_config_rh.h"
#include "modes/print_mode_config_rj.h"
#include "models/print_modes_rt.h"
#include "global_memory.h"

namespace qv::formatter {

uint16_t PrintModeConfig::GetBitPlaneIndex(const PenDescriptor& pen, uint32_t line, uint8_t colour,
                                           uint16_t bit) const {
  return static_cast<uint16_t>(GetPlaneIndex(pen, line, colour) + (bit == 2 ? 1 : 0));
}

bool PrintModeConfig::FoldsSwathCounters(int32_t) const { return true; }

PrintModeConfig* NewPrintModeConfig(const ModelDescriptor& model) {
  switch (model.formatter.printModes) {
    case PrintModeSet::ThreeGroupHead: return globalNew<PrintModeConfigA>();
    case PrintModeSet::LongHead: return globalNew<PrintModeConfigRh>();
    case PrintModeSet::ThreeGroupHeadB: return globalNew<PrintModeConfigRj>();
    case PrintModeSet::ThreeGroupHeadTwoPens: return globalNew<PrintModeConfigRj>(modes_rt::kHeadRt);
    case PrintModeSet::None: return nullptr;
  }
  return nullptr;
}

void DeletePrintModeConfig(PrintModeConfig* config) { globalDelete(config); }

PenDescriptor* PrintModeConfig::BuildPen(PenDescriptor* pen, const PenSettings& settings) {
  if (!pen) return globalNew<PenDescriptor>(settings);
  pen->Reinit(settings);
  return pen;
}

void PrintModeConfig::CopyResolutionInfo(const ResolutionInfo& from, ResolutionInfo& out) {
  const uint16_t spare = out.spare;
  out = from;
  out.spare = spare;
}

}  // namespace qv::formatter
