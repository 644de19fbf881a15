// The functions the outside helper libraries of the setup program export,
// by name, as the setup program calls them: numbers are 32-bit, texts
// zero-terminated ANSI, buffers the caller's. Both the bridge that binds
// them and the test libraries that stand in for them use these types.
#pragma once

#include <cstdint>

extern "C" {

// Utility library.
using GetDevicePortFn = int32_t (*)(const char* mfg, const char* mdl, const char* vidPid, char* port,
                                    int32_t* portCount);
using RemoveHardwareWizardDialogFn = int32_t (*)();
using MySetForegroundNHWdDialogFn = int32_t (*)();
using StartPreventPnPFn = int32_t (*)(const char* mfgMdl);
using EndPreventPnPFn = int32_t (*)(const char* mfgMdl);
using SystemRefreshFn = int32_t (*)(const char* mfgMdl, const char* vidPid);
using RemoveUnknownDevFn = int32_t (*)(const char* mfgMdl, const char* vidPid);
using MyGetDeviceIDFromPortFn = int32_t (*)(const char* port, char* deviceId);
using SaveFileFn = int32_t (*)(const char* file, const char* keyPath, int32_t flags);
using GetDiskFreeSpaceQXFn = int32_t (*)(const char* path);
// Installer library.
using MyInstallFn = int32_t (*)(int32_t zero, const char* installingKey, const char* itemKey, int32_t installed);
using MyCreateShortCutFn = int32_t (*)(int32_t zero, const char* installingKey, const char* shortcutKey);
// Test-page library.
using PrintTestPageFn = int32_t (*)(const char* printer, const char* param2, const char* param3,
                                    const char* resourceLibrary, const char* param4);
using MetaTestPageFn = int32_t (*)(const char* printer, const char* metafile);
using PrintPrnFileFn = int32_t (*)(const char* printer, const char* prnFile);
// Diagnosis library.
using DiagnosisFn = int32_t (*)(const char* mfg, const char* printer, const char* mdl, const char* vidPid);
using DiagnosisExFn = int32_t (*)(const char* mfg, const char* printer, const char* mdl, const char* vidPid,
                                  int32_t number);
// Network-manager library.
using MyGetPrinterDescFn = int32_t (*)(const char* text, char* buffer, int32_t size);
using MyGetIPXFn = int32_t (*)(const char* text, char* buffer);
using MySetNetworkPortFn = int32_t (*)(const char* a, const char* b, const char* c, const char* d, const char* e,
                                       int32_t number);
using MySetNetworkPortExFn = int32_t (*)(const char* a, const char* b, const char* c, const char* d, const char* e,
                                         const char* f, const char* g, int32_t number);
using MyDelNetworkPortFn = int32_t (*)(const char* a, const char* b, int32_t number);
// Pre-installer library.
using PreinstallFn = int32_t (*)(const char* commandLine, void* owner);
// Set-IP library.
// The printer is named by its MAC address, twelve hex digits.
using SetIPFn = int32_t (*)(const char* address, const char* gateway, const char* mask, const char* mac);
using GetNetPrinterFn = int32_t (*)(char* buffer, int32_t* size, int32_t* count);
// Remote-install library: the request block of the remote install command.
using DoRemoteInstallFn = int32_t (*)(void* request);

}  // extern "C"
