// Switches a test sets on its machine (qvplatform_testing). They are kept in
// the machine's store, so every process of the machine sees them: a program
// the test starts, and the programs that one starts.
#pragma once

#include <cstdint>

namespace qv::platform::system_modules {

// The next `timeouts` calls of CMP_WaitNoPendingInstallEvents report
// WAIT_TIMEOUT, the ones after them WAIT_OBJECT_0 (so 0: nothing pending).
// A negative count: pending for ever. Also resets the call count.
void setPendingInstallWaits(int timeouts);
// Calls of CMP_WaitNoPendingInstallEvents on the machine since the last set.
int pendingInstallWaitCalls();

}  // namespace qv::platform::system_modules

namespace qv::platform::shell {

// The next `calls` calls of ShellExecuteA return `code` (0, SE_ERR_NOASSOC
// ...) without starting or opening anything; 0 calls ends the switch.
void setShellExecuteResult(uintptr_t code, int calls);

}  // namespace qv::platform::shell
