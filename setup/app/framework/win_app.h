// CWinApp: the application object. AfxWinMain runs InitInstance and, when
// it succeeds, the message loop (Run); ExitInstance runs in both cases and
// gives the program's exit code.
#pragma once

#include "framework/wnd.h"

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  // Takes, translates and dispatches messages until WM_QUIT; between them,
  // whenever the queue is empty, OnIdle with a count that restarts after
  // each message, until it returns false. Then ExitInstance's result.
  virtual int Run();
  // Frees the temporary window wrappers; true asks for more idle calls.
  virtual BOOL OnIdle(LONG count);
  // The exit code: WM_QUIT's wParam after Run, else 0.
  virtual int ExitInstance();
  // The windows' PreTranslateMessage from the target up to the main window.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // Colours of every dialog of the application, text in `text`.
  void SetDialogBkColor(COLORREF back, COLORREF text);
  HBRUSH dialogBrush() const { return m_dialogBrush; }
  COLORREF dialogTextColor() const { return m_dialogText; }
  COLORREF dialogBackColor() const { return m_dialogBack; }

  CWnd* m_pMainWnd = nullptr;
  // The module of the application's resources: the program's own unless
  // set otherwise (a test loads them from a file).
  HINSTANCE m_hInstance = nullptr;

 protected:
  // One message of the queue; false on WM_QUIT.
  BOOL PumpMessage();
  int m_exitCode = 0;

 private:
  HBRUSH m_dialogBrush = nullptr;
  COLORREF m_dialogBack = 0;
  COLORREF m_dialogText = 0;
};

CWinApp* AfxGetApp();
// The module holding the application's templates, icons and strings.
HINSTANCE AfxGetResourceHandle();
CWnd* AfxGetMainWnd();
// InitInstance, then Run when it succeeded, else ExitInstance.
int AfxWinMain(CWinApp& app);
