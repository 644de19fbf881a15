// CDialog: a dialog from a template of the application's resources, modeless
// (Create) or modal (DoModal). The dialog's window is subclassed from its
// first message, so its message map sees everything and Default() runs the
// dialog manager's own handling.
#pragma once

#include "framework/wnd.h"

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  using CWnd::Create;
  // Modeless: the template (this object's when 0) under `parent`; false when
  // the template is missing or the window could not be made.
  virtual BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
  // Modal: runs the dialog with its owner disabled until EndDialog; the
  // value given there, IDCANCEL when the application quits meanwhile, −1
  // when the dialog could not be made.
  virtual INT_PTR DoModal();
  // Ends a modal dialog with `result`; hides a modeless one.
  void EndDialog(int result);

  // Runs UpdateData(FALSE); true lets the dialog manager set the focus.
  virtual BOOL OnInitDialog();
  // Enter and the control IDOK: UpdateData(TRUE), then EndDialog(IDOK).
  virtual void OnOK();
  // Escape, Alt+F4 and IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT GetTemplateId() const { return m_nIDTemplate; }
  bool IsModal() const { return m_modal; }

  // The application's dialog colours (CWinApp::SetDialogBkColor) for the
  // dialog and its statics and buttons; null: the system's.
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);

  DECLARE_MESSAGE_MAP()

 protected:
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  bool m_modal = false;
  bool m_modalEnded = false;
  int m_modalResult = -1;

  friend INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// The procedure every framework dialog is made with.
INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
