#include "support/fake_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/registry.h"

namespace qv::setup::testing {

namespace fs = std::filesystem;

void installFakePrograms(qv::platform::ScopedMachine& machine, const std::string& fakesDir,
                         std::initializer_list<std::pair<const char*, const char*>> programs) {
  for (const auto& [built, windowsPath] : programs) {
    const std::string target = machine.writeFile(windowsPath, "");
    ASSERT_FALSE(target.empty()) << windowsPath;
    fs::copy_file(fakesDir + "/" + built, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
  }
}

void installBrowser(qv::platform::ScopedMachine& machine, const std::string& fakesDir) {
  installFakePrograms(machine, fakesDir, {{"IEXPLORE", kBrowserPath}});
  // The program's path is the key's unnamed value.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBrowserAppPathKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const LONG set = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kBrowserPath),
                                  sizeof kBrowserPath);
  RegCloseKey(key);
  ASSERT_EQ(set, ERROR_SUCCESS);
}

void releaseTool(qv::platform::ScopedMachine& machine) {
  std::ofstream(machine.root() + "/tool.release").flush();
}

}  // namespace qv::setup::testing
