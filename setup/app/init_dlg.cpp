// The init window.
#include "init_dlg.h"

#include "engine/external_fnt.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "skin/skin_bitmap.h"
#include "skin/skin_info.h"
#include "wizard.h"

namespace {

constexpr UINT kInitTemplate = 131;
constexpr int kProgressBarId = 1000;
constexpr int kProgressTop = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CInitDlg, CDialog)
ON_MESSAGE(WM_USER_PROGRESS, &CInitDlg::OnUserProgress)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CInitDlg::CInitDlg(CWnd* parent) : CDialog(kInitTemplate, parent), skin_(std::make_unique<CSkinInfo>()) {}
CInitDlg::~CInitDlg() = default;

BOOL CInitDlg::Create(const char* section, CWnd* parent) {
  if (!section || !*section) return FALSE;
  if (!skin_->Load(this, section, true)) return FALSE;
  return CDialog::Create(kInitTemplate, parent);
}

BOOL CInitDlg::OnInitDialog() {
  if (GetOptions().rightAlign) ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  CDialog::OnInitDialog();
  skin_->CreateObjects(false);
  SetWindowText(skin_->GetCaption().c_str());
  CreateProgressBar();
  return TRUE;
}

void CInitDlg::CreateProgressBar() {
  if (!progress_.m_hWnd) progress_.SubclassDlgItem(kProgressBarId, this);
  if (!progress_.m_hWnd) return;
  CSetupProfile& config = GetConfigProfile();
  const std::string& section = skin_->GetSection();
  std::string name;
  if (!config.GetString(section.c_str(), "PROGRESS_BAR", name) && !skin_->GetBaseSection().empty())
    config.GetString(skin_->GetBaseSection().c_str(), "PROGRESS_BAR", name);
  if (name.empty()) {
    progress_.ShowWindow(SW_HIDE);
    return;
  }
  RECT bar{};
  progress_.GetWindowRect(&bar);
  ScreenToClient(&bar);
  int x = bar.left, y = bar.top, width = bar.right - bar.left, height = bar.bottom - bar.top;
  CtlPoint at{};
  if (config.GetControl(name.c_str(), "POSITION", &at)) {
    x = at.x;
    y = at.y;
  }
  CtlSize size{};
  if (config.GetControl(name.c_str(), "SIZE", &size)) {
    width = size.cx;
    height = size.cy;
  }
  progress_.SetWindowPos(HWND_TOP, x, y, width, height, 0);
  if (GetOptions().rightAlign)
    progress_.ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  else
    progress_.ModifyStyleEx(WS_EX_LAYOUTRTL, 0);
  progress_.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, kProgressTop));
  progress_.SendMessage(PBM_SETPOS, 0, 0);
}

int CInitDlg::position() const {
  return progress_.m_hWnd ? static_cast<int>(progress_.SendMessage(PBM_GETPOS, 0, 0)) : 0;
}

LRESULT CInitDlg::OnUserProgress(WPARAM wParam, LPARAM lParam) {
  SetForegroundWindow();
  if (wParam && lParam) {
    step_ = static_cast<int>(wParam / static_cast<WPARAM>(lParam));
  } else if (progress_.m_hWnd) {
    const int now = static_cast<int>(progress_.SendMessage(PBM_GETPOS, 0, 0));
    progress_.SendMessage(PBM_SETPOS, static_cast<WPARAM>(now + step_), 0);
  }
  return 1;
}

void CInitDlg::OnSysCommand(UINT command, LPARAM lParam) {
  // Alt+F4 must not end start-up half-way.
  if ((command & 0xFFF0) == SC_CLOSE) return;
  CDialog::OnSysCommand(command, lParam);
}

void CInitDlg::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_hWnd, &paint);
  CSkinBitmap background;
  if (!skin_->GetBackBitmap().empty() &&
      LoadSkinBitmap(background, skin_->GetBackBitmap().c_str(), GetExternalFnt().module(CExternalFnt::kResource))) {
    // Without a memory context only the shapes are drawn.
    if (HDC memory = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(memory, background.handle());
      RECT client{};
      GetClientRect(&client);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  skin_->DrawShapes(dc);
  EndPaint(m_hWnd, &paint);
}
