// Network printing for the product: settings, search, ports and the
// printer's address, over the set-IP, network-manager and utility libraries.
#include "engine/my_network.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "engine/cmd_operator.h"
#include "engine/config_format.h"
#include "engine/copy_file.h"
#include "engine/external_fnt.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/system_utils.h"
#include "engine/wizard_windows.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"
#include "platform/modules.h"
#include "platform/network_connections.h"
#include "platform/services.h"
#include "platform/spooler.h"
#include "text_util.h"

namespace {

namespace text = qv::setup::text;

constexpr const char* kMessageSection = "COMMON_MESSAGES";
constexpr const char* kMessageKeys[] = {"FIXED_UNC_ERROR",         "FIXED_IP_ERROR",         "FIXED_PRINT_NOT_MACHED",
                                        "FIXED_MONITOR_ERROR",     "FIXED_SETIP_CONFIRM_MSG", "FIXED_SETIP_SUCCESS_MSG",
                                        "FIXED_SETIP_FAIL_MSG"};
static_assert(std::size(kMessageKeys) == static_cast<size_t>(NetMessage::kCount));
constexpr const char* kDefaultMutexName = "KovrinInstallerMutex";

// OS families and the version codes with a firewall service.
constexpr int kFamily9x = 10;
constexpr int kFamilyNt = 15;
constexpr int kFamilyNt5 = 17;
constexpr int kOsCodeSharedAccess = 14;
constexpr int kOsCodeMpsSvc = 18;

// CheckIp's codes that mean the printer could not be asked, not that it differs.
constexpr int kCheckIpNoAnswer1 = 1;
constexpr int kCheckIpNoAnswer2 = 2;

// Port records this program writes stay far below this; a larger count in
// the registry is not ours to walk.
constexpr DWORD kMaxNetPortRecords = 1024;

constexpr size_t kRecordBytes = sizeof(SET_IP_PRINTER_RECORD);

// Bound by name from "Winspool.drv", as systems without them must be met.
using XcvDataWFn = decltype(&XcvDataW);
using AddPortExWFn = decltype(&AddPortExW);

struct OsVersion {
  int code = 0;
  int family = 0;
};

OsVersion osVersion() {
  OsVersion v;
  GetOSVersion(&v.code, &v.family);
  return v;
}

const char* firewallService(int osCode) {
  if (osCode == kOsCodeSharedAccess) return "SharedAccess";
  if (osCode == kOsCodeMpsSvc) return "mpssvc";
  return nullptr;
}

template <typename Fn>
Fn boundFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::vector<std::string> splitList(const std::string& list, std::string_view trimmed) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    tokens.emplace_back(text::trim(std::string_view(list).substr(at, end - at), trimmed));
    at = end + 1;
  }
  return tokens;
}

void copyText(char (&out)[kNetEntryTextBytes], const std::string& value) {
  text::copyTruncated(out, sizeof out, value);
}

std::string dotted(const uint8_t b[4]) {
  char s[16];
  std::snprintf(s, sizeof s, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return s;
}

// The printer's name as list and log show it: at most the first 20 bytes,
// up to a NUL the library may have left out, control characters as '?'.
std::string printerName(const SET_IP_PRINTER_RECORD& r) {
  const size_t n = text::boundedLength(r.name, kNetPrinterNameChars);
  std::string name(r.name, n);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

std::string netPortKey() { return GetInstallingKey() + "\\Port"; }

// Stops the firewall for the search when the options say so and restarts
// it on every way out, an exception from a helper library included.
class FirewallPause {
 public:
  explicit FirewallPause(CMyNetwork& network) : network_(network), stopped_(network.SetFirewallServices(true)) {}
  ~FirewallPause() {
    if (stopped_) network_.SetFirewallServices(false);
  }
  FirewallPause(const FirewallPause&) = delete;
  FirewallPause& operator=(const FirewallPause&) = delete;

 private:
  CMyNetwork& network_;
  bool stopped_;
};

}  // namespace

bool IsIpAddressText(const char* s) {
  if (!s) return false;
  const std::string_view t(s);
  size_t dots = 0;
  for (char c : t) dots += c == '.';
  if (dots != 3) return false;
  // Four tokens: no part may be empty.
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    const size_t end = part < 3 ? t.find('.', at) : t.size();
    if (end == at) return false;
    at = end + 1;
  }
  return true;
}

