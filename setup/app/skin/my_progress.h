// CMyProgressCtrl: a progress bar that paints itself with its percentage,
// the text in the background's colour over the bar and in the bar's colour
// over the rest. Range and position are the system progress control's.
#pragma once

#include "framework/wnd.h"
#include "platform/gdi.h"

// Paints the bar into the rectangle; an empty or reversed range is 0 %.
void PaintProgress(HDC dc, const RECT& client, int low, int high, int position);

class CMyProgressCtrl : public CWnd {
 public:
  void OnPaint();
  BOOL OnEraseBkgnd(HDC dc);

  DECLARE_MESSAGE_MAP()
};
