// The commands that move through the wizard's pages, run a page modally,
// toggle a page's objects and confirm a cancel.
#include <string>
#include <string_view>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/wizard_windows.h"
#include "platform/dialogs.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kBuiltInCancelMessage =
    "Setup is not complete. If you quit the setup program now, the components you requested to add/remove will "
    "not be installed/uninstalled.\r\nYou may run the setup program at a later time to complete the "
    "operations.\r\nAre you sure you want to quit the setup?";

// The skinned box's styles of the two confirming cancel types: warning icon
// with RESUME / EXIT, or with YES / NO.
constexpr UINT kStyleResumeExit = MB_ICONWARNING | 0x6;
constexpr UINT kStyleYesNo = MB_ICONWARNING | MB_YESNO;
constexpr INT kFirstButton = 1;
constexpr INT kSecondButton = 2;

bool openPage(WPARAM which, const char* page) {
  SendMessageA(GetMainWindow(), WM_USER_OPEN_DLG, which, reinterpret_cast<LPARAM>(page));
  return true;
}

// The user's answer to the cancel question: whether to end the run.
bool confirmsCancel(int cancelType, const std::string& message) {
  if (cancelType == kCancelNull) return true;
  const bool resumeExit = cancelType == kCancelResumeExit;
  const UINT style = resumeExit ? kStyleResumeExit : kStyleYesNo;
  const INT quitButton = resumeExit ? kSecondButton : kFirstButton;
  const std::string& caption = GetProgramInfo().programName;
  if (CWizardWindows* windows = GetWizardWindows())
    return windows->MessageDlg(GetMainWindow(), message.c_str(), caption.c_str(), style) == quitButton;
  // Without the wizard's skinned box the system's asks the same question.
  return SetupMessageBox(GetMainWindow(), message.c_str(), caption.c_str(), kStyleYesNo) == IDYES;
}

}  // namespace

bool CCmdOperator::OpenDlg(COMMAND_STRUCT& c) { return openPage(kOpenNamedPage, c.szParam1); }

bool CCmdOperator::DlgBack(COMMAND_STRUCT& c) { return openPage(kOpenPreviousPage, c.szParam1); }

std::string CancelQuestion() {
  std::string message;
  if (!GetConfigProfile().GetString("CANCEL_DLG", "CANCEL_MSG", message)) message = kBuiltInCancelMessage;
  return message;
}

bool CCmdOperator::DlgCancel(COMMAND_STRUCT&) {
  const std::string message = CancelQuestion();
  LoadCancelType();
  if (confirmsCancel(cancelType(), message)) AppTerminate(true);
  return true;
}

bool CCmdOperator::OpenTestPage(COMMAND_STRUCT& c) {
  CInstallState& state = GetInstallState();
  const bool installedNow = state.IsDeviceConnected(false) && state.IsPrinterInstalled();
  const char* page = installedNow || !*c.szParam2 ? c.szParam1 : c.szParam2;
  PostCommand("CT_OPEN_DLG", page);
  return true;
}

bool CCmdOperator::DoModalDlg(COMMAND_STRUCT& c) {
  CWizardWindows* windows = GetWizardWindows();
  if (!windows) return true;
  CSkinDlg* page = windows->CreateDialogBySection(c.szParam1, nullptr);
  if (!page) return true;
  windows->LoadConfig(page, c.szParam1);
  EnableWizard(false);
  windows->DoModal(page);
  EnableWizard(true);
  windows->DeleteDialog(page);
  return true;
}

bool CCmdOperator::ShowToggle(COMMAND_STRUCT& c) {
  CWizardWindows* windows = GetWizardWindows();
  CSkinDlg* page = windows ? windows->GetCurrentDialog() : nullptr;
  if (!page) return false;
  std::string_view rest(c.szParam1);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string name(text::trim(rest.substr(0, comma), " \t\""));
    if (!name.empty()) windows->ToggleShow(page, name.c_str());
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return true;
}
