// The setup program's command interpreter (CCmdOperator): a command block
// holds a type keyword and up to five texts; the interpreter finds the
// handler by keyword in its table, logs the call and runs it on the caller's
// (main) thread. The application extends the table with the commands that
// need its windows or items (SetHandler).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/helper_exports.h"
#include "engine/setup_globals.h"
#include "platform/types.h"
#include "platform/window.h"

// Deeper nesting than this is refused with false. A command section that
// is already running is not entered again: a cycle, even through
// CT_CHECK_ITEM or CT_FIND_LOCAL_PRINTER, could otherwise fan out into
// billions of lines long before it reached this depth.
inline constexpr int kMaxCommandDepth = 32;
// ExecuteLine fills p1 to p3 only; p4 and p5 come from controls or the program.
inline constexpr int kLineParameters = 3;

enum CancelType : int { kCancelResumeExit = 0, kCancelOkCancel = 1, kCancelNull = 2 };

// The points of CT_INSTALL_UPDATE's device part where the application's
// Plug and Play threads act, in this order (the printer settings are applied
// just before the first and the last); the application decides for each.
enum class DeviceInstallStep {
  kApplyDefaultAndShares,  // before the device wait
  kStopCompressPnP,        // once the printer was found connected
  kStartActivePnP,         // after the refresh, before the wait
  kApplyPortsAndNames,     // after the device wait
};

// What a waiting command hands its thread: each thread gets a copy of its
// own, so a second waiting command cannot change what the first reports.
struct WAIT_RECORD {
  HWND frame = nullptr;
  HANDLE process = nullptr;  // the thread closes it
  BYTE bringToFront = 0;
};
// Waits for the record's process (a record it owns, given as a heap
// pointer), then sends WM_USER_END_WAIT with the bring-to-front flag to the
// frame. An invalid handle ends the wait at once. Result 1.
DWORD WaitProcessThread(LPVOID record);

inline constexpr size_t kRemoteFieldBytes = 256;

// What RemoteInstallThread works from: the target list's key, the
// library's function, the registry file it removes when done and the
// account, read before the registry file was written (so the file never
// holds the password). The password is wiped when the record goes.
struct REMOTE_INSTALL_RECORD {
  REMOTE_INSTALL_RECORD() = default;
  ~REMOTE_INSTALL_RECORD();
  REMOTE_INSTALL_RECORD(const REMOTE_INSTALL_RECORD&) = delete;
  REMOTE_INSTALL_RECORD& operator=(const REMOTE_INSTALL_RECORD&) = delete;

  HWND owner = nullptr;
  std::string remoteInfoKey;
  DoRemoteInstallFn doRemoteInstall = nullptr;
  std::string registryFile;
  std::string sourceDir;
  std::string commandLine;
  bool accountComplete = false;
  char userName[kRemoteFieldBytes] = {};
  char password[kRemoteFieldBytes] = {};
  char domain[kRemoteFieldBytes] = {};
  DWORD numberOfPcs = 0;
};
// Installs on every listed computer (a record it owns, as a heap pointer)
// and reports to the owner with WM_USER_INSTALL_PROGRESS. 0 when the
// account was incomplete or the library is missing, else 1.
DWORD RemoteInstallThread(LPVOID record);

class CCmdOperator {
 public:
  using Handler = std::function<bool(CCmdOperator& self, COMMAND_STRUCT& command)>;

  // Holds the interpreter for one thread's commands while it lives (a
  // worker's several commands then run as one turn); the last release
  // tells the application when a kept command waits.
  class Turn {
   public:
    explicit Turn(CCmdOperator& op);
    Turn(CCmdOperator& op, std::try_to_lock_t);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool held() const { return held_; }

   private:
    CCmdOperator& op_;
    bool held_ = false;
  };

  CCmdOperator();
  virtual ~CCmdOperator();
  CCmdOperator(const CCmdOperator&) = delete;
  CCmdOperator& operator=(const CCmdOperator&) = delete;

