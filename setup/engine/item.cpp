// Install items: loading, selection, installed tests and registry records.
#include "engine/item.h"

#include <cstdio>

#include "engine/cmd_operator.h"
#include "engine/external_fnt.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/profile.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "engine/system_utils.h"
#include "platform/window.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr WPARAM kProgressPrecreated = 10;
constexpr WPARAM kProgressOnDemand = 70;
constexpr size_t kClassChars = 259;

HKEY const kRoot = HKEY_LOCAL_MACHINE;

void setText(const std::string& key, const char* name, const std::string& value) {
  CRegistry::SetValue(key.c_str(), name, value.c_str(), kRoot);
}
void setTextIfAny(const std::string& key, const char* name, const std::string& value) {
  if (!value.empty()) setText(key, name, value);
}
void setNumber(const std::string& key, const char* name, DWORD value) {
  CRegistry::SetValue(key.c_str(), name, value, kRoot);
}
bool readText(const std::string& key, const char* name, std::string& out) {
  char buffer[kRegistryValueBytes] = {};
  if (CRegistry::GetValue(key.c_str(), name, buffer, kRoot) != 0) return false;
  out = buffer;
  return true;
}

// Every occurrence of `from` replaced without regard to case, as Windows
// paths compare.
std::string replacePath(const std::string& textIn, const std::string& from, const std::string& to) {
  if (from.empty()) return textIn;
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text::findIgnoreCase(textIn, from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(textIn, pos, hit - pos).append(to);
  return out.append(textIn, pos, std::string::npos);
}

// Removes a switch ("/O ..." up to the next '/' or the end) found in an
// upper-cased copy of the text.
std::string removeSwitch(const std::string& params, const char* switchText) {
  const size_t at = text::toUpper(params).find(switchText);
  if (at == std::string::npos) return params;
  const size_t next = params.find('/', at + 1);
  return params.substr(0, at) + (next == std::string::npos ? std::string() : params.substr(next));
}

std::string readOptional(CSetupProfile& data, const char* section, const char* key, bool& found) {
  std::string value;
  found = data.GetString(section, key, value);
  return value;
}

}  // namespace

CItem::CItem() { SetItemAccess(this); }
CItem::~CItem() {
  if (GetItemAccess() == this) SetItemAccess(nullptr);
}

std::string CItem::GetItemSection(int index) {
  const ITEM_RECORD* r = GetItem(index);
  return r ? r->sectionName : std::string();
}

void CItem::SetItemSelected(int index, bool selected) {
  if (ITEM_RECORD* r = GetItem(index)) r->checked = selected ? 1 : 0;
}

std::string CItem::itemKey(const ITEM_RECORD& record) const {
  return GetInstallingKey() + "\\Items\\" + record.sectionName;
}

std::string CItem::readItemText(const ITEM_RECORD& record, const char* key, bool osVariant) {
  CSetupProfile& data = GetDataProfile();
  std::string value;
  const std::string& os = GetInstallState().OSKey();
  if (osVariant && !os.empty()) {
    const std::string variant = std::string(key) + "." + os;
    if (data.GetString(record.sectionName.c_str(), variant.c_str(), value, true, record.languageId,
                       record.languageAbbr.c_str(), record.languageDir.c_str()))
      return value;
  }
  data.GetString(record.sectionName.c_str(), key, value, true, record.languageId, record.languageAbbr.c_str(),
                 record.languageDir.c_str());
  return value;
}

bool CItem::LoadItems(const char* section, HWND progress) {
  listSection_ = section && *section ? section : "ITEM_INFO";
  LoadItemTypes();
  CSetupProfile& data = GetDataProfile();
  std::vector<std::string> lines;
  const bool listed = data.GetAllKey(listSection_.c_str(), lines);
  if (!listed) listSection_.clear();
  if (progress)
    SendMessageW(progress, WM_USER_PROGRESS, GetOptions().precreateDialogs ? kProgressPrecreated : kProgressOnDemand,
                 static_cast<LPARAM>(lines.size()));
  for (const std::string& line : lines) {
    ParseItemSection(line.c_str());
    if (progress) {
      SendMessageW(progress, WM_USER_PROGRESS, 0, 0);
      UpdateWindow(progress);
    }
  }
  if (!data.GetString("PROGRAM_INFO", "OS_UNINST_REG_KEY", uninstallKeySection_))
    uninstallKeySection_ = "ADD_REG.UNINSTKEY";
  return listed;
}

