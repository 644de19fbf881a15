// A throwaway machine for tests: a fresh root in a temporary folder, made the
// process's machine for the object's lifetime and removed with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

class ScopedMachine {
 public:
  ScopedMachine();  // aborts the test run if no temporary folder can be made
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

 private:
  std::string root_;
  std::optional<std::string> previous_;
};

}  // namespace qv::platform
