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

// The longest printer name the spooler and its lists take (without the NUL).
inline constexpr size_t kPrinterNameBytes = 260;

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

  // Spooler work on the records after the installer library made the
  // printers (under their driver names). Each logs what it did; true.
  bool ApplyPrinterNames() const;
  bool ApplyPrinterShares() const;
  bool ApplyPrinterPorts() const;
  // The last record flagged default and installed becomes the default
  // printer, under its new name or (without) under its driver name, the
  // driver's INF then copied into the system. False when no record is both.
  bool ApplyDefaultPrinter(bool useNewName) const;

  // Shares the printer under that name (PRINTER_ATTRIBUTE_SHARED).
  static bool SharePrinter(const char* printer, const char* shareName);
  // The local printers' names into a zero-filled list buffer of
  // kPrinterListBytes: the count, or -1 when they do not fit or cannot be
  // enumerated.
  static int MyGetPrinterInPC(char* buffer);
  // The system's default printer: the spooler's answer, else the first local
  // printer whose only attribute is PRINTER_ATTRIBUTE_DEFAULT.
  static bool MyGetDefaultPrinter(std::string& out);
  // Whether another printer (an installed record's or the machine's) carries
  // the name; the own name, in any case, never counts.
  bool IsPrinterNameInUse(const char* name, const char* ownName) const;
  // An INF of class Printer whose catalog file lies beside it.
  static bool IsInfSigned(const char* infPath);
  // True when the INF reached the system's INF folder.
  static bool CopyOemInf(const char* infPath, const char* spare);
  // The INF's folder to "<system>\drivers\<MFG>" and the system's setup
  // source path to it; true only when both succeeded.
  static bool CopyDriverFiles(const char* infPath);

  // The default printer found when the table was made.
  const std::string& GetSavedDefaultPrinter() const { return savedDefault_; }

  int GetCount() const { return count_; }
  const std::string& GetCommonPort() const { return commonPort_; }

 private:
  const PRINTER_DATA* findByItem(int itemIndex) const;

  std::array<PRINTER_DATA, kMaxPrinterRecords> records_{};
  int count_ = 0;
  std::string commonPort_;
  std::string savedDefault_;
};

// A name that may go between double quotes on an installer's command line.
bool IsQuotableName(const std::string& name);

// The spooler operations of the setup program on one printer; each opens
// what it needs, logs its outcome and closes everything it opened.
bool SetDefaultPrinter(const char* name);
// True without opening the printer when the names are equal in any case.
bool SetPrinterName(const char* oldName, const char* newName);
bool SetPrinterPort(const char* printer, const char* port);
// The machine's port names except serial ones ("COM" in any case), as a
// list in `out` (kPrinterListBytes, zero-filled by the caller); `count`
// the names written. Names that would not fit whole are left out.
bool EnumPortNames(char* out, int* count);