bool CItem::ReloadItems(HWND progress) {
  items_.clear();
  return LoadItems("ITEM_INFO", progress);
}

bool CItem::ParseItemSection(const char* section) {
  if (!section || !*section) return false;
  CLog& log = GetLog();
  CSetupProfile& data = GetDataProfile();
  auto record = std::make_unique<ITEM_RECORD>();
  ITEM_RECORD& r = *record;
  r.sectionName = section;
  data.GetString(section, "ITEM_LANG", r.languageSection);
  data.GetString(section, "UNSUPPORTED_OS", r.unsupportedOs);
  const std::string& os = GetInstallState().OSKey();
  if (!r.unsupportedOs.empty() && IsInTokenList(r.unsupportedOs.c_str(), os.c_str(), ",")) {
    log.Write(" %s is not available in this OS(%s)", section, os.c_str());
    return false;
  }
  ReadItemLanguage(r, GetLanguageInfo().GetLanguageId());

  auto read = [&](const char* key, std::string& field, bool osVariant = false) {
    std::string value;
    const std::string before = field;
    value = readItemText(r, key, osVariant);
    // readItemText gives empty for a missing key: keep the default then.
    field = value.empty() ? before : value;
  };
  read("INST_CMD", r.installCommand, true);
  read("UNINST_CMD", r.uninstallCommand, true);
  read("REINST_CMD", r.reinstallCommand, true);
  read("INF_FILE", r.infFile, true);
  read("INF_9X", r.inf9x);
  read("INF_NT", r.infNt);
  read("INF_2K", r.inf2k);
  read("DISPLAY_NAME", r.displayName);
  read("DESCRIPTION", r.installDescription);
  r.removeDescription = r.repairDescription = r.installDescription;
  read("INST_DESC", r.installDescription);
  read("REMOVE_DESC", r.removeDescription);
  read("REPAIR_DESC", r.repairDescription);
  read("TOOLTIP", r.tooltip);
  read("COPY_FILE", r.copySections);
  read("UNINST_KEY", r.uninstallValueName);
  read("REINST_KEY", r.reinstallValueName);
  bool found = false;
  const std::string checkText = readOptional(data, section, "DEFAULT_INST_TYPE", found);
  if (found) r.checkType = ParseCheckType(checkText.c_str(), r);
  DWORD number = 0;
  if (data.GetDword(section, "SUCCESS_RET_VAL", &number)) r.successReturn = static_cast<int32_t>(number);
  read("WAIT_FILE", r.waitFile);
  read("REG_WAIT_KEY", r.waitRegKey);
  read("REG_WAIT_VALUE", r.waitRegValue);
  if (data.GetDword(section, "REG_WAIT_INT_DATA", &number)) r.waitNumber = static_cast<int32_t>(number);
  read("REG_WAIT_STR_DATA", r.waitText);
  read("CALL_CMD", r.callCommand);
  read("PRINTER_NAME", r.printerName);
  read("DRIVER_NAME", r.driverName);
  read("SHARE_NAME", r.shareName);
  read("INF_XP", r.infXp);
  if (data.GetDword(section, "DEFAULT_PRINTER", &number)) r.defaultPrinter = number ? 1 : 0;
  if (data.GetDword(section, "SHARE_PRINTER", &number)) r.sharePrinter = number ? 1 : 0;
  if (data.GetDword(section, "INDEX", &number)) r.index = static_cast<int32_t>(number);

  r.installed = IsItemInstalled(section, &r, false) ? 1 : 0;
  if (r.installed) log.Write("%s is installed", r.displayName.c_str());
  read("DEVICE_STRING", r.deviceString);

  if (!VerifyInstallItem(r, 0)) {
    log.Write("%s item is not available!!", r.displayName.c_str());
    return true;
  }
  log.Write("%s item is available!!", r.displayName.c_str());
  CSetupOptions& options = GetOptions();
  if (!options.temzGiven && text::toUpper(r.driverName).find(" PCL") != std::string::npos) {
    options.temz = true;
    log.Write("TEMZ Option is ON");
  }
  items_.push_back(std::move(record));
  return true;
}

