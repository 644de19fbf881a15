// The windows of the process: one table of slots with generations, each
// window its machine's desktop's (desktop.h), one lock over the table, the
// desktops and every window's fields, the registered classes, and one
// message queue per thread that owns windows or waits in SendMessage.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/dialog_resources.h"
#include "platform/gdi.h"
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
  bool ansi = false;  // the sender's text form
  bool done = false;  // under the reply queue's lock
  LRESULT result = 0;
  DWORD time = 0;
  std::shared_ptr<ThreadQueue> replyTo;
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  int64_t due = 0;  // clock ticks
  TIMERPROC procedure = nullptr;
};

// Hover and leave requests of TrackMouseEvent.
struct Tracking {
  HWND window = nullptr;
  DWORD flags = 0;
  int64_t hoverDue = 0;  // clock ticks
  DWORD hoverTime = 0;
};

struct ThreadQueue {
  std::mutex m;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Sent>> incoming;  // sent and posted, in order
  bool quit = false;
  INT exitCode = 0;
  DWORD threadId = 0;
  std::thread::id thread;
  std::vector<Timer> timers;
  std::vector<Tracking> tracking;
  MSG last{};           // the message last taken, for GetMessageTime and GetMessagePos
  int sendDepth = 0;    // handling another thread's send
  bool composing = false;
};

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> currentQueue();

struct WindowClass {
  std::u16string name;
  HMODULE module = nullptr;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  bool unicode = true;  // gets wide texts
  bool builtIn = false;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  INT windowExtra = 0;
  bool keepsRecord = false;  // a built-in class's own record sits in the last LONG_PTR of its extra bytes
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  HWND parent = nullptr;  // children: their parent
  HWND owner = nullptr;   // top-level windows: their owner
  HWND givenOwner = nullptr;  // what their creator gave as owner, a child of `owner` perhaps
  std::vector<HWND> children;  // top of the z-order first, so creation order
  bool isDialog = false;
  std::shared_ptr<const WindowClass> windowClass;
  std::u16string className;
  WNDPROC procedure = nullptr;  // the window procedure (subclassing replaces it)
  bool unicode = true;          // what the procedure expects
  std::u16string text;
  INT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // the window rectangle: in the parent's client area, or on the screen
  bool visible = false;
  bool enabled = true;
  LONG_PTR userData = 0;
  std::map<std::string, HANDLE> properties;
  std::vector<uint8_t> extra;  // the class's extra bytes; a record's holder in the last slot of a class that keeps one
  HFONT font = nullptr;
  bool ansiCreated = false;  // made by an A call (CreateWindowExA)
  HMODULE module = nullptr;  // the instance it was made for, when not its class's
  // Threads and painting.
  std::thread::id thread;
  std::shared_ptr<ThreadQueue> queue;
  bool invalid = true;
  bool erase = true;
  bool destroying = false;
  HDC paintDc = nullptr;  // a composition's context while it paints this window
  bool dirty = true;      // a top-level window: changed since its change was last taken
};

// The lock over the table and every window's fields. Never held while a
// procedure runs.
std::mutex& lock();

// Call with the lock held. Null for a stale or foreign handle, and for a
// window of another machine's desktop.
Window* find(HWND handle);
// Whether a window lives on a desktop that is not selected now: what is
// queued for it waits until its machine is selected again; lock held.
bool onAnotherDesktop(HWND handle);
// Adds a window and returns its new handle; call with the lock held.
HWND add(std::unique_ptr<Window> window);
// Removes a window and its children; their handles are stale from now on.
void remove(HWND handle);
// The dialog a window belongs to (itself, or a control's parent); lock held.
Window* dialogOf(Window* w);
// The top-level window of a window (itself when top-level); lock held.
Window* topOf(Window* w);
// Marks the window's top-level window for recomposition; lock held.
void touch(Window* w);
// Top-level windows in z-order (bottom first); lock held.
std::vector<HWND> topLevelWindows();
// Z-order changes of top-level windows; lock held.
void raise(HWND handle);
void lower(HWND handle);
void placeBehind(HWND handle, HWND above);
// The queue of a thread that made one; null when none.
std::shared_ptr<ThreadQueue> queueOf(DWORD threadId);

// A class by name (any case): the module's own, else a global or built-in one; lock held.
std::shared_ptr<const WindowClass> findClass(std::u16string_view name, HMODULE module);
// Registers a built-in class once (the control files do at load); a class
// given extra bytes keeps a record of its own in the last kControlRecordBytes
// of them.
void registerBuiltIn(std::u16string name, WNDPROC procedure, HBRUSH background = nullptr, INT windowExtra = 0);

