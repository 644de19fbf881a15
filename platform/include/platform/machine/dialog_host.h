// The dialog host: who answers the dialogs of this process, and what is
// kept of them.
//
// Every dialog is answered on its own thread by the innermost DialogScript
// of the process, else by the script file named by QV_DIALOG_SCRIPT, else
// by a person at the terminal. A dialog the script does not expect, a script
// that runs out while its dialog is open, and a wait past its deadline fail
// (the script's failure handler runs) and the dialog is answered Cancel:
// IDCANCEL is sent, and a dialog that does not end on it is ended with
// IDCANCEL. With no script and nobody at the terminal a dialog is answered
// through the relay of its printer (DialogRelay below) when one listens,
// else it fails the same way, at once.
//
// Each dialog shown is composed whole (frame, caption, controls and its
// owner-drawn items) after every change; its last picture is saved as a
// PNG in the record folder (QV_DIALOG_DIR, else "dialogs" in the machine
// root) and a line
// "pid<TAB>sequence<TAB>dialog id<TAB>caption<TAB>result<TAB>png<TAB>answerer"
// is added to "dialogs.log" there when it ends; the answerer is "person"
// (the terminal), "script", or "nobody" (answered Cancel by the host).
//
// Script file lines (and the terminal's commands, without the dialog id):
//   [<dialog id>] press <control id>     click a button (checks auto buttons)
//   [<dialog id>] check <control id> | uncheck <control id>   a check box's or a radio button's
//   [<dialog id>] type <control id> <text...>                 an edit's or an IP address's text
//   [<dialog id>] select <control id> <item index>            a combo box's, list box's or list view's
//   [<dialog id>] scroll <control id> up | down   click a scroll bar's arrow
// each through the messages of the control's class; an action its class
// cannot take is a fault that names the control.
//   [<dialog id>] close                  WM_CLOSE, as the frame's close box
//   [<dialog id>] wait <milliseconds>    until another thread ends it
// and, for the windows of the program (the foreground window's controls,
// or a modal dialog's while one runs):
//   click <control id> | click <x> <y>   the mouse pressed and released there
//   hover <control id> | hover <x> <y>   the mouse moved there (hover reports on the clock)
//   key enter|escape|tab|space|alt+f4|<virtual key>
//   wait page <caption> [within <ms>]    until a visible window has that caption
//   wait box <text part> [within <ms>]   until a message box or a modal dialog (its owner
//                                        disabled while it runs) shows the text
//   wait log <text part> [within <ms>]   until a line of the log file has the text
//   log <Windows path>                   the log file of "wait log" (also QV_SCRIPT_LOG)
//   plug <port>                          a USB printer plugged in: the simulated printer
//                                        waiting unplugged on the port (if any) is told to
//                                        reconnect, then the arrival of its USB device
//                                        interface is announced to the machine
// "press" and "type" then act on the foreground window's control and "close"
// is the close box (WM_SYSCOMMAND SC_CLOSE). A wait without "within" waits
// 10000 ms of the clock; one that ends unmet fails the script.
// A line without a dialog id serves whichever dialog comes; '#' starts a comment.
//
// While a program's thread that owns a top-level window waits for messages,
// the script (or the terminal) acts; each time the screen changed first it
// is composed (every visible top-level window in z-order) into
// "step-NNN.png" in the record folder, with "step-NNN.txt", the window tree:
// one line a window, children indented two blanks:
//   <class> id=<id> style=<hex> exstyle=<hex> rect=<l>,<t>,<r>,<b> [hidden] [disabled] "<text>"
// (top-level windows on the screen, topmost first; children in their parent).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/machine/painting.h"

namespace qv::platform::dialogs {

// A message box that no ScriptedAnswers or QV_DIALOG_ANSWERS answers is a
// dialog of this id: its text a static control, its buttons the answers'
// ids (IDOK, IDCANCEL, IDRETRY ...), so scripts say "65535 press 4".
inline constexpr WORD kMessageBoxId = 0xFFFF;

struct ControlView {
  INT id = 0;
  std::u16string className;  // "Button", "Static", "Edit", "ComboBox", "ScrollBar"
  DWORD style = 0;
  std::u16string text;
  RECT rect{};  // in the dialog's client area
  bool visible = false;
  bool enabled = false;
  HWND window = nullptr;
  // As the control's messages give them (BM_GETCHECK; CB_ or LB_GETCURSEL and the items' texts).
  UINT check = BST_UNCHECKED;
  std::vector<std::u16string> items;
  INT selection = -1;
};

// The strings a picture drew, as painting records them (painting.h).
using DrawnText = gdi::DrawnText;

// The screen as the last step composed it: its picture (PNG bytes) and
// the window tree (the text of step-NNN.txt).
struct ScreenStep {
  unsigned number = 0;
  std::vector<uint8_t> png;
  std::string tree;
};
// Called on the program's thread after each step is composed.
using StepObserver = std::function<void(const ScreenStep&)>;
void setStepObserver(StepObserver observer);
// The screen now: the window tree text (as step-NNN.txt holds it).
std::string windowTree();

struct DialogView {
  WORD dialogId = 0;  // the template's, for a modal dialog (0: built without one, or read off the screen)
  HWND window = nullptr;
  HWND owner = nullptr;
  std::u16string caption;
  bool visible = false;
  bool topmost = false;
  RECT rect{};  // on the screen, frame included
  std::vector<ControlView> controls;
  std::vector<DrawnText> texts;  // drawn in the last picture
  const ControlView* control(INT id) const;
};

struct ShownDialog {
  WORD dialogId = 0;
  std::u16string caption;
  INT_PTR result = 0;
  bool failed = false;  // unexpected, exhausted or timed out: answered Cancel
  std::string png;      // path of its last picture
  DialogView last;      // as it was last composed
};

class Action {
 public:
  static Action press(INT control);
  static Action check(INT control, UINT state = BST_CHECKED);
  static Action type(INT control, std::u16string text);
  static Action select(INT control, INT index);
  // A scroll bar's up arrow (SB_LINEUP) or down arrow (SB_LINEDOWN).
  static Action scroll(INT control, WORD code);
  static Action close();
  // Waits (on the clock) for another thread to end the dialog.
  static Action waitClosed(DWORD milliseconds);
  // Looks at the dialog and does nothing to it.
  static Action inspect(std::function<void(const DialogView&)> look);

