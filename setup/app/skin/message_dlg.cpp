#include "message_dlg.h"

#include <algorithm>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "platform/cursor.h"
#include "engine/wizard_messages.h"

namespace {

constexpr UINT kIconBits = 0xF0;
constexpr UINT kButtonBits = 0x0F;
constexpr UINT kIconError = 0x10;
constexpr UINT kIconQuestion = 0x20;
constexpr UINT kIconWarning = 0x30;
constexpr UINT kSimpleBeep = 0xFFFFFFFF;
constexpr UINT kSysCommandMask = 0xFFF0;  // the low bits of WM_SYSCOMMAND are the system's own
// The system icons, as LoadIconA names them.
const LPCSTR kErrorIcon = MAKEINTRESOURCEA(32513);
const LPCSTR kQuestionIcon = MAKEINTRESOURCEA(32514);
const LPCSTR kWarningIcon = MAKEINTRESOURCEA(32515);
const LPCSTR kInformationIcon = MAKEINTRESOURCEA(32516);
// Where the text starts and how far it may reach before it wraps.
constexpr RECT kTextArea = {66, 14, 816, 74};
constexpr LONG kMargin = 10;
constexpr LONG kButtonRowSpace = 20;
constexpr LONG kMinWidth = 300;
constexpr LONG kMinHeight = 100;
constexpr INT kRightToLeftIconOffset = 14;

struct ButtonTexts {
  INT set;
  const char* first;
  const char* second;
};
constexpr ButtonTexts kButtonTexts[] = {
    {kButtonsYesNo, "BUTTON.YES", "BUTTON.NO"},
    {kButtonsResumeExit, "BUTTON.RESUME", "BUTTON.EXIT"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_SYSCOMMAND()
  ON_MESSAGE(WM_USER_ENABLE_BUTTONS, &CMessageDlg::OnEnableButtons)
  ON_BN_CLICKED(kMessageOkId, &CMessageDlg::OnFirstButton)
  ON_BN_CLICKED(kMessageCancelId, &CMessageDlg::OnSecondButton)
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg(CWnd* parent) : CDialog(kMessageDlgTemplate, parent) {}

bool CMessageDlg::SetMessage(const char* text, UINT style) {
  if (!text || !*text) return false;
  text_ = text;
  caption_ = GetProgramInfo().programName;
  switch (style & kIconBits) {
    case kIconError: icon_ = LoadIconA(nullptr, kErrorIcon); break;
    case kIconQuestion: icon_ = LoadIconA(nullptr, kQuestionIcon); break;
    case kIconWarning: icon_ = LoadIconA(nullptr, kWarningIcon); break;
    default: icon_ = LoadIconA(nullptr, kInformationIcon); break;
  }
  const INT set = static_cast<INT>(style & kButtonBits);
  buttons_ = (set == kButtonsOk || set == kButtonsYesNo || set == kButtonsResumeExit) ? set : kButtonsOkCancel;
  return true;
}

INT_PTR CMessageDlg::DoModal() {
  MessageBeep(kSimpleBeep);
  return CDialog::DoModal();
}

BOOL CMessageDlg::OnInitDialog() {
  const bool rtl = GetOptions().rightAlign;
  if (rtl) ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  CDialog::OnInitDialog();
  SetWindowText(caption_.c_str());
  SendDlgItemMessageA(m_hWnd, kMessageIconId, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
  if (buttons_ == kButtonsOk)
    if (CWnd* cancel = GetDlgItem(kMessageCancelId)) cancel->ShowWindow(SW_HIDE);
  arrange();
  labelButtons();
  if (rtl)
    if (CWnd* icon = GetDlgItem(kMessageIconId))
      icon->SetWindowPos(nullptr, kRightToLeftIconOffset, kRightToLeftIconOffset, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CMessageDlg::arrange() {
  textRect_ = kTextArea;
  if (HDC dc = GetDC()) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, text_.c_str(), -1, &textRect_, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(dc);
  }
  RECT outer, client;
  GetWindowRect(&outer);
  GetClientRect(&client);
  const LONG extraWidth = (outer.right - outer.left) - (client.right - client.left);
  const LONG extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
  CWnd* ok = GetDlgItem(kMessageOkId);
  CWnd* cancel = GetDlgItem(kMessageCancelId);
  RECT button = {0, 0, 0, 0};
  if (ok) ok->GetWindowRect(&button);
  const LONG buttonWidth = button.right - button.left;
  const LONG buttonHeight = button.bottom - button.top;
  const LONG width = std::max(kMinWidth, extraWidth / 2 + textRect_.right + kMargin);
  const LONG height = std::max(kMinHeight, textRect_.bottom + extraHeight + buttonHeight + kButtonRowSpace);
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(&client);
  const LONG top = client.bottom - buttonHeight - kMargin;
  if (buttons_ == kButtonsOk) {
    if (ok) ok->MoveWindow((width - buttonWidth) / 2, top, buttonWidth, buttonHeight);
    return;
  }
  const LONG left = (width - 2 * buttonWidth - kMargin) / 2;
  if (ok) ok->MoveWindow(left, top, buttonWidth, buttonHeight);
  if (cancel) cancel->MoveWindow(left + buttonWidth + kMargin, top, buttonWidth, buttonHeight);
}

void CMessageDlg::labelButtons() {
  const char* first = "BUTTON.OK";
  const char* second = "BUTTON.CANCEL";
  for (const ButtonTexts& t : kButtonTexts)
    if (t.set == buttons_) first = t.first, second = t.second;
  std::string label;
  if (GetStringProfile().GetString("MESSAGES", first, label)) SetDlgItemText(kMessageOkId, label.c_str());
  label.clear();
  if (GetStringProfile().GetString("MESSAGES", second, label)) SetDlgItemText(kMessageCancelId, label.c_str());
}

void CMessageDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  RECT r = textRect_;
  DrawTextA(dc, text_.c_str(), -1, &r, DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(m_hWnd, &paint);
}

void CMessageDlg::OnSysCommand(UINT command, LPARAM lParam) {
  if ((command & kSysCommandMask) == SC_CLOSE && closeBlocked_) return;
  CWnd::OnSysCommand(command, lParam);
}

LRESULT CMessageDlg::OnEnableButtons(WPARAM wParam, LPARAM) {
  if (!wParam) closeBlocked_ = 1;
  for (int id : {kMessageOkId, kMessageCancelId})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(wParam != 0);
  return 1;
}

void CMessageDlg::OnFirstButton() {
  if (CWnd* parent = GetParent()) ::SetActiveWindow(parent->m_hWnd);
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CMessageDlg::OnSecondButton() {
  if (CWnd* parent = GetParent()) ::SetActiveWindow(parent->m_hWnd);
  EndDialog(IDCANCEL);
}
