#include "my_button.h"


#include "engine/setup_globals.h"
#include "framework/win_app.h"
#include "skin_text.h"

namespace {

constexpr UINT kHandCursorId = 131;
constexpr DWORD kHoverMilliseconds = 1;
constexpr DWORD kTooltipStyle = 0x80000081;  // pop-up, always tip, no prefix
constexpr LONG kTextMargin = 10;
// A tooltip line may take this share of the parent's width.
constexpr double kTooltipWidthShare = 0.7;

HFONT normalGuiFont() {
  LOGFONTA font{};
  if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) != sizeof font) return nullptr;
  font.lfWeight = FW_NORMAL;
  return CreateFontIndirectA(&font);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMyButton, CWnd)
  ON_WM_CREATE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMyButton::CMyButton() : ownFont_(normalGuiFont()) {}

CMyButton::~CMyButton() {
  if (m_hWnd) DestroyWindow();
  if (configuredFont_) DeleteObject(configuredFont_);
  if (ownFont_) DeleteObject(ownFont_);
}

int CMyButton::OnCreate(CREATESTRUCTA* cs) {
  const int result = CWnd::OnCreate(cs);
  if (!handCursor_) handCursor_ = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHandCursorId));
  if (ownFont_) CWnd::SetFont(ownFont_, FALSE);
  return result;
}

void CMyButton::PreSubclassWindow() {
  handCursor_ = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHandCursorId));
  CWnd::PreSubclassWindow();
}

void CMyButton::OnDestroy() {
  if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  CWnd::OnDestroy();
}

void CMyButton::Setup(CWnd* owner, const char* text, OBJECT_DATA* record, LONG x, LONG y) {
  owner_ = owner;
  record_ = record;
  x_ = x;
  y_ = y;
  SetText(text);
}

void CMyButton::SetText(const char* text) {
  text_ = text ? text : "";
  if (IsWindow()) {
    SetWindowText(text_.c_str());
    Invalidate();
  }
}

HFONT CMyButton::currentFont() const { return fontGiven_ && configuredFont_ ? configuredFont_ : ownFont_; }

bool CMyButton::SetFont(const LOGFONTA& given) {
  if (!MergeSkinFont(font_, fontGiven_ != 0, GetParent(), given)) return false;
  HFONT created = CreateFontIndirectA(&font_);
  if (!created) return false;
  CWnd::SetFont(created, TRUE);
  if (configuredFont_) DeleteObject(configuredFont_);
  configuredFont_ = created;
  fontGiven_ = 1;
  Invalidate();
  return true;
}

bool SetSkinToolTip(CWnd& control, HWND& tooltip, const char* text) {
  if (!text || !*text) return false;
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = control.m_hWnd;
  tool.uId = reinterpret_cast<UINT_PTR>(control.m_hWnd);
  tool.lpszText = const_cast<char*>(text);
  if (tooltip) {
    ::SendMessageA(tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    return true;
  }
  tooltip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, kTooltipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, control.m_hWnd, nullptr, nullptr, nullptr);
  if (!tooltip) return false;
  ::SendMessageA(tooltip, TTM_ACTIVATE, TRUE, 0);
  ::SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  RECT parent{};
  if (CWnd* p = control.GetParent()) p->GetWindowRect(&parent);
  ::SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, static_cast<LPARAM>((parent.right - parent.left) * kTooltipWidthShare));
  return true;
}

bool CMyButton::SetToolTip(const char* text) { return SetSkinToolTip(*this, tooltip_, text); }

bool CMyButton::SizeToText() {
  const std::string text = text_.empty() ? GetWindowText() : text_;
  HDC dc = GetDC();
  if (!dc) return true;
  HGDIOBJ old = fontGiven_ && configuredFont_ ? SelectObject(dc, configuredFont_) : nullptr;
  SIZE size = MeasureLines(dc, text);
  if (old) SelectObject(dc, old);
  ReleaseDC(dc);
  size.cx += kTextMargin;
  ResizeAt(*this, x_, y_, size);
  return true;
}

void CMyButton::Configure(OBJECT_DATA* record, CWnd* owner) {
  Setup(owner, record->text.c_str(), record, record->x, record->y);
  if (record->fontGiven) SetFont(record->font);
  SetToolTip(record->tooltip.c_str());
  EnableWindow(record->enabled);
  if (record->cx == 0 || record->cy == 0) SizeToText();
}

void CMyButton::postCommand() {
  if (record_) PostCommandStruct(record_->command.get(), WM_USER_COMMAND);
}

BOOL CMyButton::PreTranslateMessage(MSG* msg) {
  if (tooltip_) ::SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) postCommand();
  return CWnd::PreTranslateMessage(msg);
}

void CMyButton::OnMouseMove(UINT flags, POINT point) {
  if (!tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = kHoverMilliseconds;
    TrackMouseEvent(&track);
  }
  CWnd::OnMouseMove(flags, point);
}

void CMyButton::OnMouseHover(UINT, POINT) {
  hovered_ = 1;
  tracking_ = 1;
  Invalidate();
}

void CMyButton::OnMouseLeave() {
  tracking_ = 0;
  hovered_ = 0;
  Invalidate();
}

// Only a release over the button posts: one pressed, dragged off and
// released outside does nothing.
void CMyButton::OnLButtonUp(UINT flags, POINT point) {
  if (hovered_) postCommand();
  CWnd::OnLButtonUp(flags, point);
}

BOOL CMyButton::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (!handCursor_) return CWnd::OnSetCursor(window, hitTest, message);
  ::SetCursor(handCursor_);
  return TRUE;
}
