// The application object's accessors and the command posting helpers.
#include "engine/setup_globals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/api_function.h"
#include "engine/item.h"
#include "engine/log.h"
#include "engine/my_network.h"
#include "engine/my_printer.h"
#include "engine/setup_env.h"
#include "platform/machine/clock.h"
#include "platform/dialogs.h"
#include "text_util.h"

namespace {

CSetupApp* current = nullptr;

// An accessor used without an application is a programming error of the
// caller; say so instead of following a null pointer.
CSetupApp& app() {
  if (!current) {
    std::fputs("setup engine: no application object\n", stderr);
    std::abort();
  }
  return *current;
}

void copyField(char* field, const char* text) {
  if (text) qv::setup::text::copyTruncated(field, kCommandFieldBytes, text);
}

// The log's time stamps come from the platform's one clock, which tests stop.
std::tm platformLocalTime() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  std::tm r{};
  r.tm_year = t.wYear - 1900;
  r.tm_mon = t.wMonth - 1;
  r.tm_mday = t.wDay;
  r.tm_wday = t.wDayOfWeek;
  r.tm_hour = t.wHour;
  r.tm_min = t.wMinute;
  r.tm_sec = t.wSecond;
  return r;
}

bool post(std::unique_ptr<COMMAND_STRUCT> block, UINT message) {
  CSetupApp& a = app();
  if (a.silent || !a.postToWizard) return false;
  COMMAND_STRUCT* raw = block.release();
  if (a.postToWizard(message, 0, reinterpret_cast<LPARAM>(raw))) return true;
  delete raw;
  return false;
}

}  // namespace

CSetupApp::CSetupApp() {
  // The log first: it records from the first line of the run.
  log_ = std::make_unique<CLog>(platformLocalTime);
  api_ = std::make_unique<CAPIFunction>();
  api_->LoadFunctions();
  env_ = std::make_unique<CSetupEnv>();
  items_ = std::make_unique<CItem>();
  printers_ = std::make_unique<CMyPrinter>();
  network_ = std::make_unique<CMyNetwork>();
  current = this;
}

CSetupApp::~CSetupApp() {
  network_.reset();
  printers_.reset();
  items_.reset();
  env_.reset();
  if (current == this) current = nullptr;
}

CSetupApp* GetSetupApp() { return current; }

CSetupEnv& GetSetupEnv() { return app().env(); }
CSetupOptions& GetOptions() { return GetSetupEnv().GetOptions(); }
CProfileSet& GetProfileSet() { return GetSetupEnv().GetProfileSet(); }
CLanguageInfo& GetLanguageInfo() { return GetSetupEnv().GetLanguageInfo(); }
CSystemInfo& GetSystemInfo() { return GetSetupEnv().GetSystemInfo(); }
CProgramInfo& GetProgramInfo() { return GetSetupEnv().GetProgramInfo(); }
CRegistryKeys& GetRegistryKeys() { return GetSetupEnv().GetRegistryKeys(); }
CInstallState& GetInstallState() { return GetSetupEnv().GetInstallState(); }
CSetupProfile& GetDataProfile() { return GetProfileSet().GetDataProfile(); }
CSetupProfile& GetConfigProfile() { return GetProfileSet().GetConfigProfile(); }
CSetupProfile& GetCommandProfile() { return GetProfileSet().GetCommandProfile(); }
CSetupProfile& GetStringProfile() { return GetProfileSet().GetStringProfile(); }
std::string GetInstallingKey() { return GetRegistryKeys().GetInstallingKey(); }
std::string GetInstalledKey() { return GetRegistryKeys().GetInstalledKey(); }
CExternalFnt& GetExternalFnt() { return GetSetupEnv().GetExternalFnt(); }
CLog& GetLog() { return app().log(); }
CAPIFunction& GetAPIFunction() { return app().api(); }
CItem& GetItems() { return app().items(); }
CMyPrinter& GetMyPrinter() { return app().printers(); }
CMyNetwork& GetMyNetwork() { return app().network(); }

INT SetupMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (GetOptions().rightAlign) type |= kMbRtlReading;
  return MessageBoxA(owner, text, caption, type);
}

std::unique_ptr<COMMAND_STRUCT> MakeCommandBlock(const char* type, const char* p1, const char* p2, const char* p3,
                                                 const char* p4, const char* p5) {
  auto block = std::make_unique<COMMAND_STRUCT>();
  std::memset(block.get(), 0, sizeof(COMMAND_STRUCT));
  copyField(block->szCmdType, type);
  copyField(block->szParam1, p1);
  copyField(block->szParam2, p2);
  copyField(block->szParam3, p3);
  copyField(block->szParam4, p4);
  copyField(block->szParam5, p5);
  return block;
}

bool PostCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4, const char* p5) {
  if (app().silent) return false;
  return post(MakeCommandBlock(type, p1, p2, p3, p4, p5), WM_USER_COMMAND);
}

bool PostCommandStruct(const COMMAND_STRUCT* command, UINT message) {
  if (app().silent) return false;
  auto block = std::make_unique<COMMAND_STRUCT>();
  std::memset(block.get(), 0, sizeof(COMMAND_STRUCT));
  if (command) {
    // Each field keeps its terminator even when the caller's lacks one.
    copyField(block->szCmdType, std::string(command->szCmdType, qv::setup::text::boundedLength(command->szCmdType, kCommandFieldBytes - 1)).c_str());
    const char* in[] = {command->szParam1, command->szParam2, command->szParam3, command->szParam4, command->szParam5};
    char* out[] = {block->szParam1, block->szParam2, block->szParam3, block->szParam4, block->szParam5};
    for (int i = 0; i < 5; ++i)
      copyField(out[i], std::string(in[i], qv::setup::text::boundedLength(in[i], kCommandFieldBytes - 1)).c_str());
  }
  return post(std::move(block), message);
}

std::unique_ptr<COMMAND_STRUCT> TakePostedCommand(LPARAM lParam) {
  return std::unique_ptr<COMMAND_STRUCT>(reinterpret_cast<COMMAND_STRUCT*>(lParam));
}
