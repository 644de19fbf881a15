// CRegistry: the setup program's registry toolbox (string and number
// values, key deletion with the empty keys above, key copies, and a key
// tree saved to and loaded from a registry text file). Every operation is
// static and returns a Windows error code.
#pragma once

#include "platform/registry.h"
#include "platform/security.h"
#include "platform/process.h"
#include "platform/types.h"

inline constexpr DWORD kRegistryNoSizeTest = 0xFFFFFFFF;
inline constexpr DWORD kRegistryValueBytes = 4096;
inline constexpr DWORD kRegistryNameBytes = 260;

class CRegistry {
 public:
  virtual ~CRegistry() = default;

  // A REG_SZ value. 122 with the buffer untouched when `size` is smaller
  // than the stored data; with kRegistryNoSizeTest the caller's buffer must
  // hold kRegistryValueBytes, and the copy stops there.
  static DWORD GetValue(const char* keyPath, const char* valueName, char* buffer, HKEY root,
                        DWORD size = kRegistryNoSizeTest);
  static DWORD SetValue(const char* keyPath, const char* valueName, const char* text, HKEY root);
  static DWORD GetValue(const char* keyPath, const char* valueName, DWORD* value, HKEY root);
  static DWORD SetValue(const char* keyPath, const char* valueName, DWORD value, HKEY root);
  // Single-key flag clear: the key with its subtree, then the empty keys
  // above it (never the first-level key). Set: this key alone.
  static DWORD DeleteKey(const char* keyPath, bool singleKey, HKEY root);
  static DWORD DeleteValue(const char* keyPath, const char* valueName, HKEY root);
  static DWORD CopyKey(const char* source, const char* destination, bool recursive, HKEY sourceRoot,
                       HKEY destinationRoot);
  static DWORD CopyValue(HKEY source, DWORD count, const char* destination, HKEY destinationRoot);
  static DWORD DeleteSubKey(const char* keyPath, HKEY root);
  static DWORD DeleteEmptyParent(const char* keyPath, HKEY root);
  // Lets the calling user alone delete a key whose deletion was refused:
  // 5 with the descriptor untouched while the key has subkeys; else the key
  // gets a protected DACL granting the caller full access, not inherited.
  static DWORD SetDaclPermission(const char* keyPath, HKEY root);
  // 80 when the file exists (it is left as it was).
  static DWORD SaveToFile(const char* keyPath, const char* filePath, HKEY root);
  static DWORD LoadFromFile(const char* filePath);
};
