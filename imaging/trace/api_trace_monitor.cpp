#include "trace/api_trace_monitor.h"

namespace qv::imaging {

void Api_Trace_Monitor::Open() { Open_From_Profile("MONCORE", "c:/moncore.out"); }

}  // namespace qv::imaging
