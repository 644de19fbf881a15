// Loading, binding and calling the outside helper libraries.
#include "engine/external_fnt.h"

#include <iterator>
#include <memory>

#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_utils.h"
#include "platform/lasterror.h"

namespace {

constexpr const char* kInfoSection = "INSTALLER_FILE_INFO";
constexpr DWORD kErrorFileNotFound = 2;

// Programs beside the libraries: only their paths are kept.
constexpr int kUninstallerProgram = -1;
constexpr int kOpenerProgram = -2;

struct LibraryEntry {
  const char* key;
  const char* fallback;
  int kind;  // CExternalFnt::Kind, or a program (path only)
  const char* failure;
};

// In the order they are looked up and loaded.
constexpr LibraryEntry kLibraries[] = {
    {"INSTALLER_DLL", ".\\data\\qxrun.dll", CExternalFnt::kInstaller, "Load installer DLL fail (%s)"},
    {"UTILITY_DLL", ".\\data\\qxutil.dll", CExternalFnt::kUtility, "Load Utility DLL fail (%s)"},
    {"REMOTE_INSTALL_DLL", ".\\data\\qxrmtint.dll", CExternalFnt::kRemoteInstall, "Load Remote DLL fail (%s)"},
    {"DIAGNOSIS_DLL", ".\\data\\qxdiag.dll", CExternalFnt::kDiagnosis, "Load Diagnosis DLL fail (%s)"},
    {"TESTPAGE_DLL", nullptr, CExternalFnt::kTestPage, "Load TestPage DLL fail (%s)"},
    {"NETWORKMAN_DLL", ".\\data\\qxNetMan.dll", CExternalFnt::kNetworkManager, "Load Netmanager DLL fail (%s)"},
    {"RESOURCE_DLL", ".\\qxres.dll", CExternalFnt::kResource, "Load Resource DLL fail (%s)"},
    {"UNINSTALLER_EXE", ".\\data\\qxDelAll.exe", kUninstallerProgram, nullptr},
    {"QXOPEN_EXE", ".\\data\\qxopen.exe", kOpenerProgram, nullptr},
    {"PREINSTALLER_DLL", ".\\data\\qxpre.dll", CExternalFnt::kPreinstaller, "Load Preinstall DLL fail (%s)"},
    {"SETIP_DLL", ".\\data\\Setip.dll", CExternalFnt::kSetIp, "Load SetIP DLL fail (%s)"},
};

template <typename F>
void bind(HMODULE module, const char* name, F& out) {
  out = nullptr;
  if (!module) return;
  if (FARPROC p = GetProcAddress(module, name)) out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

const char* s(const char* text) { return text ? text : ""; }

// Calls a helper that fills a buffer it got no size for: 16 KB, zero-filled,
// and terminated afterwards whatever the helper wrote.
// With `whole` the text is the whole buffer, for lists of NUL-separated names.
template <typename Call>
int32_t withUnsizedBuffer(std::string& out, Call call, bool whole = false) {
  auto buffer = std::make_unique<char[]>(kHelperBufferBytes);
  std::fill_n(buffer.get(), kHelperBufferBytes, '\0');
  const int32_t r = call(buffer.get());
  buffer[kHelperBufferBytes - 1] = '\0';
  if (whole)
    out.assign(buffer.get(), kHelperBufferBytes);
  else
    out = buffer.get();
  return r;
}

}  // namespace

CExternalFnt::~CExternalFnt() {
  for (HMODULE& m : modules_)
    if (m) FreeLibrary(m);
}

bool CExternalFnt::Load(const char* section) {
  LoadLibraries(section && *section ? section : kInfoSection);
  BindExports();
  return true;
}

void CExternalFnt::LoadLibraries(const char* section) {
  CSetupEnv& env = GetSetupEnv();
  CSetupProfile& data = env.GetProfileSet().GetDataProfile();
  std::string variant;
  if (!data.FindVariantSection(section, variant)) variant = section;
  for (const LibraryEntry& e : kLibraries) {
    std::string value;
    if (!data.GetString(variant.c_str(), e.key, value) && !data.GetString(kInfoSection, e.key, value)) {
      if (e.fallback)
        value = e.fallback;
      else if (!data.GetString(kInfoSection, "DIAGNOSIS_DLL", value))
        value = ".\\data\\qxdiag.dll";
    }
    const std::string path = value.empty() ? std::string() : env.GetFullPath(value, false);
    const bool exists = !path.empty() && FileExists(path.c_str());
    if (e.kind == kUninstallerProgram || e.kind == kOpenerProgram) {
      (e.kind == kUninstallerProgram ? uninstallerPath_ : openerPath_) = exists ? path : std::string();
      continue;
    }
    if (e.kind == kNetworkManager) networkManagerPath_ = exists ? path : std::string();
    if (e.kind == kResource) resourcePath_ = exists ? path : std::string();
    if (e.kind == kNetworkManager && !exists) {
      GetLog().Write("Get network Netmanager DLL fail");
      continue;
    }
    if (!exists) {
      // A library the data file names but the medium lacks is as much a
      // failure as one that does not load: say which.
      if (!path.empty()) GetLog().WriteError(kErrorFileNotFound, e.failure, path.c_str());
      continue;
    }
    modules_[e.kind] = LoadLibraryA(path.c_str());
    if (!modules_[e.kind]) GetLog().WriteError(GetLastError(), e.failure, path.c_str());
  }
}

void CExternalFnt::BindExports() {
  const HMODULE utility = modules_[kUtility];
  bind(utility, "GetDevicePort", getDevicePort_);
  bind(utility, "RemoveHardwareWizardDialog", removeHardwareWizardDialog_);
  bind(utility, "MySetForegroundNHWdDialog", setForegroundNHWdDialog_);
  bind(utility, "StartPreventPnP", startPreventPnP_);
  bind(utility, "EndPreventPnP", endPreventPnP_);
  bind(utility, "SystemRefresh", systemRefresh_);
  bind(utility, "RemoveUnknownDev", removeUnknownDev_);
  bind(utility, "MyGetDeviceIDFromPort", getDeviceIdFromPort_);
  bind(utility, "SaveFile", saveFile_);
  bind(utility, "GetDiskFreeSpaceQX", getDiskFreeSpace_);
  bind(modules_[kInstaller], "MyInstall", install_);
  bind(modules_[kInstaller], "MyCreateShortCut", createShortCut_);
  bind(modules_[kTestPage], "PrintTestPage", printTestPage_);
  bind(modules_[kTestPage], "MetaTestPage", metaTestPage_);
  bind(modules_[kTestPage], "PrintPrnFile", printPrnFile_);
  bind(modules_[kDiagnosis], "Diagnosis", diagnosis_);
  bind(modules_[kDiagnosis], "DiagnosisEx", diagnosisEx_);
  const HMODULE network = modules_[kNetworkManager];
  bind(network, "MyGetPrinterDesc", getPrinterDesc_);
  bind(network, "MyGetIPX", getIpx_);
  bind(network, "MySetNetworkPort", setNetworkPort_);
  bind(network, "MySetNetworkPortEx", setNetworkPortEx_);
  bind(network, "MyDelNetworkPort", delNetworkPort_);
  bind(modules_[kPreinstaller], "Preinstall", preinstall_);
  bind(modules_[kSetIp], "SetIP", setIp_);
  bind(modules_[kSetIp], "GetNetPrinter", getNetPrinter_);
  bind(modules_[kRemoteInstall], "DoRemoteInstall", doRemoteInstall_);
}

namespace {

bool missing(const void* f, const char* name) {
  if (f) return false;
  GetLog().Write("Call %s ==> NULL", name);
  return true;
}

}  // namespace

int32_t CExternalFnt::GetDevicePort(const char* mfg, const char* mdl, const char* vidPid, std::string& port,
                                    int32_t* count) {
  return devicePort(mfg, mdl, vidPid, port, count, false);
}

int32_t CExternalFnt::GetDevicePortList(const char* mfg, const char* mdl, const char* vidPid, std::string& ports,
                                        int32_t* count) {
  return devicePort(mfg, mdl, vidPid, ports, count, true);
}

int32_t CExternalFnt::devicePort(const char* mfg, const char* mdl, const char* vidPid, std::string& out,
                                 int32_t* count, bool whole) {
  if (missing(reinterpret_cast<const void*>(getDevicePort_), "GetDevicePort")) return 0;
  GetLog().Write("Call GetDevicePort(%s,%s,%s,lpPort,lpdwPortNum)", s(mfg), s(mdl), s(vidPid));
  return withUnsizedBuffer(
      out, [&](char* b) { return getDevicePort_(s(mfg), s(mdl), s(vidPid), b, count); }, whole);
}

int32_t CExternalFnt::RemoveHardwareWizardDialog() {
  if (missing(reinterpret_cast<const void*>(removeHardwareWizardDialog_), "RemoveHardwareWizardDialog")) return 0;
  return removeHardwareWizardDialog_();
}

int32_t CExternalFnt::MySetForegroundNHWdDialog() {
  if (missing(reinterpret_cast<const void*>(setForegroundNHWdDialog_), "MySetForegroundNHWdDialog")) return 0;
  return setForegroundNHWdDialog_();
}

int32_t CExternalFnt::StartPreventPnP(const char* mfgMdl) {
  if (missing(reinterpret_cast<const void*>(startPreventPnP_), "StartPreventPnP")) return 0;
  GetLog().Write("Call StartPreventPnP(%s)", s(mfgMdl));
  return startPreventPnP_(s(mfgMdl));
}

int32_t CExternalFnt::EndPreventPnP(const char* mfgMdl) {
  if (missing(reinterpret_cast<const void*>(endPreventPnP_), "EndPreventPnP")) return 0;
  GetLog().Write("Call EndPreventPnP(%s)", s(mfgMdl));
  return endPreventPnP_(s(mfgMdl));
}

int32_t CExternalFnt::SystemRefresh(const char* mfgMdl, const char* vidPid) {
  if (missing(reinterpret_cast<const void*>(systemRefresh_), "SystemRefresh")) return 0;
  GetLog().Write("Call SystemRefresh(%s,%s)", s(mfgMdl), s(vidPid));
  return systemRefresh_(s(mfgMdl), s(vidPid));
}

int32_t CExternalFnt::RemoveUnknownDev(const char* mfgMdl, const char* vidPid) {
  if (missing(reinterpret_cast<const void*>(removeUnknownDev_), "RemoveUnknownDev")) return 0;
  GetLog().Write("Call RemoveUnknownDev(%s,%s)", s(mfgMdl), s(vidPid));
  return removeUnknownDev_(s(mfgMdl), s(vidPid));
}

int32_t CExternalFnt::MyGetDeviceIDFromPort(const char* port, std::string& deviceId) {
  if (missing(reinterpret_cast<const void*>(getDeviceIdFromPort_), "MyGetDeviceIDFromPort")) return 0;
  GetLog().Write("Call MyGetDeviceIDFromPort");
  return withUnsizedBuffer(deviceId, [&](char* b) { return getDeviceIdFromPort_(s(port), b); });
}

int32_t CExternalFnt::SaveFile(const char* file, const char* keyPath, int32_t flags) {
  if (missing(reinterpret_cast<const void*>(saveFile_), "SaveFile")) return 0;
  GetLog().Write("Call SaveFile(%s,%s,%d)", s(file), s(keyPath), flags);
  return saveFile_(s(file), s(keyPath), flags);
}

int32_t CExternalFnt::GetDiskFreeSpaceQX(const char* path) {
  if (missing(reinterpret_cast<const void*>(getDiskFreeSpace_), "GetDiskFreeSpaceQX")) return 0;
  GetLog().Write("Call GetDiskFreeSpaceQX(%s)", s(path));
  return getDiskFreeSpace_(s(path));
}

int32_t CExternalFnt::MyInstall(int32_t zero, const char* installingKey, const char* itemKey, int32_t installed) {
  if (missing(reinterpret_cast<const void*>(install_), "MyInstall")) return 0;
  GetLog().Write("Call MyInstall(%d,%s,%s,%d)", zero, s(installingKey), s(itemKey), installed);
  return install_(zero, s(installingKey), s(itemKey), installed);
}

int32_t CExternalFnt::MyCreateShortCut(int32_t zero, const char* installingKey, const char* shortcutKey) {
  if (missing(reinterpret_cast<const void*>(createShortCut_), "MyCreateShortCut")) return 0;
  GetLog().Write("Call MyCreateShortCut(%d,%s,%s)", zero, s(installingKey), s(shortcutKey));
  return createShortCut_(zero, s(installingKey), s(shortcutKey));
}

int32_t CExternalFnt::PrintTestPage(const char* printer, const char* p2, const char* p3, const char* resource,
                                    const char* p4) {
  if (missing(reinterpret_cast<const void*>(printTestPage_), "PrintTestPage")) return -1;
  GetLog().Write("Call PrintTestPage(%s,%s,%s,%s,%s)", s(printer), s(p2), s(p3), s(resource), s(p4));
  return printTestPage_(s(printer), s(p2), s(p3), s(resource), s(p4));
}

int32_t CExternalFnt::MetaTestPage(const char* printer, const char* metafile) {
  if (missing(reinterpret_cast<const void*>(metaTestPage_), "MetaTestPage")) return -1;
  GetLog().Write("Call MetaTestPage(%s,%s)", s(printer), s(metafile));
  return metaTestPage_(s(printer), s(metafile));
}

int32_t CExternalFnt::PrintPrnFile(const char* printer, const char* prnFile) {
  if (missing(reinterpret_cast<const void*>(printPrnFile_), "PrintPrnFile")) return 1;
  GetLog().Write("Call PrintPrnFile(%s,%s)", s(printer), s(prnFile));
  return printPrnFile_(s(printer), s(prnFile));
}

int32_t CExternalFnt::Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidPid) {
  if (missing(reinterpret_cast<const void*>(diagnosis_), "Diagnosis")) return 1;
  GetLog().Write("Call Diagnosis(%s,%s,%s,%s)", s(mfg), s(printer), s(mdl), s(vidPid));
  return diagnosis_(s(mfg), s(printer), s(mdl), s(vidPid));
}

