// CInstallDlg: the install page with one line per item (template 136). A
// worker thread hands each checked item to the installer library and
// reports it; the lines show its progress with animated icons. When all are
// done a second thread finishes the system work and the end command, then
// the page goes on with its Next command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "install_work.h"
#include "skin/my_static.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kInstallDlgTemplate = 136;
inline constexpr int kInstallCancelId = 1013;
inline constexpr UINT_PTR kInstallAnimationTimer = 102;
inline constexpr UINT kInstallAnimationPeriod = 300;
// The line icons: five animation frames from the first, then failure,
// success and waiting.
inline constexpr int kIconFirstFrame = 6071;
inline constexpr int kIconFrames = 5;
inline constexpr int kIconFailed = 6076;
inline constexpr int kIconDone = 6077;
inline constexpr int kIconWaiting = 6078;
// What one line keeps of an item's name.
inline constexpr size_t kLineNameChars = 259;

class CInstallDlg : public CSkinDlg {
 public:
  explicit CInstallDlg(CWnd* parent);
  ~CInstallDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  BOOL RefreshDialog() override;
  void Activate(const char* parameter) override;

  LRESULT OnInstallProgress(WPARAM wParam, LPARAM lParam);
  LRESULT OnEndSystemUpdate(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);

  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  std::string GetLineText(int n) const;
  int GetLineIcon(int n) const;
  int GetCurrentLine() const { return current_; }
  int GetSetupType() const { return setupType_; }

  DECLARE_MESSAGE_MAP()

 private:
  struct Line {
    std::unique_ptr<CMyStatic> text;
    HWND icon = nullptr;
    int iconId = 0;
    int state = 0;  // 0 waiting, 2 done
    int index = -1;
    std::string name;
    RECT rect{};
  };

  bool createLines();
  void placeLines();
  void writeItemLines();
  void setIcon(Line& line, int id);
  Line* currentLine();
  // A key of the page section, else of its base section.
  bool readRect(const std::string& key, RECT* out) const;

  std::vector<Line> lines_;
  std::string installing_ = "%s";
  std::string completed_ = "%s";
  std::string failed_ = "%s";
  int setupType_ = kSetupInstall;
  int current_ = 0;
  int frame_ = 0;
  UINT_PTR timer_ = 0;
};