bool IsUncPrinterName(const char* name) {
  if (!name) return false;
  const std::string_view n(name);
  if (n.size() < 2 || n[0] != '\\' || n[1] != '\\') return false;
  const std::string_view rest = n.substr(2);
  const size_t slash = rest.find('\\');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size()) return false;
  const std::string_view server = rest.substr(0, slash), share = rest.substr(slash + 1);
  if (share.find('\\') != std::string_view::npos) return false;
  // A control character or a '/' has no place in either name.
  for (std::string_view part : {server, share})
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == '/') return false;
  return true;
}

CMyNetwork::CMyNetwork() = default;
CMyNetwork::~CMyNetwork() = default;

bool CMyNetwork::LoadNetworkInfo(const char* section) {
  for (std::string& id : ids_) id.clear();
  idCount_ = 0;
  monitorName_.clear();
  monitorFile_.clear();
  snmpFile_.clear();
  copyFiles_.clear();
  mutexName_.clear();
  noMonitorFile_ = 0;
  if (!section) section = "NETWORK_PRINTER_INFO";
  CSetupProfile& data = GetDataProfile();
  std::string value;
  if (data.GetString(section, "NET_ID_STRING", value, false) && !value.empty()) {
    for (const std::string& token : splitList(value, " \t\"'")) {
      if (idCount_ == kMaxNetworkIds) break;
      ids_[idCount_++] = token;
    }
  }
  const std::string& osKey = GetInstallState().OSKey();
  data.GetString(section, ("MONITOR_FILE_" + osKey).c_str(), monitorFile_);
  if (monitorFile_.empty()) {
    noMonitorFile_ = 1;
    return true;
  }
  if (!data.GetString(section, ("MONITOR_NAME_" + osKey).c_str(), monitorName_, false))
    data.GetString(section, "MONITOR_NAME", monitorName_, false);
  if (!data.GetString(section, ("SNMP_FILE_" + osKey).c_str(), snmpFile_))
    data.GetString(section, "SNMP_FILE", snmpFile_);
  data.GetString(section, "COPY_FILE", copyFiles_, false);
  if (!data.GetString(section, "NET_MUTEX_NAME", mutexName_, false)) mutexName_ = kDefaultMutexName;
  return true;
}

bool CMyNetwork::LoadMessages() {
  CSetupProfile& config = GetConfigProfile();
  for (size_t i = 0; i < std::size(kMessageKeys); ++i) {
    if (!config.GetString(kMessageSection, kMessageKeys[i], messages_[i]))
      messages_[i] = std::string("[") + kMessageSection + "]\r\n" + kMessageKeys[i];
  }
  return true;
}

std::string CMyNetwork::Message(NetMessage which, const char* a, const char* b, const char* c) const {
  return FormatConfigured(MessageText(which), {a ? a : "", b ? b : "", c ? c : ""}, kNetTextBytes);
}

void CMyNetwork::warn(NetMessage which, const char* value) const {
  SetupMessageBox(GetMainWindow(), Message(which, value).c_str(), GetProgramInfo().programName.c_str(),
                  MB_OK | MB_ICONWARNING);
}

const NET_PRINTER_ENTRY* CMyNetwork::GetEntry(int i) const {
  return entries_ && i >= 0 && i < totalCount_ ? &entries_[i] : nullptr;
}

bool CMyNetwork::SearchPrinters() {
  CLog& log = GetLog();
  matchingFound_ = 0;
  entries_.reset();
  capacity_ = 0;
  networkCount_ = 0;
  totalCount_ = 0;
  FirewallPause firewall(*this);
  try {
    int32_t n = 0;
    try {
      int32_t size = 0;
      if (GetExternalFnt().GetNetPrinter(nullptr, &size, &n) == 1) n = 0;
    } catch (...) {
      n = 0;
    }
    if (n < 0) n = 0;
    // The count comes from outside and sizes two allocations: past the cap
    // it is treated as the allocation failure it would otherwise risk.
    if (n > kMaxNetPrinters) {
      log.Write("Printer count %d exceeds the %d printers one search takes", n, kMaxNetPrinters);
      throw std::bad_alloc();
    }
    const int64_t capacity = n > 0 ? 2 * int64_t{n} + kLocalEntrySlots : kLocalEntrySlots;
    entries_ = std::make_unique<NET_PRINTER_ENTRY[]>(static_cast<size_t>(capacity));
    capacity_ = static_cast<int32_t>(capacity);
    networkCount_ = n > 0 ? searchNetwork(n) : 0;
    totalCount_ = networkCount_ + searchLocal(networkCount_);
  } catch (const std::bad_alloc&) {
    log.Write("Memory allocation fail in SearchPrinter");
    entries_.reset();
    capacity_ = 0;
    networkCount_ = 0;
    totalCount_ = 0;
    matchingFound_ = 0;
    return false;
  } catch (...) {
    log.Write("GPF occurred in SearchPrinter");
  }
  return totalCount_ > 0;
}

