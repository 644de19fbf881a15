// The setup program's long-lived objects, reached through free functions,
// and the command helpers that hand wizard commands to the wizard frame.
//
// The application object (CSetupApp here until the wizard's application
// exists) owns the log, the optional API bindings and the setup context; one
// exists at a time and the accessors read it. Tests make a fresh one each.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/wizard_messages.h"
#include "platform/types.h"

class CSetupEnv;
class CSetupOptions;
class CProfileSet;
class CLanguageInfo;
class CSystemInfo;
class CProgramInfo;
class CRegistryKeys;
class CInstallState;
class CSetupProfile;
class CExternalFnt;
class CAPIFunction;
class CLog;
class CItem;
class CMyPrinter;
class CMyNetwork;

inline constexpr size_t kCommandFieldBytes = 16384;

// One wizard command: a type keyword and five parameters, each a
// zero-terminated text of at most 16,383 characters.
struct COMMAND_STRUCT {
  char szCmdType[kCommandFieldBytes];
  char szParam1[kCommandFieldBytes];
  char szParam2[kCommandFieldBytes];
  char szParam3[kCommandFieldBytes];
  char szParam4[kCommandFieldBytes];
  char szParam5[kCommandFieldBytes];
};

class CSetupApp {
 public:
  // Posts a message to the wizard frame window; false when there is none.
  using Poster = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

  CSetupApp();
  virtual ~CSetupApp();
  CSetupApp(const CSetupApp&) = delete;
  CSetupApp& operator=(const CSetupApp&) = delete;

  CLog& log() { return *log_; }
  CAPIFunction& api() { return *api_; }
  CSetupEnv& env() { return *env_; }
  CItem& items() { return *items_; }
  CMyPrinter& printers() { return *printers_; }
  CMyNetwork& network() { return *network_; }

  bool silent = false;
  Poster postToWizard;

 private:
  std::unique_ptr<CLog> log_;
  std::unique_ptr<CAPIFunction> api_;
  std::unique_ptr<CSetupEnv> env_;
  std::unique_ptr<CItem> items_;
  std::unique_ptr<CMyPrinter> printers_;
  std::unique_ptr<CMyNetwork> network_;
};

// The one application object, or null between applications.
CSetupApp* GetSetupApp();

CSetupEnv& GetSetupEnv();
CSetupOptions& GetOptions();
CProfileSet& GetProfileSet();
CLanguageInfo& GetLanguageInfo();
CSystemInfo& GetSystemInfo();
CProgramInfo& GetProgramInfo();
CRegistryKeys& GetRegistryKeys();
CInstallState& GetInstallState();
CSetupProfile& GetDataProfile();
CSetupProfile& GetConfigProfile();
CSetupProfile& GetCommandProfile();
CSetupProfile& GetStringProfile();
std::string GetInstallingKey();
std::string GetInstalledKey();
CExternalFnt& GetExternalFnt();
CLog& GetLog();
CAPIFunction& GetAPIFunction();
CItem& GetItems();
CMyPrinter& GetMyPrinter();
CMyNetwork& GetMyNetwork();

inline constexpr UINT kMbRtlReading = 0x00100000;  // MB_RTLREADING

// MessageBoxA, right to left whenever the RIGHT_ALIGN option is on.
INT SetupMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Fills a command block of its own (each post carries its copy, so a second
// post before the first is handled loses nothing) and posts WM_USER_COMMAND
// with the block's address as lParam to the wizard frame; the handler takes
// it back with TakePostedCommand. A silent run posts nothing. Texts longer
// than a field are cut. false when nothing was posted.
bool PostCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
                 const char* p4 = nullptr, const char* p5 = nullptr);
// A zeroed command block on the heap (six 16 KB texts are too much for a
// stack that nested sections deepen) holding the texts, each cut to a field.
std::unique_ptr<COMMAND_STRUCT> MakeCommandBlock(const char* type, const char* p1, const char* p2, const char* p3,
                                                 const char* p4, const char* p5);
// The same for a block the caller filled (none: an empty block) and any message.
bool PostCommandStruct(const COMMAND_STRUCT* command, UINT message);
// Ownership of a posted block, from the lParam of its message.
std::unique_ptr<COMMAND_STRUCT> TakePostedCommand(LPARAM lParam);
