// Whether the calling user is an administrator, as the shell tells it.
#include "platform/system_info.h"

#include <atomic>

#include "platform/security.h"

namespace {

std::atomic<int> administratorOverride{-1};

}  // namespace

BOOL IsUserAnAdmin() {
  const int flag = administratorOverride.load();
  if (flag >= 0) return flag ? TRUE : FALSE;
  return qv::platform::security::currentCaller().administrator ? TRUE : FALSE;
}

namespace qv::platform::system {

void setAdministrator(int flag) { administratorOverride.store(flag < 0 ? -1 : (flag ? 1 : 0)); }

}  // namespace qv::platform::system
