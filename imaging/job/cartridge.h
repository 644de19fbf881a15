// The inkset of the printer, and how many ink planes each inkset has.
#pragma once

#include "job/core_enums.h"
#include "models/model.h"

namespace qv::imaging {

class Trace_Monitor_Base;

// Black 1, CMY 3, CMYK 4, CMYKcm 6 (the seven-ink model: 1, 6, 7); 0 otherwise.
DWORD Get_Planes_For_Inkset(const ModelDescriptor& model, DWORD inkset);

class Cartridge {
 public:
  explicit Cartridge(Trace_Monitor_Base* monitor = nullptr) : monitor_(monitor) {}
  void Set_Monitor(Trace_Monitor_Base* monitor) { monitor_ = monitor; }

  void Set_Inkset(DWORD inkset);
  DWORD Get_Inkset() const { return inkset_; }

 private:
  DWORD inkset_ = index(Inkset::Unknown);
  Trace_Monitor_Base* monitor_;
};

}  // namespace qv::imaging
