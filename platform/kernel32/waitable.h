// Kernel objects WaitForSingleObject waits for besides mutexes.
#pragma once

#include "machine/handle_table.h"

namespace qv::platform::handles {

struct Waitable : Object {
  // WAIT_OBJECT_0 or WAIT_TIMEOUT after `milliseconds` of the clock (INFINITE: none).
  virtual DWORD wait(DWORD milliseconds) = 0;
};

}  // namespace qv::platform::handles