  bool LoadCancelType();
  // The handler's result; true for a keyword no handler has; false for a
  // missing block or nesting beyond kMaxCommandDepth. Commands of two
  // threads (the install page's worker and the main thread) take turns: a
  // thread waits while another runs one.
  bool Execute(const COMMAND_STRUCT* command);
  // For the main thread, which must never wait for a worker that may be
  // sending it messages: runs the command at once when no other thread is
  // running one (true), else keeps a copy for RunDeferred and gives false.
  bool ExecuteOrDefer(const COMMAND_STRUCT* command);
  // Runs the commands kept by ExecuteOrDefer, in order, once no other
  // thread runs one; those that find it busy again stay kept.
  void RunDeferred();
  size_t deferredCount() const;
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
  bool ExeFileWait(COMMAND_STRUCT& command);
  bool ExeFileActive(COMMAND_STRUCT& command);
  bool ExeAndTerminate(COMMAND_STRUCT& command);
  bool OpenFileNoWait(COMMAND_STRUCT& command);
  bool OpenFileWait(COMMAND_STRUCT& command);
  bool OpenURL(COMMAND_STRUCT& command);
  bool OpenBrowse(COMMAND_STRUCT& command);
  bool OpenManual(COMMAND_STRUCT& command);

  bool OpenDlg(COMMAND_STRUCT& command);
  bool DlgBack(COMMAND_STRUCT& command);
  bool DlgCancel(COMMAND_STRUCT& command);
  bool OpenTestPage(COMMAND_STRUCT& command);
  bool DoModalDlg(COMMAND_STRUCT& command);
  bool ShowToggle(COMMAND_STRUCT& command);

  bool RefreshSystem(COMMAND_STRUCT& command);
  bool RemoveHardwareDlg(COMMAND_STRUCT& command);
  bool RemoveDev(COMMAND_STRUCT& command);
  bool StartPreventPnP(COMMAND_STRUCT& command);
  bool EndPreventPnP(COMMAND_STRUCT& command);
  bool Diagnosis(COMMAND_STRUCT& command);
  bool PrintTestPage(COMMAND_STRUCT& command);
  bool PrintMetaTestPage(COMMAND_STRUCT& command);
  bool PrintPrnTestPage(COMMAND_STRUCT& command);
  bool RunRemoteInstall(COMMAND_STRUCT& command);
  // The Windows test page of the printer (empty: the recorded default
  // printer). A name holding a double quote is refused with 0: it would end
  // the quoted name and add switches of its own to the print command.
  int PrintWindowsTestPage(const char* printer);
  // False when the thread cannot be started (the record is then dropped).
  bool StartRemoteInstall(std::unique_ptr<REMOTE_INSTALL_RECORD> record);
  // The last remote install's thread, null when none was started.
  HANDLE remoteInstallThread() const { return remoteThread_; }

  int cancelType() const { return cancelType_; }

  // Ends the message loop (posts WM_QUIT to the application's main window);
  // set by the application. Until then a terminate only records the request.
  std::function<void()> quitApplication;
  // Removes the network ports this run created (CT_DLG_CANCEL's terminate).
  std::function<void()> deleteNetworkPorts;
  // The application's steps of CT_INSTALL_UPDATE's device part.
  std::function<void(DeviceInstallStep)> deviceInstallStep;
  bool terminateRequested() const { return terminateRequested_; }
  // Called on the thread that ended a command while another thread's
  // command was kept: the application posts itself a call of RunDeferred.
  std::function<void()> deferredReady;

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
  bool startProgramWait(const char* program, const char* arguments, bool bringToFront);
  // Hands the process to a wait thread with the wizard disabled; closes it
  // when no thread can take it.
  void waitFor(HANDLE process, bool bringToFront);
  void completeDeviceInstall();
  void deviceStep(DeviceInstallStep step);

  // Under a held turn: the kept commands in order.
  void runKept();
  // After keeping a command: makes sure someone runs it.
  void keepWaiting();
  std::recursive_mutex turn_;
  int turnsHeld_ = 0;  // under turn_
  mutable std::mutex deferredLock_;
  std::deque<std::unique_ptr<COMMAND_STRUCT>> deferred_;  // under deferredLock_
  std::atomic<bool> deferredWaiting_{false};

  std::vector<Entry> table_;
  std::vector<std::unique_ptr<COMMAND_STRUCT>> blocks_;
  std::vector<std::string> runningSections_;  // outermost first
  int cancelType_ = kCancelResumeExit;
  int depth_ = 0;
  bool terminateRequested_ = false;
  HANDLE remoteThread_ = nullptr;
};

// The operator that SendCommand reaches: the first one alive (the wizard
// frame's); null when none exists.
CCmdOperator* GetCommandOperator();
// The question before a run is cancelled: CANCEL_MSG of [CANCEL_DLG], else
// the built-in text.
std::string CancelQuestion();

// Runs a command at once through that operator, also in a silent run;
// false when there is none. Texts longer than a field are cut.
bool SendCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr, const char* p3 = nullptr,
                 const char* p4 = nullptr, const char* p5 = nullptr);