int CMyNetwork::searchNetwork(int32_t n) {
  CLog& log = GetLog();
  std::vector<SET_IP_PRINTER_RECORD> records(static_cast<size_t>(n));
  std::memset(records.data(), 0, records.size() * kRecordBytes);
  int32_t found = 0;
  try {
    int32_t size = static_cast<int32_t>(records.size() * kRecordBytes);
    int32_t count = n;
    if (GetExternalFnt().GetNetPrinter(reinterpret_cast<char*>(records.data()), &size, &count) != 0) return 0;
    log.Write("Get Set IP Printer list success [%d]", n);
    // A library reporting more than the buffer held is taken at the buffer's word.
    found = count < 0 ? 0 : (count > n ? n : count);
    for (int32_t i = 0; i < found; ++i) {
      const SET_IP_PRINTER_RECORD& r = records[static_cast<size_t>(i)];
      const std::string name = printerName(r);
      log.Write("Main ==> Printer %02d = %20s,(%02X%02X%02X%02X%02X%02X),(%3d.%3d.%3d.%3d),(%3d.%3d.%3d.%3d),"
                "(%3d,%3d,%3d,%3d)",
                i, name.c_str(), r.mac[0], r.mac[1], r.mac[2], r.mac[3], r.mac[4], r.mac[5], r.address[0],
                r.address[1], r.address[2], r.address[3], r.mask[0], r.mask[1], r.mask[2], r.mask[3], r.gateway[0],
                r.gateway[1], r.gateway[2], r.gateway[3]);
      NET_PRINTER_ENTRY& e = entries_[static_cast<size_t>(i)];
      char mac[13];
      std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", r.mac[0], r.mac[1], r.mac[2], r.mac[3], r.mac[4],
                    r.mac[5]);
      copyText(e.name, name);
      copyText(e.address, dotted(r.address));
      copyText(e.mac, mac);
      copyText(e.mask, dotted(r.mask));
      copyText(e.gateway, dotted(r.gateway));
      e.network = 1;
      e.matching = CheckIp(e.address) == kCheckIpMatch ? 1 : 0;
      if (e.matching) matchingFound_ = 1;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    log.Write("\r\n GPF occurred in Search Network Printer \r\n");
    return 0;
  }
  return found;
}