int32_t CExternalFnt::DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidPid,
                                  int32_t number) {
  if (missing(reinterpret_cast<const void*>(diagnosisEx_), "DiagnosisEx")) return 1;
  GetLog().Write("Call DiagnosisEx(%s,%s,%s,%s,%d)", s(mfg), s(printer), s(mdl), s(vidPid), number);
  return diagnosisEx_(s(mfg), s(printer), s(mdl), s(vidPid), number);
}

int32_t CExternalFnt::MyGetPrinterDesc(const char* text, char* buffer, int32_t size) {
  if (missing(reinterpret_cast<const void*>(getPrinterDesc_), "MyGetPrinterDesc")) return 4096;
  GetLog().Write("Call MyGetPrinterDesc(%s)", s(text));
  const int32_t r = getPrinterDesc_(s(text), buffer, size);
  if (buffer && size > 0) buffer[size - 1] = '\0';
  return r;
}

int32_t CExternalFnt::MyGetPrinterDesc(const char* address, std::string& description, int32_t usePublicOid) {
  description.clear();
  if (missing(reinterpret_cast<const void*>(getPrinterDesc_), "MyGetPrinterDesc")) return 4096;
  GetLog().Write("Call MyGetPrinterDesc(%s)", s(address));
  return withUnsizedBuffer(description, [&](char* b) { return getPrinterDesc_(s(address), b, usePublicOid); });
}

