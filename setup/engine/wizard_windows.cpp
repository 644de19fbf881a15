// The registration of the wizard's windows and the main-window accessor.
#include "engine/wizard_windows.h"

#include <atomic>

#include "engine/setup_globals.h"

namespace {
std::atomic<CWizardWindows*> registered{nullptr};
}  // namespace

bool IsSilentRun() {
  const CSetupApp* app = GetSetupApp();
  return !app || app->silent;
}

void SetWizardWindows(CWizardWindows* windows) { registered = windows; }
CWizardWindows* GetWizardWindows() { return registered; }

HWND GetMainWindow() {
  CWizardWindows* windows = registered;
  if (IsSilentRun() || !windows) return nullptr;
  if (HWND frame = windows->GetFrameWindow(); frame && IsWindow(frame)) return frame;
  return windows->GetApplicationWindow();
}

void EnableWizard(bool enable) {
  CWizardWindows* windows = registered;
  if (IsSilentRun() || !windows) return;
  if (HWND main = GetMainWindow()) EnableWindow(main, enable ? TRUE : FALSE);
  if (HWND backdrop = windows->GetBackdropWindow()) EnableWindow(backdrop, enable ? TRUE : FALSE);
}
