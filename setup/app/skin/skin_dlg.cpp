#include "skin_dlg.h"

#include <cstring>

#include "engine/setup_env.h"
#include "engine/setup_profile.h"
#include "framework/win_app.h"
#include "platform/process.h"
#include "skin_bitmap.h"
#include "engine/wizard_messages.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kNextKey = "FIXED_NEXT";
constexpr const char* kDescriptionKey = "NORMAL_DESC";
struct ModalButton {
  const char* key;
  UINT id;
};
constexpr ModalButton kModalButtons[4] = {
    {"FIXED_BTN_MODAL_NEXT", kModalNextId},
    {"FIXED_BTN_MODAL_BACK", kModalBackId},
    {"FIXED_BTN_MODAL_OK", kModalOkId},
    {"FIXED_BTN_MODAL_CANCEL", kModalCancelId},
};
constexpr LONG kFirstSide = 10;

bool rightAlign() { return GetOptions().rightAlign; }

}  // namespace

DWORD ItemTypeMask(const std::string& itemType) {
  const std::string t = text::toUpper(itemType);
  if (t.empty()) return 0;
  auto has = [&](const char* word) { return t.find(word) != std::string::npos; };
  DWORD mask = 0;
  if (has("NORMAL")) mask = 0;
  else if (has("NOT_INST")) mask = 2;
  else if (has("INST")) mask = 1;
  else if (has("ALL")) mask = 3;
  if (has("UNCHK")) mask += 0x10;
  else if (has("CHK")) mask += 0x20;
  if (has("TYPE_INST")) return mask;
  if (has("TYPE_UNIN")) mask += 0x100;
  else if (has("TYPE_REIN")) mask += 0x200;
  return mask;
}

BEGIN_MESSAGE_MAP(CSkinDlg, CDialog)
  ON_WM_PAINT()
  ON_MESSAGE(WM_SETFOCUS, &CSkinDlg::OnSetFocusMessage)
  ON_MESSAGE(WM_USER_SET_DESCRIPTION, &CSkinDlg::OnSetDescription)
END_MESSAGE_MAP()

CSkinDlg::CSkinDlg(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), pending_(std::make_unique<COMMAND_STRUCT>()) {
  std::memset(pending_.get(), 0, sizeof(COMMAND_STRUCT));
}

// The objects go before the window: their controls are its children.
CSkinDlg::~CSkinDlg() {
  skin_.Clear();
  description_.reset();
  if (m_hWnd) DestroyWindow();
}

std::string CSkinDlg::controlSection(const char* key) const {
  CSetupProfile& config = GetConfigProfile();
  std::string section;
  if (config.GetString(skin_.GetSection().c_str(), key, section)) return section;
  if (!skin_.GetBaseSection().empty()) config.GetString(skin_.GetBaseSection().c_str(), key, section);
  return section;
}

BOOL CSkinDlg::LoadConfig(const char* section) { return skin_.Load(this, section, true); }

BOOL CSkinDlg::CreateDlg(CWnd* parent) { return Create(m_nIDTemplate, parent); }

void CSkinDlg::Activate(const char*) {
  armed_ = 1;
  if (CWnd* parent = GetParent()) ::SetActiveWindow(parent->m_hWnd);
  if (description_) description_->SetText(defaultDescription_.c_str());
  UpdateData(FALSE);
}

BOOL CSkinDlg::RefreshDialog() {
  ModifyStyleEx(rightAlign() ? 0 : WS_EX_LAYOUTRTL, rightAlign() ? WS_EX_LAYOUTRTL : 0);
  skin_.Clear();
  BOOL result = FALSE;
  if (skin_.Load(this, "", true)) {
    skin_.CreateObjects(false);
    InitControls();
    result = TRUE;
  }
  ShowWindow(SW_HIDE);
  return result;
}

