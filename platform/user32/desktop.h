// The desktop: what a machine's screen holds for the process. Windows take
// their handles from the process's table but belong to the desktop of the
// machine they were made on, and only it finds them; the z-order, the mouse
// and the keys held, each thread's activation, focus and capture, the
// foreground and the cursor shown are the desktop's. A fresh machine is a
// fresh desktop, empty; selecting another machine selects its desktop. The screen's size is a
// setting of the machine's store, so every process of the machine shares it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/cursor.h"
#include "platform/window.h"

namespace qv::platform::win {

struct ThreadQueue;

struct Mouse {
  POINT at{-1, -1};
  HWND under = nullptr;  // the window the mouse was last over
  std::set<INT> keysDown;
};

// Each thread has its own active window, focus and capture, as each of the
// system's threads has its own input state: activating a window never waits
// for another thread.
struct InputState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
};

// What SetCursor shows and ShowCursor counts; how often the wait cursor was
// set, for tests.
struct ShownCursor {
  HCURSOR shape = LoadCursorW(nullptr, IDC_ARROW);
  INT count = 0;  // shown while not negative
  size_t waitsSet = 0;
};

struct Desktop {
  std::vector<HWND> topOrder;  // top-level windows, bottom first
  Mouse mouse;
  HWND foreground = nullptr;  // the top-level window last activated, by any thread
  ShownCursor cursor;
  // By thread, through its queue: a thread that ended leaves no state that a
  // new thread could take for its own.
  std::map<std::weak_ptr<ThreadQueue>, InputState, std::owner_less<>> input;
};

// The current machine's desktop, made on first use; lock held.
Desktop& desktop();
// The calling thread's input state on the current desktop; lock held.
InputState& threadInput();
// The current machine's desktop goes: the next use makes a new, empty one.
// Its windows must be gone from the table first; lock held.
void dropDesktop();

}  // namespace qv::platform::win
