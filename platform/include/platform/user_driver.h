// How user32 reaches whoever shows the screen and answers it (the dialog
// host, a script, a person): one narrow driver, a program outside user32
// that installs itself. user32 runs the loops; the driver only takes turns
// in them. With no driver installed the null driver answers: nobody is
// there, so a modal dialog fails at once and is answered Cancel, and an idle
// thread sleeps.
#pragma once

#include <chrono>
#include <memory>

#include "platform/machine/painting.h"
#include "platform/window.h"

namespace qv::platform::win {

// One modal dialog as its loop runs it.
struct ModalRun {
  HWND dialog = nullptr;
  WORD dialogId = 0;  // the template's id (0: built in memory without one)
  INT_PTR result = 0;
  bool failed = false;  // answered Cancel by the loop on the driver's word
  // What the driver keeps of this run between its turns.
  std::shared_ptr<void> answerer;
};

// What the loop does after the driver's turn in a modal dialog.
struct ModalStep {
  enum class Kind {
    acted,  // look at the queue again
    sleep,  // nothing to do until a message arrives or `until`
    cancel  // the driver gave up (and said why): answer Cancel
  };
  Kind kind = Kind::acted;
  std::chrono::steady_clock::time_point until{};
};

class Driver {
 public:
  virtual ~Driver() = default;
  // The turn of a thread whose GetMessage has nothing to do, while it owns a
  // top-level window: true when the driver acted, so the loop looks at its
  // queue again; false when the thread may sleep.
  virtual bool idleTurn();
  // Whether anybody answers modal dialogs now (a message box with nobody to
  // answer it is not shown at all).
  virtual bool answersDialogs();
  // A modal dialog whose queue is empty: the driver's next action on it.
  virtual ModalStep nextAction(ModalRun& run);
  // The modal dialog was marked changed. The driver takes the change (what
  // it draws is no change of its own) and shows or records the dialog.
  virtual void screenChanged(ModalRun& run);
  // The modal dialog ended with run.result and is about to be destroyed.
  virtual void modalEnded(ModalRun& run);
  // A line of text PrintWindow drew into `dc`, in the coordinates of the
  // context that drew it, handed on after the window is printed: the text
  // output a display driver sees.
  virtual void textOut(HDC dc, const gdi::DrawnText& text);
};

// Installs `d` (null: the null driver) and returns the one it replaces.
Driver* setDriver(Driver* d);
Driver& driver();

// A top-level window's change is taken: it shows as drawn until it changes
// again. PrintWindow takes the change of the window it prints.
void takeChange(HWND window);
// Whether a top-level window changed since its change was last taken.
bool anyWindowChanged();

}  // namespace qv::platform::win
