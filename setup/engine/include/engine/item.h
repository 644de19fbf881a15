// The install items of the setup program (CItem): one record per section of
// the data file's item list, the item types that give INF-only items an
// installer, and each item's registry record under the Installing key, the
// contract with the outside installer library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/item_access.h"
#include "platform/types.h"

class CMyPrinter;

// Check types of DEFAULT_INST_TYPE and of an install type's key.
enum ItemCheckType : int32_t {
  kCheckNo = 0,
  kCheckAll = 1,
  kCheckChecked = 2,
  kCheckUnchecked = 3,
  kCheckGrayChecked = 4,
};

inline constexpr int32_t kNoWaitNumber = 0xFFFF;
inline constexpr DWORD kItemInstalledByLibrary = 2;  // "InstallNow" once the installer library installed it

struct ITEM_RECORD {
  std::string sectionName;
  BYTE checked = 0;
  BYTE installed = 0;
  std::string displayName;
  std::string installDescription;
  std::string removeDescription;
  std::string repairDescription;
  std::string tooltip;
  std::string installCommand;
  std::string installParams;
  std::string installParams2;
  BYTE hasInstallParams2 = 0;
  std::string uninstallCommand;
  std::string uninstallParams;
  std::string uninstallParams2;
  BYTE hasUninstallParams2 = 0;
  std::string reinstallCommand;
  std::string reinstallParams;
  std::string reinstallParams2;
  BYTE hasReinstallParams2 = 0;
  std::string copySections;
  std::string languageSection;
  std::string unsupportedOs;
  std::string uninstallValueName;
  std::string reinstallValueName;
  int32_t checkType = kCheckUnchecked;
  int32_t successReturn = 0;
  std::string waitFile;
  std::string waitRegKey;
  std::string waitRegValue;
  int32_t waitNumber = kNoWaitNumber;
  std::string waitText;
  std::string callCommand;
  std::string printerName;
  std::string driverName;
  std::string shareName;
  std::string infFile;
  std::string copiedInfPath;
  std::string inf9x;
  std::string infNt;
  std::string inf2k;
  std::string infXp;
  std::string deviceString;
  BYTE defaultPrinter = 0;
  BYTE sharePrinter = 0;
  WORD languageId = 0;
  std::string languageAbbr;
  std::string languageDir;
  BYTE infTyped = 0;
  int32_t index = -1;

  bool isPrinter() const { return !driverName.empty(); }
};

// An installer for INF files of one class ("ITEM_TYPE_INFO").
struct ItemType {
  std::string infClass;
  std::string installer;
  std::string installTemplate;
  std::string uninstallTemplate;
  std::string reinstallTemplate;
};

// Registers itself as the engine's item access for its life.
class CItem : public CItemAccess {
 public:
  CItem();
  ~CItem() override;
  CItem(const CItem&) = delete;
  CItem& operator=(const CItem&) = delete;

  // Null or empty: "ITEM_INFO". `progress` receives the loading steps.
  bool LoadItems(const char* section, HWND progress = nullptr);
  bool ReloadItems(HWND progress = nullptr);
  bool ParseItemSection(const char* section);
  int32_t ParseCheckType(const char* type, ITEM_RECORD& record);
  int GetItemCheckType(int index, bool cached) override;

  int GetItemCount() override { return static_cast<int>(items_.size()); }
  std::string GetItemSection(int index) override;
  void SetItemSelected(int index, bool selected) override;
  // Callers stay below the count.
  ITEM_RECORD* GetItemAt(int index) { return items_[static_cast<size_t>(index)].get(); }
  ITEM_RECORD* GetItem(int index);
  int FindItem(const char* sectionName) const;

  bool VerifyInstallItem(ITEM_RECORD& record, int mode);
  bool VerifyUninstallItem(ITEM_RECORD& record, int mode);
  bool IsItemInstalled(const char* sectionName, const ITEM_RECORD* record, bool checkPrinters);
  bool HasInstalledItem() override;
  bool IsAnyItemInstalled() override;

  bool WriteItemRecord(ITEM_RECORD* record, int index);
  bool WriteAllItemRecords();
  bool WriteItemInfo() override;
  bool SetPrinterData(CMyPrinter& printers, bool onlySelected);
  bool ReplacePortParam(int index);
  bool SetDeleteAllItems();
  int UncheckAllItems();
  bool DeleteItemKey(int index);
  bool CreateUninstallEntry() override;
  bool DeleteUninstallEntry() override;
  bool AddInstallFail(int index);
  DWORD GetInstallFailCount();
  std::string GetInstallFailName(int n);

  // Item types.
  bool LoadItemTypes();
  bool ResolveInfInstaller(ITEM_RECORD& record, int mode);
  int GetItemTypeCount() const { return static_cast<int>(types_.size()); }

  // Copy and shortcut records under the Installing key.
  bool WriteAllCopyFileInfo();
  bool WriteItemCopyFileInfo(const ITEM_RECORD& record);
  bool WriteDefaultCopyFileInfo();
  bool WriteCopyFileSection(const char* section);
  bool WriteShortcutInfo();
  bool WriteShortcut(const char* section);
  int GetShortcutCount() override { return static_cast<int>(shortcuts_.size()); }
  // Empty at or beyond the count.
  std::string GetShortcutName(int n) override;

  const std::string& GetUninstallKeySection() const { return uninstallKeySection_; }

 private:
  std::string itemKey(const ITEM_RECORD& record) const;
  std::string readItemText(const ITEM_RECORD& record, const char* key, bool osVariant);
  void rereadCommands(ITEM_RECORD& record);

  std::vector<std::unique_ptr<ITEM_RECORD>> items_;
  std::vector<std::string> shortcuts_;
  std::vector<ItemType> types_;
  std::string listSection_ = "ITEM_INFO";
  std::string uninstallKeySection_;
};

void ReadItemLanguage(ITEM_RECORD& record, WORD currentLanguage);
bool ReadItemParams(const char* section, ITEM_RECORD& record);
// Adds the printer switch to INF installer parameters: index -1 the driver's
// " /O \"name\"", any other index " /I n", each replacing an old one.
void AppendInfInstallerArgs(std::string& params, int index, const std::string& driverName);
