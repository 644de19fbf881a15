#include "install_dlg.h"

#include <algorithm>

#include "engine/cmd_operator.h"
#include "install_work.h"
#include "engine/external_fnt.h"
#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/config_format.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "framework/win_app.h"
#include "platform/cursor.h"
#include "platform/handles.h"
#include "platform/threads.h"
#include "skin/skin_limits.h"
#include "engine/wizard_windows.h"

namespace {

constexpr int kLineTextFirstId = 0x7000;
constexpr int kLineIconFirstId = 0x7100;
constexpr int kIconSide = 32;

}  // namespace

BEGIN_MESSAGE_MAP(CInstallDlg, CSkinDlg)
  ON_MESSAGE(WM_USER_INSTALL_PROGRESS, &CInstallDlg::OnInstallProgress)
  ON_MESSAGE(WM_USER_END_SYSTEM_UPDATE, &CInstallDlg::OnEndSystemUpdate)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CInstallDlg::CInstallDlg(CWnd* parent) : CSkinDlg(kInstallDlgTemplate, parent) {}

CInstallDlg::~CInstallDlg() {
  if (timer_ && m_hWnd) KillTimer(kInstallAnimationTimer);
  for (Line& line : lines_) {
    line.text.reset();
    if (line.icon && ::IsWindow(line.icon)) ::DestroyWindow(line.icon);
  }
}

bool CInstallDlg::readRect(const std::string& key, RECT* out) const {
  CSetupProfile& config = GetConfigProfile();
  CtlRect r{};
  for (const std::string* section : {&skin_.GetSection(), &skin_.GetBaseSection()}) {
    if (section->empty() || !config.GetControl(section->c_str(), key.c_str(), &r)) continue;
    const RECT read = {r.left, r.top, r.right, r.bottom};
    if (!SkinRectFits(section->c_str(), key.c_str(), read)) return false;
    *out = read;
    return true;
  }
  return false;
}

bool CInstallDlg::createLines() {
  lines_.clear();
  DWORD count = 0;
  const std::string number = controlSection("NUM_OF_CONTENT");
  count = number.empty() ? 0 : StringToDword(number.c_str());
  DWORD colour = 0;
  bool coloured = false;
  for (const std::string* section : {&skin_.GetSection(), &skin_.GetBaseSection()})
    if (!coloured && !section->empty())
      coloured = GetConfigProfile().GetControl(section->c_str(), "CONTENT_BK_COLOR", &colour);
  // Lines are few; a count beyond any page is cut rather than allocated.
  if (!SkinCountFits(skin_.GetSection().c_str(), "NUM_OF_CONTENT", count, kMaxSkinContentLines))
    count = kMaxSkinContentLines;
  lines_.reserve(count);
  for (DWORD n = 0; n < count; ++n) {
    RECT r{};
    if (!readRect("CONTENT_RECT_" + std::to_string(n), &r)) continue;
    Line line;
    line.rect = r;
    line.text = std::make_unique<CMyStatic>();
    const int id = static_cast<int>(lines_.size());
    if (!line.text->Create("STATIC", "", WS_CHILD | WS_VISIBLE, r, this, kLineTextFirstId + id)) continue;
    if (coloured) {
      line.text->SetColor(CMyStatic::kBackColor, colour);
      line.text->SetFillBackground(true);
    }
    line.icon = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, r.left - kIconSide, r.top, kIconSide,
                                  kIconSide, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLineIconFirstId + id)),
                                  AfxGetResourceHandle(), nullptr);
    lines_.push_back(std::move(line));
    setIcon(lines_.back(), kIconWaiting);
  }
  return !lines_.empty();
}

BOOL CInstallDlg::OnInitDialog() {
  if (!createLines()) return TRUE;
  return CSkinDlg::OnInitDialog();
}

void CInstallDlg::setIcon(Line& line, int id) {
  line.iconId = id;
  if (!line.icon) return;
  HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  ::SendMessageA(line.icon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  ::InvalidateRect(line.icon, nullptr, TRUE);
}

BOOL CInstallDlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl("FIXED_CANCEL", GetDlgItem(kInstallCancelId), kControlPlain);
  const auto format = [&](const char* key) {
    const std::string value = controlSection(key);
    return value.empty() ? std::string("%s") : value;
  };
  installing_ = format("STR_INSTALLING");
  completed_ = format("STR_COMPLETED");
  failed_ = format("STR_FAIL");
  writeItemLines();
  return TRUE;
}

