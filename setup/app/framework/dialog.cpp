// Modeless and modal dialogs of the framework.
#include "framework/dialog.h"

#include "framework/win_app.h"
#include "platform/dialogs.h"

namespace afx {
CWnd*& creatingWnd();
void bindWnd(CWnd* wnd, HWND window);
}  // namespace afx

namespace {

// Messages whose answer a dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool answersDirectly(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

}  // namespace

// The dialog manager calls this first for a new dialog: the object binds to
// the window there and subclasses it, so every later message comes through
// AfxWndProc and only the defaults come back here (answered FALSE).
INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CWnd::FromHandlePermanent(window)) return FALSE;
  CWnd*& creating = afx::creatingWnd();
  if (!creating) return FALSE;
  CWnd* wnd = creating;
  creating = nullptr;
  afx::bindWnd(wnd, window);
  const auto old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  static_cast<CDialog*>(wnd)->m_pfnSuper = old;
  const LRESULT result = AfxWndProc(window, message, wParam, lParam);
  if (answersDirectly(message)) return static_cast<INT_PTR>(result);
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (templateId) m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  if (m_hWnd || !m_nIDTemplate) return FALSE;
  CWnd*& creating = afx::creatingWnd();
  CWnd* const saved = creating;
  creating = this;
  const HWND window =
      CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                         m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, &AfxDlgProc, reinterpret_cast<LPARAM>(this));
  creating = saved;
  if (!window) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  const HWND ownerWindow = owner ? owner->m_hWnd : nullptr;
  const bool ownerWasEnabled = ownerWindow && ::IsWindowEnabled(ownerWindow);
  m_modal = true;
  m_modalEnded = false;
  m_modalResult = -1;
  if (!Create(m_nIDTemplate, owner)) {
    m_modal = false;
    return -1;
  }
  if (ownerWasEnabled) ::EnableWindow(ownerWindow, FALSE);
  if (!m_modalEnded) {
    ShowWindow(SW_SHOW);
    MSG msg{};
    while (!m_modalEnded) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // The application is quitting: the outer loop must see WM_QUIT too.
        PostQuitMessage(static_cast<INT>(msg.wParam));
        m_modalResult = IDCANCEL;
        break;
      }
      if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&msg)) continue;
      if (m_hWnd && IsDialogMessageA(m_hWnd, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (ownerWasEnabled) ::EnableWindow(ownerWindow, TRUE);
  if (m_hWnd) {
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (ownerWindow) ::SetActiveWindow(ownerWindow);
    DestroyWindow();
  }
  m_modal = false;
  return m_modalResult;
}

void CDialog::EndDialog(int result) {
  if (m_modal) {
    m_modalResult = result;
    m_modalEnded = true;
    return;
  }
  if (m_hWnd) ShowWindow(SW_HIDE);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Enter, Escape and Tab of this dialog's controls belong to the dialog.
  if (m_hWnd && msg->hwnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return IsDialogMessageA(m_hWnd, msg);
  return FALSE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  // The dialog manager turns Enter and Escape into these two.
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}

HBRUSH CDialog::OnCtlColor(HDC dc, CWnd* control, UINT ctlType) {
  LRESULT reflected = 0;
  if (control && ReflectLastMsg(control->m_hWnd, &reflected) && reflected) return reinterpret_cast<HBRUSH>(reflected);
  CWinApp* app = AfxGetApp();
  const bool coloured = ctlType == CTLCOLOR_DLG || ctlType == CTLCOLOR_MSGBOX || ctlType == CTLCOLOR_STATIC ||
                        ctlType == CTLCOLOR_BTN;
  if (app && app->dialogBrush() && coloured) {
    SetBkColor(dc, app->dialogBackColor());
    SetTextColor(dc, app->dialogTextColor());
    return app->dialogBrush();
  }
  return reinterpret_cast<HBRUSH>(Default());
}
