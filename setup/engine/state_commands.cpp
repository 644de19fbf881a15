// The window-free state commands: setup mode and install type, remote
// install and language switches, item selection and the choices between a
// command and a page.
#include <cstdlib>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/item_access.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_utils.h"
#include "engine/wait_cursor.h"
#include "platform/dialogs.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

// The setup modes a command may ask for; anything else stores 0.
struct SetupTypeName {
  const char* name;
  DWORD mode;
};
constexpr SetupTypeName kSetupTypes[] = {{"INSTALL", 1}, {"UNINST", 2}, {"REINST", 3}};

bool selectsItem(int checkType) { return checkType == 1 || checkType == 2 || checkType == 4; }

}  // namespace

bool CCmdOperator::FindLocalPrinter(COMMAND_STRUCT& command) {
  const bool connected = GetInstallState().IsDeviceConnected(false);
  return runChoice(connected ? command.szParam1 : command.szParam2);
}

bool CCmdOperator::CheckItem(COMMAND_STRUCT& command) {
  CItemAccess* items = GetItemAccess();
  const int count = items ? items->GetItemCount() : 0;
  if (count == 0)
    SetupMessageBox(nullptr, "There is no item to be installed!!!!", GetProgramInfo().programName.c_str(), MB_OK);
  return runChoice(count == 1 ? command.szParam1 : command.szParam2);
}

bool CCmdOperator::SetInstType(COMMAND_STRUCT& command) {
  CRegistry::SetValue(GetInstallingKey().c_str(), "Install_Type", command.szParam1, HKEY_LOCAL_MACHINE);
  return true;
}

bool CCmdOperator::SetSetupType(COMMAND_STRUCT& command) {
  DWORD mode = 0;
  for (const SetupTypeName& t : kSetupTypes)
    if (text::equalsIgnoreCase(command.szParam1, t.name)) mode = t.mode;
  CRegistry::SetValue(GetInstallingKey().c_str(), "Setup_Type", mode, HKEY_LOCAL_MACHINE);
  return true;
}

bool CCmdOperator::SetRemoteInstall(COMMAND_STRUCT& command) {
  const std::string number(text::trimBlanks(command.szParam1));
  GetOptions().remoteInstall = std::strtol(number.c_str(), nullptr, 10) != 0;
  return true;
}

bool CCmdOperator::ChangeLang(COMMAND_STRUCT& command) {
  GetSetupEnv().ChangeLanguage(static_cast<WORD>(StringToNumber(command.szParam1)), true);
  return true;
}

bool CCmdOperator::WriteItemInfo(COMMAND_STRUCT&) {
  CWaitCursor wait;
  CItemAccess* items = GetItemAccess();
  if (!items) return true;
  for (int i = 0, n = items->GetItemCount(); i < n; ++i)
    items->SetItemSelected(i, selectsItem(items->GetItemCheckType(i, false)));
  items->WriteItemInfo();
  return true;
}
