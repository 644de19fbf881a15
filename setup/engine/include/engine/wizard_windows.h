// What the engine's commands ask of the wizard's windows: the frame, the
// application's main window, the backdrop, the pages and the skinned
// message box. The setup application's wizard implements this and
// registers itself for its life; while none is registered the run has no
// windows (a silent run, or start-up before the frame exists).
#pragma once

#include "engine/wizard_messages.h"
#include "platform/types.h"
#include "platform/window.h"

static_assert(kWmUser == WM_USER);

// A page of the wizard; the engine never looks inside.
class CSkinDlg;

class CWizardWindows {
 public:
  virtual ~CWizardWindows() = default;

  // The wizard frame's window; null until it exists.
  virtual HWND GetFrameWindow() = 0;
  // The application's main window; null when there is none.
  virtual HWND GetApplicationWindow() = 0;
  // The backdrop window behind the wizard; null when there is none.
  virtual HWND GetBackdropWindow() = 0;

  // A page made from the configure file's section, not shown; null when the
  // section makes none. The caller gives it back with DeleteDialog.
  virtual CSkinDlg* CreateDialogBySection(const char* section, HWND parent) = 0;
  virtual bool LoadConfig(CSkinDlg* page, const char* section) = 0;
  // Runs the page as a modal dialog; its end code.
  virtual INT_PTR DoModal(CSkinDlg* page) = 0;
  virtual void DeleteDialog(CSkinDlg* page) = 0;
  // The page shown now; null when none is.
  virtual CSkinDlg* GetCurrentDialog() = 0;
  // Shows the page's objects of that name when hidden, hides them when shown.
  virtual void ToggleShow(CSkinDlg* page, const char* objectName) = 0;

  // The skinned message box: `style` as a message box type (button set in
  // the low bits, icon above). The button pressed: 1 the first, 2 the second.
  virtual INT MessageDlg(HWND owner, const char* text, const char* caption, UINT style) = 0;

  // After a language change: the install items and every page again, in
  // the new language, behind a progress window; then the current page.
  virtual bool RebuildDialogs() = 0;

  // A page whose work may not be cut short: the frame ignores closing until
  // the next page is shown.
  virtual void BlockClose() = 0;
  // The start section's END_CMD, else the end section of what the run did
  // (installed, uninstalled, reinstalled).
  virtual void RunEndCommand() = 0;
};

// The registered windows, or null. The caller keeps ownership; it
// unregisters (with null) before it goes away.
void SetWizardWindows(CWizardWindows* windows);
CWizardWindows* GetWizardWindows();

// A silent run, or no application at all: no window is ever shown.
bool IsSilentRun();
// No window in a silent run; otherwise the wizard frame when its window
// exists, else the application's main window.
HWND GetMainWindow();
// Disables (or enables again) the main window and the backdrop while a
// program or a modal page has the user; nothing in a silent run.
void EnableWizard(bool enable);