int32_t CItem::ParseCheckType(const char* type, ITEM_RECORD& record) {
  const std::string t = text::toUpper(type ? type : "");
  if (t == "NO") return kCheckNo;
  if (t == "ALL") return kCheckAll;
  if (t == "CHK") return kCheckChecked;
  if (t == "UNCHK") return kCheckUnchecked;
  if (t == "GRAYCHK") return kCheckGrayChecked;
  if (t != "DEVCHK") return kCheckNo;
  if (record.deviceString.empty()) return kCheckUnchecked;

  CExternalFnt& helpers = GetExternalFnt();
  CInstallState& state = GetInstallState();
  std::string id;
  bool haveId = false;
  if (!state.GetIP().empty()) {
    std::string buffer(kHelperBufferBytes, '\0');
    haveId = helpers.MyGetPrinterDesc(state.GetIP().c_str(), buffer.data(), static_cast<int32_t>(buffer.size())) == 0;
    if (haveId) id = buffer.c_str();
  } else if (!state.GetPort().empty() && state.IsNetwork()) {
    haveId = helpers.MyGetDeviceIDFromPort(state.GetPort().c_str(), id) != 0;
  } else {
    const CProgramInfo& program = GetProgramInfo();
    std::string port;
    int32_t count = 0;
    helpers.GetDevicePort(program.mfg.c_str(), program.mdl.c_str(), program.vidPid.c_str(), port, &count);
    if (count >= 1) haveId = helpers.MyGetDeviceIDFromPort(port.c_str(), id) != 0;
  }
  if (!haveId) return kCheckUnchecked;
  const CProgramInfo& program = GetProgramInfo();
  const std::string upperId = text::toUpper(id);
  const bool match = upperId.find(text::toUpper(program.mfg)) != std::string::npos &&
                     upperId.find(text::toUpper(program.mdl)) != std::string::npos &&
                     upperId.find(text::toUpper(record.deviceString)) != std::string::npos;
  return match ? kCheckChecked : kCheckNo;
}

int CItem::GetItemCheckType(int index, bool cached) {
  ITEM_RECORD* r = GetItem(index);
  if (!r) return kCheckNo;
  std::string installType;
  if (!cached && readText(GetInstallingKey(), "Install_Type", installType)) {
    std::string value;
    const std::string key = installType.empty() ? "DEFAULT_INST_TYPE" : installType;
    GetDataProfile().GetString(r->sectionName.c_str(), key.c_str(), value);
    r->checkType = ParseCheckType(value.c_str(), *r);
  }
  return r->checkType;
}

