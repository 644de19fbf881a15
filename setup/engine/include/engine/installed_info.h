// The install record of a run carried from the Installing key to the
// Installed key, where a later run and the uninstall read it.
#pragma once

// Copies the Installing key's values, the records of the items the installer
// library installed (their "InstallNow" is 2) and can uninstall, the
// shortcut records and the history. Run at the end of an install; true.
bool SaveInstalledInfo();
