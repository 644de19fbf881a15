// The language monitor of one model: the function table the spooler gets
// from InitializePrintMonitor2 and the list of ports opened through it.
//
// The table's entries are plain functions, so the library serves one bound
// monitor per process (as a loaded library would): the deliverable binds
// its model and its UI library's calls at load, tests bind doubles.
#pragma once

#include <memory>

#include "uiplugin/status_dlg_info.h"
#include "models/monitor_tables.h"
#include "platform/port_monitor.h"
#include "platform/types.h"
#include "platform/window.h"

namespace qv::lmon {

// The threaded status dialogs of the UI library: 1 once the dialog is shown.
using ShowStatusDlgFn = BOOL (*)(StatusDlgInfo* info);

// The UI library's exports the monitor calls. Any may be null while the UI
// library lacks it: a missing status dialog is never shown (the monitor
// still records its id and goes on as if nobody answered it); a missing
// communication dialog answers -1, so a refused start is not retried; a
// missing feature test answers no.
struct UiCalls {
  ShowStatusDlgFn showPaperOut = nullptr;
  ShowStatusDlgFn showPaperOut2 = nullptr;
  ShowStatusDlgFn showPaperJam = nullptr;
  ShowStatusDlgFn showCancelPrint = nullptr;
  ShowStatusDlgFn showPrintingFailure = nullptr;
  INT (*showCommNotAvail)(HWND owner, LPCWSTR printer) = nullptr;
  BOOL (*isFeatureSupported)(DWORD feature) = nullptr;
  // How an open dialog is told to close; tests give a recording double.
  LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = &SendMessageW;
};

struct MonitorModule {
  const MonitorRules* rules = nullptr;
  UiCalls ui;
  HMODULE handle = nullptr;
};

struct MonitorPort;
struct Monitor;

// Binds the process's monitor (replacing one bound before, whose ports are
// closed first).
void bindMonitor(const MonitorModule& module);
// Closes every port of the bound monitor (library unload).
void unbindMonitor();

// The spooler's entry point: empties the port list, sets the table's size
// (76 on version 5.0, else 80) and returns the table. The handle
// out-parameter is left untouched.
LPMONITOR2 initializePrintMonitor2(PMONITORINIT init, HANDLE* monitorHandle);

}  // namespace qv::lmon
