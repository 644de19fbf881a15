// What the engine's commands ask of the install items. The application's
// items manager (CItem) implements this and registers itself for its life;
// while none is registered the run has no items.
#pragma once

#include <string>

class CItemAccess {
 public:
  virtual ~CItemAccess() = default;

  virtual int GetItemCount() = 0;
  // The item's section name (its key under "Installing\Items"); empty past the count.
  virtual std::string GetItemSection(int index) = 0;
  // Without `cached` the type is first computed again from "Install_Type".
  virtual int GetItemCheckType(int index, bool cached) = 0;
  virtual void SetItemSelected(int index, bool selected) = 0;
  // Writes the item records, copy-file and shortcut information to the Installing key.
  virtual bool WriteItemInfo() = 0;
  // Some record reports itself installed.
  virtual bool HasInstalledItem() = 0;
  // "Dest_Dir" exists under the Installed key and some record has its installed flag.
  virtual bool IsAnyItemInstalled() = 0;
  // Run CT_ADDREG / CT_DELREG with the data file's uninstall-key section.
  virtual bool CreateUninstallEntry() = 0;
  virtual bool DeleteUninstallEntry() = 0;
  // The shortcut names the items wrote, in order.
  virtual int GetShortcutCount() = 0;
  virtual std::string GetShortcutName(int index) = 0;
};

// The registered items, or null. The caller keeps ownership; it unregisters
// (with null) before it goes away.
void SetItemAccess(CItemAccess* items);
CItemAccess* GetItemAccess();
