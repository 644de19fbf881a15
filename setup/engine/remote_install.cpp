// The remote install: the Installing key saved to a registry file for the
// other computers, and a worker thread that hands each listed computer to
// the remote-install library and reports progress to the wizard.
//
// The account is read into the thread's record before the key is saved,
// and "Password" is taken out of the key while it is saved: the file (which
// stays in the temporary folder while the thread runs) never holds it, and
// the key keeps it until the file is written. The file is deleted and every
// copy of the password wiped when the thread ends.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/cmd_operator.h"
#include "engine/log.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/wizard_windows.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

HKEY const kRoot = HKEY_LOCAL_MACHINE;

// The request DoRemoteInstall reads: eight zero-terminated ANSI fields of
// 256 bytes, longer texts cut.
//   offset    0 remote address     768 password          1536 registry file
//           256 local address     1024 domain            1792 command line
//           512 user name         1280 source directory
struct RemoteInstallRequest {
  char remoteAddress[kRemoteFieldBytes];
  char localAddress[kRemoteFieldBytes];
  char userName[kRemoteFieldBytes];
  char password[kRemoteFieldBytes];
  char domain[kRemoteFieldBytes];
  char sourceDir[kRemoteFieldBytes];
  char registryFile[kRemoteFieldBytes];
  char commandLine[kRemoteFieldBytes];
};
static_assert(sizeof(RemoteInstallRequest) == 2048);

// Memory that held a password is cleared in a way the compiler keeps.
void wipe(void* memory, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
  while (size--) *p++ = 0;
}

void setField(char (&field)[kRemoteFieldBytes], const char* value) {
  text::copyTruncated(field, kRemoteFieldBytes, value ? value : "");
}

bool readText(const std::string& key, const char* name, char (&out)[kRemoteFieldBytes]) {
  char buffer[kRegistryValueBytes] = {};
  const bool found = CRegistry::GetValue(key.c_str(), name, buffer, kRoot) == ERROR_SUCCESS;
  if (found) setField(out, buffer);
  wipe(buffer, sizeof buffer);
  return found;
}

void report(HWND owner, WPARAM what) { SendMessageA(owner, WM_USER_INSTALL_PROGRESS, what, 0); }

}  // namespace

REMOTE_INSTALL_RECORD::~REMOTE_INSTALL_RECORD() {
  wipe(password, sizeof password);
  wipe(userName, sizeof userName);
  wipe(domain, sizeof domain);
}

DWORD RemoteInstallThread(LPVOID parameter) {
  std::unique_ptr<REMOTE_INSTALL_RECORD> record(static_cast<REMOTE_INSTALL_RECORD*>(parameter));
  if (!record) return 0;
  // The registry file is only for the library's calls below.
  struct FileRemover {
    const std::string& path;
    ~FileRemover() { DeleteFileA(path.c_str()); }
  } remover{record->registryFile};
  if (!record->accountComplete) return 0;
  if (!record->doRemoteInstall) {
    DeleteFileA(record->registryFile.c_str());
    report(record->owner, kProgressEnd);
    return 0;
  }
  auto request = std::make_unique<RemoteInstallRequest>();
  std::memset(request.get(), 0, sizeof *request);
  setField(request->userName, record->userName);
  setField(request->password, record->password);
  setField(request->domain, record->domain);
  setField(request->sourceDir, record->sourceDir.c_str());
  setField(request->registryFile, record->registryFile.c_str());
  setField(request->commandLine, record->commandLine.c_str());
  for (DWORD n = 0; n < record->numberOfPcs; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "PC_%u", static_cast<unsigned>(n));
    char address[kRemoteFieldBytes] = {};
    if (!readText(record->remoteInfoKey, name, address)) continue;
    std::memset(request->remoteAddress, 0, sizeof request->remoteAddress);
    setField(request->remoteAddress, address);
    report(record->owner, kProgressStart);
    const int32_t result = record->doRemoteInstall(request.get());
    report(record->owner, result != 0 ? kProgressSuccess : kProgressFailure);
  }
  wipe(request.get(), sizeof *request);
  request.reset();
  DeleteFileA(record->registryFile.c_str());
  report(record->owner, kProgressEnd);
  return 1;
}

bool CCmdOperator::RunRemoteInstall(COMMAND_STRUCT&) {
  const std::string installing = GetInstallingKey();
  auto record = std::make_unique<REMOTE_INSTALL_RECORD>();
  record->remoteInfoKey = installing + "\\Remote_Info";
  record->registryFile = GetSystemInfo().GetTempDir() + "\\RtReg.reg";
  DeleteFileA(record->registryFile.c_str());
  const std::string& key = record->remoteInfoKey;
  // Without the whole account no computer could be reached: the run fails
  // here, before anything of the Installing key is saved or taken away.
  const char* missing = !readText(key, "User_Name", record->userName)  ? "User_Name"
                        : !readText(key, "Password", record->password) ? "Password"
                        : !readText(key, "Domain", record->domain)     ? "Domain"
                        : CRegistry::GetValue(key.c_str(), "NumOfPCs", &record->numberOfPcs, kRoot) != ERROR_SUCCESS
                            ? "NumOfPCs"
                            : nullptr;
  if (missing) {
    GetLog().Write("Remote install fail!! (%s not found in %s)", missing, key.c_str());
    return false;
  }
  record->accountComplete = true;
  // The file goes to other computers: it is saved without the password,
  // which comes back when the file cannot be written, so a retry finds it.
  CRegistry::DeleteValue(key.c_str(), "Password", kRoot);
  if (GetExternalFnt().SaveFile(record->registryFile.c_str(), installing.c_str(), 0) == 0) {
    DeleteFileA(record->registryFile.c_str());
    if (CRegistry::SetValue(key.c_str(), "Password", record->password, kRoot) != ERROR_SUCCESS)
      GetLog().Write("Remote install fail!! (Password not restored in %s)", key.c_str());
    GetLog().Write("Remote install fail!! (registry file %s not written)", record->registryFile.c_str());
    return false;
  }
  record->owner = GetMainWindow();
  // Single key: a key with subkeys stays, and its descriptor with it.
  CRegistry::DeleteKey(installing.c_str(), true, kRoot);
  record->sourceDir = GetSetupEnv().GetSourceDir();
  record->commandLine = GetSetupEnv().GetApplicationName() + ".exe /Remote";
  record->doRemoteInstall = GetExternalFnt().GetDoRemoteInstall();
  StartRemoteInstall(std::move(record));
  return true;
}

bool CCmdOperator::StartRemoteInstall(std::unique_ptr<REMOTE_INSTALL_RECORD> record) {
  if (!record) return false;
  HANDLE thread = CreateThread(nullptr, 0, RemoteInstallThread, record.get(), 0, nullptr);
  if (!thread) {
    GetLog().WriteError(GetLastError(), "Create remote install thread fail");
    DeleteFileA(record->registryFile.c_str());
    return false;
  }
  record.release();
  if (remoteThread_) CloseHandle(remoteThread_);
  remoteThread_ = thread;
  return true;
}
