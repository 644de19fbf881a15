// The plug-in's record of one framework device, and the job flow that the
// hooks and FilterGraphics run on it.
#pragma once

#include <string>

#include "imaging/ipc_block.h"
#include "platform/spooler.h"
#include "renderplugin/render_module.h"

namespace qv::render {

struct RenderDevice {
  void* record = nullptr;  // IPC_Block or IPC_Block_B, null outside a document
  Output_Callback* output = nullptr;
  BYTE* mirror = nullptr;
  DWORD mirrorCapacity = 0;
  DWORD leftCartridge = 0;
  DWORD rightCartridge = 0;
  SURFOBJ* surface = nullptr;
  BYTE bandFlag = 0;
  DWORD paperClass = 0;
  DWORD jobId = 0;
  LONG offsetX = 0;
  LONG offsetY = 0;
  LONG physicalWidth = 0;
  LONG physicalHeight = 0;
  LONG printableWidth = 0;
  LONG printableHeight = 0;
  DWORD lineLimit = 0;
  DWORD pageLength = 0;
  PFN saved[29] = {};
  RenderModule* module = nullptr;
};

// The plug-in's record of the framework device; none before it has one.
inline RenderDevice* deviceOf(DEVOBJ* devobj) {
  return devobj == nullptr ? nullptr : static_cast<RenderDevice*>(devobj->pdevOEM);
}

// Feature numbers the UI plug-in answers for the model.
inline constexpr DWORD kFeatureBidi = 9;
inline bool feature(const RenderModule& m, DWORD number) {
  return m.ui.isFeatureSupported != nullptr && m.ui.isFeatureSupported(number);
}

inline void deleteJob(HANDLE printer, DWORD jobId, DWORD control = JOB_CONTROL_DELETE) {
  if (jobId != 0) SetJobW(printer, jobId, 0, nullptr, control);
}

// The hooked DDI functions' table order.
inline constexpr ULONG kHookCount = 29;
extern const ULONG kHookIndexes[kHookCount];
int hookSlot(ULONG index);

RenderDevice* createRenderDevice(RenderModule& module, DEVOBJ* devobj, const GDIINFO* gdiInfo,
                                 const DRVENABLEDATA* framework);
void destroyRenderDevice(RenderDevice* device);
void moveRenderDevice(RenderDevice* from, RenderDevice* to);
// Frees the job record and its buffers (not the core's objects).
void freeJobRecord(RenderDevice& device);

BOOL renderStartDoc(DEVOBJ* devobj, SURFOBJ* surface, LPWSTR document, DWORD jobId);
BOOL renderStartPage(DEVOBJ* devobj, SURFOBJ* surface);
BOOL renderEndDoc(DEVOBJ* devobj, SURFOBJ* surface, ULONG flags);
HRESULT filterGraphics(DEVOBJ* devobj, BYTE* line, DWORD bytes);
void commandCallback(DEVOBJ* devobj, DWORD id);

// The checks before a document: 1 to go on, 0 when the job was deleted or
// the user stopped it.
BOOL PrePrintCheck(DEVOBJ* devobj, RenderDevice& device);
// The printer's state through the monitor's pipe into the store (name, else
// handle); 1 once the values were written, 0 when it stopped early, the
// pipe's result code in *result.
BOOL QueryPrinterStatus(RenderModule& module, LPCWSTR printer, HANDLE handle, DWORD* result);
// Starts a command line (only the rundll32 stand-in is started) with the
// window shown without activation; waits for it when asked.
BOOL RunCommandLine(const std::u16string& commandLine, BOOL wait);

// Ink bookkeeping and alignment values of a job.
BOOL buildAlignmentValues(DEVOBJ* devobj, RenderDevice& device, BYTE* alignment);
BOOL addPageInkUsage(DEVOBJ* devobj, RenderDevice& device, DWORD inkset, const DWORD* inkUsage);
// Quality 1 Draft to 4 Best from the devmodes of the device.
DWORD mapPrintQuality(const RenderModule& module, const DEVOBJ* devobj);
// The core's ink set of the cartridge pair: the combination when 1, 2 or 3.
DWORD mapInkset(const RenderModule& module, DWORD left, DWORD right);

}  // namespace qv::render
