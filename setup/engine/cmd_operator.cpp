// The command interpreter: the dispatch table, command lines, command
// sections and the section filter by system and language.
#include "engine/cmd_operator.h"

#include <cstring>

#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_profile.h"
#include "engine/setup_utils.h"
#include "engine/wait_cursor.h"
#include "platform/handles.h"
#include "platform/sync.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

CCmdOperator* current = nullptr;

std::unique_ptr<COMMAND_STRUCT> newBlock() { return std::make_unique<COMMAND_STRUCT>(); }

void setField(char* field, std::string_view value) { text::copyTruncated(field, kCommandFieldBytes, value); }

// A field of a block that came from elsewhere may lack its NUL.
std::string_view field(const char* f) { return std::string_view(f, text::boundedLength(f, kCommandFieldBytes)); }

// Counts one level of command nesting for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

template <bool (CCmdOperator::*Member)(COMMAND_STRUCT&)>
CCmdOperator::Handler member() {
  return [](CCmdOperator& self, COMMAND_STRUCT& c) { return (self.*Member)(c); };
}

bool ignore(CCmdOperator&, COMMAND_STRUCT&) { return true; }

}  // namespace

CCmdOperator::CCmdOperator() {
  // Keywords in the order the handlers are compared; the application adds
  // the window commands and may replace any of these.
  table_ = {
      {"CT_EXE_FILE_NOWAIT",
       [](CCmdOperator& self, COMMAND_STRUCT& c) {
         HANDLE process = self.ExeFileNoWait(c.szParam1, c.szParam2);
         if (!process) return false;
         CloseHandle(process);
         return true;
       }},
      {"CT_EXE_FILE_WAIT", member<&CCmdOperator::ExeFileWait>()},
      {"CT_EXE_FILE_ACTIVE", member<&CCmdOperator::ExeFileActive>()},
      {"CT_EXE_AND_TERMINATE", member<&CCmdOperator::ExeAndTerminate>()},
      {"CT_OPEN_FILE_NOWAIT", member<&CCmdOperator::OpenFileNoWait>()},
      {"CT_OPEN_FILE_WAIT", member<&CCmdOperator::OpenFileWait>()},
      {"CT_OPEN_URL", member<&CCmdOperator::OpenURL>()},
      {"CT_OPEN_BROWSE", member<&CCmdOperator::OpenBrowse>()},
      {"CT_OPEN_MANUAL", member<&CCmdOperator::OpenManual>()},
      {"CT_OPEN_DLG", member<&CCmdOperator::OpenDlg>()},
      {"CT_DLG_BACK", member<&CCmdOperator::DlgBack>()},
      {"CT_DLG_CANCEL", member<&CCmdOperator::DlgCancel>()},
      {"CT_OPEN_TEST_PAGE", member<&CCmdOperator::OpenTestPage>()},
      {"CT_DO_MODAL", member<&CCmdOperator::DoModalDlg>()},
      {"CT_SHOW_TOGGLE", member<&CCmdOperator::ShowToggle>()},
      {"CT_REFRESH_SYSTEM", member<&CCmdOperator::RefreshSystem>()},
      {"CT_RMHW_DLG", member<&CCmdOperator::RemoveHardwareDlg>()},
      {"CT_REMOVE_DEV", member<&CCmdOperator::RemoveDev>()},
      {"CT_START_PREVENT_PNP", member<&CCmdOperator::StartPreventPnP>()},
      {"CT_END_PREVENT_PNP", member<&CCmdOperator::EndPreventPnP>()},
      {"CT_DIAGNOSIS", member<&CCmdOperator::Diagnosis>()},
      {"CT_PRINT_TEST_PAGE", member<&CCmdOperator::PrintTestPage>()},
      {"CT_PRINT_META_TEST_PAGE", member<&CCmdOperator::PrintMetaTestPage>()},
      {"CT_PRINT_PRN_TEST_PAGE", member<&CCmdOperator::PrintPrnTestPage>()},
      {"CT_RUN_REMOTE_INSTALL", member<&CCmdOperator::RunRemoteInstall>()},
      {"CT_RUNDLL", ignore},
      {"CT_RUNDLL_AND_TERMINATE", ignore},
      {"CT_APP_TERMINATE", [](CCmdOperator& self, COMMAND_STRUCT&) { return self.AppTerminate(false); }},
      {"CT_DLG_HELP", ignore},
      {"CT_FIND_LOCAL_PRINTER", member<&CCmdOperator::FindLocalPrinter>()},
      {"CT_ADDREG", member<&CCmdOperator::AddReg>()},
      {"CT_DELREG", member<&CCmdOperator::DelReg>()},
      {"CT_COMMAND", member<&CCmdOperator::RunCommandSection>()},
      {"CT_DELETE_ALL", member<&CCmdOperator::DeleteAll>()},
      {"CT_COPY_FILE", member<&CCmdOperator::CopyFiles>()},
      {"CT_DELETE_FILE", member<&CCmdOperator::DeleteFiles>()},
      {"CT_WRITE_ITEM_INFO", member<&CCmdOperator::WriteItemInfo>()},
      {"CT_INSTALL_UPDATE", member<&CCmdOperator::InstallUpdate>()},
      {"CT_CHANGE_LANG", member<&CCmdOperator::ChangeLang>()},
      {"CT_SET_REMOTE_INSTALL", member<&CCmdOperator::SetRemoteInstall>()},
      {"CT_CHECK_ITEM", member<&CCmdOperator::CheckItem>()},
      {"CT_SET_INST_TYPE", member<&CCmdOperator::SetInstType>()},
      {"CT_SET_SETUP_TYPE", member<&CCmdOperator::SetSetupType>()},
  };
  if (!current) current = this;
}

