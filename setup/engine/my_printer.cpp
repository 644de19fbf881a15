// The printer table and the installer argument texts built from it.
#include "engine/my_printer.h"

#include <cstring>

#include "engine/item.h"
#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "text_util.h"

namespace text = qv::setup::text;

bool IsQuotableName(const std::string& name) { return name.find('"') == std::string::npos; }

bool InitPrinterRecord(PRINTER_DATA* record) {
  if (!record) return false;
  record->printerName.clear();
  record->shareName.clear();
  record->infPath.clear();
  record->port.clear();
  record->spare.clear();
  record->defaultPrinter = record->share = record->installed = record->setPort = record->spareFlag = 0;
  record->slotIndex = record->itemIndex = -1;
  return true;
}

CMyPrinter::CMyPrinter() {
  ClearPrinterData();
  MyGetDefaultPrinter(savedDefault_);
}

bool CMyPrinter::ClearPrinterData() {
  for (PRINTER_DATA& r : records_) {
    r.driverName.clear();
    InitPrinterRecord(&r);
  }
  count_ = 0;
  return true;
}

bool CMyPrinter::AddPrinterData(const PRINTER_DATA* record) {
  if (!record || count_ >= kMaxPrinterRecords) return false;
  PRINTER_DATA& slot = records_[static_cast<size_t>(count_)];
  slot = *record;
  slot.slotIndex = count_;
  ++count_;
  return true;
}

bool CMyPrinter::GetPrinterData(int n, PRINTER_DATA* out) const {
  if (!out) return false;
  if (n < 0 || n >= kMaxPrinterRecords) {
    *out = PRINTER_DATA{};
    return false;
  }
  *out = records_[static_cast<size_t>(n)];
  return true;
}

bool CMyPrinter::SetPrinterData(const PRINTER_DATA* record) {
  if (!record || record->slotIndex < 0 || record->slotIndex >= kMaxPrinterRecords) return false;
  records_[static_cast<size_t>(record->slotIndex)] = *record;
  return true;
}

bool CMyPrinter::SetInstalled(const char* driverName) {
  if (!driverName) return false;
  for (int i = 0; i < count_; ++i) {
    PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (text::equalsIgnoreCase(r.driverName, driverName)) {
      r.installed = 1;
      return true;
    }
  }
  return false;
}

bool CMyPrinter::SetAllPrinterPort(const char* port, bool setPort) {
  if (!port || !*port) return false;
  commonPort_ = port;
  GetLog().Write("Set all printer port as %s , %d", port, setPort ? 1 : 0);
  for (PRINTER_DATA& r : records_) {
    r.port = port;
    r.setPort = setPort ? 1 : 0;
  }
  return true;
}

void CMyPrinter::ClearPortFlags() {
  for (PRINTER_DATA& r : records_) r.setPort = 0;
}

std::string CMyPrinter::GetDefaultPrinterName() const {
  for (int i = 0; i < count_; ++i)
    if (records_[static_cast<size_t>(i)].defaultPrinter) return records_[static_cast<size_t>(i)].printerName;
  return {};
}

int CMyPrinter::MyGetInstalledPrinter(char* buffer) const {
  if (!buffer) return -1;
  size_t at = 0;
  int names = 0;
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (!r.installed || r.printerName.empty()) continue;
    const std::string& name = r.printerName;
    // The name, its NUL and the empty name that closes the list.
    if (at + name.size() + 2 > kPrinterListBytes) {
      buffer[at] = '\0';
      return -1;
    }
    std::memcpy(buffer + at, name.c_str(), name.size() + 1);
    at += name.size() + 1;
    ++names;
  }
  buffer[at] = '\0';
  return names;
}

bool CMyPrinter::DiagnoseInstalledPrinters() const {
  const CProgramInfo& program = GetProgramInfo();
  for (int i = 0; i < count_; ++i) {
    const PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (r.installed)
      GetExternalFnt().DiagnosisEx(program.mfg.c_str(), r.printerName.c_str(), program.mdl.c_str(),
                                   program.vidPid.c_str(), 0);
  }
  return true;
}

void CMyPrinter::GetDefaultDriverName(std::string& out) const {
  for (int i = 0; i < count_; ++i)
    if (records_[static_cast<size_t>(i)].defaultPrinter) {
      out = records_[static_cast<size_t>(i)].driverName;
      return;
    }
  out = records_[0].printerName;
}

bool CMyPrinter::ReplacePrinterName(const char* oldName, const char* newName) {
  if (!oldName || !newName) return false;
  for (int i = 0; i < count_; ++i) {
    PRINTER_DATA& r = records_[static_cast<size_t>(i)];
    if (!r.printerName.empty() && text::equalsIgnoreCase(r.printerName, oldName)) {
      r.printerName = newName;
      return true;
    }
  }
  return false;
}

const PRINTER_DATA* CMyPrinter::findByItem(int itemIndex) const {
  if (itemIndex == -1) return nullptr;
  for (int i = 0; i < count_; ++i)
    if (records_[static_cast<size_t>(i)].itemIndex == itemIndex) return &records_[static_cast<size_t>(i)];
  return nullptr;
}

bool CMyPrinter::GetPrinterPort(int itemIndex, std::string& out) const {
  const PRINTER_DATA* r = findByItem(itemIndex);
  if (!r) return false;
  out = r->port;
  return true;
}

bool CMyPrinter::GetInstallParam(int itemIndex, std::string& out) const {
  const PRINTER_DATA* r = findByItem(itemIndex);
  if (!r) return false;
  const std::string port = r->setPort ? r->port : "FILE:";
  const std::pair<const char*, const std::string*> named[] = {
      {"printer", &r->printerName}, {"share", &r->shareName}, {"port", &port}};
  for (const auto& [what, name] : named) {
    if (IsQuotableName(*name)) continue;
    GetLog().Write("Refused the %s name [%s] of printer [%s]: it holds a double quote", what, name->c_str(),
                   r->driverName.c_str());
    return false;
  }
  std::string abbreviation;
  if (CSetupApp* app = GetSetupApp(); app && itemIndex >= 0 && itemIndex < app->items().GetItemCount())
    abbreviation = app->items().GetItemAt(itemIndex)->languageAbbr;
  const CProgramInfo& program = GetProgramInfo();
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  out = quoted(r->infPath) + " /M" + quoted(program.mdl) + " /V" + quoted(program.vidPid) + " /L" +
        quoted(abbreviation) + " /N" + quoted(r->printerName);
  if (r->defaultPrinter) out += " /D";
  if (r->share) out += " /S" + quoted(r->shareName);
  out += " /P" + quoted(port);
  return true;
}

bool CMyPrinter::GetUninstallParam(int itemIndex, std::string& out) const {
  const PRINTER_DATA* r = findByItem(itemIndex);
  if (!r) return false;
  out = "\"" + r->infPath + "\" /U";
  return true;
}
