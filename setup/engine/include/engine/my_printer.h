// The printers the install items create (CMyPrinter's table, at most ten
// records) and the argument texts the installer library receives for them.
#pragma once

#include <array>
#include <string>

#include "platform/types.h"

inline constexpr int kMaxPrinterRecords = 10;
// The lists of printer names callers hand over: NUL-terminated names ending
// with an empty name, in a zero-filled buffer of this size.
inline constexpr size_t kPrinterListBytes = 16384;

struct PRINTER_DATA {
  std::string driverName;
  std::string printerName;
  std::string shareName;
  std::string infPath;
  std::string port;
  std::string spare;
  BYTE defaultPrinter = 0;
  BYTE share = 0;
  BYTE installed = 0;
  BYTE setPort = 0;
  BYTE spareFlag = 0;
  int32_t slotIndex = -1;
  int32_t itemIndex = -1;
};

// Empties texts 2 to 6 (the driver name stays), clears the flags and both
// indexes; false for a null record.
bool InitPrinterRecord(PRINTER_DATA* record);

class CMyPrinter {
 public:
  CMyPrinter();
  virtual ~CMyPrinter() = default;

  bool ClearPrinterData();
  // False for a null record or a full table, which then stays as it was.
  bool AddPrinterData(const PRINTER_DATA* record);
  bool GetPrinterData(int n, PRINTER_DATA* out) const;
  bool SetPrinterData(const PRINTER_DATA* record);
  bool SetInstalled(const char* driverName);
  bool SetAllPrinterPort(const char* port, bool setPort);
  void ClearPortFlags();
  std::string GetDefaultPrinterName() const;
  void GetDefaultDriverName(std::string& out) const;
  bool ReplacePrinterName(const char* oldName, const char* newName);
  bool GetPrinterPort(int itemIndex, std::string& out) const;

  // The installer's switches for the item's printer. A printer, share or
  // port name holding a double quote would end its quoted piece and carry
  // switches of its own: such a record is refused (logged, false).
  bool GetInstallParam(int itemIndex, std::string& out) const;
  bool GetUninstallParam(int itemIndex, std::string& out) const;

  // The printer names of the installed records, in order, into a list
  // buffer of kPrinterListBytes: the count written, or -1 once a name, its
  // NUL and the list's closing empty name would not fit (the names before
  // it stay).
  int MyGetInstalledPrinter(char* buffer) const;
  // DiagnosisEx of every installed record's printer. True.
  bool DiagnoseInstalledPrinters() const;

  int GetCount() const { return count_; }
  const std::string& GetCommonPort() const { return commonPort_; }

 private:
  const PRINTER_DATA* findByItem(int itemIndex) const;

  std::array<PRINTER_DATA, kMaxPrinterRecords> records_{};
  int count_ = 0;
  std::string commonPort_;
};

// A name that may go between double quotes on an installer's command line.
bool IsQuotableName(const std::string& name);
