// Data exchange between a dialog's controls and its members: DoDataExchange
// calls these; with saveAndValidate the controls are read into the members,
// otherwise the members are written into the controls.
#pragma once

#include <string>

#include "framework/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;

  // The control `id` of the dialog; remembered for Fail. Null when missing.
  HWND PrepareCtrl(int id);
  // Marks the exchange failed and puts the focus on the last prepared control.
  void Fail();
  bool failed() const { return m_failed; }

 private:
  HWND m_lastControl = nullptr;
  bool m_failed = false;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
// A number; a text that is not one fails the exchange.
void DDX_Text(CDataExchange* dx, int id, int& value);
// A check box: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);
// The group of radio buttons from `id` in tab order (up to the next window
// with WS_GROUP): the index of the checked one, −1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Subclasses the control into `control` on the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
