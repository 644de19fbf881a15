#include "my_progress.h"

#include <algorithm>
#include <string>

namespace {

void fill(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void textClipped(HDC dc, const RECT& client, const RECT& clip, const std::string& text, COLORREF colour) {
  if (clip.right <= clip.left) return;
  const INT saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  SetTextColor(dc, colour);
  RECT r = client;
  DrawTextA(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RestoreDC(dc, saved);
}

}  // namespace

void PaintProgress(HDC dc, const RECT& client, int low, int high, int position) {
  const double fraction =
      high > low ? std::clamp(static_cast<double>(position - low) / (static_cast<double>(high) - low), 0.0, 1.0) : 0.0;
  const LONG filled = static_cast<LONG>((client.right - client.left) * fraction);
  const RECT bar = {client.left, client.top, client.left + filled, client.bottom};
  const RECT rest = {client.left + filled, client.top, client.right, client.bottom};
  const COLORREF barColour = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF backColour = GetSysColor(COLOR_WINDOW);
  fill(dc, bar, barColour);
  fill(dc, rest, backColour);
  const std::string text = std::to_string(static_cast<int>(fraction * 100)) + "%";
  const INT mode = SetBkMode(dc, TRANSPARENT);
  textClipped(dc, client, bar, text, backColour);
  textClipped(dc, client, rest, text, barColour);
  SetBkMode(dc, mode);
}

BEGIN_MESSAGE_MAP(CMyProgressCtrl, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CMyProgressCtrl::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  const int low = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE, 0));
  const int high = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE, 0));
  PaintProgress(dc, client, low, high, static_cast<int>(SendMessage(PBM_GETPOS, 0, 0)));
  EndPaint(m_hWnd, &paint);
}

// The paint covers everything.
BOOL CMyProgressCtrl::OnEraseBkgnd(HDC) { return TRUE; }