CCmdOperator::~CCmdOperator() {
  if (current == this) current = nullptr;
  // The remote install calls into a helper library that goes with the
  // application: it has to be done first.
  if (remoteThread_) {
    WaitForSingleObject(remoteThread_, INFINITE);
    CloseHandle(remoteThread_);
  }
}

CCmdOperator* GetCommandOperator() { return current; }

bool CCmdOperator::LoadCancelType() {
  std::string value;
  if (!GetConfigProfile().GetString("DLG_COMMON", "CANCEL_TYPE", value)) return true;
  const std::string upper = text::toUpper(value);
  if (upper == "RESUME_EXIT") cancelType_ = kCancelResumeExit;
  else if (upper == "OK_CANCEL") cancelType_ = kCancelOkCancel;
  else if (upper == "NULL") cancelType_ = kCancelNull;
  return true;
}

void CCmdOperator::SetHandler(const char* keyword, Handler handler) {
  if (!keyword || !*keyword) return;
  const std::string upper = text::toUpper(keyword);
  for (Entry& e : table_) {
    if (e.keyword == upper) {
      e.handler = std::move(handler);
      return;
    }
  }
  table_.push_back({upper, std::move(handler)});
}

bool CCmdOperator::HasHandler(const char* keyword) const { return keyword && find(keyword) != nullptr; }

const CCmdOperator::Entry* CCmdOperator::find(const char* type) const {
  const std::string upper = text::toUpper(field(type));
  for (const Entry& e : table_)
    if (e.keyword == upper && e.handler) return &e;
  return nullptr;
}

CCmdOperator::Turn::Turn(CCmdOperator& op) : op_(op), held_(true) {
  op_.turn_.lock();
  ++op_.turnsHeld_;
}

CCmdOperator::Turn::Turn(CCmdOperator& op, std::try_to_lock_t) : op_(op), held_(op.turn_.try_lock()) {
  if (held_) ++op_.turnsHeld_;
}

CCmdOperator::Turn::~Turn() {
  if (!held_) return;
  const bool last = --op_.turnsHeld_ == 0;
  op_.turn_.unlock();
  if (last && op_.deferredWaiting_.exchange(false) && op_.deferredReady) op_.deferredReady();
}

bool CCmdOperator::ExecuteOrDefer(const COMMAND_STRUCT* command) {
  if (!command) return false;
  {
    Turn turn(*this, std::try_to_lock);
    if (turn.held()) {
      Execute(command);
      return true;
    }
  }
  auto copy = newBlock();
  std::memcpy(copy.get(), command, sizeof(COMMAND_STRUCT));
  {
    std::lock_guard lock(deferredLock_);
    deferred_.push_back(std::move(copy));
  }
  keepWaiting();
  return false;
}

void CCmdOperator::keepWaiting() {
  deferredWaiting_ = true;
  // The other thread may have ended its command before it could see the
  // flag: then the turn is free now and the kept commands run here.
  Turn turn(*this, std::try_to_lock);
  if (turn.held()) runKept();
}

void CCmdOperator::RunDeferred() {
  {
    Turn turn(*this, std::try_to_lock);
    if (turn.held()) {
      runKept();
      return;
    }
  }
  if (deferredCount() > 0) keepWaiting();
}

void CCmdOperator::runKept() {
  for (;;) {
    std::unique_ptr<COMMAND_STRUCT> next;
    {
      std::lock_guard lock(deferredLock_);
      if (deferred_.empty()) return;
      next = std::move(deferred_.front());
      deferred_.pop_front();
    }
    Execute(next.get());
  }
}

size_t CCmdOperator::deferredCount() const {
  std::lock_guard lock(deferredLock_);
  return deferred_.size();
}

bool CCmdOperator::Execute(const COMMAND_STRUCT* command) {
  if (!command) return false;
  Turn turn(*this);
  // A block of this level handed back (kept from an earlier command) is
  // already the interpreter's copy: refilling the level would wipe it.
  const size_t level = static_cast<size_t>(depth_);
  if (level < blocks_.size() && command == blocks_[level].get()) return run(*blocks_[level]);
  COMMAND_STRUCT& local = freshBlock();
  setField(local.szCmdType, field(command->szCmdType));
  setField(local.szParam1, field(command->szParam1));
  setField(local.szParam2, field(command->szParam2));
  setField(local.szParam3, field(command->szParam3));
  setField(local.szParam4, field(command->szParam4));
  setField(local.szParam5, field(command->szParam5));
  return run(local);
}