BOOL CInstallDlg::RefreshDialog() {
  const BOOL result = CSkinDlg::RefreshDialog();
  placeLines();
  return result;
}

void CInstallDlg::placeLines() {
  const bool rtl = GetOptions().rightAlign;
  for (size_t n = 0; n < lines_.size(); ++n) {
    Line& line = lines_[n];
    if (!readRect("CONTENT_RECT_" + std::to_string(n), &line.rect)) continue;
    const RECT& r = line.rect;
    line.text->ModifyStyleEx(rtl ? 0 : WS_EX_LAYOUTRTL, rtl ? WS_EX_LAYOUTRTL : 0);
    line.text->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (line.icon)
      ::SetWindowPos(line.icon, nullptr, r.left - kIconSide, r.top, kIconSide, kIconSide, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// More checked items than lines: the lines show the first ones, all are installed.
void CInstallDlg::writeItemLines() {
  for (Line& line : lines_) {
    line.index = -1;
    line.state = 0;
    line.name.clear();
    line.text->SetText("");
    setIcon(line, kIconWaiting);
  }
  CItem& items = GetItems();
  size_t next = 0;
  for (int i = 0; i < items.GetItemCount() && next < lines_.size(); ++i) {
    const ITEM_RECORD* item = items.GetItemAt(i);
    if (!item->checked) continue;
    Line& line = lines_[next++];
    line.name = item->displayName.substr(0, kLineNameChars);
    line.index = i;
    line.text->SetText(FormatConfigured(installing_, {line.name}).c_str());
  }
  if (next < lines_.size()) {
    std::string update = controlSection("STR_SYSTEMUPDATE");
    if (update.empty()) update = "STR_SYSTEMUPDATE";
    lines_[next].text->SetText(update.c_str());
  }
}

void CInstallDlg::Activate(const char* parameter) {
  if (CWizardWindows* wizard = GetWizardWindows()) wizard->BlockClose();
  setupType_ = ReadSetupType();
  writeItemLines();
  StartInstallThread({m_hWnd, setupType_, false, true});
  CSkinDlg::Activate(parameter);
}

CInstallDlg::Line* CInstallDlg::currentLine() {
  return current_ >= 0 && current_ < static_cast<int>(lines_.size()) ? &lines_[static_cast<size_t>(current_)] : nullptr;
}

std::string CInstallDlg::GetLineText(int n) const {
  return n >= 0 && n < GetLineCount() ? lines_[static_cast<size_t>(n)].text->GetText() : std::string();
}

int CInstallDlg::GetLineIcon(int n) const {
  return n >= 0 && n < GetLineCount() ? lines_[static_cast<size_t>(n)].iconId : 0;
}

LRESULT CInstallDlg::OnInstallProgress(WPARAM wParam, LPARAM lParam) {
  CItem& items = GetItems();
  const int index = static_cast<int>(lParam);
  ITEM_RECORD* item = index >= 0 && index < items.GetItemCount() ? items.GetItemAt(index) : nullptr;
  switch (wParam) {
    case kProgressStart:
      current_ = 0;
      frame_ = 0;
      timer_ = SetTimer(kInstallAnimationTimer, kInstallAnimationPeriod);
      break;
    case kProgressSuccess:
      if (Line* line = currentLine()) {
        line->text->SetText(FormatConfigured(completed_, {line->name}).c_str());
        line->state = 2;
        setIcon(*line, kIconDone);
      }
      RecordItemSuccess(index, setupType_);
      ++current_;
      break;
    case kProgressFailure:
      if (Line* line = currentLine()) {
        line->text->SetText(FormatConfigured(failed_, {line->name}).c_str());
        line->state = 2;
        setIcon(*line, kIconFailed);
      }
      if (item) item->installed = 0;
      ++current_;
      break;
    case kProgressEnd:
      if (!StartInstallWaitThread({m_hWnd, setupType_, false, true})) PostMessage(WM_USER_END_SYSTEM_UPDATE);
      break;
    default:
      break;
  }
  return 0;
}

void CInstallDlg::OnTimer(UINT_PTR id) {
  if (id != kInstallAnimationTimer) return;
  if (Line* line = currentLine()) setIcon(*line, kIconFirstFrame + frame_ % kIconFrames);
  ++frame_;
}

LRESULT CInstallDlg::OnEndSystemUpdate(WPARAM, LPARAM) {
  EnableWindow(TRUE);
  KillTimer(kInstallAnimationTimer);
  timer_ = 0;
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) ::SetForegroundWindow(main->m_hWnd);
  PostPendingCommand(true);
  return 0;
}
