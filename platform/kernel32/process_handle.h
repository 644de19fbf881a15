// A started host process as a waitable kernel object: reaped by a thread of
// its own so none is left a zombie, whether or not its handle is kept.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/threads.h"
#include "platform/types.h"
#include "kernel32/waitable.h"

namespace qv::platform::process {

struct ProcessState {
  std::mutex m;
  std::condition_variable ended;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

struct ProcessHandle : handles::Waitable {
  pid_t pid = 0;
  std::shared_ptr<ProcessState> state;
  DWORD wait(DWORD milliseconds) override;
};

// Takes a child just spawned: starts its reaper and remembers it by id for
// waitForChild.
std::shared_ptr<ProcessHandle> adopt(pid_t pid);

}  // namespace qv::platform::process
