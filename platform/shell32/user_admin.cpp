// Whether the calling user is an administrator, as the shell tells it.
#include "platform/system_info.h"

#include <atomic>

#include "machine/test_hooks.h"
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
namespace {

void setAdministrator(int flag) { administratorOverride.store(flag < 0 ? -1 : (flag ? 1 : 0)); }

[[maybe_unused]] const bool hooked = (hooks::testHooks().setAdministrator = &setAdministrator, true);

}  // namespace

}  // namespace qv::platform::system
