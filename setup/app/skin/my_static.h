// CMyStatic: the skin's self-painted text control (STATIC. objects, the
// description line of every skinned dialog).
#pragma once

#include <string>

#include "framework/wnd.h"
#include "object_data.h"
#include "platform/gdi.h"

class CMyStatic : public CWnd {
 public:
  enum ColorIndex { kHoverColor = 0, kTextColor = 1, kDisabledColor = 2, kBackColor = 3 };

  CMyStatic();
  ~CMyStatic() override;

  void Setup(CWnd* owner, const char* text, OBJECT_DATA* record, LONG x, LONG y);
  void SetText(const char* text);
  const std::string& GetText() const { return text_; }
  void SetColor(int index, COLORREF colour);
  COLORREF GetColor(int index) const;
  void SetVCenter() { centreVertically_ = 1; }
  void SetFillBackground(bool fill) { fillBackground_ = fill; }
  bool SetFont(const LOGFONTA& font);
  SIZE MeasureText(const char* text, const RECT* within);
  virtual bool SizeToContent();

  void OnPaint();
  HBRUSH CtlColor(HDC dc, UINT ctlType);

  DECLARE_MESSAGE_MAP()

 protected:
  // The text drawn: the stored one, else the window's.
  std::string shownText() const;

  BYTE fontGiven_ = 0;
  LOGFONTA font_{};
  HFONT ownFont_ = nullptr;
  BYTE centreVertically_ = 0;
  BYTE fillBackground_ = 0;
  LONG x_ = -1;
  LONG y_ = -1;
  std::string text_;
  COLORREF hoverColor_ = 0;
  COLORREF textColor_ = 0;
  COLORREF disabledColor_ = RGB(128, 128, 128);
  COLORREF backColor_;
  CWnd* owner_ = nullptr;
  OBJECT_DATA* record_ = nullptr;
};
