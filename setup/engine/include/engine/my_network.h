// What the setup program knows about network printing for the product
// (CMyNetwork): the configured network settings and messages, the result of
// the last printer search (printers the set-IP library finds, then the local
// ports the utility library sees the product on), and the operations that
// turn a choice into a usable port. It records the network ports it made so
// that a later run or a cancel can delete them.
//
// The search runs on the network pages' search thread, everything else on
// the main thread; the pages read entries and counts only after the search
// thread ended, and never start a second search while one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/types.h"

inline constexpr size_t kNetTextBytes = 16384;
inline constexpr int kMaxNetworkIds = 10;
inline constexpr size_t kNetEntryTextBytes = 260;
// A printer's name as the search keeps it.
inline constexpr size_t kNetPrinterNameChars = 20;
// Entries beyond twice the network printers: room for the local ports.
inline constexpr int kLocalEntrySlots = 256;
// Printers one search takes from the set-IP library; a larger count is
// refused as an allocation failure instead of sizing memory by it.
inline constexpr int32_t kMaxNetPrinters = 4096;

// One search result; texts NUL-terminated.
struct NET_PRINTER_ENTRY {
  char name[kNetEntryTextBytes];     // network: printer name; local: "MFG MDL"
  char address[kNetEntryTextBytes];  // network: "a.b.c.d"; local: the port name
  char mac[kNetEntryTextBytes];      // twelve upper-case hex digits; local: empty
  char mask[kNetEntryTextBytes];
  char gateway[kNetEntryTextBytes];
  BYTE network;   // 1: found on the network, 0: a local port
  BYTE matching;  // 1: the printer matches the driver (local ports always)
};
static_assert(sizeof(NET_PRINTER_ENTRY) == 5 * kNetEntryTextBytes + 2);

// The record in which the set-IP library's GetNetPrinter returns each
// printer, a contract with that library:
//
//   offset size
//    0      7   not read
//    7     40   printer name, NUL-terminated when shorter (20 bytes used)
//   47      6   MAC address
//   53      4   IP address, one byte per dotted part, first part first
//   57      4   subnet mask, same form
//   61      4   gateway, same form
struct SET_IP_PRINTER_RECORD {
  uint8_t unused[7];
  char name[40];
  uint8_t mac[6];
  uint8_t address[4];
  uint8_t mask[4];
  uint8_t gateway[4];
};
static_assert(sizeof(SET_IP_PRINTER_RECORD) == 65);

// The seven configured messages, in the order the configure file's
// [COMMON_MESSAGES] lists them.
enum class NetMessage : int {
  kUncError,            // FIXED_UNC_ERROR
  kIpError,             // FIXED_IP_ERROR
  kPrintNotMatched,     // FIXED_PRINT_NOT_MACHED
  kMonitorError,        // FIXED_MONITOR_ERROR
  kSetIpConfirm,        // FIXED_SETIP_CONFIRM_MSG (takes three texts)
  kSetIpSuccess,        // FIXED_SETIP_SUCCESS_MSG
  kSetIpFail,           // FIXED_SETIP_FAIL_MSG
  kCount
};

// WNetAddConnection's outcome as AddNetworkConnection gives it.
inline constexpr int kConnectFailed = 0;
inline constexpr int kConnectAlreadyAssigned = 1;
inline constexpr int kConnectNew = 2;

// CheckIp's codes besides the library's own.
inline constexpr int kCheckIpMatch = 0;
inline constexpr int kCheckIpMismatch = 3;
inline constexpr int kCheckIpLibraryMissing = 4096;

// True when the text holds four tokens separated by "." (no range check).
bool IsIpAddressText(const char* text);
// A shared printer's name of the form \\server\share, neither part empty
// nor holding a further backslash; anything else (a file path, a bare name)
// is refused before it reaches a connection or a port.
bool IsUncPrinterName(const char* name);

class CMyNetwork {
 public:
  CMyNetwork();
  virtual ~CMyNetwork();
  CMyNetwork(const CMyNetwork&) = delete;
  CMyNetwork& operator=(const CMyNetwork&) = delete;

