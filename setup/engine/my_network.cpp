#include "engine/my_network.h"

#include "engine/config_format.h"
#include "engine/setup_globals.h"

bool IsIpAddressText(const char*) { return false; }
bool IsUncPrinterName(const char*) { return false; }

CMyNetwork::CMyNetwork() = default;
CMyNetwork::~CMyNetwork() = default;

bool CMyNetwork::LoadNetworkInfo(const char*) { return true; }
bool CMyNetwork::LoadMessages() { return true; }
bool CMyNetwork::SearchPrinters() { return false; }
int CMyNetwork::CheckIp(const char*) { return kCheckIpLibraryMissing; }
bool CMyNetwork::CreatePortForEntry(int, std::string&) { return false; }
bool CMyNetwork::CreateTcpIpPort(const char*, const char*, const char*) { return false; }
bool CMyNetwork::SetTcpIpPort(const char*, const char*, bool) { return false; }
bool CMyNetwork::ConnectSharedPrinter(const char*) { return false; }
bool CMyNetwork::CheckSharedPrinter(const char*) { return false; }
int CMyNetwork::AddNetworkConnection(const char*) { return kConnectFailed; }
bool CMyNetwork::AddLocalPortXcv(const char*) { return false; }
bool CMyNetwork::AddLocalPortEx(const char*) { return false; }
bool CMyNetwork::SetIp(const char*, const char*, const char*, const char*) { return false; }
bool CMyNetwork::DeleteNetPorts() { return false; }
bool CMyNetwork::AddNetPortRecord(const char*, const char*) { return false; }
bool CMyNetwork::CopyMonitorFiles() { return true; }
bool CMyNetwork::SetFirewallServices(bool) { return false; }

std::string CMyNetwork::Message(NetMessage which, const char* a, const char* b, const char* c) const {
  return FormatConfigured(MessageText(which), {a ? a : "", b ? b : "", c ? c : ""}, kNetTextBytes);
}

const NET_PRINTER_ENTRY* CMyNetwork::GetEntry(int i) const {
  return entries_ && i >= 0 && i < totalCount_ ? &entries_[i] : nullptr;
}
