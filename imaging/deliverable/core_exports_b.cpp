// The export that only the cores with the family-B job record carry.
#include "imaging/core_api.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT BYTE IPCmark_frame(IPC_Block_B* b) { return qv::imaging::IPCmark_frame(b); }
