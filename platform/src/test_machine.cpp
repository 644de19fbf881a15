// ScopedMachine: kept in the platform library so every module's tests share it.
#include "platform/test_machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "machine.h"

namespace qv::platform {

namespace fs = std::filesystem;

ScopedMachine::ScopedMachine() : previous_(machineRootIfChosen()) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvmachine-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("ScopedMachine: mkdtemp");
    std::abort();
  }
  root_ = pattern;
  setMachineRoot(root_);
}

ScopedMachine::~ScopedMachine() {
  if (previous_)
    setMachineRoot(*previous_);
  else
    forgetMachineRoot();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string ScopedMachine::hostPath(std::string_view windowsPath) const {
  return toHostPath(windowsPath).value_or(std::string());
}

std::string ScopedMachine::writeFile(std::string_view windowsPath, std::string_view contents) const {
  std::string host = hostPath(windowsPath);
  if (host.empty()) return host;
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  std::ofstream f(host, std::ios::binary | std::ios::trunc);
  f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return host;
}

std::string ScopedMachine::writeFile(std::string_view windowsPath, const std::vector<uint8_t>& contents) const {
  return writeFile(windowsPath,
                   std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

}  // namespace qv::platform
