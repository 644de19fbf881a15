#include "folder_browser.h"

#include "engine/config_format.h"
#include "engine/history.h"
#include "engine/install_state.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "system_requirement.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kDefaultTextSection = "BROWSE_DIRECTORY";
constexpr const char* kTrimmed = " \"\t";
// The edit field stands above the tree, from 27 to 4 pixels over its top.
constexpr LONG kEditAboveTree = 27;
constexpr LONG kEditGapToTree = 4;
constexpr size_t kTextBytes = 260;

std::string windowText(HWND window) {
  const INT length = ::GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::string s(static_cast<size_t>(length) + 1, '\0');
  s.resize(static_cast<size_t>(::GetWindowTextA(window, s.data(), length + 1)));
  return s;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string cut(std::string s) {
  if (s.size() >= kTextBytes) s.resize(kTextBytes - 1);
  return s;
}

}  // namespace

LRESULT CFolderBrowserWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == kBrowseEditId && HIWORD(wParam) == EN_CHANGE) {
      browser_.onEditChanged();
      return 0;
    }
    // Only an accepted path lets the shell's dialog end with OK.
    if (LOWORD(wParam) == IDOK && !browser_.onOk()) return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

CFolderBrowser::CFolderBrowser() : window_(*this) {}

bool CFolderBrowser::Init(HWND owner, const char* section) {
  const char* texts = section && *section ? section : kDefaultTextSection;
  CSetupProfile& config = GetConfigProfile();
  std::string value;
  if (config.GetString(texts, "DLG_TITLE", value)) title_ = cut(value);
  config.GetString(texts, "PATH_NOT_FOUND_MSG", notFoundMessage_);
  config.GetString(texts, "CAN_NOT_CREATE_DIR_MSG", cannotCreateMessage_);
  path_ = cut(GetInstallState().GetDestination());
  caption_ = cut(GetSetupEnv().GetProgramInfo().programName);
  info_ = {};
  info_.hwndOwner = owner;
  info_.pszDisplayName = displayName_;
  info_.lpszTitle = title_.c_str();
  info_.ulFlags = kBrowseFlags;
  info_.lParam = reinterpret_cast<LPARAM>(this);
  return true;
}

int CFolderBrowser::Browse() {
  accepted_ = 0;
  info_.ulFlags |= kBrowseAddedFlag;
  info_.lpfn = &CFolderBrowser::callback;
  info_.lParam = reinterpret_cast<LPARAM>(this);
  if (!path_.empty() && path_.back() == ':') path_ += '\\';
  ::SetCurrentDirectoryA(path_.c_str());
  if (LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info_)) ::ILFree(chosen);
  ::SetCurrentDirectoryA(GetInstallState().GetSourceDir().c_str());
  dialog_ = edit_ = nullptr;
  return accepted_ ? kBrowseAccepted : kBrowseNotAccepted;
}

INT CFolderBrowser::callback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto* self = reinterpret_cast<CFolderBrowser*>(data);
  if (message == BFFM_INITIALIZED) self->onInitialized(dialog);
  else if (message == BFFM_SELCHANGED) self->onSelectionChanged(reinterpret_cast<LPCITEMIDLIST>(lParam));
  return 0;
}

void CFolderBrowser::onInitialized(HWND dialog) {
  dialog_ = dialog;
  window_.SubclassWindow(dialog);
  ::ShowWindow(::GetDlgItem(dialog, kBrowseStatusId), SW_HIDE);
  HWND tree = ::GetDlgItem(dialog, kBrowseTreeId);
  RECT r{};
  ::GetWindowRect(tree, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::MapWindowPoints(nullptr, dialog, corners, 2);
  edit_ = ::CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                            corners[0].x, corners[0].y - kEditAboveTree, corners[1].x - corners[0].x,
                            kEditAboveTree - kEditGapToTree, dialog,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kBrowseEditId)), nullptr, nullptr);
  if (edit_) ::SendMessageA(edit_, WM_SETFONT, static_cast<WPARAM>(::SendMessageA(dialog, WM_GETFONT, 0, 0)), TRUE);
  ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path_.c_str()));
}

void CFolderBrowser::onSelectionChanged(LPCITEMIDLIST list) {
  char path[MAX_PATH] = {};
  const bool valid = ::SHGetPathFromIDListA(list, path) && path[1] == ':';
  if (!valid) path[0] = '\0';
  ::SendMessageA(dialog_, BFFM_ENABLEOK, 0, valid);
  ::SendMessageA(dialog_, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
  if (edit_) ::SetWindowTextA(edit_, path);
}

void CFolderBrowser::onEditChanged() {
  path_ = windowText(edit_);
  ::SendMessageA(dialog_, BFFM_ENABLEOK, 0, !path_.empty());
}

void CFolderBrowser::refuse() {
  path_.clear();
  if (!edit_) return;
  ::SetWindowTextA(edit_, "");
  ::SetFocus(edit_);
}

bool CFolderBrowser::onOk() {
  std::string path(text::trim(windowText(edit_), kTrimmed));
  if (path.size() == 2) path += '\\';
  // Too long for the path buffers, or not a name the destination may take:
  // refused as a path on a wrong drive is, before any folder is made.
  if (path.size() > kMaxTypedPath || (path.size() > 2 && !CInstallState::IsAcceptableDestination(path))) {
    refuse();
    return false;
  }
  const size_t slash = path.find('\\');
  const std::string drive = slash == std::string::npos ? path : path.substr(0, slash + 1);
  if (::GetDriveTypeA(drive.c_str()) != DRIVE_FIXED || !CSystemRequirement().CheckFreeSpace(drive.c_str(), true)) {
    refuse();
    return false;
  }
  if (!isDirectory(path)) {
    const std::string question = FormatConfigured(notFoundMessage_, {path});
    if (SetupMessageBox(dialog_, question.c_str(), caption_.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
      ::SetFocus(edit_);
      return false;
    }
    const bool creatable = path.size() >= kMinCreatablePath && path.size() <= kMaxCreatablePath;
    // Recorded in the install history: the uninstall, or Exit during the
    // copy, takes away the folders made for the product.
    if (!creatable || !CreateDirectoryTree(path.c_str(), true) || !isDirectory(path)) {
      const std::string warning = FormatConfigured(cannotCreateMessage_, {path});
      SetupMessageBox(dialog_, warning.c_str(), caption_.c_str(), MB_OK | MB_ICONWARNING);
      ::SetFocus(edit_);
      return false;
    }
  }
  path_ = path;
  accepted_ = 1;
  return true;
}