int CMyNetwork::searchLocal(int first) {
  if (GetOptions().remoteInstall) return 0;
  CLog& log = GetLog();
  int added = 0;
  try {
    const CProgramInfo& program = GetProgramInfo();
    std::string ports;
    int32_t count = 0;
    GetExternalFnt().GetDevicePortList(program.mfg.c_str(), program.mdl.c_str(), program.vidPid.c_str(), ports,
                                       &count);
    log.Write("Num Of Local Printer = %d", count);
    if (count <= 0 || count >= kLocalEntrySlots) return 0;
    const std::string name = program.mfg + " " + program.mdl;
    // Names follow each other over their NULs; the buffer's last byte is
    // always a NUL, so no name runs past it.
    size_t at = 0;
    while (added < count && at < ports.size() && first + added < capacity_) {
      const size_t end = ports.find('\0', at);
      if (end == std::string::npos || end == at) break;
      const std::string port = ports.substr(at, end - at);
      log.Write("Found local port[%d]  = %s", 1, port.c_str());
      NET_PRINTER_ENTRY& e = entries_[static_cast<size_t>(first + added)];
      copyText(e.name, name);
      copyText(e.address, port);
      e.network = 0;
      e.matching = 1;
      ++added;
      at = end + 1;
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    log.Write("\r\n GPF occurred in Search Local Printer \r\n");
    return 0;
  }
  return added;
}

int CMyNetwork::CheckIp(const char* address) {
  CLog& log = GetLog();
  std::string description;
  const int r = GetExternalFnt().MyGetPrinterDesc(address, description, GetOptions().usePublicOid ? 1 : 0);
  if (r != 0) {
    log.Write("Check IP ==> fail");
    return r;
  }
  log.Write("Check IP ==> %s", description.c_str());
  const std::string upper = text::toUpper(description);
  for (int i = 0; i < idCount_; ++i) {
    if (upper.find(text::toUpper(ids_[i])) == std::string::npos) {
      log.Write("This IP is mismatched with %s", ids_[i].c_str());
      return kCheckIpMismatch;
    }
  }
  return kCheckIpMatch;
}

std::string CMyNetwork::monitorFileName() const {
  const size_t slash = monitorFile_.rfind('\\');
  return slash == std::string::npos ? monitorFile_ : monitorFile_.substr(slash + 1);
}

bool CMyNetwork::CreatePortForEntry(int index, std::string& outPort) {
  const NET_PRINTER_ENTRY* e = GetEntry(index);
  if (!e) return false;
  if (!e->network) {
    outPort = e->address;
    return true;
  }
  CopyMonitorFiles();
  const std::string port = std::string("IP_") + e->address;
  const int32_t flag = noMonitorFile_ && osVersion().family == kFamilyNt5 ? 1 : 0;
  if (!GetExternalFnt().MySetNetworkPort(port.c_str(), e->address, monitorName_.c_str(), monitorFileName().c_str(),
                                         mutexName_.c_str(), flag))
    return false;
  outPort = port;
  return true;
}

bool CMyNetwork::CreateTcpIpPort(const char* portName, const char* address, const char* extra) {
  if (!portName || !*portName || !address || !*address) return false;
  CopyMonitorFiles();
  const std::string fileName = monitorFileName();
  DeleteNetPorts();
  // A port the machine had before (a local port given as the name, or one
  // an earlier install made) is not this run's: a cancel must not delete it.
  const bool existed = PortExists(portName);
  CExternalFnt& helpers = GetExternalFnt();
  int32_t made = 0;
  if (GetOptions().useIpx) {
    std::string ipx;
    if (!helpers.MyGetIPX(address, ipx)) {
      GetLog().Write("Get IPX address with IP(%s) fail!!!", address);
      ipx.clear();
    }
    made = helpers.MySetNetworkPortEx(portName, address, extra ? extra : "", ipx.c_str(), monitorName_.c_str(),
                                      fileName.c_str(), mutexName_.c_str(), noMonitorFile_);
  } else {
    made = helpers.MySetNetworkPort(portName, address, monitorName_.c_str(), fileName.c_str(), mutexName_.c_str(),
                                    noMonitorFile_);
  }
  if (made) {
    if (existed)
      GetLog().Write("Port %s was there before: kept when the setup is cancelled", portName);
    else
      AddNetPortRecord(portName, address);
    return true;
  }
  warn(NetMessage::kMonitorError, portName);
  GetLog().Write("Create TCP/IP Port Error (%s)", address);
  return false;
}

bool CMyNetwork::SetTcpIpPort(const char* address, const char* portName, bool acceptUnverified) {
  CLog& log = GetLog();
  if (!address || !*address) {
    warn(NetMessage::kIpError, "");
    log.Write("Set TCP/IP .. IP is empty!!");
    return false;
  }
  const int code = CheckIp(address);
  if (code == kCheckIpMatch) return CreateTcpIpPort(portName, address, "");
  const bool unanswered = code == kCheckIpNoAnswer1 || code == kCheckIpNoAnswer2 || code == kCheckIpLibraryMissing;
  if (unanswered && !acceptUnverified) {
    const DWORD error = GetLastError();
    warn(NetMessage::kIpError, address);
    log.WriteError(error, "Check IP Error (%s)", address);
    return false;
  }
  if (code != kCheckIpMismatch && !unanswered) return false;
  const DWORD error = GetLastError();
  bool create = true;
  if (!MessageText(NetMessage::kPrintNotMatched).empty()) {
    create = SetupMessageBox(GetMainWindow(), Message(NetMessage::kPrintNotMatched, address).c_str(),
                             GetProgramInfo().programName.c_str(),
                             MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) == IDYES;
  }
  const bool made = create && CreateTcpIpPort(portName, address, "");
  log.WriteError(error, "[%s] IP is not matched with this printer driver", address);
  return made;
}

bool CMyNetwork::ConnectSharedPrinter(const char* uncName) {
  const char* name = uncName ? uncName : "";
  // Anything but \\server\share would become a local port of that text (a
  // file path included): refused before it reaches a connection.
  if (!IsUncPrinterName(name)) {
    GetLog().Write("Shared printer name refused: (%s) is not \\\\server\\share", name);
    warn(NetMessage::kUncError, name);
    return false;
  }
  const OsVersion os = osVersion();
  bool connected = false;
  if (os.family == kFamily9x)
    connected = AddNetworkConnection(name) != kConnectFailed;
  else if (os.family == kFamilyNt)
    connected = AddLocalPortEx(name);
  else if (os.family == kFamilyNt5)
    connected = AddLocalPortXcv(name);
  if (connected) return true;
  warn(NetMessage::kUncError, name);
  return false;
}

int CMyNetwork::AddNetworkConnection(const char* name) {
  std::string remote = name ? name : "";
  NETRESOURCEA resource{};
  resource.dwScope = RESOURCE_GLOBALNET;
  resource.dwType = RESOURCETYPE_PRINT;
  resource.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
  resource.dwUsage = RESOURCEUSAGE_CONNECTABLE;
  resource.lpRemoteName = remote.data();
  const DWORD r = WNetAddConnection3A(GetMainWindow(), &resource, nullptr, nullptr,
                                      CONNECT_INTERACTIVE | CONNECT_UPDATE_PROFILE);
  if (r == ERROR_SUCCESS) return kConnectNew;
  if (r == ERROR_ALREADY_ASSIGNED) return kConnectAlreadyAssigned;
  GetLog().WriteError(r, "Add Network Connection");
  return kConnectFailed;
}

bool CMyNetwork::AddLocalPortXcv(const char* name) {
  const int connected = AddNetworkConnection(name);
  if (connected == kConnectFailed) return false;
  if (connected == kConnectAlreadyAssigned) return true;
  CLog& log = GetLog();
  std::u16string wide = text::toWide(name);
  std::u16string monitor = u",XcvMonitor Local Port";
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = SERVER_ACCESS_ADMINISTER;
  HANDLE xcv = nullptr;
  if (!OpenPrinterW(monitor.data(), &xcv, &defaults)) {
    log.WriteError(GetLastError(), "OpenPrinter");
    return false;
  }
  bool added = false;
  if (HMODULE spooler = LoadLibraryA("Winspool.drv")) {
    if (auto xcvData = boundFunction<XcvDataWFn>(spooler, "XcvDataW")) {
      DWORD needed = 0, status = 0;
      const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t));
      const BOOL reached =
          xcvData(xcv, u"AddPort", reinterpret_cast<BYTE*>(wide.data()), bytes, nullptr, 0, &needed, &status);
      // The call reaching the monitor is not the port made: its status says
      // whether the name was taken (a port already there serves as well).
      added = reached && (status == ERROR_SUCCESS || status == ERROR_ALREADY_EXISTS);
      log.Write(added ? "Add Local Port Success (%s) [%d] [%d]" : "Add Local Port fail (%s) [%d] [%d]", name,
                static_cast<int>(status), static_cast<int>(GetLastError()));
    } else {
      log.WriteError(GetLastError(), "GetProcAddress");
    }
    FreeLibrary(spooler);
  } else {
    log.WriteError(GetLastError(), "LoadLibrary");
  }
  ClosePrinter(xcv);
  return added;
}