int32_t CExternalFnt::MyGetIPX(const char* text, std::string& ipx) {
  if (missing(reinterpret_cast<const void*>(getIpx_), "MyGetIPX")) return 0;
  GetLog().Write("Call MyGetIPX(%s)", s(text));
  return withUnsizedBuffer(ipx, [&](char* b) { return getIpx_(s(text), b); });
}

int32_t CExternalFnt::MySetNetworkPort(const char* a, const char* b, const char* c, const char* d, const char* e,
                                       int32_t n) {
  if (missing(reinterpret_cast<const void*>(setNetworkPort_), "MySetNetworkPort")) return 0;
  GetLog().Write("Call MySetNetworkPort(%s,%s,%s,%s,%s,%d)", s(a), s(b), s(c), s(d), s(e), n);
  return setNetworkPort_(s(a), s(b), s(c), s(d), s(e), n);
}

int32_t CExternalFnt::MySetNetworkPortEx(const char* a, const char* b, const char* c, const char* d, const char* e,
                                         const char* f, const char* g, int32_t n) {
  if (missing(reinterpret_cast<const void*>(setNetworkPortEx_), "MySetNetworkPortEx")) return 0;
  GetLog().Write("Call MySetNetworkPortEx(%s,%s,%s,%s,%s,%s,%s,%d)", s(a), s(b), s(c), s(d), s(e), s(f), s(g), n);
  return setNetworkPortEx_(s(a), s(b), s(c), s(d), s(e), s(f), s(g), n);
}

