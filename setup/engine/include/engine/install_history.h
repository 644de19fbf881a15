// Undoing and merging install histories (the keys AddHistory writes):
// CUtl::Uninstall removes what a history records, CopyHistory moves the
// Installing history into the Installed one at the end of a run.
#pragma once

#include <string>

#include "platform/modules.h"
#include "platform/types.h"

class CUtl {
 public:
  // Loads "Setupapi.dll" and binds "SetupUninstallOEMInfA" (null when missing).
  CUtl();
  virtual ~CUtl();
  CUtl(const CUtl&) = delete;
  CUtl& operator=(const CUtl&) = delete;

  // Undoes the HKLM history key: values, keys, files (an INF is first
  // removed from the system through SetupAPI), destination folders and
  // folders while empty (one left holding anything is logged), shortcuts
  // with their empty folders; each kind's entries that exist, from the
  // last to the first, unreadable ones skipped.
  // A key entry whose root name is unknown is taken as under
  // HKEY_LOCAL_MACHINE, as stored histories expect. False only for an
  // empty key path.
  bool Uninstall(const char* historyKey);

 private:
  using UninstallOemInf = BOOL (*)(LPCSTR, DWORD, LPVOID);
  HMODULE setupApi_ = nullptr;
  UninstallOemInf uninstallOemInf_ = nullptr;
};

// Appends every entry of the source history to the destination (values,
// keys, files, folders, destination folders, shortcuts), after what the
// destination holds, then deletes the source key and its empty parents.
// True; a source equal to the destination is left as it is.
bool CopyHistory(const char* sourceKey, const char* destinationKey);
// Whether the history holds an entry of the kind naming `path` (any letter
// case, trailing backslashes aside).
bool HistoryHasEntry(const char* historyKey, int kind, const std::string& path);
// The text after the last '.' is "inf" in any case.
bool IsInfFile(const char* path);
