// File copy and delete with install history: the copy list that the install
// items record under the Installing key (CCopyFile) and the file operations
// of the setup program. A copy made with `record` set is entered in the
// Installing history, so a rollback or an uninstall removes exactly that. A
// file in use is moved aside and deleted at the next restart; nothing here
// restarts Windows.
//
// Links are never followed out of a tree: the walks of a copy list, a tree
// copy and a deep delete skip a link (a delete removes the link itself).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct CopyListEntry {
  std::string source;
  std::string destination;
  std::string description;  // shown by the copy page
  bool record = false;      // enter the copy in the install history
};

class CCopyFile {
 public:
  CCopyFile() = default;
  virtual ~CCopyFile() = default;
  CCopyFile(const CCopyFile&) = delete;
  CCopyFile& operator=(const CCopyFile&) = delete;

  // Reads the list under the HKLM key: one subkey per entry ("Src", "Dest",
  // "Description", "CopySubDir", "Delete"); a folder becomes one entry per
  // file, its subfolders too with "CopySubDir". Entries whose source is
  // missing are skipped. False when the key cannot be opened for reading.
  bool Open(const char* keyPath);
  // Open, then every entry in order; false (logged "Copy file Initial
  // fail!!") only when the list cannot be opened.
  bool CopyAll(const char* keyPath);
  bool CopyEntry(int index);
  // Deletes an entry's destination (the copy page's undo of a copy).
  bool DeleteEntry(int index);
  // Undoes everything the Installing history records.
  bool RollbackHistory();

  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Null outside 0 … count - 1.
  const CopyListEntry* GetEntry(int index) const;
  const std::string& keyPath() const { return keyPath_; }

 private:
  void addFolder(const std::string& source, const std::string& destination, const std::string& description,
                 bool subfolders, bool record);

  std::string keyPath_;
  std::vector<CopyListEntry> entries_;
};

// Copies one file, overwriting. Equal paths (any case) copy nothing and
// succeed. A read-only destination is made writable, a missing folder chain
// is created (recorded with `record`), and a destination in use is
// replaced (ReplaceFileInUse). The destination is recorded as a file entry
// only when a copy was made.
bool CopyOneFile(const char* source, const char* destination, bool record);
// Creates the destination folder chain and copies the folder's files, and
// its subfolders with `subfolders`.
bool CopyDirectoryTree(const char* source, const char* destination, bool subfolders, bool record);
// Deletes a file (blanks and double quotes around the path are dropped);
// a missing file is success; a file that cannot be deleted now is moved
// aside and deleted at the next restart.
bool DeleteOneFile(const char* path);
// Removes a folder when empty; with `deep`, its contents first and then
// every parent that became empty. A drive root, the system folder or a
// folder holding it (the Windows folder) is never deleted (false).
bool DeleteDirectoryTree(const char* path, bool deep);
// Moves the file to a temporary name and schedules that for deletion at the next restart.
bool DeleteFileOnReboot(const char* path);
// Replaces a destination that cannot be overwritten; the real result.
bool ReplaceFileInUse(const char* source, const char* destination);
// Moves the destination aside (deleted at the next restart) and copies the
// source in its place; on failure the old destination is moved back.
bool ReplaceLockedFile(const char* source, const char* destination);
// Windows 9x only: the copy goes to a temporary name that "wininit.ini"
// moves into place at the next start.
bool ReplaceFileByWininit(const char* source, const char* destination);
// A new empty file in the temporary folder, prefixed with the first three
// characters of the path's file name.
bool MakeTempFileName(const char* path, std::string& out);
