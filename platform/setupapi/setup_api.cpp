// SetupUninstallOEMInfA over the machine's INF folder, with its journal, and
// the configuration manager's wait for device installs, answered by a script.
#include "platform/setup_api.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "kernel32/paths.h"
#include "machine/wide_text.h"
#include "machine/machine.h"
#include "platform/machine/clock.h"
#include "platform/sync.h"
#include "machine/machine_db.h"
#include "platform/lasterror.h"
#include "machine/test_hooks.h"
#include "machine/switches.h"
#include "kernel32/system_modules.h"

namespace qv::platform::setup_api {
namespace {

constexpr char kInfFolderPrefix[] = "C:\\WINDOWS\\inf\\";

void journal(const std::string& name) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO uninstalled_infs(name) VALUES(?)");
    s.bind(1, std::vector<uint8_t>(name.begin(), name.end()));
    s.run();
    return ERROR_SUCCESS;
  });
}

std::vector<std::string> uninstalledInfs() {
  std::vector<std::string> names;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT name FROM uninstalled_infs ORDER BY id");
    while (s.step()) {
      const auto b = s.blob(0);
      names.emplace_back(b.begin(), b.end());
    }
    return ERROR_SUCCESS;
  });
  return names;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().uninstalledInfs = &uninstalledInfs, true);

}  // namespace
}  // namespace qv::platform::setup_api

BOOL SetupUninstallOEMInfA(LPCSTR infFileName, DWORD, LPVOID) {
  namespace sa = qv::platform::setup_api;
  const std::string name = infFileName ? infFileName : "";
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  sa::journal(name);
  const auto host = qv::platform::ansi::hostPath((std::string(sa::kInfFolderPrefix) + name).c_str());
  if (!host || ::unlink(host->c_str()) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const size_t dot = name.rfind('.');
  const std::string twin = std::string(sa::kInfFolderPrefix) + name.substr(0, dot) + ".pnf";
  if (const auto twinHost = qv::platform::ansi::hostPath(twin.c_str())) ::unlink(twinHost->c_str());
  return TRUE;
}

DWORD CMP_WaitNoPendingInstallEvents(DWORD milliseconds) {
  namespace sm = qv::platform::system_modules;
  if (qv::platform::switches::countDown(sm::kPendingInstallWaits, sm::kPendingInstallWaitCalls) == 0)
    return WAIT_OBJECT_0;
  if (milliseconds != INFINITE) qv::platform::clock::advance(milliseconds);
  return WAIT_TIMEOUT;
}
