#include "my_static.h"

#include "skin_text.h"

#include <algorithm>

namespace {

// The font description of a window's font; false when it has none that can be read.
bool fontOf(HFONT font, LOGFONTA& out) { return font && GetObjectA(font, sizeof out, &out) == sizeof out; }

}  // namespace

BEGIN_MESSAGE_MAP(CMyStatic, CWnd)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CMyStatic::CMyStatic() : backColor_(GetSysColor(COLOR_BTNFACE)) {}

CMyStatic::~CMyStatic() {
  if (m_hWnd) DestroyWindow();
  if (ownFont_) DeleteObject(ownFont_);
}

void CMyStatic::Setup(CWnd* owner, const char* text, OBJECT_DATA* record, LONG x, LONG y) {
  owner_ = owner;
  text_ = text ? text : "";
  record_ = record;
  x_ = x;
  y_ = y;
}

void CMyStatic::SetText(const char* text) {
  text_ = text ? text : "";
  if (IsWindow()) Invalidate();
}

void CMyStatic::SetColor(int index, COLORREF colour) {
  switch (index) {
    case kHoverColor: hoverColor_ = colour; break;
    case kTextColor: textColor_ = colour; break;
    case kDisabledColor: disabledColor_ = colour; break;
    case kBackColor: backColor_ = colour; break;
    default: break;
  }
}

COLORREF CMyStatic::GetColor(int index) const {
  switch (index) {
    case kHoverColor: return hoverColor_;
    case kTextColor: return textColor_;
    case kDisabledColor: return disabledColor_;
    default: return backColor_;
  }
}

bool CMyStatic::SetFont(const LOGFONTA& given) {
  if (!MergeSkinFont(font_, fontGiven_ != 0, GetParent(), given)) return false;
  HFONT created = CreateFontIndirectA(&font_);
  if (!created) return false;
  CWnd::SetFont(created, TRUE);
  if (ownFont_) DeleteObject(ownFont_);
  ownFont_ = created;
  fontGiven_ = 1;
  return true;
}

SIZE CMyStatic::MeasureText(const char* text, const RECT* within) {
  SIZE size = {0, 0};
  const std::string measured = text ? text : "";
  HDC dc = GetDC();
  if (!dc) return size;
  // Without a configured font the parent's, made bold: the text is sized
  // for the heavier face so that it is never cut.
  HFONT bold = nullptr;
  HFONT font = ownFont_;
  if (!fontGiven_) {
    LOGFONTA parent{};
    CWnd* owner = GetParent();
    if (owner && fontOf(owner->GetFont(), parent)) {
      parent.lfWeight = FW_BOLD;
      bold = font = CreateFontIndirectA(&parent);
    }
  }
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  if (within) {
    RECT r = *within;
    DrawTextA(dc, measured.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
    size = {r.right - r.left, r.bottom - r.top};
  } else {
    size = MeasureLines(dc, measured);
    RECT r = {0, 0, size.cx, size.cy};
    DrawTextA(dc, measured.c_str(), -1, &r, DT_CALCRECT);
    size.cx = std::max(size.cx, r.right - r.left);
    size.cy = std::max(size.cy, r.bottom - r.top);
  }
  if (old) SelectObject(dc, old);
  if (bold) DeleteObject(bold);
  ReleaseDC(dc);
  return size;
}

bool CMyStatic::SizeToContent() {
  const std::string text = shownText();
  const SIZE size = MeasureText(text.c_str(), nullptr);
  ResizeAt(*this, x_, y_, size);
  return true;
}

std::string CMyStatic::shownText() const { return text_.empty() ? GetWindowText() : text_; }

void CMyStatic::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  HGDIOBJ old = SelectObject(dc, fontGiven_ && ownFont_ ? static_cast<HGDIOBJ>(ownFont_) : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, textColor_);
  const std::string text = shownText();
  if (fillBackground_) {
    HBRUSH brush = CreateSolidBrush(backColor_);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  RECT r = client;
  if (centreVertically_) {
    SelectObject(dc, old);
    const SIZE size = MeasureText(text.c_str(), nullptr);
    old = SelectObject(dc, fontGiven_ && ownFont_ ? static_cast<HGDIOBJ>(ownFont_) : GetStockObject(DEFAULT_GUI_FONT));
    r.top += (client.bottom - client.top - size.cy) / 2;
  }
  DrawTextA(dc, text.c_str(), -1, &r, DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(m_hWnd, &paint);
}

HBRUSH CMyStatic::CtlColor(HDC dc, UINT ctlType) {
  if (ctlType != CTLCOLOR_STATIC) return nullptr;
  SetBkMode(dc, TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
