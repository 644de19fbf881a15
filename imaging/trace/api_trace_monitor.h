// The interface trace ("MONCORE"): job and page calls and the printer's settings.
#pragma once

#include "trace/trace_monitor.h"

namespace qv::imaging {

class Api_Trace_Monitor : public Trace_Monitor {
 public:
  void Open() override;
};

}  // namespace qv::imaging
