// The exports of one model's language monitor: the model's rules and its UI
// library's calls are bound here at load; everything else is the static
// monitor library.
#include "langmon/monitor.h"
#include "models/monitor_profile.h"

#define QV_IMPORT extern "C"
#define QV_LATER_IMPORT extern "C" __attribute__((weak))

// The UI library of the model, linked by name: the monitor does not load
// without it.
QV_IMPORT LPWSTR GetOEMPrefix(LPWSTR out);
// The dialogs come with later UI libraries, and family B has no feature
// switches, communication or failure dialog. Absent ones stay null.
QV_LATER_IMPORT BOOL IsFeatureSupported(DWORD feature);
QV_LATER_IMPORT BOOL ShowPaperOutDlg(StatusDlgInfo* info);
QV_LATER_IMPORT BOOL ShowPaperOut2Dlg(StatusDlgInfo* info);
QV_LATER_IMPORT BOOL ShowPaperJamDlg(StatusDlgInfo* info);
QV_LATER_IMPORT BOOL ShowCancelPrintDlg(StatusDlgInfo* info);
QV_LATER_IMPORT BOOL ShowPrintingFailureDlg(StatusDlgInfo* info);
QV_LATER_IMPORT INT ShowCommNotAvailDlg(HWND owner, LPCWSTR printer);

namespace {

qv::lmon::MonitorModule moduleOf(HMODULE handle) {
  qv::lmon::MonitorModule m;
  m.rules = &qv::monitorRules(qv::ModelId::QV_MODEL_ID);
  m.handle = handle;
  m.ui.isFeatureSupported = IsFeatureSupported;
  m.ui.showPaperOut = ShowPaperOutDlg;
  m.ui.showPaperOut2 = ShowPaperOut2Dlg;
  m.ui.showPaperJam = ShowPaperJamDlg;
  m.ui.showCancelPrint = ShowCancelPrintDlg;
  m.ui.showPrintingFailure = ShowPrintingFailureDlg;
  m.ui.showCommNotAvail = ShowCommNotAvailDlg;
  return m;
}

// Keeps the link to the UI library by name even where nothing else of it
// is called yet.
[[maybe_unused]] const auto kUiLibrary = &GetOEMPrefix;

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

constexpr DWORD kProcessAttach = 1;
constexpr DWORD kProcessDetach = 0;

QV_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) noexcept {
  try {
    if (reason == kProcessAttach) qv::lmon::bindMonitor(moduleOf(module));
    if (reason == kProcessDetach) qv::lmon::unbindMonitor();
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

QV_EXPORT LPMONITOR2 InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitorHandle) noexcept {
  try {
    return qv::lmon::initializePrintMonitor2(init, monitorHandle);
  } catch (...) {
    return nullptr;
  }
}
