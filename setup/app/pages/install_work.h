// The work both install pages share: the thread that hands each checked
// item to the installer library and reports it to the page, the thread
// that finishes the system work and the end command, and what a success
// changes of an item. The threads never touch the page object.
#pragma once

#include "platform/window.h"

// Setup_Type under the Installing key.
enum SetupType : int { kSetupInstall = 1, kSetupUninstall = 2, kSetupReinstall = 3 };

struct InstallJob {
  HWND page = nullptr;
  int setupType = kSetupInstall;
  // The progress-bar page: each item's port argument is rewritten and its
  // start reported; the line page hears one start before all.
  bool reportsEachItem = false;
  // The line page is disabled while the system work runs.
  bool disablesPage = false;
};

// The work of one item as its log line names it.
const char* InstallWorkName(int setupType);
// False when the thread cannot be started.
bool StartInstallThread(const InstallJob& job);
bool StartInstallWaitThread(const InstallJob& job);
// A succeeded item: removed in an uninstall (its record deleted), else
// installed, its printer record marked when it names a driver.
void RecordItemSuccess(int index, int setupType);
// Setup_Type of this run (missing: an install).
int ReadSetupType();
