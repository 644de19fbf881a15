// The formatter trace ("MONHBP"): every formatter call with the formatter record.
#pragma once

#include "formatter/dvdatarec.h"
#include "trace/trace_monitor.h"

namespace qv::imaging {

class Formatter_Trace_Monitor : public Trace_Monitor {
 public:
  void Open() override;
  // Writes the "DVDATAREC" section only when a named field differs from the
  // record last dumped (all zero at first), then keeps the new copy.
  void Dump_Record(const DVDATAREC& record);

 private:
  DVDATAREC last_{};
};

}  // namespace qv::imaging
