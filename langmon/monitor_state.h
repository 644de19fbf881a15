// The bound monitor: its model, the table it hands out and its port list.
#pragma once

#include <vector>

#include "counted_lock.h"
#include "langmon/monitor.h"

namespace qv::lmon {

// The sizes the table announces, in its 32-bit layout: every entry, or all
// but pfnSendRecvBidiDataFromPort on version 5.0.
inline constexpr DWORD kTableSize = 80;
inline constexpr DWORD kTableSizeVersion50 = 76;

struct Monitor {
  MonitorModule module;
  MONITOR2 table{};
  CountedLock listLock;
  std::vector<MonitorPort*> ports;  // newest first; under listLock
};

Monitor& boundMonitor();

}  // namespace qv::lmon
