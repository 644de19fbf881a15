// Messages to every top-level window (HWND_BROADCAST) and notify messages.
// A broadcast reaches the caller's own top-level windows at once and is
// journalled on the machine, so a test sees what another program announced.
#include <unistd.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "machine/machine_db.h"
#include "machine/test_hooks.h"
#include "platform/lasterror.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

// A section name of WIN.INI is short; a longer text is cut for the journal.
constexpr size_t kMaxJournalText = 260;

std::string sectionText(UINT message, LPARAM lParam) {
  if (message != WM_WININICHANGE || !lParam) return {};
  const char* s = reinterpret_cast<const char*>(lParam);
  size_t n = 0;
  while (n < kMaxJournalText && s[n]) ++n;
  return std::string(s, n);
}

void journal(UINT message, const std::string& text) {
  db::transact(true, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO broadcasts(pid, message, text) VALUES(?, ?, ?)");
    s.bind(1, static_cast<int64_t>(::getpid())).bind(2, static_cast<int64_t>(message)).bind(3, text);
    s.run();
    return ERROR_SUCCESS;
  });
}

std::vector<std::tuple<long, UINT, std::string>> broadcasts() {
  std::vector<std::tuple<long, UINT, std::string>> out;
  db::transact(false, [&](db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT pid, message, text FROM broadcasts ORDER BY id");
    while (s.step())
      out.emplace_back(static_cast<long>(s.integer(0)), static_cast<UINT>(s.integer(1)), s.text(2));
    return ERROR_SUCCESS;
  });
  return out;
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().broadcasts = &broadcasts, true);

// The caller's thread's top-level windows: only they can take a pointer
// argument without waiting for its owner.
std::vector<HWND> ownTopLevelWindows() {
  std::vector<HWND> own;
  const auto me = std::this_thread::get_id();
  std::lock_guard l(lock());
  for (HWND h : topLevelWindows())
    if (Window* w = find(h); w && !w->destroying && w->thread == me) own.push_back(h);
  return own;
}

}  // namespace
}  // namespace qv::platform::win

BOOL SendNotifyMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  namespace win = qv::platform::win;
  if (window != HWND_BROADCAST) {
    if (!IsWindow(window)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
      SendMessageA(window, message, wParam, lParam);
      return TRUE;
    }
    return PostMessageA(window, message, wParam, lParam);
  }
  win::journal(message, win::sectionText(message, lParam));
  for (HWND h : win::ownTopLevelWindows()) SendMessageA(h, message, wParam, lParam);
  return TRUE;
}
