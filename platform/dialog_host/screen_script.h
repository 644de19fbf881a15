// The screen side of the dialog host's scripts: input at the program's
// windows, waits for a page, a box or a log line, and recorded steps.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/machine/dialog_host.h"

namespace qv::platform::dialogs {

// Actions that act on the screen rather than on one dialog's controls.
bool isScreenAction(const Action& a);
// Starts one (input is posted, a wait begins); false with *why when it cannot.
// `within`: the window whose controls are meant (a modal dialog), or null
// for the foreground window's and then any visible window's.
bool startScreenAction(const Action& a, HWND within, std::string* why);
// The driver's word that user32's modal loop runs the dialog from now on,
// and that its run ended: a box the script's waits may meet.
void modalRunBegins(HWND dialog);
void modalRunEnds(HWND dialog);
// The visible control of that id, as startScreenAction finds it.
HWND findControl(HWND within, INT id);

enum class WaitState { none, pending, met, overdue };
// Looks at the wait (or the click) begun last.
WaitState pollWait();
// The wait in progress, described (empty: none).
std::string pendingWait();
// Drops the wait and the click in progress.
void resetScreenScript();

// Composes the screen and, when it differs from the last step recorded,
// writes step-NNN.png and step-NNN.txt; none when nothing shows a change.
// The window tree lists a list view's rows under it, one line a row:
//   row image=<n> [selected] "<text>" "<sub-item text>" ...
std::optional<ScreenStep> recordStep();

// The script line "snapshot [<HKLM key>]": the spooler's ports and printers
// and the key's values as they stand now, written as "snapshot-NNN.txt"
// beside the steps (see machine_snapshot.h). False with *why when it
// cannot be written.
bool snapshotMachine(const std::string& hklmKey, std::string* why);

// Where the host writes its records: $QV_DIALOG_DIR, else the machine's
// "dialogs" folder.
std::string recordFolder();
// A window's text in UTF-8 for the records; one that is not whole reads "?".
std::string utf8(const std::u16string& s);

}  // namespace qv::platform::dialogs
