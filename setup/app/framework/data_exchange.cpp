// Data exchange between controls and members.
#include "framework/data_exchange.h"

#include <cstdlib>

HWND CDataExchange::PrepareCtrl(int id) {
  m_lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  return m_lastControl;
}

void CDataExchange::Fail() {
  m_failed = true;
  if (m_lastControl) ::SetFocus(m_lastControl);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  const HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate)
    value = CWnd::FromHandle(control)->GetWindowText();
  else
    SetWindowTextA(control, value.c_str());
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  const HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (!dx->m_bSaveAndValidate) {
    SetWindowTextA(control, std::to_string(value).c_str());
    return;
  }
  const std::string text = CWnd::FromHandle(control)->GetWindowText();
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) {
    dx->Fail();
    return;
  }
  value = static_cast<int>(number);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  const HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  else
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (!control) return;
  if (dx->m_bSaveAndValidate) value = -1;
  // The group runs in tab order from its first radio up to the next window
  // that starts a group; what is no radio button there takes no index.
  int index = 0;
  do {
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (dx->m_bSaveAndValidate) {
        if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
      } else {
        SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++index;
    }
    control = ::GetWindow(control, GW_HWNDNEXT);
  } while (control && !(GetWindowLongA(control, GWL_STYLE) & WS_GROUP));
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  const HWND window = dx->PrepareCtrl(id);
  if (!window || !control.SubclassWindow(window)) dx->Fail();
}