BOOL CSkinDlg::InitControls() {
  GetButtonCommand(kNextKey, pending_.get());
  if (description_) {
    SetControl(kDescriptionKey, description_.get(), kControlPlain);
    defaultDescription_ = description_->GetWindowText();
    ApplyBackColor(description_.get(), controlSection(kDescriptionKey).c_str());
  }
  if (!modal_) return TRUE;
  for (int i = 0; i < 4; ++i) {
    const std::string section = controlSection(kModalButtons[i].key);
    if (section.empty()) continue;
    modalRecords_[i] = std::make_unique<OBJECT_DATA>();
    ReadObjectColors(*modalRecords_[i]);
    ReadObjectData(*modalRecords_[i], section.c_str());
    modalButtons_[i].Configure(modalRecords_[i].get(), this);
    SetControl(kModalButtons[i].key, &modalButtons_[i], kControlPlain);
  }
  return TRUE;
}

INT_PTR CSkinDlg::DoModal() {
  modal_ = 1;
  return CDialog::DoModal();
}

BOOL CSkinDlg::SetControl(const char* key, CWnd* control, int kind) {
  if (!control) return FALSE;
  const std::string section = controlSection(key);
  if (section.empty()) {
    control->ShowWindow(SW_HIDE);
    return FALSE;
  }
  CSetupProfile& config = GetConfigProfile();
  RECT r;
  control->GetWindowRect(&r);
  ScreenToClient(&r);
  LONG x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
  CtlPoint p{};
  if (config.GetControl(section.c_str(), "POSITION", &p)) x = p.x, y = p.y;
  CtlSize s{};
  if (config.GetControl(section.c_str(), "SIZE", &s)) cx = s.cx, cy = s.cy;
  const bool rtl = rightAlign() && kind != kControlLeftToRight;
  control->ModifyStyleEx(rtl ? 0 : WS_EX_LAYOUTRTL, rtl ? WS_EX_LAYOUTRTL : 0);
  control->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  std::string name;
  if (config.GetString(section.c_str(), "NAME", name)) control->SetWindowText(name.c_str());
  control->ShowWindow(SW_SHOW);
  DWORD enable = 0;
  if (config.GetDword(section.c_str(), "ENABLE", &enable)) control->EnableWindow(enable != 0);
  if (kind == kControlStatic) ApplyBackColor(static_cast<CMyStatic*>(control), section.c_str());
  return TRUE;
}

BOOL CSkinDlg::GetButtonCommand(const char* key, COMMAND_STRUCT* out) {
  const std::string section = controlSection(key);
  if (section.empty() || !out) return TRUE;
  std::memset(out, 0, sizeof *out);
  CSetupProfile& config = GetConfigProfile();
  std::string value;
  if (!config.GetString(section.c_str(), "CMD_TYPE", value)) return FALSE;
  text::copyTruncated(out->szCmdType, kCommandFieldBytes, value);
  char* const params[] = {out->szParam1, out->szParam2, out->szParam3};
  for (int i = 0; i < 3; ++i) {
    value.clear();
    config.GetString(section.c_str(), ("CMD_PARAM" + std::to_string(i + 1)).c_str(), value);
    text::copyTruncated(params[i], kCommandFieldBytes, value);
  }
  return TRUE;
}

void CSkinDlg::PostPendingCommand(bool success) {
  if (!armed_) return;
  armed_ = 0;
  if (success || !pending_->szParam2[0]) {
    PostCommandStruct(pending_.get(), WM_USER_COMMAND);
    return;
  }
  PostCommand(pending_->szCmdType, pending_->szParam2);
}

BOOL CSkinDlg::PostControlCommand(const char* key) {
  if (controlSection(key).empty()) return FALSE;
  auto command = std::make_unique<COMMAND_STRUCT>();
  std::memset(command.get(), 0, sizeof(COMMAND_STRUCT));
  if (!GetButtonCommand(key, command.get()) || !command->szCmdType[0]) return FALSE;
  return PostCommandStruct(command.get(), WM_USER_COMMAND);
}

void CSkinDlg::ApplyBackColor(CMyStatic* control, const char* controlSection) {
  DWORD colour = 0;
  if (control && controlSection && GetConfigProfile().GetControl(controlSection, "BACK_COLOR", &colour))
    control->SetColor(CMyStatic::kBackColor, colour);
}

