// The setup program's command interpreter (CCmdOperator): a command block
// holds a type keyword and up to five texts; the interpreter finds the
// handler by keyword in its table, logs the call and runs it on the caller's
// (main) thread. The application extends the table with the commands that
// need its windows or items (SetHandler).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/setup_globals.h"
#include "platform/types.h"

// Deeper nesting than this is refused with false. A command section that
// is already running is not entered again: a cycle, even through
// CT_CHECK_ITEM or CT_FIND_LOCAL_PRINTER, could otherwise fan out into
// billions of lines long before it reached this depth.
inline constexpr int kMaxCommandDepth = 32;
// ExecuteLine fills p1 to p3 only; p4 and p5 come from controls or the program.
inline constexpr int kLineParameters = 3;

enum CancelType : int { kCancelResumeExit = 0, kCancelOkCancel = 1, kCancelNull = 2 };

class CCmdOperator {
 public:
  using Handler = std::function<bool(CCmdOperator& self, COMMAND_STRUCT& command)>;

  CCmdOperator();
  virtual ~CCmdOperator();
  CCmdOperator(const CCmdOperator&) = delete;
  CCmdOperator& operator=(const CCmdOperator&) = delete;

  bool LoadCancelType();
  // The handler's result; true for a keyword no handler has; false for a
  // missing block or nesting beyond kMaxCommandDepth.
  bool Execute(const COMMAND_STRUCT* command);
  // "CT_TYPE = p1, p2, p3": empty pieces between commas do not count, so a
  // parameter cannot hold a comma.
  bool ExecuteLine(const char* line);
  bool IsSectionSupported(const char* section);

  // Replaces the keyword's handler (compared without regard to case), or
  // appends the keyword to the end of the table.
  void SetHandler(const char* keyword, Handler handler);
  bool HasHandler(const char* keyword) const;

  // Handlers of this engine, reachable for the application's own use.
  bool RunCommandSection(COMMAND_STRUCT& command);
  bool AddReg(COMMAND_STRUCT& command);
  bool DelReg(COMMAND_STRUCT& command);
  bool CopyFiles(COMMAND_STRUCT& command);
  bool DeleteFiles(COMMAND_STRUCT& command);
  bool AppTerminate(bool removeNetworkPorts);
  bool FindLocalPrinter(COMMAND_STRUCT& command);
  bool CheckItem(COMMAND_STRUCT& command);
  bool SetInstType(COMMAND_STRUCT& command);
  bool SetSetupType(COMMAND_STRUCT& command);
  bool SetRemoteInstall(COMMAND_STRUCT& command);
  bool ChangeLang(COMMAND_STRUCT& command);
  bool WriteItemInfo(COMMAND_STRUCT& command);
  bool InstallUpdate(COMMAND_STRUCT& command);
  bool CreateShortcuts();
  bool DeleteAll(COMMAND_STRUCT& command);
  // The started process, or null when nothing was started.
  HANDLE ExeFileNoWait(const char* program, const char* arguments);

  int cancelType() const { return cancelType_; }

  // Ends the message loop (posts WM_QUIT to the application's main window);
  // set by the application. Until then a terminate only records the request.
  std::function<void()> quitApplication;
  // Removes the network ports this run created (CT_DLG_CANCEL's terminate).
  std::function<void()> deleteNetworkPorts;
  // The printer settings, plug-and-play wait and diagnosis of CT_INSTALL_UPDATE
  // while the DEVICE_INSTALL option is on; they belong to the printer table.
  std::function<void()> completeDeviceInstall;
  bool terminateRequested() const { return terminateRequested_; }

 private:
  struct Entry {
    std::string keyword;  // upper case
    Handler handler;
  };
  const Entry* find(const char* type) const;
  // The zero-filled block of the next nesting level. Commands nest through
  // their handlers, so the 96 KB blocks live on the heap, one per level,
  // kept for reuse; a level's block stays put while deeper levels run.
  COMMAND_STRUCT& freshBlock();
  bool run(COMMAND_STRUCT& local);
  bool runChoice(const char* text);

  std::vector<Entry> table_;
  std::vector<std::unique_ptr<COMMAND_STRUCT>> blocks_;
  std::vector<std::string> runningSections_;  // outermost first
  int cancelType_ = kCancelResumeExit;
  int depth_ = 0;
  bool terminateRequested_ = false;
};

// The operator that SendCommand reaches: the first one alive (the wizard
// frame's); null when none exists.
CCmdOperator* GetCommandOperator();
// Runs a command at once through that operator, also in a silent run;
// false when there is none. Texts longer than a field are cut.
bool SendCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
                 const char* p4 = nullptr, const char* p5 = nullptr);
