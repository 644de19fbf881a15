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

namespace qv::platform::setup_api {
namespace {

std::atomic<int> pendingTimeouts{0};
std::atomic<int> waitCalls{0};

constexpr char kInfFolder[] = "C:\\WINDOWS\\inf\\";

void journal(const std::string& name) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO uninstalled_infs(name) VALUES(?)");
    s.bind(1, std::vector<uint8_t>(name.begin(), name.end()));
    s.run();
    return ERROR_SUCCESS;
  });
}

}  // namespace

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

}  // namespace qv::platform::setup_api

BOOL SetupUninstallOEMInfA(LPCSTR infFileName, DWORD, LPVOID) {
  namespace sa = qv::platform::setup_api;
  const std::string name = infFileName ? infFileName : "";
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  sa::journal(name);
  const auto host = qv::platform::ansi::hostPath((std::string(sa::kInfFolder) + name).c_str());
  if (!host || ::unlink(host->c_str()) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const size_t dot = name.rfind('.');
  const std::string twin = std::string(sa::kInfFolder) + name.substr(0, dot) + ".pnf";
  if (const auto twinHost = qv::platform::ansi::hostPath(twin.c_str())) ::unlink(twinHost->c_str());
  return TRUE;
}

namespace qv::platform::setup_api {

void setPendingInstallWaits(int timeouts) {
  pendingTimeouts.store(timeouts);
  waitCalls.store(0);
}

int pendingInstallWaitCalls() { return waitCalls.load(); }

}  // namespace qv::platform::setup_api

DWORD CMP_WaitNoPendingInstallEvents(DWORD milliseconds) {
  namespace sm = qv::platform::setup_api;
  sm::waitCalls.fetch_add(1);
  int left = sm::pendingTimeouts.load();
  while (left > 0 && !sm::pendingTimeouts.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) return WAIT_OBJECT_0;
  if (milliseconds != INFINITE) qv::platform::clock::advance(milliseconds);
  return WAIT_TIMEOUT;
}
