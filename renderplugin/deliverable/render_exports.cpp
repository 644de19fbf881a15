// The exports of one model's rendering library: the model's imaging core
// and UI library are bound here once; everything else is the static
// rendering plug-in library.
#include "imaging/ipc_block.h"
#include "models/model.h"
#include "renderplugin/render_module.h"

#define QV_IMPORT extern "C"
#define QV_LATER_IMPORT extern "C" __attribute__((weak))

// The imaging core of the model, linked by name; its record is the model's.
QV_IMPORT BYTE IPCcreate_printer(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT void IPCdestroy_printer(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT BYTE IPCsend_rgb_image(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT BYTE IPCend_job(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT BYTE IPCend_page(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT BYTE IPCcreate_job(QV_IPC_BLOCK_TYPE* record);
QV_IMPORT BYTE IPCstart_page(QV_IPC_BLOCK_TYPE* record);

// The UI library of the model, linked by name.
QV_IMPORT LPWSTR GetOEMPrefix(LPWSTR out);
QV_IMPORT BOOL GetColorDataDLLPath(char* out);
QV_IMPORT DWORD OEMEjectPageCmd(BYTE* out);
QV_IMPORT void OEMGetNumAlignValues(DWORD* counts);
// Only the UI libraries of models that decide by feature numbers offer it;
// the dialogs come with later UI libraries. Absent ones stay null.
QV_LATER_IMPORT BOOL IsFeatureSupported(DWORD feature);
QV_LATER_IMPORT DWORD PopupManualDialog(LPWSTR printer, HANDLE handle);
QV_LATER_IMPORT BOOL InkLowWarningDialog(LPWSTR printer);
QV_LATER_IMPORT DWORD GetDeviceID();
QV_LATER_IMPORT INT CoverOpenDialog(HWND window, LPCWSTR printer);
QV_LATER_IMPORT INT PrinterNotAttachedDialog(HWND window, LPCWSTR printer);
QV_LATER_IMPORT INT PreInstall(LPCWSTR printer);

namespace {

qv::render::RenderModule& renderModule() {
  static qv::render::RenderModule module;
  static const bool bound = [] {
    qv::render::RenderModule& m = module;
    m.model = &qv::model(qv::ModelId::QV_MODEL_ID);
    m.rules = qv::render::renderRules(*m.model);
    m.core = qv::render::coreCalls(&IPCcreate_printer, &IPCdestroy_printer, &IPCsend_rgb_image, &IPCend_job,
                                   &IPCend_page, &IPCcreate_job, &IPCstart_page);
    m.ui.isFeatureSupported = m.rules.featureSwitches ? IsFeatureSupported : nullptr;
    m.ui.getOemPrefix = &GetOEMPrefix;
    m.ui.getColorDataDllPath = &GetColorDataDLLPath;
    m.ui.ejectPageCmd = &OEMEjectPageCmd;
    m.ui.getNumAlignValues = &OEMGetNumAlignValues;
    m.ui.popupManualDialog = PopupManualDialog;
    m.ui.inkLowWarningDialog = InkLowWarningDialog;
    m.ui.getDeviceId = GetDeviceID;
    m.ui.coverOpenDialog = CoverOpenDialog;
    m.ui.printerNotAttachedDialog = PrinterNotAttachedDialog;
    m.ui.preInstall = PreInstall;
    return true;
  }();
  (void)bound;
  return module;
}

}  // namespace

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) noexcept {
  constexpr DWORD kProcessDetach = 0, kProcessAttach = 1;
  if (reason == kProcessAttach) renderModule().handle = module;
  if (reason == kProcessDetach) qv::render::releaseUiLibrary(renderModule());
  return TRUE;
}

QV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) noexcept {
  return qv::render::getClassObject(renderModule(), clsid, iid, object);
}

QV_EXPORT HRESULT DllCanUnloadNow() noexcept { return renderModule().canUnloadNow(); }

QV_EXPORT void OEMAlignmentMatch(DWORD combination, BYTE* record, const LONG* values) noexcept {
  qv::render::alignmentMatch(combination, record, values);
}

QV_EXPORT DWORD PassCorePrinterID() noexcept { return 1; }