ITEM_RECORD* CItem::GetItem(int index) {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int CItem::FindItem(const char* sectionName) const {
  if (!sectionName) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (text::equalsIgnoreCase(items_[i]->sectionName, sectionName)) return static_cast<int>(i);
  return -1;
}

bool CItem::VerifyInstallItem(ITEM_RECORD& r, int mode) {
  CLog& log = GetLog();
  if (r.infFile.empty() && r.installCommand.empty() && r.displayName.empty()) {
    log.Write("%s item is invalid because inf, install command and display name are empty", r.sectionName.c_str());
    return false;
  }
  const bool commandUsable = !r.installCommand.empty() && FileExists(r.installCommand.c_str());
  if (!r.infFile.empty() && FileExists(r.infFile.c_str()))
    return commandUsable || ResolveInfInstaller(r, mode);
  if (commandUsable) return true;
  log.Write("[%s] Inf name[%s] and installation command[%s] are invalid!!!", r.displayName.c_str(),
            r.infFile.c_str(), r.installCommand.c_str());
  return false;
}

bool CItem::VerifyUninstallItem(ITEM_RECORD& r, int mode) {
  CLog& log = GetLog();
  log.Write("Verify Uninstall Item(%s)", r.displayName.c_str());
  log.Write("Inf[%s],UninstallCmd[%s],Uninstallkey[%s],Display Name[%s]", r.infFile.c_str(),
            r.uninstallCommand.c_str(), r.uninstallValueName.c_str(), r.displayName.c_str());
  if (r.infFile.empty() && r.uninstallCommand.empty() && r.uninstallValueName.empty() && r.displayName.empty())
    return false;
  const bool commandUsable = !r.uninstallCommand.empty() && FileExists(r.uninstallCommand.c_str());
  if (!r.infFile.empty() && FileExists(r.infFile.c_str()) && (commandUsable || ResolveInfInstaller(r, mode)))
    return true;
  if (commandUsable) return true;
  if (r.uninstallValueName.empty()) return false;
  std::string value;
  return readText(GetRegistryKeys().GetUninstallInfoKey(), r.uninstallValueName.c_str(), value) && !value.empty();
}

bool CItem::IsItemInstalled(const char* sectionName, const ITEM_RECORD* record, bool checkPrinters) {
  if (!record) {
    const int at = FindItem(sectionName);
    if (at < 0) return false;
    record = GetItemAt(at);
  }
  if (record->isPrinter()) return IsDriverInstalled(record->driverName.c_str(), checkPrinters);
  if (!record->uninstallValueName.empty()) {
    std::string value;
    return readText(GetRegistryKeys().GetUninstallInfoKey(), record->uninstallValueName.c_str(), value);
  }
  DWORD now = 0;
  const std::string key = GetInstalledKey() + "\\Items\\" + record->sectionName;
  return CRegistry::GetValue(key.c_str(), "InstallNow", &now, kRoot) == 0 && now == kItemInstalledByLibrary;
}

bool CItem::HasInstalledItem() {
  for (const auto& r : items_)
    if (IsItemInstalled(r->sectionName.c_str(), r.get(), false)) return true;
  return false;
}

bool CItem::IsAnyItemInstalled() {
  std::string destination;
  if (!readText(GetInstalledKey(), "Dest_Dir", destination)) return false;
  for (const auto& r : items_)
    if (r->installed) return true;
  return false;
}

void CItem::rereadCommands(ITEM_RECORD& r) {
  auto reread = [&](const char* key, std::string& field) {
    const std::string value = readItemText(r, key, true);
    if (!value.empty()) field = value;
  };
  reread("INST_CMD", r.installCommand);
  reread("UNINST_CMD", r.uninstallCommand);
  reread("REINST_CMD", r.reinstallCommand);
}

bool CItem::WriteItemRecord(ITEM_RECORD* record, int index) {
  if (!record || record->sectionName.empty()) return false;
  ITEM_RECORD& r = *record;
  const std::string key = itemKey(r);
  setText(key, "Item_Name", r.sectionName);
  if (r.infTyped) {
    ResolveInfInstaller(r, 0);
  } else {
    rereadCommands(r);
    ReadItemParams(r.sectionName.c_str(), r);
  }
  setTextIfAny(key, "InstCmd", r.installCommand);
  setTextIfAny(key, "UninstCmd", r.uninstallCommand);
  setTextIfAny(key, "ReinstCmd", r.reinstallCommand);

  bool wroteInstall = false;
  bool wroteUninstall = false;
  if (GetOptions().autoPrinterCommand && !r.printerName.empty()) {
    std::string printerParams;
    if (GetMyPrinter().GetInstallParam(index, printerParams)) {
      setText(key, "InstParam", printerParams + " " + r.installParams);
      wroteInstall = true;
    }
    if (GetMyPrinter().GetUninstallParam(index, printerParams)) {
      setText(key, "UninstParam", printerParams + " " + r.uninstallParams);
      wroteUninstall = true;
    }
  }
  const bool alternative = GetInstallState().UsesAlternativeParameters();
  if (!wroteInstall)
    setTextIfAny(key, "InstParam", alternative && r.hasInstallParams2 ? r.installParams2 : r.installParams);
  if (!wroteUninstall)
    setTextIfAny(key, "UninstParam", alternative && r.hasUninstallParams2 ? r.uninstallParams2 : r.uninstallParams);
  setTextIfAny(key, "ReinstParam", alternative && r.hasReinstallParams2 ? r.reinstallParams2 : r.reinstallParams);
  setTextIfAny(key, "Uninstall_Value_Name", r.uninstallValueName);
  setTextIfAny(key, "Reinstall_Value_Name", r.reinstallValueName);
  setNumber(key, "LangCode", r.languageId);
  setTextIfAny(key, "LangAbbr", r.languageAbbr);
  setTextIfAny(key, "WaitFile", r.waitFile);
  setTextIfAny(key, "WaitRegKey", r.waitRegKey);
  setTextIfAny(key, "WaitRegValue", r.waitRegValue);
  setTextIfAny(key, "WaitRegStrData", r.waitText);
  if (r.waitNumber != kNoWaitNumber) setNumber(key, "WaitRegIntData", static_cast<DWORD>(r.waitNumber));
  setNumber(key, "Success_Return", static_cast<DWORD>(r.successReturn));
  if (r.checked) {
    setNumber(key, "InstallNow", 1);
    GetLog().Write("%s item is checked!!", r.displayName.c_str());
  }
  if (!r.isPrinter()) return true;
  setText(key, "Driver_Name", r.driverName);
  setNumber(key, "Printer", 1);
  setTextIfAny(key, "Printer_Name", r.printerName);
  if (r.defaultPrinter) setText(GetInstallingKey(), "Default_Printer", r.printerName);
  auto reread = [&](const char* name, std::string& field, bool osVariant) {
    const std::string value = readItemText(r, name, osVariant);
    if (!value.empty()) field = value;
  };
  reread("INF_FILE", r.infFile, true);
  reread("INF_9X", r.inf9x, false);
  reread("INF_NT", r.infNt, false);
  reread("INF_2K", r.inf2k, false);
  setTextIfAny(key, "Inf_Path", r.infFile);
  setTextIfAny(key, "Win_9x_Inf", r.inf9x);
  setTextIfAny(key, "Win_NT_Inf", r.infNt);
  setTextIfAny(key, "Win_2K_Inf", r.inf2k);
  setTextIfAny(key, "Share_Name", r.shareName);
  setNumber(key, "Share", r.sharePrinter ? 1 : 0);
  return true;
}

bool CItem::WriteAllItemRecords() {
  for (size_t i = 0; i < items_.size(); ++i) WriteItemRecord(items_[i].get(), static_cast<int>(i));
  return true;
}

bool CItem::WriteItemInfo() {
  WriteAllItemRecords();
  WriteAllCopyFileInfo();
  WriteDefaultCopyFileInfo();
  WriteShortcutInfo();
  return SetPrinterData(GetMyPrinter(), true);
}

bool CItem::SetPrinterData(CMyPrinter& printers, bool onlySelected) {
  printers.ClearPrinterData();
  const CInstallState& state = GetInstallState();
  int slot = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const ITEM_RECORD& r = *items_[i];
    if (!r.isPrinter()) continue;
    if (onlySelected && r.checkType != kCheckAll && r.checkType != kCheckChecked && r.checkType != kCheckGrayChecked)
      continue;
    PRINTER_DATA p;
    p.driverName = r.driverName;
    InitPrinterRecord(&p);
    p.printerName = r.printerName;
    p.shareName = r.shareName;
    p.infPath = r.copiedInfPath.empty() ? r.infFile : r.copiedInfPath;
    p.port = state.GetPort();
    p.defaultPrinter = r.defaultPrinter;
    p.share = r.sharePrinter;
    p.setPort = state.IsNetwork() ? 1 : 0;
    p.slotIndex = slot++;
    p.itemIndex = static_cast<int32_t>(i);
    printers.AddPrinterData(&p);
  }
  return true;
}

