#include "job/cartridge.h"

#include "trace/trace_monitor_base.h"

namespace qv::imaging {

DWORD Get_Planes_For_Inkset(const ModelDescriptor& model, DWORD inkset) {
  return inkset < model.inksetPlanes.size() ? model.inksetPlanes[inkset] : 0;
}

void Cartridge::Set_Inkset(DWORD inkset) {
  if (monitor_ && monitor_->Is_Enabled()) {
    monitor_->Begin_Section("Cartridge::Set_Inkset");
    monitor_->Value_With_Name("new_inkset", static_cast<LONG>(inkset), inksetName(inkset));
    monitor_->End_Section();
  }
  inkset_ = inkset;
}

}  // namespace qv::imaging
