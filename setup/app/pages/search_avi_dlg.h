// CSearchAviDlg: the modeless searching window (template 140) the network
// pages show while a printer search runs: an animation, played without
// end, at the position its section gives or centred.
#pragma once

#include <string>

#include "skin/skin_dlg.h"

inline constexpr UINT kSearchAviDlgTemplate = 140;
inline constexpr int kSearchAnimationId = 1001;

class CSearchAviDlg : public CSkinDlg {
 public:
  explicit CSearchAviDlg(CWnd* parent);
  ~CSearchAviDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;

  const std::string& GetAnimationFile() const { return file_; }
  bool IsPlaying() const;

 private:
  CWnd animation_;
  std::string file_;
  POINT position_{};
  bool positioned_ = false;
};
