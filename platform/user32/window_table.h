// The windows of the process: one table of slots with generations, one lock
// over the table and every window's fields, and one message queue per
// thread that runs dialogs or waits in SendMessageW.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/dialog_resources.h"
#include "platform/window.h"

namespace qv::platform::win {

struct ThreadQueue;

// A message sent (or posted) to a window of another thread.
struct Sent {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool posted = false;
  bool done = false;  // under the reply queue's lock
  LRESULT result = 0;
  std::shared_ptr<ThreadQueue> replyTo;
};

struct ThreadQueue {
  std::mutex m;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Sent>> incoming;
};

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> currentQueue();

struct Window {
  HWND handle = nullptr;
  HWND parent = nullptr;  // controls: their dialog
  HWND owner = nullptr;
  std::vector<HWND> children;
  bool isDialog = false;
  rc::ControlKind kind = rc::ControlKind::leftText;
  std::u16string className;
  std::u16string text;
  INT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // dialogs: the client area on the screen; controls: in the dialog's client area
  bool visible = false;
  bool enabled = true;
  UINT check = BST_UNCHECKED;
  std::vector<std::u16string> items;
  std::vector<LONG_PTR> itemData;
  INT selection = -1;
  size_t textLimit = 0;  // 0: none
  LONG_PTR userData = 0;
  LONG_PTR dialogUser = 0;
  LONG_PTR messageResult = 0;
  // Dialogs only.
  DLGPROC procedure = nullptr;
  std::thread::id thread;
  std::shared_ptr<ThreadQueue> queue;
  HMODULE module = nullptr;
  WORD templateId = 0;
  bool ended = false;
  INT_PTR result = 0;
  bool dirty = true;
};

// The lock over the table and every window's fields. Never held while a
// procedure runs.
std::mutex& lock();

// Call with the lock held. Null for a stale or foreign handle.
Window* find(HWND handle);
// Adds a window and returns its new handle; call with the lock held.
HWND add(std::unique_ptr<Window> window);
// Removes a window and its children; their handles are stale from now on.
void remove(HWND handle);
// The dialog a window belongs to (itself, or a control's parent); lock held.
Window* dialogOf(Window* w);
// Marks the window's dialog for recomposition; lock held.
void touch(Window* w);

// Frame of a dialog around its client area, in pixels.
inline constexpr LONG kFrame = 2;
inline constexpr LONG kCaptionHeight = 22;

// Pixels of dialog units under the current base units.
LONG unitsToX(LONG units);
LONG unitsToY(LONG units);

}  // namespace qv::platform::win
