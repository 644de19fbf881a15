// CMyLink: the control of LINK. objects, a text with an optional icon that
// acts as a hyperlink: colour and icon follow the mouse and the focus, a
// hand cursor and a tooltip, its script in the page's description line
// while hovered, and its object's command posted on a click or Enter.
#pragma once

#include <string>

#include "my_static.h"

inline constexpr LONG kLinkIconGap = 10;

class CMyLink : public CMyStatic {
 public:
  CMyLink();
  ~CMyLink() override;

  bool SetToolTip(const char* text);
  void SetScript(const char* text) { script_ = text ? text : ""; }
  bool SetBitmaps(const char* off, const char* on, const char* clicked, COLORREF transparent);
  bool SizeToContent() override;
  // The running system is listed in the object's UNSUPPORTED_OS.
  void SetUnsupported(bool unsupported) { unsupported_ = unsupported ? 1 : 0; }

  bool IsHot() const { return hot_ != 0; }
  bool IsPressed() const { return pressed_ != 0; }
  bool IsUnsupported() const { return unsupported_ != 0; }
  bool UsesBitmap() const { return useBitmap_ != 0; }
  // The icon drawn now: clicked while hot and pressed, on while hot, else off.
  const std::string& CurrentBitmap() const;
  // The colour the text is drawn in now.
  COLORREF CurrentTextColor() const;

  BOOL PreTranslateMessage(MSG* msg) override;
  void PreSubclassWindow() override;
  int OnCreate(CREATESTRUCTA* cs);
  void OnPaint();
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnMouseMove(UINT flags, POINT point);
  void OnMouseHover(UINT flags, POINT point);
  void OnMouseLeave();
  LRESULT OnFocusIn(WPARAM wParam, LPARAM lParam);
  LRESULT OnFocusOut(WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  void postCommand();
  void prepare();
  // The off bitmap's size; use bitmap is dropped when it cannot be loaded.
  bool iconSize(SIZE* size);

  HWND tooltip_ = nullptr;
  BYTE hot_ = 0;
  INT tracking_ = 0;
  BYTE sized_ = 0;
  HCURSOR handCursor_ = nullptr;
  std::string script_;
  COLORREF transparent_ = RGB(198, 195, 198);
  std::string onBitmap_ = "IDB_ON_BUTTON";
  std::string offBitmap_ = "IDB_OFF_BUTTON";
  std::string clickedBitmap_ = "IDB_CLICKED_BUTTON";
  BYTE pressed_ = 0;
  BYTE useBitmap_ = 0;
  BYTE unsupported_ = 0;
};