BOOL CSkinDlg::GetBackColor(const char* key, COLORREF* out) {
  if (out) *out = GetSysColor(COLOR_BTNFACE);
  const std::string section = controlSection(key);
  DWORD colour = 0;
  if (section.empty() || !GetConfigProfile().GetControl(section.c_str(), "BACK_COLOR", &colour)) return FALSE;
  if (out) *out = colour;
  return TRUE;
}

DWORD CSkinDlg::GetItemTypeMask() { return ItemTypeMask(controlSection("ITEM_TYPE")); }

namespace {

void messageToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, bool post) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (post) ::PostMessageA(child, message, wParam, lParam);
    else ::SendMessageA(child, message, wParam, lParam);
    messageToDescendants(child, message, wParam, lParam, post);
  }
}

}  // namespace

BOOL CSkinDlg::MessageToChildren(UINT message, WPARAM wParam, LPARAM lParam, BOOL post) {
  messageToDescendants(m_hWnd, message, wParam, lParam, post != FALSE);
  return TRUE;
}

BOOL CSkinDlg::OnInitDialog() {
  if (modal_) ModifyStyle(WS_CHILD, WS_VISIBLE | WS_CAPTION);
  if (rightAlign()) ModifyStyleEx(0, WS_EX_LAYOUTRTL);
  // A parent window of another program must not own the page.
  const HWND parent = ::GetParent(m_hWnd);
  DWORD owner = 0;
  if (parent && ::GetWindowThreadProcessId(parent, &owner) && owner != GetCurrentProcessId())
    if (CWnd* main = AfxGetMainWnd()) ::SetParent(m_hWnd, main->m_hWnd);
  CDialog::OnInitDialog();

  const RECT first = {0, 0, kFirstSide, kFirstSide};
  description_ = std::make_unique<CMyStatic>();
  if (description_->Create("STATIC", "", WS_CHILD | WS_VISIBLE, first, this, kDescriptionLineId))
    description_->SetFillBackground(true);
  else
    description_.reset();
  if (modal_)
    for (int i = 0; i < 4; ++i)
      modalButtons_[i].Create("BUTTON", "", WS_CHILD | WS_TABSTOP, first, this, kModalButtons[i].id);

  if (IsWindow()) {
    skin_.CreateObjects(modal_ != 0);
    InitControls();
  }
  if (modal_) {
    skin_.Place(true);
    ::SetParent(m_hWnd, nullptr);
    UpdateContents();
    Activate("");
  }
  SetWindowText(skin_.GetCaption().c_str());
  return TRUE;
}

BOOL CSkinDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL routed = CDialog::OnCommand(wParam, lParam);
  if (!modal_ || HIWORD(wParam) != 0) return routed;
  const UINT id = LOWORD(wParam);
  if (id == kModalEndId || id == kModalNextId || id == kModalOkId || id == kModalBackId) EndDialog(IDOK);
  else if (id == kModalCancelId) EndDialog(IDCANCEL);
  return routed;
}

void CSkinDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  // A background that cannot be drawn only leaves the dialog's own colour.
  if (!skin_.GetBackBitmap().empty())
    DrawSkinBackground(dc, skin_.GetBackBitmap().c_str(), skin_.IsStretched() ? &client : nullptr);
  skin_.DrawShapes(dc);
  EndPaint(m_hWnd, &paint);
}

LRESULT CSkinDlg::OnSetDescription(WPARAM, LPARAM lParam) {
  UpdateData(TRUE);
  const char* given = reinterpret_cast<const char*>(lParam);
  if (description_) description_->SetText(given && *given ? given : defaultDescription_.c_str());
  UpdateData(FALSE);
  return 1;
}

LRESULT CSkinDlg::OnSetFocusMessage(WPARAM, LPARAM) {
  Default();
  if (rememberedFocus_ && rememberedFocus_->IsWindow()) rememberedFocus_->SetFocus();
  else skin_.SetInitialFocus();
  return 0;
}
