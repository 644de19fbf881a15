// CInstall1Dlg: the install page with a progress bar (template 146). The
// same work as the line page, shown as a state line, a bar that creeps
// through one period per item and one for the system update, and a result
// list whose running row animates. Failed items are named at the end when
// SHOW_INST_ERROR is on.
#pragma once

#include <string>

#include "install_progress.h"
#include "install_work.h"
#include "skin/my_anim_list.h"
#include "skin/my_progress.h"
#include "skin/my_static.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kInstall1DlgTemplate = 146;
inline constexpr int kInstall1ProgressId = 1060;
inline constexpr int kInstall1StateId = 1061;
inline constexpr int kInstall1ListId = 1064;
inline constexpr UINT_PTR kInstall1ProgressTimer = 102;
inline constexpr UINT kInstall1ProgressPeriod = 1000;
inline constexpr UINT_PTR kInstall1AnimationTimer = 1584;
inline constexpr UINT kInstall1AnimationPeriod = 300;
// The last row stays on screen this long before the page moves on.
inline constexpr DWORD kInstall1EndPause = 1000;

class CInstall1Dlg : public CSkinDlg {
 public:
  explicit CInstall1Dlg(CWnd* parent);
  ~CInstall1Dlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;

  LRESULT OnInstallProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnEndSystemUpdate(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);

  int GetSetupType() const { return setupType_; }
  int GetPosition() const;
  const CInstallProgress& GetProgress() const { return progress_; }
  CMyAnimListCtrl& GetResultList() { return list_; }
  std::string GetStateText() const { return state_.GetText(); }

  DECLARE_MESSAGE_MAP()

 private:
  // An item's report ends its period: the step follows how far the bar got.
  void endPeriod();
  void stopTimers();

  CMyProgressCtrl bar_;
  CMyStatic state_;
  CMyAnimListCtrl list_;
  CInstallProgress progress_;
  std::string installing_ = "%s";
  std::string completed_ = "%s";
  std::string failed_ = "%s";
  std::string systemUpdate_ = "STR_SYSTEMUPDATE";
  std::string installError_ = "STR_INST_ERROR";
  int setupType_ = kSetupInstall;
  bool timers_ = false;
};
