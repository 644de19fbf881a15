// The wizard frame's command execution, end commands and install record.
#include "wizard.h"

#include <cstring>

#include "engine/cmd_operator.h"
#include "engine/installed_info.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"

namespace {

HKEY const kRoot = HKEY_LOCAL_MACHINE;

}  // namespace

CWizard::CWizard() : operator_(std::make_unique<CCmdOperator>()) {}
CWizard::~CWizard() = default;

bool CWizard::ExecuteCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4,
                             const char* p5) {
  if (!type || !*type) return false;
  return operator_->Execute(MakeCommandBlock(type, p1, p2, p3, p4, p5).get());
}

void CWizard::RunEndCommand() {
  std::string endCommand;
  if (!startSection_.empty() && GetConfigProfile().GetString(startSection_.c_str(), "END_CMD", endCommand)) {
    ExecuteCommand("CT_COMMAND", endCommand.c_str());
    return;
  }
  DWORD setupType = 0;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &setupType, kRoot) != 0) return;
  const char* section = "";
  switch (setupType) {
    case 1:
      section = "INST_END_CMD";
      break;
    case 2:
      if (GetItems().HasInstalledItem()) return;
      section = "UNINST_END_CMD";
      break;
    case 3:
    case 4:
    case 5:
      section = "REINST_END_CMD";
      break;
    default:
      break;
  }
  ExecuteCommand("CT_COMMAND", section);
}

bool CWizard::SaveInstalledInfo() { return ::SaveInstalledInfo(); }
