// Fuzz target of the install history as other programs and older setups
// leave it in the registry: counters of any size and type, entries missing,
// of the wrong type or naming anything. Merging it into the installed
// history and uninstalling that must end (existing entries walked, no
// counter believed) and stay inside the machine.
//
// Input: records [kind][what][type][length][bytes...]; `what` 0xFF sets the
// kind's counter, any other number the entry of that number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/history.h"
#include "engine/install_history.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "fuzz_check.h"
#include "platform/registry.h"
#include "platform/machine/test_machine.h"

namespace {

constexpr char kInstalling[] = "Software\\Daltrop\\Fuzz\\Installing";
constexpr char kInstalled[] = "Software\\Daltrop\\Fuzz\\Installed";
constexpr const char* kCounters[] = {"NumOfFiles", "NumOfDirs", "NumOfKeys", "NumOfValues", "NumOfShortcuts",
                                     "NumOfDestDirs"};
constexpr const char* kEntries[] = {"File%u", "Dir%u", "Key%u", "Value%u", "Shortcut%u", "DestDir%u"};
constexpr DWORD kTypes[] = {REG_SZ, 2, REG_BINARY, REG_DWORD};
constexpr int kKinds = 6;
constexpr uint8_t kCounterRecord = 0xFF;

void writeHistory(const uint8_t* data, size_t size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstalling, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  size_t at = 0;
  while (at + 4 <= size) {
    const int kind = data[at] % kKinds;
    char name[32];
    if (data[at + 1] == kCounterRecord)
      std::snprintf(name, sizeof name, "%s", kCounters[kind]);
    else
      std::snprintf(name, sizeof name, kEntries[kind], static_cast<unsigned>(data[at + 1]));
    const DWORD type = kTypes[data[at + 2] % 4];
    const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
    RegSetValueExA(key, name, 0, type, data + at + 4, static_cast<DWORD>(length));
    at += 4 + length;
  }
  RegCloseKey(key);
}

// The uninstall logs what it leaves; the machine has no temporary folder,
// so the log has no file and a long run does not fill the disk.
struct Setup {
  qv::platform::ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;

  Setup() {
    std::filesystem::remove_all(machine.hostPath("C:\\WINDOWS\\Temp"));
    app = std::make_unique<CSetupApp>();
    app->silent = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  CRegistry::DeleteKey(kInstalling, false, HKEY_LOCAL_MACHINE);
  CRegistry::DeleteKey(kInstalled, false, HKEY_LOCAL_MACHINE);
  writeHistory(data, size);
  QV_FUZZ_CHECK(CopyHistory(kInstalling, kInstalled));
  for (int kind = 0; kind < kKinds; ++kind) HistoryHasEntry(kInstalled, kind, "C:\\Program Files\\Daltrop");
  CUtl().Uninstall(kInstalled);
  return 0;
}