COMMAND_STRUCT& CCmdOperator::freshBlock() {
  const size_t level = static_cast<size_t>(depth_);
  if (blocks_.size() <= level) blocks_.resize(level + 1);
  if (blocks_[level])
    std::memset(blocks_[level].get(), 0, sizeof(COMMAND_STRUCT));
  else
    blocks_[level] = newBlock();
  return *blocks_[level];
}

bool CCmdOperator::run(COMMAND_STRUCT& local) {
  if (depth_ >= kMaxCommandDepth) {
    GetLog().Write("Command %s not run: commands nested deeper than %d levels", local.szCmdType, kMaxCommandDepth);
    return false;
  }
  DepthGuard guard(depth_);
  CWaitCursor wait;
  GetLog().Write("Call Command : Type = %s, Param1=%s,Param2=%s,Param3=%s,Param4=%s,Param5=%s", local.szCmdType,
                 local.szParam1, local.szParam2, local.szParam3, local.szParam4, local.szParam5);
  const Entry* entry = find(local.szCmdType);
  if (!entry) return true;
  // The table may change while the handler runs; it works on its own copy.
  const Handler handler = entry->handler;
  return handler(*this, local);
}

bool CCmdOperator::ExecuteLine(const char* line) {
  if (!line) return false;
  Turn turn(*this);
  COMMAND_STRUCT& block = freshBlock();
  const std::string_view all(line);
  const size_t equals = all.find('=');
  setField(block.szCmdType, text::trimBlanks(all.substr(0, equals)));
  if (equals != std::string_view::npos) {
    char* params[kLineParameters] = {block.szParam1, block.szParam2, block.szParam3};
    int n = 0;
    std::string_view rest = all.substr(equals + 1);
    while (!rest.empty() && n < kLineParameters) {
      const size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      if (!piece.empty()) setField(params[n++], text::trimBlanks(piece));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return run(block);
}

bool CCmdOperator::RunCommandSection(COMMAND_STRUCT& command) {
  const char* section = command.szParam1;
  if (!*section) return false;
  std::vector<std::string> lines;
  // The configure file's section wins; the command file's is the fallback.
  if (!GetConfigProfile().HasSection(section) || !GetConfigProfile().GetAllKey(section, lines)) {
    if (!GetCommandProfile().HasSection(section) || !GetCommandProfile().GetAllKey(section, lines)) return false;
  }
  for (const std::string& running : runningSections_) {
    if (text::equalsIgnoreCase(running, section)) {
      GetLog().Write("Command section %s not run: it is already running", section);
      return false;
    }
  }
  runningSections_.emplace_back(section);
  for (const std::string& line : lines) {
    if (line.empty()) break;
    ExecuteLine(line.c_str());
  }
  runningSections_.pop_back();
  return true;
}

bool CCmdOperator::IsSectionSupported(const char* section) {
  if (!section || !*section) return true;
  CSetupProfile& commands = GetCommandProfile();
  const std::string osKey = GetInstallState().OSKey();
  const std::string language = GetLanguageInfo().GetAbbreviation();
  struct Filter {
    const char* key;
    const std::string& value;
    bool listed;  // the section runs only when the value is listed
  };
  const Filter filters[] = {
      {"SUPPORTED_OS", osKey, true},
      {"UNSUPPORTED_OS", osKey, false},
      {"SUPPORTED_LANG", language, true},
      {"UNSUPPORTED_LANG", language, false},
  };
  for (const Filter& f : filters) {
    std::string list;
    if (!commands.GetString(section, f.key, list)) continue;
    if (IsInTokenList(list.c_str(), f.value.c_str(), ",") != f.listed) return false;
  }
  return true;
}

bool CCmdOperator::runChoice(const char* choice) {
  if (text::equalsIgnoreCase(std::string_view(choice).substr(0, 3), "CT_")) return ExecuteLine(choice);
  COMMAND_STRUCT& open = freshBlock();
  setField(open.szCmdType, "CT_OPEN_DLG");
  setField(open.szParam1, choice);
  run(open);
  return true;
}

bool SendCommand(const char* type, const char* p1, const char* p2, const char* p3, const char* p4, const char* p5) {
  CCmdOperator* op = GetCommandOperator();
  if (!op) return false;
  auto block = newBlock();
  const std::pair<char*, const char*> fields[] = {{block->szCmdType, type}, {block->szParam1, p1},
                                                  {block->szParam2, p2},     {block->szParam3, p3},
                                                  {block->szParam4, p4},     {block->szParam5, p5}};
  for (const auto& [to, from] : fields)
    if (from) setField(to, from);
  return op->Execute(block.get());
}
