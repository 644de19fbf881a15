// The bridge to the outside helper libraries of the setup program
// (CExternalFnt): found through the data file, loaded once at start-up,
// bound by name, and called through wrappers that log each call and give a
// neutral value when the library or the function is missing.
#pragma once

#include <string>

#include "engine/helper_exports.h"
#include "platform/modules.h"
#include "platform/types.h"

// Buffers handed to helper functions that take no size.
inline constexpr size_t kHelperBufferBytes = 16384;

class CExternalFnt {
 public:
  CExternalFnt() = default;
  virtual ~CExternalFnt();
  CExternalFnt(const CExternalFnt&) = delete;
  CExternalFnt& operator=(const CExternalFnt&) = delete;

  bool Load(const char* section = "INSTALLER_FILE_INFO");
  void LoadLibraries(const char* section);
  void BindExports();

  const std::string& GetUninstallerPath() const { return uninstallerPath_; }
  const std::string& GetOpenerPath() const { return openerPath_; }
  const std::string& GetResourcePath() const { return resourcePath_; }
  const std::string& GetNetworkManagerPath() const { return networkManagerPath_; }

  enum Kind {
    kInstaller,
    kUtility,
    kRemoteInstall,
    kDiagnosis,
    kTestPage,
    kNetworkManager,
    kResource,
    kPreinstaller,
    kSetIp,
    kKindCount
  };
  HMODULE module(Kind kind) const { return modules_[kind]; }

  // Utility library. The out texts come from 16 KB zero-filled buffers,
  // terminated after the call whatever the library wrote.
  int32_t GetDevicePort(const char* mfg, const char* mdl, const char* vidPid, std::string& port, int32_t* count);
  // The same call with the whole 16 KB buffer as the text: the port names
  // one after the other, each NUL-terminated, the last byte always NUL.
  int32_t GetDevicePortList(const char* mfg, const char* mdl, const char* vidPid, std::string& ports,
                            int32_t* count);
  int32_t RemoveHardwareWizardDialog();
  int32_t MySetForegroundNHWdDialog();
  int32_t StartPreventPnP(const char* mfgMdl);
  int32_t EndPreventPnP(const char* mfgMdl);
  int32_t SystemRefresh(const char* mfgMdl, const char* vidPid);
  int32_t RemoveUnknownDev(const char* mfgMdl, const char* vidPid);
  int32_t MyGetDeviceIDFromPort(const char* port, std::string& deviceId);
  int32_t SaveFile(const char* file, const char* keyPath, int32_t flags);
  int32_t GetDiskFreeSpaceQX(const char* path);
  // Installer library.
  int32_t MyInstall(int32_t zero, const char* installingKey, const char* itemKey, int32_t installed);
  int32_t MyCreateShortCut(int32_t zero, const char* installingKey, const char* shortcutKey);
  // Test-page and diagnosis libraries.
  int32_t PrintTestPage(const char* printer, const char* p2, const char* p3, const char* resource, const char* p4);
  int32_t MetaTestPage(const char* printer, const char* metafile);
  int32_t PrintPrnFile(const char* printer, const char* prnFile);
  int32_t Diagnosis(const char* mfg, const char* printer, const char* mdl, const char* vidPid);
  int32_t DiagnosisEx(const char* mfg, const char* printer, const char* mdl, const char* vidPid, int32_t number);
  // Network-manager library.
  int32_t MyGetPrinterDesc(const char* text, char* buffer, int32_t size);
  // The network search's form: the third argument is the USE_PUBLIC_OID
  // option, so the description comes back in a 16 KB buffer.
  int32_t MyGetPrinterDesc(const char* address, std::string& description, int32_t usePublicOid);
  int32_t MyGetIPX(const char* text, std::string& ipx);
  int32_t MySetNetworkPort(const char* a, const char* b, const char* c, const char* d, const char* e, int32_t n);
  int32_t MySetNetworkPortEx(const char* a, const char* b, const char* c, const char* d, const char* e,
                             const char* f, const char* g, int32_t n);
  int32_t MyDelNetworkPort(const char* a, const char* b, int32_t n);
  // Pre-installer and set-IP libraries.
  int32_t Preinstall(const char* commandLine, void* owner);
  int32_t SetIP(const char* printer, const char* ip, const char* mask, const char* gateway);
  int32_t GetNetPrinter(char* buffer, int32_t* size, int32_t* count);
  // Remote-install library; null when it is missing.
  DoRemoteInstallFn GetDoRemoteInstall() const { return doRemoteInstall_; }

 private:
  int32_t devicePort(const char* mfg, const char* mdl, const char* vidPid, std::string& out, int32_t* count,
                     bool whole);

  HMODULE modules_[kKindCount] = {};
  std::string networkManagerPath_;
  std::string uninstallerPath_;
  std::string openerPath_;
  std::string resourcePath_;

  GetDevicePortFn getDevicePort_ = nullptr;
  RemoveHardwareWizardDialogFn removeHardwareWizardDialog_ = nullptr;
  MySetForegroundNHWdDialogFn setForegroundNHWdDialog_ = nullptr;
  StartPreventPnPFn startPreventPnP_ = nullptr;
  EndPreventPnPFn endPreventPnP_ = nullptr;
  SystemRefreshFn systemRefresh_ = nullptr;
  RemoveUnknownDevFn removeUnknownDev_ = nullptr;
  MyGetDeviceIDFromPortFn getDeviceIdFromPort_ = nullptr;
  SaveFileFn saveFile_ = nullptr;
  GetDiskFreeSpaceQXFn getDiskFreeSpace_ = nullptr;
  MyInstallFn install_ = nullptr;
  MyCreateShortCutFn createShortCut_ = nullptr;
  PrintTestPageFn printTestPage_ = nullptr;
  MetaTestPageFn metaTestPage_ = nullptr;
  PrintPrnFileFn printPrnFile_ = nullptr;
  DiagnosisFn diagnosis_ = nullptr;
  DiagnosisExFn diagnosisEx_ = nullptr;
  MyGetPrinterDescFn getPrinterDesc_ = nullptr;
  MyGetIPXFn getIpx_ = nullptr;
  MySetNetworkPortFn setNetworkPort_ = nullptr;
  MySetNetworkPortExFn setNetworkPortEx_ = nullptr;
  MyDelNetworkPortFn delNetworkPort_ = nullptr;
  PreinstallFn preinstall_ = nullptr;
  SetIPFn setIp_ = nullptr;
  GetNetPrinterFn getNetPrinter_ = nullptr;
  DoRemoteInstallFn doRemoteInstall_ = nullptr;
};