bool CItem::ReplacePortParam(int index) {
  ITEM_RECORD* r = GetItem(index);
  if (!r) return false;
  DWORD setupType = 0;
  if (CRegistry::GetValue(GetInstallingKey().c_str(), "Setup_Type", &setupType, kRoot) != 0) return false;
  if (setupType == 0 || setupType == 2 || setupType == 6 || !r->isPrinter()) return true;
  const std::string old = r->installParams;
  std::string updated = old;
  const size_t at = text::toUpper(old).find("/P");
  if (at != std::string::npos) {
    const size_t next = old.find('/', at + 1);
    updated = old.substr(0, at) + (next == std::string::npos ? std::string() : old.substr(next));
  }
  updated += " ";
  std::string port;
  if (!GetMyPrinter().GetPrinterPort(index, port)) return false;
  if (!IsQuotableName(port)) {
    GetLog().Write("Refused the port [%s] of printer [%s]: it holds a double quote", port.c_str(),
                   r->displayName.c_str());
    return false;
  }
  updated += "/P\"" + port + "\"";
  GetLog().Write("Modify install param of printer[%s] from [%s] to [%s]", r->displayName.c_str(), old.c_str(),
                 updated.c_str());
  r->installParams = updated;
  setText(itemKey(*r), "InstParam", updated);
  return true;
}