bool CMyNetwork::AddLocalPortEx(const char* name) {
  const int connected = AddNetworkConnection(name);
  if (connected == kConnectFailed) return false;
  if (connected == kConnectAlreadyAssigned) return true;
  CLog& log = GetLog();
  HMODULE spooler = LoadLibraryA("Winspool.drv");
  if (!spooler) {
    log.WriteError(GetLastError(), "LoadLibrary");
    return false;
  }
  bool added = false;
  if (auto addPortEx = boundFunction<AddPortExWFn>(spooler, "AddPortExW")) {
    std::u16string wide = text::toWide(name);
    std::u16string monitor = u"Local Port";
    PORT_INFO_1W info{wide.data()};
    if (addPortEx(nullptr, 1, reinterpret_cast<BYTE*>(&info), monitor.data())) {
      log.Write("Add Local Port Success (%s)", name);
      added = true;
    } else {
      const DWORD error = GetLastError();
      if (PortExists(name)) {
        log.Write("(%s) is valid port", name);
        added = true;
      } else {
        log.WriteError(error, "Add Local Port");
      }
    }
  } else {
    log.WriteError(GetLastError(), "GetProcAddress");
  }
  FreeLibrary(spooler);
  return added;
}

bool CMyNetwork::CheckSharedPrinter(const char* printerName) {
  const char* name = printerName ? printerName : "";
  std::u16string wide = text::toWide(name);
  std::u16string raw = u"RAW";
  PRINTER_DEFAULTSW defaults{};
  defaults.pDatatype = raw.data();
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  HANDLE printer = nullptr;
  if (!wide.empty() && OpenPrinterW(wide.data(), &printer, &defaults)) {
    ClosePrinter(printer);
    return true;
  }
  GetLog().WriteError(GetLastError(), "Open Printer(%s)", name);
  warn(NetMessage::kUncError, name);
  return false;
}