// A built-in class's own state: made when its window is created, freed when
// it is destroyed, reached through the last LONG_PTR of the window's extra
// bytes. A procedure holds the record while it works, so a window destroyed
// by its parent's answer to a notification leaves it a valid record.
inline constexpr INT kControlRecordBytes = sizeof(LONG_PTR);
// Gives the window its record (null frees the one it has).
void setControlRecord(HWND window, std::shared_ptr<void> record);
// The same with the lock held; the record a window had is handed back, to
// be let go of once the lock is released.
std::shared_ptr<void> replaceControlRecord(Window& w, std::shared_ptr<void> record);
// Null for a stale window or one without a record.
std::shared_ptr<void> controlRecord(HWND window);
// The record itself while the lock is held: valid until it is released.
void* heldRecord(const Window& w);
// A window leaving the table frees a record its class did not; lock held.
void freeControlRecord(Window& w);
// Whether `size` extra bytes at `offset` reach into the record's slot, which
// SetWindowLongPtr may read but never overwrite; lock held.
bool touchesRecord(const Window& w, size_t offset, size_t size);
template <class Record>
std::shared_ptr<Record> recordOf(HWND window) {
  return std::static_pointer_cast<Record>(controlRecord(window));
}
// 0 when the module already has a class of that name; lock held.
ATOM addClass(std::shared_ptr<WindowClass> c);
bool removeClass(std::u16string_view name, HMODULE module);

// Non-client metrics: a fixed frame and caption by style.
inline constexpr LONG kFrame = 2;
inline constexpr LONG kCaptionHeight = 22;
inline constexpr LONG kClientEdge = 2;
// The insets of the client area in the window rectangle.
RECT nonClient(DWORD style, DWORD exStyle);
// The client rectangle of a window in its own window coordinates; lock held.
RECT clientInWindow(const Window& w);
// The screen position of a window's client origin; lock held.
POINT clientOrigin(const Window& w);

// Pixels of dialog units under the current base units.
LONG unitsToX(LONG units);
LONG unitsToY(LONG units);

// Sends on the caller's side of the A/W line: `ansi` says whether texts in
// the message are code page 1252 bytes or UTF-16.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool ansi);
BOOL post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a procedure on this thread, converting texts when its side differs.
LRESULT callProcedure(WNDPROC procedure, bool procedureAnsi, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      bool callerAnsi);
// Whether a procedure is one of the built-in classes' (they take wide texts).
bool isBuiltInProcedure(WNDPROC procedure);
// Handles one message taken from this thread's queue.
void dispatch(const std::shared_ptr<Sent>& s);
// Ends pending messages of a window whose loop is over: their senders get 0.
void dropPending(ThreadQueue& q, HWND window);
// Handles what other threads sent (not posted) to this thread; true if any.
bool handleSent(ThreadQueue& q);

// The mouse: where it is, and what TrackMouseEvent is to report (input.cpp).
POINT cursorPosition();
void checkTracking(ThreadQueue& q);
// The deepest visible window at a screen point (null: none); lock held.
HWND windowAtPoint(POINT p, bool enabledOnly);
// Statics without SS_NOTIFY and group boxes let the mouse through to what is below.
bool transparentToMouse(const Window& w);

// The mouse moved to a screen point (SetCursorPos, SendInput); characters
// typed to the focus.
void moveMouse(POINT screen);
void typeCharacters(std::u16string_view text);

// The default handling of the dialog manager for dialogs (#32770), and
// DefWindowProc's for either text form.
LRESULT dialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dialogClassProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT defaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool ansi);
// Focus and activation (focus.cpp).
void activate(HWND window, WORD how);
void forgetWindow(HWND window);
// Builds a window, sends WM_NCCREATE and WM_CREATE; null on failure (last error set).
HWND createWindow(DWORD exStyle, std::u16string_view className, std::u16string_view name, DWORD style, INT x, INT y,
                  INT width, INT height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool ansi);
bool destroyWindow(HWND window);
// Creates a dialog from a template (modal: run by the caller's loop).
HWND createDialog(const rc::DialogTemplate& t, HINSTANCE module, HWND parent, DLGPROC procedure, LPARAM initParam,
                  bool modal, bool ansi);

// A window that belongs to another process of the machine (FindWindowA).
bool isForeign(HWND handle);
LRESULT sendForeign(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post);
bool foreignAlive(HWND window);
// Publishes or withdraws a top-level window for other processes' FindWindowA.
void publish(HWND window, const std::u16string& className, const std::u16string& title, bool visible);
void withdraw(HWND window);

}  // namespace qv::platform::win