bool CItem::SetDeleteAllItems() {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->installed) continue;
    items_[i]->checked = 1;
    WriteItemRecord(items_[i].get(), static_cast<int>(i));
  }
  SendCommand("CT_SET_SETUP_TYPE", "UNINST");
  return true;
}

int CItem::UncheckAllItems() {
  int count = 0;
  for (auto& r : items_) {
    r->checked = 0;
    ++count;
  }
  return count;
}

bool CItem::DeleteItemKey(int index) {
  ITEM_RECORD* r = GetItem(index);
  if (!r || r->sectionName.empty()) return false;
  const std::string key = GetInstalledKey() + "\\Items\\" + r->sectionName;
  return CRegistry::DeleteKey(key.c_str(), false, kRoot) == 0;
}

bool CItem::CreateUninstallEntry() { return SendCommand("CT_ADDREG", uninstallKeySection_.c_str()); }
bool CItem::DeleteUninstallEntry() { return SendCommand("CT_DELREG", uninstallKeySection_.c_str()); }

bool CItem::AddInstallFail(int index) {
  ITEM_RECORD* r = GetItem(index);
  if (!r) return false;
  const std::string key = GetInstallingKey() + "\\InstallFail";
  const DWORD count = GetInstallFailCount();
  setNumber(key, "Count", count + 1);
  setText(key, std::to_string(count).c_str(), r->sectionName);
  return true;
}

DWORD CItem::GetInstallFailCount() {
  DWORD count = 0;
  const std::string key = GetInstallingKey() + "\\InstallFail";
  return CRegistry::GetValue(key.c_str(), "Count", &count, kRoot) == 0 ? count : 0;
}

std::string CItem::GetInstallFailName(int n) {
  std::string name;
  const std::string key = GetInstallingKey() + "\\InstallFail";
  if (!readText(key, std::to_string(n).c_str(), name)) return {};
  const int at = FindItem(name.c_str());
  return at < 0 ? std::string() : GetItemAt(at)->displayName;
}

void ReadItemLanguage(ITEM_RECORD& record, WORD currentLanguage) {
  record.languageId = currentLanguage;
  CLanguageInfo& language = GetLanguageInfo();
  if (!record.languageSection.empty()) {
    const WORD system = language.GetSystemLanguageId();
    const WORD candidates[] = {currentLanguage, static_cast<WORD>(currentLanguage & 0x3FF), system,
                               static_cast<WORD>(system & 0x3FF)};
    for (WORD id : candidates) {
      char key[16];
      std::snprintf(key, sizeof key, "0X%04X", id);
      DWORD mapped = 0;
      if (GetDataProfile().GetDword(record.languageSection.c_str(), key, &mapped)) {
        record.languageId = static_cast<WORD>(mapped);
        break;
      }
    }
  }
  record.languageAbbr = language.GetLanguageString(record.languageId, "LANGUAGE_ABBR");
  record.languageDir = language.GetLanguageString(record.languageId, "LANGUAGE_DIR");
}