bool CMyNetwork::SetIp(const char* mac, const char* address, const char* mask, const char* gateway) {
  for (const char* s : {mac, address, mask, gateway})
    if (!s || !*s) return false;
  const int32_t r = GetExternalFnt().SetIP(address, gateway, mask, mac);
  if (r == 0) return true;
  GetLog().WriteError(static_cast<DWORD>(r), "SetIP [%d]", r);
  return false;
}

bool CMyNetwork::DeleteNetPorts() {
  const std::string key = netPortKey();
  DWORD count = 0;
  if (CRegistry::GetValue(key.c_str(), "NumOfNetPort", &count, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) return false;
  if (count > kMaxNetPortRecords) {
    GetLog().Write("NumOfNetPort %u exceeds the %u port records kept", static_cast<unsigned>(count),
                   static_cast<unsigned>(kMaxNetPortRecords));
    count = kMaxNetPortRecords;
  }
  for (DWORD i = 0; i < count; ++i) {
    char valueName[32];
    std::snprintf(valueName, sizeof valueName, "NetPort_%u", static_cast<unsigned>(i));
    char port[kRegistryValueBytes] = {};
    if (CRegistry::GetValue(key.c_str(), valueName, port, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS || !*port) continue;
    GetExternalFnt().MyDelNetworkPort(port, mutexName_.c_str(), noMonitorFile_);
  }
  return true;
}

bool CMyNetwork::AddNetPortRecord(const char* portName, const char* address) {
  if (!portName || !*portName || !address) return false;
  const std::string key = netPortKey();
  DWORD count = 0;
  if (CRegistry::GetValue(key.c_str(), "NumOfNetPort", &count, HKEY_LOCAL_MACHINE) != ERROR_SUCCESS) count = 0;
  char valueName[32];
  std::snprintf(valueName, sizeof valueName, "NetPort_%u", static_cast<unsigned>(count));
  return CRegistry::SetValue(key.c_str(), valueName, portName, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS &&
         CRegistry::SetValue(key.c_str(), "NumOfNetPort", count + 1, HKEY_LOCAL_MACHINE) == ERROR_SUCCESS;
}

bool CMyNetwork::CopyMonitorFiles() {
  if (!copyFiles_.empty()) {
    for (const std::string& section : splitList(copyFiles_, " \t"))
      if (!section.empty()) SendCommand("CT_COPY_FILE", section.c_str());
  }
  const std::string& systemDir = GetSystemInfo().GetSystemDir();
  for (const std::string* file : {&monitorFile_, &snmpFile_}) {
    if (file->empty()) continue;
    const size_t slash = file->rfind('\\');
    const std::string name = slash == std::string::npos ? *file : file->substr(slash + 1);
    CopyOneFile(file->c_str(), (systemDir + "\\" + name).c_str(), false);
  }
  return true;
}

bool CMyNetwork::SetFirewallServices(bool stop) {
  const char* service = firewallService(osVersion().code);
  DWORD state = 0;
  if (!stop) {
    if (service) StartServiceWait(service, &state);
    return true;
  }
  if (!service || !GetOptions().stopFirewall) return false;
  if (QueryServiceState(service, &state) != ERROR_SUCCESS || state != SERVICE_RUNNING) return false;
  return StopServiceWait(service, &state) == ERROR_SUCCESS;
}
