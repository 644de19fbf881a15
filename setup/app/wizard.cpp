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

void copyField(char* field, const char* text) {
  if (!text) return;
  const size_t n = strnlen(text, kCommandFieldBytes - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

}  // namespace

CWizard::CWizard() : operator_(std::make_unique<CCmdOperator>()) {}
CWizard::~CWizard() = default;

bool CWizard::ExecuteCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4,
                             const char* p5) {
  if (!type || !*type) return false;
  // Six 16 KB texts: kept off the stack, which nested sections deepen.
  auto block = std::make_unique<COMMAND_STRUCT>();
  std::memset(block.get(), 0, sizeof(COMMAND_STRUCT));
  copyField(block->szCmdType, type);
  copyField(block->szParam1, p1);
  copyField(block->szParam2, p2);
  copyField(block->szParam3, p3);
  copyField(block->szParam4, p4);
  copyField(block->szParam5, p5);
  return operator_->Execute(block.get());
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
