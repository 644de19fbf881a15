// The device, diagnosis and test page commands: the utility library's
// device refresh and Plug and Play hold, the diagnosis library, and test
// pages through the test-page library or else through Windows.
#include <memory>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/my_printer.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/system_utils.h"
#include "engine/wait_cursor.h"
#include "engine/wizard_windows.h"
#include "platform/locale_info.h"
#include "platform/modules.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

// OS codes of Windows NT 3 and 4, which have no device refresh.
constexpr int kOsNt3 = 11;
constexpr int kOsNt4 = 12;
constexpr int kFamilyNt5 = 17;
constexpr int32_t kNotAvailable = -1;
constexpr UINT kPrintActionTestPage = 4;  // PRINTACTION_TESTPAGE
constexpr BOOL kModal = TRUE;

using PrintUIEntryWFn = DWORD (*)(HWND owner, HINSTANCE instance, LPCWSTR commandLine, INT show);
using SHInvokePrinterCommandAFn = BOOL (*)(HWND owner, UINT action, LPCSTR name1, LPCSTR name2, BOOL modal);

std::string mfgMdl() {
  const CProgramInfo& p = GetProgramInfo();
  return p.mfg + p.mdl;
}

template <typename F>
F bindFunction(HMODULE module, const char* name) {
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  return p ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(p)) : nullptr;
}

// The library for as long as the call needs it.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* name) : module_(LoadLibraryA(name)) {}
  ~LoadedLibrary() {
    if (module_) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// "/k /n"<name>"" as the wide text printui reads; empty when it cannot be made.
std::u16string printUiCommandLine(const std::string& printer) {
  return text::toWide(("/k /n\"" + printer + "\"").c_str());
}

}  // namespace

bool CCmdOperator::RefreshSystem(COMMAND_STRUCT&) {
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  if (code != kOsNt3 && code != kOsNt4) GetExternalFnt().SystemRefresh(mfgMdl().c_str(), GetProgramInfo().vidPid.c_str());
  return true;
}

bool CCmdOperator::RemoveHardwareDlg(COMMAND_STRUCT&) {
  GetExternalFnt().RemoveHardwareWizardDialog();
  return true;
}

bool CCmdOperator::RemoveDev(COMMAND_STRUCT&) {
  GetExternalFnt().RemoveUnknownDev(mfgMdl().c_str(), GetProgramInfo().vidPid.c_str());
  return true;
}

bool CCmdOperator::StartPreventPnP(COMMAND_STRUCT&) {
  GetExternalFnt().StartPreventPnP(mfgMdl().c_str());
  return true;
}

bool CCmdOperator::EndPreventPnP(COMMAND_STRUCT&) {
  GetExternalFnt().EndPreventPnP(mfgMdl().c_str());
  return true;
}

bool CCmdOperator::Diagnosis(COMMAND_STRUCT& c) {
  CMyPrinter& printers = GetMyPrinter();
  const std::string defaultName = printers.GetDefaultPrinterName();
  std::string name = c.szParam1;
  bool fromDefault = false;
  if (name.empty()) {
    name = defaultName;
    fromDefault = !name.empty();
  }
  if (name.empty()) {
    auto list = std::make_unique<char[]>(kPrinterListBytes);
    std::fill_n(list.get(), kPrinterListBytes, '\0');
    if (printers.MyGetInstalledPrinter(list.get()) != 0) name = list.get();
  }
  if (name.empty()) {
    GetLog().Write("Diagnosis fail!! (Printer Name not found)");
    return false;
  }
  GetLog().Write("Diagnose [%s]", name.c_str());
  const CProgramInfo& p = GetProgramInfo();
  CExternalFnt& helpers = GetExternalFnt();
  if (!fromDefault && !text::equalsIgnoreCase(name, defaultName) &&
      helpers.DiagnosisEx(p.mfg.c_str(), name.c_str(), p.mdl.c_str(), p.vidPid.c_str(), 0) != 1)
    return true;
  helpers.Diagnosis(p.mfg.c_str(), name.c_str(), p.mdl.c_str(), p.vidPid.c_str());
  return true;
}

bool CCmdOperator::PrintTestPage(COMMAND_STRUCT& c) {
  CWaitCursor wait;
  CExternalFnt& helpers = GetExternalFnt();
  if (helpers.PrintTestPage(c.szParam1, c.szParam2, c.szParam3, helpers.GetResourcePath().c_str(), c.szParam4) ==
      kNotAvailable)
    PrintWindowsTestPage(c.szParam1);
  return true;
}

bool CCmdOperator::PrintMetaTestPage(COMMAND_STRUCT& c) {
  CWaitCursor wait;
  if (GetExternalFnt().MetaTestPage(c.szParam1, c.szParam2) == kNotAvailable) PrintWindowsTestPage(c.szParam1);
  return true;
}

bool CCmdOperator::PrintPrnTestPage(COMMAND_STRUCT& c) {
  CWaitCursor wait;
  if (GetExternalFnt().PrintPrnFile(c.szParam1, c.szParam2) == kNotAvailable) PrintWindowsTestPage(c.szParam1);
  return true;
}

int CCmdOperator::PrintWindowsTestPage(const char* printer) {
  std::string name = printer ? printer : "";
  if (name.empty()) {
    char recorded[kRegistryValueBytes] = {};
    if (CRegistry::GetValue(GetInstallingKey().c_str(), "Default_Printer", recorded, HKEY_LOCAL_MACHINE) == 0)
      name = recorded;
  }
  if (name.find('"') != std::string::npos) {
    GetLog().Write("Test page not printed: the printer name [%s] holds a double quote", name.c_str());
    return 0;
  }
  const HWND owner = GetMainWindow();
  int code = 0, family = 0;
  GetOSVersion(&code, &family);
  if (family == kFamilyNt5) {
    LoadedLibrary printUi("printui.dll");
    auto entry = bindFunction<PrintUIEntryWFn>(printUi.get(), "PrintUIEntryW");
    const std::u16string line = entry ? printUiCommandLine(name) : std::u16string();
    if (line.empty()) return 0;
    entry(owner, nullptr, line.c_str(), SW_SHOWNORMAL);
    return 1;
  }
  LoadedLibrary shell("shell32.dll");
  auto invoke = bindFunction<SHInvokePrinterCommandAFn>(shell.get(), "SHInvokePrinterCommandA");
  if (!invoke) return 0;
  return invoke(owner, kPrintActionTestPage, name.c_str(), nullptr, kModal);
}