int32_t CExternalFnt::MyDelNetworkPort(const char* a, const char* b, int32_t n) {
  if (missing(reinterpret_cast<const void*>(delNetworkPort_), "MyDelNetworkPort")) return 0;
  GetLog().Write("Call MyDelNetworkPort(%s,%s,%d)", s(a), s(b), n);
  return delNetworkPort_(s(a), s(b), n);
}

int32_t CExternalFnt::Preinstall(const char* commandLine, void* owner) {
  if (missing(reinterpret_cast<const void*>(preinstall_), "Preinstall")) return -1;
  GetLog().Write("Call Preinstall(%s,%p)", s(commandLine), owner);
  return preinstall_(s(commandLine), owner);
}

int32_t CExternalFnt::SetIP(const char* printer, const char* ip, const char* mask, const char* gateway) {
  if (missing(reinterpret_cast<const void*>(setIp_), "SetIP")) return 1;
  GetLog().Write("Call SetIP(%s,%s,%s,%s)", s(printer), s(ip), s(mask), s(gateway));
  return setIp_(s(printer), s(ip), s(mask), s(gateway));
}

int32_t CExternalFnt::GetNetPrinter(char* buffer, int32_t* size, int32_t* count) {
  if (missing(reinterpret_cast<const void*>(getNetPrinter_), "GetNetPrinter")) return 1;
  GetLog().Write("Call GetNetPrinter(%p,%d,%d)", static_cast<void*>(buffer), size ? *size : 0, count ? *count : 0);
  return getNetPrinter_(buffer, size, count);
}
