// The program and document commands: programs started through the shell,
// documents, folders, web addresses and the manual opened, and the wait
// threads that keep the wizard disabled until a started program ends.
#include <memory>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_utils.h"
#include "engine/wizard_windows.h"
#include "platform/handles.h"
#include "platform/shell_execute.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr ULONG kSeeMaskFlagDdeWait = 0x00000100;
constexpr ULONG kSeeMaskUnicode = 0x00004000;
constexpr const char* kBrowser = "IEXPLORE.EXE";

// ShellExecuteA's results that mean failure, with what the log says of them.
constexpr uintptr_t kShellOutOfResources = 0;
constexpr uintptr_t kShellNoAssociation = 31;
constexpr uintptr_t kShellLastFailure = 32;

struct Launched {
  bool started = false;
  HANDLE process = nullptr;
};

// ShellExecuteExA as every program command starts a file: owned by the
// main window, verb "open", the process handle kept.
Launched shellStart(const std::string& file, const std::string& parameters, const std::string& folder) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | kSeeMaskFlagDdeWait | kSeeMaskUnicode;
  info.hwnd = GetMainWindow();
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return {};
  return {true, info.hProcess};
}

uintptr_t shellOpen(const char* file, const char* parameters) {
  return reinterpret_cast<uintptr_t>(ShellExecuteA(GetMainWindow(), "open", file, parameters, nullptr, SW_SHOWNORMAL));
}

// The log line of a failed ShellExecuteA; `what` names the call for the
// codes that have no line of their own.
void logShellFailure(uintptr_t result, const char* what) {
  if (result == kShellOutOfResources)
    GetLog().Write("The system is out of memory or resources.\r\n");
  else if (result == kShellNoAssociation)
    GetLog().Write("There is no association for the specified file type.\r\n");
  else
    GetLog().WriteError(static_cast<DWORD>(result), "%s", what);
}

std::string workingFolderOf(const std::string& path) {
  const std::string bare(text::trim(path, " \t\""));
  const size_t slash = bare.rfind('\\');
  return slash == std::string::npos ? std::string() : bare.substr(0, slash);
}

void closeProcess(HANDLE process) {
  if (process) CloseHandle(process);
}

}  // namespace

DWORD WaitProcessThread(LPVOID parameter) {
  std::unique_ptr<WAIT_RECORD> record(static_cast<WAIT_RECORD*>(parameter));
  if (!record) return 1;
  if (record->process) {
    WaitForSingleObject(record->process, INFINITE);
    CloseHandle(record->process);
    record->process = nullptr;
  }
  SendMessageA(record->frame, WM_USER_END_WAIT, record->bringToFront, 0);
  return 1;
}

void CCmdOperator::waitFor(HANDLE process, bool bringToFront) {
  EnableWizard(false);
  auto record = std::make_unique<WAIT_RECORD>();
  CWizardWindows* windows = GetWizardWindows();
  record->frame = windows ? windows->GetFrameWindow() : nullptr;
  record->process = process;
  record->bringToFront = bringToFront ? 1 : 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitProcessThread, record.get(), 0, nullptr);
  if (!thread) {
    GetLog().WriteError(GetLastError(), "Create wait thread fail");
    CloseHandle(process);
    EnableWizard(true);
    return;
  }
  record.release();
  CloseHandle(thread);
}

HANDLE CCmdOperator::ExeFileNoWait(const char* program, const char* arguments) {
  CSetupEnv& env = GetSetupEnv();
  const std::string path = env.GetFullPath(env.ReplaceVariables(program ? program : ""), true);
  if (path.empty()) return nullptr;
  const std::string parameters = env.ReplaceVariables(arguments ? arguments : "");
  const Launched launched = shellStart(path, parameters, workingFolderOf(path));
  if (!launched.started) {
    ShowSystemError(GetLastError(), path.c_str());
    return nullptr;
  }
  return launched.process;
}

bool CCmdOperator::startProgramWait(const char* program, const char* arguments, bool bringToFront) {
  if (HANDLE process = ExeFileNoWait(program, arguments)) waitFor(process, bringToFront);
  return true;
}

bool CCmdOperator::ExeFileWait(COMMAND_STRUCT& c) { return startProgramWait(c.szParam1, c.szParam2, true); }

bool CCmdOperator::ExeFileActive(COMMAND_STRUCT& c) { return startProgramWait(c.szParam1, c.szParam2, false); }

bool CCmdOperator::ExeAndTerminate(COMMAND_STRUCT& c) {
  HANDLE process = ExeFileNoWait(c.szParam1, c.szParam2);
  if (!process) return true;
  CloseHandle(process);
  AppTerminate(false);
  return true;
}

bool CCmdOperator::OpenFileNoWait(COMMAND_STRUCT& c) {
  const std::string path = GetSetupEnv().GetFullPath(c.szParam1, true);
  if (path.empty()) return false;
  if (shellOpen(path.c_str(), nullptr) <= kShellLastFailure) ShowSystemError(GetLastError(), path.c_str());
  return true;
}

bool CCmdOperator::OpenFileWait(COMMAND_STRUCT& c) {
  const std::string path = GetSetupEnv().GetFullPath(c.szParam1, true);
  if (path.empty()) return false;
  const Launched launched = shellStart(path, "", "");
  if (!launched.started)
    ShowSystemError(GetLastError(), path.c_str());
  else if (launched.process)
    waitFor(launched.process, true);
  return true;
}

bool CCmdOperator::OpenURL(COMMAND_STRUCT& c) {
  const uintptr_t browser = shellOpen(kBrowser, c.szParam1);
  if (browser > kShellLastFailure) return true;
  logShellFailure(browser, "Open IEXPLORE.EXE");
  const uintptr_t address = shellOpen(c.szParam1, nullptr);
  if (address > kShellLastFailure) return true;
  logShellFailure(address, "Open");
  return false;
}

bool CCmdOperator::OpenBrowse(COMMAND_STRUCT& c) {
  CSetupEnv& env = GetSetupEnv();
  std::string folder = env.GetFullPath(env.ReplaceVariables(c.szParam1), false);
  if (folder.empty()) folder = env.GetSourceDir().substr(0, 3);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  GetLog().Write("Open Browse : %s", folder.c_str());
  if (shellOpen(folder.c_str(), nullptr) <= kShellLastFailure) ShowSystemError(GetLastError(), "");
  return true;
}

bool CCmdOperator::OpenManual(COMMAND_STRUCT& c) {
  CSetupEnv& env = GetSetupEnv();
  const std::string opener = GetExternalFnt().GetOpenerPath();
  const std::string manual = env.GetFullPath(env.ReplaceVariables(c.szParam1), true);
  const std::string arguments = env.ReplaceVariables(c.szParam2);
  if (manual.empty()) return false;
  const Launched viaOpener = shellStart(opener, "/T " + manual + " " + arguments, "");
  if (!viaOpener.started) {
    GetLog().WriteError(GetLastError(), "Open Manual");
    const Launched direct = shellStart(manual, "", "");
    if (!direct.started) {
      ShowSystemError(GetLastError(), manual.c_str());
      return false;
    }
    closeProcess(direct.process);
    return true;
  }
  if (!viaOpener.process) return true;
  // A silent run has no wizard to hold back.
  if (IsSilentRun()) {
    closeProcess(viaOpener.process);
    return true;
  }
  waitFor(viaOpener.process, true);
  return true;
}
