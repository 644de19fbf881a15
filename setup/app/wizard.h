// The wizard frame (CWizard): the setup program's main window, a frame
// without menu whose client area shows one page at a time. It owns the
// command interpreter and the pages, moves between pages and receives the
// program's commands and notifications as window messages. Without its
// window (a silent run) commands still run at once through ExecuteCommand.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/wizard_messages.h"
#include "engine/wizard_windows.h"
#include "framework/frame_wnd.h"
#include "platform/types.h"

class CCmdOperator;
class CSkinDlg;

// CWizard::CreateWizard's results.
enum CreateWizardResult : int { kWizardFailed = 0, kWizardAlreadyRunning = 1, kWizardCreated = 2 };

class CWizard : public CFrameWnd, public CWizardWindows {
 public:
  CWizard();
  // Destroys the pages' windows and objects, then the frame's window.
  ~CWizard() override;

  int CreateWizard(const char* programName);
  bool RegisterWindowClass(const char* className);
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

  // False only for an empty start section name.
  bool InitWizard(const char* startSection, CWnd* progress);
  void RunStartCmd();
  void RunStartSection();
  // The interpreter's result; 0 for an empty or missing type. Each text is
  // cut to 16,383 characters.
  bool ExecuteCommand(const char* type, const char* p1 = nullptr, const char* p2 = nullptr,
                      const char* p3 = nullptr, const char* p4 = nullptr, const char* p5 = nullptr);
  bool LoadDialogs(const char* dialogsSection, CWnd* progress);
  bool AddDialog(CWnd* progress);
  int CreatePage(const char* section);
  // Index of the page of the section, made when needed; −1 when there is no
  // such section; the current index for an empty name.
  int FindDialog(const char* section);
  void OpenDlg(const char* text);
  bool ShowDialog(int index, const char* parameter);
  bool RefreshDialogs(CWnd* progress);
  bool SaveInstalledInfo();

  void SetStartSection(const std::string& section) { startSection_ = section; }
  const std::string& GetStartSection() const { return startSection_; }
  CCmdOperator& commands() { return *operator_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  CSkinDlg* page(int index) const;
  int currentIndex() const { return current_; }
  bool closeBlocked() const { return closeBlocked_ != 0; }
  void SetBackdrop(CWnd* backdrop) { backdrop_ = backdrop; }

  // CWizardWindows.
  HWND GetFrameWindow() override { return m_hWnd; }
  HWND GetApplicationWindow() override;
  HWND GetBackdropWindow() override;
  CSkinDlg* CreateDialogBySection(const char* section, HWND parent) override;
  bool LoadConfig(CSkinDlg* page, const char* section) override;
  INT_PTR DoModal(CSkinDlg* page) override;
  void DeleteDialog(CSkinDlg* page) override;
  CSkinDlg* GetCurrentDialog() override;
  void ToggleShow(CSkinDlg* page, const char* objectName) override;
  INT MessageDlg(HWND owner, const char* text, const char* caption, UINT style) override;
  bool RebuildDialogs() override;
  void BlockClose() override { closeBlocked_ = 1; }
  void RunEndCommand() override;

  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnUserCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserRunDeferred(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserCancel(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserEndWait(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserOpenDlg(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnUserStart(WPARAM wParam, LPARAM lParam);
  void OnClose();
  void OnActivate(UINT state, CWnd* other, BOOL minimised);
  void OnDestroy();

 private:
  void placeFrame(CSkinDlg* page);
  // Frees the command blocks still queued for this window.
  void dropQueuedCommands();

  std::string startSection_;
  std::string dialogsSection_;
  std::string className_;
  std::unique_ptr<CCmdOperator> operator_;
  std::vector<std::unique_ptr<CSkinDlg>> pages_;
  int current_ = 0;
  BYTE firstShow_ = 1;
  BYTE closeBlocked_ = 0;
  CWnd* backdrop_ = nullptr;
  bool registered_ = false;  // this frame is the engine's CWizardWindows
};
