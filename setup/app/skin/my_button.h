// CMyButton: the system push button of BUTTON. objects and of the modal
// buttons, with a configured font, a tooltip, a hand cursor, sizing to its
// text and posting of its object's command.
#pragma once

#include <string>

#include "framework/wnd.h"
#include "object_data.h"
#include "platform/gdi.h"

// The skin controls' tooltip: made on first use (the whole control its
// tool, lines up to 0.7 of the parent's width), its text replaced later.
// False for an empty text or when no tooltip can be made.
bool SetSkinToolTip(CWnd& control, HWND& tooltip, const char* text);

class CMyButton : public CWnd {
 public:
  CMyButton();
  ~CMyButton() override;

  void Setup(CWnd* owner, const char* text, OBJECT_DATA* record, LONG x, LONG y);
  void SetText(const char* text);
  bool SetFont(const LOGFONTA& font);
  bool SetToolTip(const char* text);
  bool SizeToText();
  // Text, font, tooltip, enabled state and size from the object record.
  void Configure(OBJECT_DATA* record, CWnd* owner);
  bool IsHovered() const { return hovered_ != 0; }

  BOOL PreTranslateMessage(MSG* msg) override;
  void PreSubclassWindow() override;
  int OnCreate(CREATESTRUCTA* cs);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnMouseHover(UINT flags, POINT point);
  void OnMouseLeave();
  void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  void postCommand();
  HFONT currentFont() const;

  HFONT ownFont_ = nullptr;
  HFONT configuredFont_ = nullptr;
  HWND tooltip_ = nullptr;
  BYTE hovered_ = 0;
  INT tracking_ = 0;
  HCURSOR handCursor_ = nullptr;
  BYTE fontGiven_ = 0;
  LOGFONTA font_{};
  LONG x_ = -1;
  LONG y_ = -1;
  std::string text_;
  CWnd* owner_ = nullptr;
  OBJECT_DATA* record_ = nullptr;
};
