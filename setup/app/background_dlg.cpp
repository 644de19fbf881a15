// The backdrop window.
#include "background_dlg.h"

#include "framework/win_app.h"
#include "skin/skin_info.h"

namespace {
constexpr UINT kTemplate = 102;
constexpr UINT kIcon = 128;
}  // namespace

BEGIN_MESSAGE_MAP(CBackgroundDlg, CSkinDlg)
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CBackgroundDlg::CBackgroundDlg(CWnd* parent) : CSkinDlg(kTemplate, parent) {}

BOOL CBackgroundDlg::Create(const char* section, CWnd* parent) {
  if (!section || !*section) return FALSE;
  // Unlike the pages, the backdrop takes its configured place at once.
  if (!GetSkinInfo().Load(this, section, false)) return FALSE;
  return CDialog::Create(kTemplate, parent);
}

BOOL CBackgroundDlg::OnInitDialog() {
  CSkinDlg::OnInitDialog();
  if (HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kIcon))) SetIcon(icon, TRUE);
  ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
  return TRUE;
}

void CBackgroundDlg::OnActivate(UINT state, CWnd* other, BOOL minimised) {
  CSkinDlg::OnActivate(state, other, minimised);
  CWnd* main = AfxGetMainWnd();
  if (!keepBehind_ || state == WA_INACTIVE || !main || !main->m_hWnd || !main->IsWindowVisible()) return;
  main->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetWindowPos(main->m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}
