// CMyAnimListCtrl: the result list of the install page with a progress
// bar, one row per item in one full-width column: a running row's icon
// animates until its result replaces it with success or failure.
#pragma once

#include <string>

#include "framework/wnd.h"
#include "platform/commctrl.h"

// The images of bitmap strip 142 (145 right to left): five animation
// frames, then success, failure and running.
enum AnimListImage : int { kAnimFrames = 5, kAnimSuccess = 5, kAnimFailure = 6, kAnimRunning = 7 };
inline constexpr int kAnimListStrip = 142;
inline constexpr int kAnimListStripRightToLeft = 145;
inline constexpr int kAnimImageSide = 16;

class CMyAnimListCtrl : public CWnd {
 public:
  ~CMyAnimListCtrl() override;

  // The image list and the column; after the control is placed.
  void Init(bool rightToLeft);
  // A new last row with the running image; it becomes the current row.
  // -1 when it cannot be added.
  int AddRunningRow(const char* text);
  // The row's text and result image (row -1: the current row); no row is
  // current afterwards.
  void SetRowResult(int row, const char* text, bool success);
  // Draws the next animation frame over the current row's icon.
  void AnimationTick();
  void DeleteAllRows();

  int GetCurrentRow() const { return current_; }
  int GetFrameCounter() const { return frame_; }
  int GetRowCount() const;
  std::string GetRowText(int row) const;
  int GetRowImage(int row) const;

 private:
  HIMAGELIST images_ = nullptr;
  int current_ = -1;
  int frame_ = 0;
};