  // Reads the network settings of the data file's section; always true.
  bool LoadNetworkInfo(const char* section = "NETWORK_PRINTER_INFO");
  // Reads the seven messages of the configure file; a missing key leaves
  // "[COMMON_MESSAGES]\r\n" followed by the key's name.
  bool LoadMessages();

  // Replaces the entries with a new search; true when it found anything.
  bool SearchPrinters();
  // 0: the printer at the address matches the driver; 3: it does not; else
  // the description query's code (4096: the library is missing).
  int CheckIp(const char* address);

  // The port of a search entry: a local entry's own, or a TCP/IP port made
  // for a network entry. False for an index outside the entries.
  bool CreatePortForEntry(int index, std::string& outPort);
  // Deletes this run's network ports first, then makes the one asked for
  // and records it.
  bool CreateTcpIpPort(const char* portName, const char* address, const char* extra);
  // CreateTcpIpPort after the match test, with the user's confirmations.
  bool SetTcpIpPort(const char* address, const char* portName, bool acceptUnverified);

  bool ConnectSharedPrinter(const char* uncName);
  bool CheckSharedPrinter(const char* printerName);
  // kConnectNew, kConnectAlreadyAssigned or kConnectFailed.
  int AddNetworkConnection(const char* name);
  bool AddLocalPortXcv(const char* name);
  bool AddLocalPortEx(const char* name);

  // The printer's new IP configuration, through the set-IP library.
  bool SetIp(const char* mac, const char* address, const char* mask, const char* gateway);

  // Deletes every network port recorded under Installing\Port; false when
  // none is recorded.
  bool DeleteNetPorts();
  bool AddNetPortRecord(const char* portName, const char* address);
  bool CopyMonitorFiles();
  // stop: true only when the firewall service ran and was stopped now.
  // start: starts it again; true.
  bool SetFirewallServices(bool stop);

  // A configured message with its texts put in (FormatConfigured: the
  // message decides nothing about how its texts are read).
  std::string Message(NetMessage which, const char* a = "", const char* b = "", const char* c = "") const;
  const std::string& MessageText(NetMessage which) const { return messages_[static_cast<int>(which)]; }

  int GetIdCount() const { return idCount_; }
  const std::string& GetId(int i) const { return ids_[i]; }
  const std::string& GetMonitorName() const { return monitorName_; }
  const std::string& GetMonitorFile() const { return monitorFile_; }
  const std::string& GetSnmpFile() const { return snmpFile_; }
  const std::string& GetCopyFileList() const { return copyFiles_; }
  const std::string& GetMutexName() const { return mutexName_; }
  bool HasNoMonitorFile() const { return noMonitorFile_ != 0; }

  bool IsMatchingFound() const { return matchingFound_ != 0; }
  int GetNetworkCount() const { return networkCount_; }
  int GetTotalCount() const { return totalCount_; }
  // The entries of the last search, null when none ran; the array holds
  // GetCapacity() entries, the first GetTotalCount() of them filled.
  const NET_PRINTER_ENTRY* GetEntries() const { return entries_.get(); }
  int GetCapacity() const { return capacity_; }
  // Entry i of the last search; null outside the filled entries.
  const NET_PRINTER_ENTRY* GetEntry(int i) const;

 private:
  int searchNetwork(int32_t count);
  int searchLocal(int first);
  std::string monitorFileName() const;
  bool makeNetworkPort(const std::string& portName, const char* address, const char* extra, int32_t flag);
  void warn(NetMessage which, const char* text) const;

  std::string ids_[kMaxNetworkIds];
  std::string monitorName_;
  std::string monitorFile_;
  std::string snmpFile_;
  std::string copyFiles_;
  std::string mutexName_;
  std::string messages_[static_cast<int>(NetMessage::kCount)];
  BYTE noMonitorFile_ = 0;
  int32_t idCount_ = 0;
  BYTE matchingFound_ = 0;
  int32_t networkCount_ = 0;
  int32_t totalCount_ = 0;
  std::unique_ptr<NET_PRINTER_ENTRY[]> entries_;
  int32_t capacity_ = 0;
};
