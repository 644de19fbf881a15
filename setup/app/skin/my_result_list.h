// CMyResultList: the control of RESULTLIST. objects, a list box without
// selection naming the install items the user checked; the page refills it
// with WM_USER_SET_LIST_TEXT whenever it is shown.
#pragma once

#include "framework/wnd.h"
#include "platform/gdi.h"

// Room beyond the widest line, so it scrolls fully into view.
inline constexpr LONG kResultListExtentMargin = 10;

class CMyResultList : public CWnd {
 public:
  ~CMyResultList() override;

  LRESULT OnSetListText(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  HFONT font_ = nullptr;
};
