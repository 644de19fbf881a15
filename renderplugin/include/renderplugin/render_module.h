// The rendering plug-in: one module per model, which binds the model's
// imaging core and UI library once (RenderModule) and serves the
// IPrintOemUni object whose DDI hooks and FilterGraphics turn each document
// into an imaging-core job written into the spool file.
#pragma once

#include <atomic>
#include <cstdint>

#include "drvcommon/cartridge.h"
#include "drvcommon/com_server.h"
#include "models/model.h"
#include "platform/ddi.h"

namespace qv::render {

// The imaging core's exports. Each takes the model's own job record
// (IPC_Block or IPC_Block_B), so they are kept untyped here, made by
// coreCalls from typed exports and called through callCore with the same
// record type: every call then has the export's own type.
struct CoreCalls {
  using Entry = void (*)();
  Entry createPrinter = nullptr;
  Entry destroyPrinter = nullptr;
  Entry sendRgbImage = nullptr;
  Entry endJob = nullptr;
  Entry endPage = nullptr;
  Entry createJob = nullptr;
  Entry startPage = nullptr;
};

template <class Block>
CoreCalls coreCalls(BYTE (*createPrinter)(Block*), void (*destroyPrinter)(Block*), BYTE (*sendRgbImage)(Block*),
                    BYTE (*endJob)(Block*), BYTE (*endPage)(Block*), BYTE (*createJob)(Block*),
                    BYTE (*startPage)(Block*)) {
  auto entry = [](auto f) { return reinterpret_cast<CoreCalls::Entry>(f); };
  return {entry(createPrinter), entry(destroyPrinter), entry(sendRgbImage), entry(endJob),
          entry(endPage),       entry(createJob),      entry(startPage)};
}

template <class Block>
BYTE callCore(CoreCalls::Entry entry, Block* record) {
  return reinterpret_cast<BYTE (*)(Block*)>(entry)(record);
}

template <class Block>
void callCoreDestroy(CoreCalls::Entry entry, Block* record) {
  reinterpret_cast<void (*)(Block*)>(entry)(record);
}

// The UI library's exports. Those the UI library does not offer yet are
// null: the flow goes on as if the user continued.
struct UiCalls {
  BOOL (*isFeatureSupported)(DWORD feature) = nullptr;  // null: the family fixes the behaviour
  LPWSTR (*getOemPrefix)(LPWSTR out) = nullptr;
  BOOL (*getColorDataDllPath)(char* out) = nullptr;
  DWORD (*ejectPageCmd)(BYTE* out) = nullptr;
  void (*getNumAlignValues)(DWORD* counts) = nullptr;
  DWORD (*popupManualDialog)(LPWSTR printer, HANDLE handle) = nullptr;
  BOOL (*inkLowWarningDialog)(LPWSTR printer) = nullptr;
  DWORD (*getDeviceId)() = nullptr;
  INT (*coverOpenDialog)(HWND window, LPCWSTR printer) = nullptr;
  INT (*printerNotAttachedDialog)(HWND window, LPCWSTR printer) = nullptr;
  INT (*preInstall)(LPCWSTR printer) = nullptr;  // 1: the user chose the first-use setup
};

// How the model's plug-in decides what differs between models.
enum class HighQualityRule { FeatureRes600, ItemZeroIsPresentation, ItemSetIsNormalElseBest };

struct RenderRules {
  bool familyRecord = false;       // the job record is IPC_Block_B
  bool featureSwitches = true;     // asks IsFeatureSupported
  bool passesPrinterId = true;     // printer_id and command 259
  bool senseTrayOnce = false;      // the module-lifetime tray value
  bool senseMedia = false;         // media sensing without feature switches
  HighQualityRule highQuality = HighQualityRule::FeatureRes600;
};

RenderRules renderRules(const ModelDescriptor& model);

// The module's counters are those of its COM server.
struct RenderModule : drv::ComModule {
  const ModelDescriptor* model = nullptr;
  RenderRules rules;
  CoreCalls core;
  UiCalls ui;
  HMODULE handle = nullptr;
  DWORD trayValue = 0;  // the module-lifetime tray value of the models that sense it once
  // The model's UI library as loaded for its strings and dialogs: bound on
  // first use, let go when the module is unloaded.
  std::atomic<HMODULE> uiLibrary{nullptr};
};

// Lets go of the module's binding of its UI library (at unload).
void releaseUiLibrary(RenderModule& module);

// The class factory's entry: DllGetClassObject of a module.
HRESULT getClassObject(RenderModule& module, REFCLSID clsid, REFIID iid, void** object);

// The exported alignment match: low bytes of values into the 7-byte record.
void alignmentMatch(DWORD combination, BYTE* record, const LONG* values);

}  // namespace qv::render
