#include "install_work.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/external_fnt.h"
#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "engine/wizard_windows.h"
#include "platform/handles.h"
#include "platform/threads.h"

namespace {

DWORD InstallThread(LPVOID argument) {
  const std::unique_ptr<InstallJob> job(static_cast<InstallJob*>(argument));
  if (!job->reportsEachItem) ::SendMessageA(job->page, WM_USER_INSTALL_PROGRESS, kProgressStart, 0);
  CItem& items = GetItems();
  const std::string installing = GetInstallingKey();
  for (int i = 0; i < items.GetItemCount(); ++i) {
    const ITEM_RECORD* item = items.GetItemAt(i);
    if (!item->checked) continue;
    if (job->reportsEachItem) {
      items.ReplacePortParam(i);
      ::SendMessageA(job->page, WM_USER_INSTALL_PROGRESS, kProgressStart, i);
    }
    const std::string key = installing + "\\Items\\" + item->sectionName;
    // The page updates the item's flags before this thread reads the next.
    const int32_t result = GetExternalFnt().MyInstall(0, installing.c_str(), key.c_str(), item->installed ? 1 : 0);
    GetLog().Write(" %s %s ==> %s", item->displayName.c_str(), InstallWorkName(job->setupType),
                   result ? "Success" : "Fail");
    ::SendMessageA(job->page, WM_USER_INSTALL_PROGRESS, result ? kProgressSuccess : kProgressFailure, i);
  }
  ::PostMessageA(job->page, WM_USER_INSTALL_PROGRESS, kProgressEnd, 0);
  return 1;
}

DWORD InstallWaitThread(LPVOID argument) {
  const std::unique_ptr<InstallJob> job(static_cast<InstallJob*>(argument));
  if (job->disablesPage) ::EnableWindow(job->page, FALSE);
  {
    // The system work and the end command are one turn of the interpreter:
    // a command the main thread is given meanwhile waits for both.
    std::optional<CCmdOperator::Turn> turn;
    if (CCmdOperator* op = GetCommandOperator()) turn.emplace(*op);
    SendCommand(job->setupType == kSetupUninstall ? "CT_DELETE_ALL" : "CT_INSTALL_UPDATE");
    if (CWizardWindows* wizard = GetWizardWindows()) wizard->RunEndCommand();
  }
  ::PostMessageA(job->page, WM_USER_END_SYSTEM_UPDATE, 0, 0);
  return 0;
}

bool startThread(LPTHREAD_START_ROUTINE body, const InstallJob& job) {
  auto* copy = new InstallJob(job);
  const HANDLE thread = CreateThread(nullptr, 0, body, copy, 0, nullptr);
  if (!thread) {
    delete copy;
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace

const char* InstallWorkName(int setupType) {
  switch (setupType) {
    case kSetupUninstall: return "Uninstallation";
    case kSetupReinstall: return "ReInstallation";
    default: return "Installation";
  }
}

bool StartInstallThread(const InstallJob& job) { return startThread(&InstallThread, job); }
bool StartInstallWaitThread(const InstallJob& job) { return startThread(&InstallWaitThread, job); }

void RecordItemSuccess(int index, int setupType) {
  CItem& items = GetItems();
  if (index < 0 || index >= items.GetItemCount()) return;
  ITEM_RECORD* item = items.GetItemAt(index);
  if (setupType == kSetupUninstall) {
    item->installed = 0;
    items.DeleteItemKey(index);
    return;
  }
  item->installed = 1;
  // The printer table knows its records by driver name.
  if (item->isPrinter()) {
    GetMyPrinter().SetInstalled(item->driverName.c_str());
    GetInstallState().SetPrinterInstalled(true);
  }
}

int ReadSetupType() {
  DWORD type = kSetupInstall;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &type, HKEY_LOCAL_MACHINE) != 0) type = kSetupInstall;
  return static_cast<int>(type);
}
