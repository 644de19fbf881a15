// CCopyFileDlg: the file copy page (template 135). A worker thread copies the
// Installing key's copy list and reports each file; Cancel pauses it and
// asks, and Exit undoes every copy made so far before the program ends.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "skin/my_progress.h"
#include "skin/my_static.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kCopyFileDlgTemplate = 135;
inline constexpr int kCopyProgressId = 1000;
inline constexpr int kCopyCancelId = 1028;

// The thread's control word.
enum CopyControl : int { kCopyRun = 0, kCopyPause = 1, kCopyCancel = 2 };

// What the page and its thread share; the thread keeps it alive after the
// page is gone.
struct CopyThreadState {
  std::atomic<int> control{kCopyRun};
  std::atomic<HWND> page{nullptr};
  std::string listKey;
};

// The copy thread's body; its argument a heap shared_ptr<CopyThreadState>.
DWORD CopyFileThread(LPVOID argument);

class CCopyFileDlg : public CSkinDlg {
 public:
  explicit CCopyFileDlg(CWnd* parent);
  ~CCopyFileDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;

  void OnCancelCopy();
  LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnFileName(WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyEnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnEnableCancel(WPARAM wParam, LPARAM lParam);

  bool IsTerminating() const { return terminate_ != 0; }
  const std::string& GetFileLine() const { return fileLine_.GetText(); }
  const std::string& GetDescriptionLine() const { return descriptionLine_.GetText(); }

  DECLARE_MESSAGE_MAP()

 private:
  void placeText(CMyStatic& line, const char* key);

  CMyProgressCtrl bar_;
  CMyStatic fileLine_;
  CMyStatic descriptionLine_;
  std::shared_ptr<CopyThreadState> state_;
  HANDLE thread_ = nullptr;
  std::string fileFormat_;
  std::string deleteText_;
  BYTE terminate_ = 0;
  int step_ = 1;
};
