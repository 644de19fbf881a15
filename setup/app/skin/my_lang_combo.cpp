#include "my_lang_combo.h"

#include <algorithm>

#include "engine/language_info.h"
#include "engine/log.h"
#include "engine/profile.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "my_button.h"
#include "skin_text.h"

namespace {

constexpr const char* kMessagesSection = "MESSAGES";

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMyLangCombo, CWnd)
  ON_CONTROL_REFLECT(CBN_SELENDOK, &CMyLangCombo::OnSelEndOk)
  ON_CONTROL_REFLECT(CBN_SETFOCUS, &CMyLangCombo::OnSetFocusReflect)
END_MESSAGE_MAP()

CMyLangCombo::~CMyLangCombo() {
  if (font_) DeleteObject(font_);
}

bool CMyLangCombo::SetToolTip(const char* text) { return SetSkinToolTip(*this, tooltip_, text); }

std::string CMyLangCombo::GetEntryKey(int index) const {
  return index >= 0 && index < GetEntryCount() ? keys_[static_cast<size_t>(index)] : std::string();
}

// Each line of the data section names a language id and its name key; the
// name is the configure file's message of that key. The language asked for
// wins over the current one wherever it stands in the section.
void CMyLangCombo::Fill() {
  keys_.clear();
  SendMessage(CB_RESETCONTENT);
  CSetupProfile& data = GetDataProfile();
  std::vector<std::string> lines;
  if (!dataSection_.empty()) data.GetAllKey(dataSection_.c_str(), lines);
  CSetupProfile names;
  names.Create(GetConfigProfile().mainFile().c_str(), nullptr, nullptr, false);
  const WORD requested = GetLanguageInfo().GetOrgLanguageId();
  const WORD current = GetLanguageInfo().GetLanguageId();
  int selected = -1, fallback = -1;
  LONG widest = 0;
  HDC dc = GetDC();
  for (const std::string& line : lines) {
    if (keys_.size() >= kMaxLanguageEntries) break;
    const std::string key = trimmed(line.substr(0, line.find('=')));
    std::string nameKey, display;
    if (key.empty() || !data.GetString(dataSection_.c_str(), key.c_str(), nameKey) ||
        !names.GetString(kMessagesSection, nameKey.c_str(), display, false) || display.empty())
      continue;
    const int index = static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(display.c_str())));
    if (index < 0) continue;
    const DWORD id = StringToDword(key.c_str());
    if (id == requested) selected = index;
    if (id == current) fallback = index;
    keys_.push_back(key.substr(0, kLanguageKeyChars));
    SIZE size{};
    if (dc && GetTextExtentPoint32A(dc, display.c_str(), static_cast<INT>(display.size()), &size))
      widest = std::max(widest, size.cx);
  }
  if (dc) ReleaseDC(dc);
  if (selected < 0) selected = fallback;
  if (selected < 0 || SendMessage(CB_SETCURSEL, static_cast<WPARAM>(selected)) == CB_ERR)
    GetLog().Write("Initialize Language Combo Box Error!! --> Error SetCurSel function");

  // The open list as wide as the widest name and its arrow, at most ten lines high.
  const LONG height = static_cast<LONG>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
  const LONG width = widest + height;
  if (static_cast<LONG>(SendMessage(CB_GETDROPPEDWIDTH)) < width) {
    const LONG lines = std::min<LONG>(GetEntryCount(), kLanguageListLines);
    SetWindowPos(nullptr, 0, 0, width, height * lines, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SendMessage(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width));
  }
  if (!font_) font_ = CreatePlainGuiFont();
  if (font_) SetFont(font_, FALSE);
}

void CMyLangCombo::changeLanguage() {
  const int index = static_cast<int>(SendMessage(CB_GETCURSEL));
  if (index < 0 || index >= GetEntryCount()) return;
  PostCommand("CT_CHANGE_LANG", keys_[static_cast<size_t>(index)].c_str());
}

// A choice confirmed after the space key already sent it is not sent again.
void CMyLangCombo::OnSelEndOk() {
  if (!fired_) changeLanguage();
}

void CMyLangCombo::OnSetFocusReflect() {
  if (!SendMessage(CB_GETDROPPEDSTATE)) SendMessage(CB_SETEXTENDEDUI, TRUE);
}

BOOL CMyLangCombo::PreTranslateMessage(MSG* msg) {
  if (tooltip_) ::SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE && msg->hwnd == m_hWnd && SendMessage(CB_GETDROPPEDSTATE)) {
    fired_ = 1;
    changeLanguage();
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}
