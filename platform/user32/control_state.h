// What a control's procedure reads of its window at once, and how it tells
// its parent.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "user32/window_table.h"

namespace qv::platform::controls {

struct ControlState {
  HWND parent = nullptr;
  INT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  bool enabled = true;
  bool focused = false;
  HFONT font = nullptr;
  LONG width = 0, height = 0;
};

// Null-safe: a state with id 0 and no parent for a stale window.
ControlState stateOf(HWND control);
// WM_COMMAND with the control's id and `code` to its parent.
void notifyParent(HWND control, WORD code);
// An owner-drawn control: its parent draws it whole (WM_DRAWITEM of
// `controlType`, ODT_*) on the paint context, recording its texts in the
// context's own coordinates.
void askOwnerToDraw(HWND control, HDC dc, const ControlState& s, UINT controlType);
// Runs `f` on the window under the table's lock and marks it changed.
template <class F>
auto update(HWND control, F f) -> decltype(f(static_cast<win::Window*>(nullptr))) {
  std::lock_guard l(win::lock());
  win::Window* w = win::find(control);
  if (!w) return decltype(f(w)){};
  win::touch(w);
  return f(w);
}
// A control's record lives from WM_NCCREATE to WM_NCDESTROY: its procedure
// hands every message here first, then goes on as it would.
template <class Record>
void keepRecord(HWND control, UINT message) {
  if (message == WM_NCCREATE) win::setControlRecord(control, std::make_shared<Record>());
  else if (message == WM_NCDESTROY) win::setControlRecord(control, nullptr);
}
// Runs `f` on the control's own record (win::recordOf) under the record's
// lock, then marks the window changed as update does: a composition between
// the two shows the new state and is made once more.
template <class Record, class F>
auto updateRecord(HWND control, F f) -> decltype(f(std::declval<Record&>())) {
  using Result = decltype(f(std::declval<Record&>()));
  const std::shared_ptr<Record> r = win::recordOf<Record>(control);
  if (!r) return Result();
  auto touchAfter = [&] { update(control, [](win::Window*) { return 0; }); };
  if constexpr (std::is_void_v<Result>) {
    {
      std::lock_guard l(r->m);
      f(*r);
    }
    touchAfter();
  } else {
    Result out;
    {
      std::lock_guard l(r->m);
      out = f(*r);
    }
    touchAfter();
    return out;
  }
}
// Runs `f` on the control's own record under the record's lock, leaving
// the window unchanged.
template <class Record, class F>
auto inspectRecord(HWND control, F f) -> decltype(f(std::declval<const Record&>())) {
  const std::shared_ptr<Record> r = win::recordOf<Record>(control);
  if (!r) return decltype(f(std::declval<const Record&>()))();
  std::lock_guard l(r->m);
  return f(std::as_const(*r));
}
// Runs `f` on the window under the table's lock, leaving it unchanged: a
// read must not make the screen count as changed.
template <class F>
auto inspect(HWND control, F f) -> decltype(f(static_cast<const win::Window*>(nullptr))) {
  std::lock_guard l(win::lock());
  const win::Window* w = win::find(control);
  if (!w) return decltype(f(w)){};
  return f(w);
}

}  // namespace qv::platform::controls
