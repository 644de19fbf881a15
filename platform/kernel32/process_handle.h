// A started host process as a waitable kernel object: reaped by a thread of
// its own so none is left a zombie, whether or not its handle is kept.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// A host program started as a process of this machine.
struct MachineChild {
  std::vector<std::string> args;  // args[0]: the host program, by its path
  // Set over the parent's environment, beside QV_MACHINE (this machine's
  // root, always); a parent's value of the same name is dropped.
  std::vector<std::pair<std::string, std::string>> env;
  std::string directory;  // host folder it starts in; empty: the parent's
  bool newProcessGroup = false;
  bool discardOutput = false;  // its standard output goes nowhere
};

// Spawns and adopts it; nothing, with `error` set to the errno of the failure.
std::shared_ptr<ProcessHandle> startMachineChild(const MachineChild& child, int& error);

}  // namespace qv::platform::process