bool ReadItemParams(const char* section, ITEM_RECORD& record) {
  std::vector<std::string> lines;
  if (!GetDataProfile().GetAllKey(section, lines, record.languageId, record.languageAbbr.c_str(),
                                  record.languageDir.c_str()))
    return false;
  struct Target {
    const char* name;
    std::string* field;
    BYTE* flag;
    bool seen;
  };
  Target targets[] = {
      {"INST_PARAM", &record.installParams, nullptr, false},
      {"UNINST_PARAM", &record.uninstallParams, nullptr, false},
      {"REINST_PARAM", &record.reinstallParams, nullptr, false},
      {"INST_PARAM2", &record.installParams2, &record.hasInstallParams2, false},
      {"UNINST_PARAM2", &record.uninstallParams2, &record.hasUninstallParams2, false},
      {"REINST_PARAM2", &record.reinstallParams2, &record.hasReinstallParams2, false},
  };
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = text::toUpper(text::trimBlanks(std::string_view(line).substr(0, eq)));
    const std::string value(text::trimBlanks(std::string_view(line).substr(eq + 1)));
    for (Target& t : targets) {
      if (name != t.name) continue;
      if (!t.seen) t.field->clear();
      t.seen = true;
      *t.field += value + " ";
      if (t.flag) *t.flag = 1;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (targets[i].seen && !targets[i].field->empty()) targets[i].field->pop_back();
  return true;
}

bool CItem::LoadItemTypes() {
  types_.clear();
  CSetupProfile& data = GetDataProfile();
  std::vector<std::string> lines;
  if (!data.GetAllKey("ITEM_TYPE_INFO", lines)) return true;
  const std::string& os = GetInstallState().OSKey();
  auto variant = [&](const std::string& section, const char* key, std::string& out, bool expand) {
    if (!os.empty() && data.GetString(section.c_str(), (std::string(key) + "." + os).c_str(), out, expand)) return;
    data.GetString(section.c_str(), key, out, expand);
  };
  for (const std::string& section : lines) {
    ItemType t;
    data.GetString(section.c_str(), "CLASS", t.infClass);
    variant(section, "INSTALLER", t.installer, true);
    if (t.infClass.empty() || t.installer.empty() || !FileExists(t.installer.c_str())) continue;
    variant(section, "INST_PARAM", t.installTemplate, false);
    variant(section, "UNINST_PARAM", t.uninstallTemplate, false);
    variant(section, "REINST_PARAM", t.reinstallTemplate, false);
    types_.push_back(std::move(t));
  }
  return true;
}

bool CItem::ResolveInfInstaller(ITEM_RECORD& r, int mode) {
  CLog& log = GetLog();
  if (r.infFile.empty()) {
    log.Write("Invalid Inf File Name [%s]", r.displayName.c_str());
    return false;
  }
  CProfile inf;
  inf.Create(r.infFile.c_str(), nullptr);
  char infClass[kClassChars + 1] = {};
  if (inf.GetString("VERSION", "Class", infClass, sizeof infClass, false) != 0 || !infClass[0]) {
    log.Write("Get Class Name from %s Inf file fail [%s]", r.infFile.c_str(), r.displayName.c_str());
    return false;
  }
  const CInstallState& state = GetInstallState();
  r.copiedInfPath = replacePath(r.infFile, state.GetSourceDir(), state.GetInstallDir());
  const ItemType* type = nullptr;
  for (const ItemType& t : types_)
    if (text::equalsIgnoreCase(t.infClass, infClass)) {
      type = &t;
      break;
    }
  if (!type) {
    log.Write("there is no matched inf installer section [%s]", r.infFile.c_str());
    return false;
  }
  if (mode == 0) {
    const std::string installer = replacePath(type->installer, state.GetSourceDir(), state.GetInstallDir());
    r.installCommand = r.uninstallCommand = installer;
    auto fill = [&](const std::string& templ) {
      std::string p = text::replaceAll(templ, "$SRC_INF$", r.infFile);
      p = text::replaceAll(p, "$DEST_INF$", r.copiedInfPath);
      p = text::replaceAll(p, "$INF$", r.infFile);
      p = GetSetupEnv().ReplaceVariables(p, r.languageId, r.languageAbbr, r.languageDir);
      if (r.isPrinter()) AppendInfInstallerArgs(p, r.index, r.driverName);
      return p;
    };
    r.installParams = fill(type->installTemplate);
    r.uninstallParams = fill(type->uninstallTemplate);
    if (!type->reinstallTemplate.empty()) {
      r.reinstallParams = fill(type->reinstallTemplate);
      r.reinstallCommand.clear();
    }
  }
  r.infTyped = 1;
  return true;
}

void AppendInfInstallerArgs(std::string& params, int index, const std::string& driverName) {
  if (index == -1) {
    if (driverName.empty()) return;
    params = removeSwitch(params, "/O") + " /O \"" + std::string(text::trim(driverName, " \t\"")) + "\"";
    return;
  }
  params = removeSwitch(params, "/I") + " /I " + std::to_string(index);
}
