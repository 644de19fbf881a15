// Modal dialogs: DialogBox and the loop that runs a dialog until it ends,
// EndDialog, and dialog units. Who answers a dialog takes its turns in the
// loop through the driver.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/wide.h"
#include "platform/modules.h"
#include "platform/user_driver.h"
#include "platform/window.h"
#include "user32/dialog_info.h"
#include "user32/dialog_run.h"
#include "user32/window_table.h"

namespace qv::platform::win {

namespace {

constexpr INT kDefaultBaseX = 8;
constexpr INT kDefaultBaseY = 16;
// The longest a loop sleeps before its driver looks again: what a driver
// waits for (a window of another thread, a file) does not wake the queue.
constexpr auto kPollStep = std::chrono::milliseconds(20);

std::atomic<INT> baseX{kDefaultBaseX};
std::atomic<INT> baseY{kDefaultBaseY};

// Handles what was sent and posted to this thread, as the dialog's modal
// loop does: posted input goes through the dialog manager first.
void pump(ThreadQueue& q, HWND dialog) {
  for (;;) {
    std::shared_ptr<Sent> next;
    {
      std::lock_guard l(q.m);
      if (q.incoming.empty()) return;
      next = q.incoming.front();
      q.incoming.pop_front();
    }
    if (!next->posted) {
      dispatch(next);
      continue;
    }
    if (!next->window) continue;
    MSG m{next->window, next->message, next->wParam, next->lParam, next->time, cursorPosition()};
    if (!IsDialogMessageW(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

bool ended(HWND dialog, INT_PTR* result) {
  std::lock_guard l(lock());
  Window* w = find(dialog);
  if (!w) return true;
  const DialogInfo* d = dialogInfo(w);
  if (!d || !d->ended) return false;
  *result = d->result;
  return true;
}

bool changed(HWND dialog) {
  std::lock_guard l(lock());
  Window* d = find(dialog);
  return d && d->dirty;
}

void sleepOnQueue(ThreadQueue& q, std::chrono::steady_clock::time_point until) {
  std::unique_lock l(q.m);
  const auto limit = std::min(until, std::chrono::steady_clock::now() + kPollStep);
  q.wake.wait_until(l, limit, [&] { return !q.incoming.empty(); });
}

// Runs a modal dialog until it ends. A dialog its driver gives up on is sent
// IDCANCEL; one that does not end on it is ended with IDCANCEL.
INT_PTR runModal(HWND dialog, WORD dialogId, bool* failed) {
  auto queue = currentQueue();
  Driver& d = driver();
  ModalRun run;
  run.dialog = dialog;
  run.dialogId = dialogId;
  bool cancelling = false;
  for (;;) {
    pump(*queue, dialog);
    if (ended(dialog, &run.result)) break;
    if (changed(dialog)) {
      d.screenChanged(run);
      continue;
    }
    if (cancelling) {
      EndDialog(dialog, IDCANCEL);
      continue;
    }
    const ModalStep step = d.nextAction(run);
    switch (step.kind) {
      case ModalStep::Kind::acted: break;
      case ModalStep::Kind::sleep: sleepOnQueue(*queue, step.until); break;
      case ModalStep::Kind::cancel:
        run.failed = true;
        cancelling = true;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        break;
    }
  }
  d.modalEnded(run);
  *failed = run.failed;
  return run.result;
}

}  // namespace

LONG unitsToX(LONG units) { return units * baseX / 4; }
LONG unitsToY(LONG units) { return units * baseY / 8; }

}  // namespace qv::platform::win

namespace qv::platform::dialogs {

void setBaseUnits(INT x, INT y) {
  win::baseX = x > 0 ? x : win::kDefaultBaseX;
  win::baseY = y > 0 ? y : win::kDefaultBaseY;
}

INT_PTR runTemplate(const rc::DialogTemplate& t, HINSTANCE module, HWND owner, DLGPROC procedure, LPARAM initParam,
                    bool* failed, bool ansi) {
  *failed = false;
  // The owner of a modal dialog is its owner's top-level window, disabled while it runs.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  bool ownerWasEnabled = false;
  {
    std::lock_guard l(win::lock());
    if (win::Window* o = win::find(top)) {
      ownerWasEnabled = o->enabled;
      o->enabled = false;
      win::touch(o);
    }
  }
  rc::DialogTemplate shown = t;
  shown.style &= ~(WS_VISIBLE | WS_CHILD);
  HWND dialog = win::createDialog(shown, module, top, procedure, initParam, true, ansi);
  if (!dialog) {
    std::lock_guard l(win::lock());
    if (win::Window* o = win::find(top); o && ownerWasEnabled) o->enabled = true;
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  bool show = false;
  {
    std::lock_guard l(win::lock());
    if (const win::DialogInfo* d = win::dialogInfo(win::find(dialog)); d && !d->ended) show = true;
  }
  if (show) {
    ShowWindow(dialog, SW_SHOW);
    if (!GetFocus() || !IsChild(dialog, GetFocus()))
      if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE)) SetFocus(first);
  }
  const INT_PTR result = win::runModal(dialog, t.id, failed);
  {
    std::lock_guard l(win::lock());
    if (win::Window* o = win::find(top); o && ownerWasEnabled) {
      o->enabled = true;
      win::touch(o);
    }
  }
  win::destroyWindow(dialog);
  win::dropPending(*win::currentQueue(), dialog);
  if (top && ownerWasEnabled && IsWindowVisible(top)) win::activate(top, WA_ACTIVE);
  return result;
}

}  // namespace qv::platform::dialogs

namespace win = qv::platform::win;

namespace {

namespace rc = qv::platform::rc;

// A dialog box from a template `load` gives: -1 when there is none.
template <class Load>
INT_PTR dialogBox(Load load, HINSTANCE module, HWND owner, DLGPROC procedure, LPARAM initParam, bool ansi) {
  try {
    if (!procedure) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    auto t = load();
    if (!t) return -1;
    bool failed = false;
    return qv::platform::dialogs::runTemplate(*t, module, owner, procedure, initParam, &failed, ansi);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

// A name or an id as the A loader takes it; empty for a name no module holds.
std::optional<std::string> narrowName(LPCWSTR name) {
  size_t n = 0;
  while (n < rc::kMaxNameBytes && name[n]) ++n;
  return qv::platform::utf16ToUtf8(std::u16string_view(name, n));
}

}  // namespace

INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM initParam) {
  auto load = [&]() -> std::optional<rc::DialogTemplate> {
    if ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0) return win::loadTemplate(module, reinterpret_cast<LPCSTR>(name));
    const auto key = narrowName(name);
    if (!key) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return std::nullopt;
    }
    return win::loadTemplate(module, key->c_str());
  };
  return dialogBox(load, module, owner, procedure, initParam, false);
}

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM initParam) {
  return dialogBox([&] { return win::loadTemplate(module, name); }, module, owner, procedure, initParam, true);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE module, const void* dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM initParam) {
  return dialogBox([&] { return win::templateAt(module, dialogTemplate); }, module, owner, procedure, initParam, true);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<win::ThreadQueue> q;
  {
    std::lock_guard l(win::lock());
    win::Window* w = win::find(dialog);
    win::DialogInfo* d = win::dialogInfo(w);
    if (!d) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!d->ended) {
      d->ended = true;
      d->result = result;
    }
    q = w->queue;
  }
  std::lock_guard l(q->m);
  q->wake.notify_all();
  return TRUE;
}

LONG GetDialogBaseUnits() {
  // A dialog unit is a quarter of the base width and an eighth of its height.
  return static_cast<LONG>((static_cast<DWORD>(win::unitsToY(8)) << 16) | (static_cast<DWORD>(win::unitsToX(4)) & 0xFFFF));
}
