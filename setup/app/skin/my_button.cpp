#include "my_button.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/setup_globals.h"
#include "framework/win_app.h"

namespace {

constexpr UINT kHandCursorId = 131;
constexpr DWORD kHoverMilliseconds = 1;
constexpr DWORD kTooltipStyle = 0x80000081;  // pop-up, always tip, no prefix
constexpr LONG kTextMargin = 10;
// A tooltip line may take this share of the parent's width.
constexpr double kTooltipWidthShare = 0.7;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    const size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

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
  if (!fontGiven_) {
    CWnd* parent = GetParent();
    HFONT inherited = parent ? parent->GetFont() : nullptr;
    if (!inherited || GetObjectA(inherited, sizeof font_, &font_) != sizeof font_) return false;
  }
  if (given.lfFaceName[0]) std::memcpy(font_.lfFaceName, given.lfFaceName, sizeof font_.lfFaceName);
  font_.lfHeight = font_.lfHeight < 0 ? -given.lfHeight : given.lfHeight;
  font_.lfWidth = given.lfWidth;
  font_.lfWeight = given.lfWeight;
  font_.lfItalic = given.lfItalic;
  font_.lfUnderline = given.lfUnderline;
  HFONT created = CreateFontIndirectA(&font_);
  if (!created) return false;
  CWnd::SetFont(created, TRUE);
  if (configuredFont_) DeleteObject(configuredFont_);
  configuredFont_ = created;
  fontGiven_ = 1;
  Invalidate();
  return true;
}

bool CMyButton::SetToolTip(const char* text) {
  if (!text || !*text) return false;
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = m_hWnd;
  tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  tool.lpszText = const_cast<char*>(text);
  if (tooltip_) {
    ::SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    return true;
  }
  tooltip_ = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, kTooltipStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
  if (!tooltip_) return false;
  ::SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
  ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  RECT parent{};
  if (CWnd* p = GetParent()) p->GetWindowRect(&parent);
  ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0,
                 static_cast<LPARAM>((parent.right - parent.left) * kTooltipWidthShare));
  return true;
}

bool CMyButton::SizeToText() {
  const std::string text = text_.empty() ? GetWindowText() : text_;
  HDC dc = GetDC();
  if (!dc) return true;
  HGDIOBJ old = fontGiven_ && configuredFont_ ? SelectObject(dc, configuredFont_) : nullptr;
  SIZE size = {0, 0};
  for (const std::string& line : linesOf(text)) {
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<INT>(line.size()), &extent);
    size.cx = std::max(size.cx, extent.cx);
    size.cy += extent.cy;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(dc);
  size.cx += kTextMargin;
  POINT at = {x_, y_};
  if (x_ == -1 || y_ == -1) {
    RECT r;
    GetWindowRect(&r);
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&r);
    at = {r.left, r.top};
  }
  SetWindowPos(nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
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