  // Input as a person gives it, at a control (of the foreground window or
  // the dialog) or at a screen point.
  static Action click(INT control);
  static Action clickAt(POINT screen);
  static Action hover(INT control);
  static Action hoverAt(POINT screen);
  static Action key(INT virtualKey, bool alt);
  // Waits on the clock until a window with that caption is visible, a modal
  // dialog shows the text, any visible window shows it, or the log file has
  // a line with it.
  static Action waitPage(std::u16string caption, DWORD milliseconds);
  static Action waitBox(std::u16string text, DWORD milliseconds);
  static Action waitText(std::u16string text, DWORD milliseconds);
  static Action waitLog(std::string text, DWORD milliseconds);
  static Action logFile(std::string windowsPath);
  static Action plug(std::string port);

  enum class Kind {
    press, check, type, select, scroll, close, wait, inspect,
    click, hover, key, waitPage, waitBox, waitText, waitLog, logFile, plug
  };
  Kind kind = Kind::close;
  POINT point{};
  bool atPoint = false;
  bool alt = false;
  std::string narrowText;  // waitLog, logFile, plug
  INT control = 0;
  UINT state = 0;
  INT index = 0;
  WORD code = 0;  // scroll
  DWORD milliseconds = 0;
  std::u16string text;
  std::function<void(const DialogView&)> look;
  std::string describe() const;
};

// While it lives, the dialogs of this process are answered from it.
class DialogScript {
 public:
  // `failure` gets a message for each fault (tests: ADD_FAILURE); without
  // one the message goes to the standard error.
  explicit DialogScript(std::function<void(const std::string&)> failure = {});
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Appends actions for a dialog id (0: for whichever dialog comes).
  DialogScript& on(WORD dialogId, std::vector<Action> actions);
  std::vector<ShownDialog> shown() const;
  // Actions not used yet.
  size_t remaining() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Reads the lines of a script file (format at the top); nothing and *why
// naming the line on the first fault.
[[nodiscard]] std::optional<std::vector<std::pair<WORD, Action>>> parseScript(std::string_view text, std::string* why);

// A line a person typed at a dialog: one script command, or a blank line,
// which is the Enter key (the dialog's default button, as on a screen).
[[nodiscard]] std::optional<Action> parsePersonLine(std::string_view line, std::string* why);

// Dialog base units for GetDialogBaseUnits and templates (tests); 0, 0 restores 8 × 16.
void setBaseUnits(INT baseX, INT baseY);

// Called on the dialog's thread after every composition with the dialog and
// its picture as PNG bytes (qvdialog writes one file per change).
using Observer = std::function<void(const DialogView&, const std::vector<uint8_t>& png)>;
void setObserver(Observer observer);

// A relay answers the dialogs of a printer that any process of the machine
// shows with no script and no terminal of its own (the spooler's monitor):
// the process that submitted the printer's job keeps one while it waits,
// answering from its script text when it has one, else at its terminal
// (standard error and input). Dialogs find it by their caption, the
// printer's name, at relayPath(caption).
class DialogRelay {
 public:
  // Nothing, with *why, when the socket cannot be made.
  static std::unique_ptr<DialogRelay> open(const std::u16string& printer, std::optional<std::string> scriptText,
                                           std::string* why);
  ~DialogRelay();
  DialogRelay(const DialogRelay&) = delete;
  DialogRelay& operator=(const DialogRelay&) = delete;

  struct State;

 private:
  explicit DialogRelay(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};
std::string relayPath(std::u16string_view printer);

// The dialogs of every process of the machine, as "dialogs.log" records
// them when they end.
enum class Answerer { person, script, nobody };
struct LoggedDialog {
  long pid = 0;
  WORD dialogId = 0;
  std::string caption;
  long result = 0;
  Answerer answerer = Answerer::nobody;
};
std::string logPath();
// The whole lines from byte `offset` of the log on; *end gets the offset
// after the last of them (where the next call starts).
std::vector<LoggedDialog> loggedSince(uint64_t offset, uint64_t* end);


}  // namespace qv::platform::dialogs
