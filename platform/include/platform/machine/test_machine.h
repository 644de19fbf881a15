// A throwaway machine for tests: a fresh root in a temporary folder, made the
// process's machine for the object's lifetime and removed with it. A fresh
// machine is a fresh desktop (no windows, focus, capture or mouse), and its
// desktop ends with it: its windows go as at a process's end and the calling
// thread's queue is made new. It also puts back what a test changes of the
// process's own state (the environment, the current folder, the program's
// path), so the cases of a program pass run in one process, in any order, as
// they do each in a process of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace qv::platform {

class ScopedMachine {
 public:
  ScopedMachine();  // aborts the test run if no temporary folder can be made
  // The machine at a root the caller made and removes: made the process's
  // machine for the object's lifetime and left in place after it.
  explicit ScopedMachine(const std::string& callersRoot);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

  const std::string& root() const { return root_; }
  // The host path of a Windows path on this machine (toHostPath).
  std::string hostPath(std::string_view windowsPath) const;
  // Writes a file at a Windows path, creating missing folders with the
  // spelling given; returns its host path.
  std::string writeFile(std::string_view windowsPath, std::string_view contents) const;
  std::string writeFile(std::string_view windowsPath, const std::vector<uint8_t>& contents) const;
  // Writes a program at a Windows path that, when run, writes its arguments
  // one a line, then "group <its process group> of <its id>", to the file
  // `record` of the machine root; returns its host path.
  std::string writeArgumentRecorder(std::string_view windowsPath, std::string_view record) const;
  // The lines of a file of the machine root (none when it is missing).
  std::vector<std::string> readLines(std::string_view file) const;
  // Sets the default text of HKEY_CLASSES_ROOT\`key`, making the key; false on failure.
  bool setClassesDefault(const std::u16string& key, const std::u16string& value) const;

 private:
  // Called first by either constructor.
  struct ProcessState {
    ProcessState();
    std::vector<std::string> environment;       // NAME=value
    std::pair<std::string, std::string> paths;  // current folder, program path
  };
  void restoreProcess() const;

  ProcessState process_;
  std::string root_;
  std::optional<std::string> previous_;
  bool removeRoot_ = true;
};

// A fresh machine root in a temporary folder, not made the process's machine
// (a child process runs on it, say): what still runs on it is stopped and
// the folder removed with the last copy. Null when no folder can be made.
std::shared_ptr<const std::string> makeMachineRoot();

}  // namespace qv::platform
