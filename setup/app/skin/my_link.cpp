#include "my_link.h"

#include <algorithm>

#include "engine/external_fnt.h"
#include "engine/setup_globals.h"
#include "framework/win_app.h"
#include "my_button.h"
#include "skin_bitmap.h"
#include "engine/wizard_messages.h"
#include "skin_text.h"

namespace {

constexpr UINT kLinkHandCursorId = 131;
constexpr DWORD kLinkHoverMilliseconds = 1;

HMODULE resourceLibrary() { return GetExternalFnt().module(CExternalFnt::kResource); }

}  // namespace

BEGIN_MESSAGE_MAP(CMyLink, CMyStatic)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_MESSAGE(WM_SETFOCUS, &CMyLink::OnFocusIn)
  ON_MESSAGE(WM_KILLFOCUS, &CMyLink::OnFocusOut)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMyLink::CMyLink() {
  hoverColor_ = RGB(255, 0, 0);
  textColor_ = RGB(0, 0, 255);
}

CMyLink::~CMyLink() {
  if (m_hWnd) DestroyWindow();
}

// Mouse messages reach a static only with the notify style.
void CMyLink::prepare() {
  ModifyStyle(0, SS_NOTIFY);
  if (!handCursor_) handCursor_ = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kLinkHandCursorId));
}

void CMyLink::PreSubclassWindow() {
  prepare();
  CMyStatic::PreSubclassWindow();
}

int CMyLink::OnCreate(CREATESTRUCTA* cs) {
  const int result = CWnd::OnCreate(cs);
  prepare();
  return result;
}

void CMyLink::OnDestroy() {
  if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
  tooltip_ = nullptr;
  CWnd::OnDestroy();
}

bool CMyLink::SetToolTip(const char* text) { return SetSkinToolTip(*this, tooltip_, text); }

bool CMyLink::SetBitmaps(const char* off, const char* on, const char* clicked, COLORREF transparent) {
  useBitmap_ = 1;
  if (off && *off && on && *on) {
    offBitmap_ = off;
    onBitmap_ = on;
    clickedBitmap_ = clicked && *clicked ? clicked : off;
  }
  transparent_ = transparent;
  return true;
}

const std::string& CMyLink::CurrentBitmap() const {
  if (hot_ && pressed_) return clickedBitmap_;
  return hot_ ? onBitmap_ : offBitmap_;
}

COLORREF CMyLink::CurrentTextColor() const {
  if (unsupported_) return disabledColor_;
  return hot_ ? hoverColor_ : textColor_;
}

bool CMyLink::iconSize(SIZE* size) {
  *size = {0, 0};
  if (!useBitmap_) return false;
  CSkinBitmap off;
  if (!LoadSkinBitmap(off, offBitmap_.c_str(), resourceLibrary())) {
    useBitmap_ = 0;
    return false;
  }
  *size = {off.width(), off.height()};
  return true;
}

bool CMyLink::SizeToContent() {
  const std::string text = shownText();
  const SIZE textSize = text.empty() ? SIZE{0, 0} : MeasureText(text.c_str(), nullptr);
  SIZE icon{};
  const bool withIcon = iconSize(&icon);
  SIZE size = textSize;
  if (withIcon && !text.empty())
    size = {textSize.cx + icon.cx + kLinkIconGap, std::max(textSize.cy, icon.cy)};
  else if (withIcon)
    size = icon;
  ResizeAt(*this, x_, y_, size);
  sized_ = 1;
  return true;
}

void CMyLink::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  SIZE icon{};
  const bool withIcon = iconSize(&icon);
  if (withIcon) {
    const RECT at = {client.left, client.top + (client.bottom - client.top - icon.cy) / 2, client.right, client.bottom};
    DrawTransparentBitmap(CurrentBitmap().c_str(), dc, at, transparent_, resourceLibrary());
  }
  const std::string text = shownText();
  if (!text.empty()) {
    HGDIOBJ old =
        SelectObject(dc, fontGiven_ && ownFont_ ? static_cast<HGDIOBJ>(ownFont_) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, CurrentTextColor());
    RECT r = client;
    if (withIcon) {
      RECT within = client;
      within.left += icon.cx + kLinkIconGap;
      const SIZE size = MeasureText(text.c_str(), &within);
      r.left = client.left + icon.cx + kLinkIconGap;
      r.top = client.top + (client.bottom - client.top - size.cy) / 2;
      if (sized_) {
        r.right = r.left + size.cx;
        r.bottom = r.top + size.cy;
      }
    }
    DrawTextA(dc, text.c_str(), -1, &r, DT_WORDBREAK);
    SelectObject(dc, old);
  }
  EndPaint(m_hWnd, &paint);
}

void CMyLink::postCommand() {
  if (record_ && record_->command) PostCommandStruct(record_->command.get(), WM_USER_COMMAND);
}

BOOL CMyLink::PreTranslateMessage(MSG* msg) {
  if (tooltip_) ::SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) postCommand();
  return CMyStatic::PreTranslateMessage(msg);
}

void CMyLink::OnLButtonDown(UINT, POINT) {
  pressed_ = 1;
  Invalidate();
}

// An unsupported link still posts: only its looks say it is unsupported.
void CMyLink::OnLButtonUp(UINT, POINT) {
  pressed_ = 0;
  postCommand();
  Invalidate();
}

BOOL CMyLink::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (unsupported_ || !handCursor_) return CWnd::OnSetCursor(window, hitTest, message);
  ::SetCursor(handCursor_);
  return TRUE;
}

void CMyLink::OnMouseMove(UINT flags, POINT point) {
  if (!unsupported_ && !tracking_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = kLinkHoverMilliseconds;
    TrackMouseEvent(&track);
  }
  CWnd::OnMouseMove(flags, point);
}

void CMyLink::OnMouseHover(UINT, POINT) {
  hot_ = 1;
  tracking_ = 1;
  if (!script_.empty() && owner_) owner_->SendMessage(WM_USER_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(script_.c_str()));
  Invalidate();
  SetFocus();
}

void CMyLink::OnMouseLeave() {
  tracking_ = 0;
  hot_ = 0;
  if (!script_.empty() && owner_) owner_->SendMessage(WM_USER_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(""));
  pressed_ = 0;
  Invalidate();
}

LRESULT CMyLink::OnFocusIn(WPARAM, LPARAM) {
  hot_ = 1;
  Invalidate();
  return 0;
}

LRESULT CMyLink::OnFocusOut(WPARAM, LPARAM) {
  hot_ = 0;
  Invalidate();
  return 0;
}
