// How the system's controls look: the drawing the control classes share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "platform/window.h"

namespace qv::platform::controls {

inline constexpr COLORREF kFace = RGB(240, 240, 240);
inline constexpr COLORREF kEdge = RGB(100, 100, 100);
inline constexpr COLORREF kGreyText = RGB(150, 150, 150);

// Where a control paints: its context's picture, the control's rectangle on
// it, and the texts drawn (recorded in the picture's coordinates).
struct Canvas {
  std::shared_ptr<gdi::Surface> picture;
  RECT bounds{};  // the control's client area on the picture
  RECT clip{};
  std::vector<gdi::DrawnText>* texts = nullptr;
  INT controlId = 0;
  LOGFONTW font{};
  COLORREF textColour = RGB(0, 0, 0);
  bool valid = false;
};

// The canvas of a paint context for a window of the given client size.
Canvas canvasOf(HDC dc, LONG width, LONG height, HFONT font);

void fill(Canvas& c, RECT r, COLORREF colour);
void frame(Canvas& c, RECT r, COLORREF colour, LONG thickness = 1);
void text(Canvas& c, RECT clip, LONG x, LONG y, const std::u16string& t, COLORREF colour);

// A text field's box (edit, combo box): white, or the face colour when
// disabled, in a frame; one line of text centred upright, cut at textRight.
void fieldBox(Canvas& c, RECT box, LONG textRight, const std::u16string& shown, bool enabled);

// A label as the system shows it: "&x" shows x underlined, "&&" one "&".
struct Label {
  std::u16string shown;
  std::vector<size_t> marked;
};
Label labelOf(std::u16string_view text);
LONG textWidth(std::u16string_view t, const LOGFONTW& font);
LONG lineHeight(const LOGFONTW& font);
void labelLine(Canvas& c, RECT clip, LONG x, LONG y, const Label& l, size_t from, size_t to, COLORREF colour);
// Wrapped at word boundaries into the rectangle, a line per line feed at least.
void wrappedText(Canvas& c, RECT r, const Label& l, COLORREF colour, UINT align);
void disc(Canvas& c, double cx, double cy, double radius, COLORREF colour);
void arrow(Canvas& c, RECT box, bool up, COLORREF colour);
// Draws an icon or bitmap (cursor.h, gdi.h) with its top-left at (x, y).
void image(Canvas& c, HANDLE picture, LONG x, LONG y);
SIZE imageSize(HANDLE picture);

// The font a control measures its text with (the GUI font without one).
LOGFONTW fontOf(HFONT font);
// A vertical scroll bar drawn along the right edge of `box`: an up and a
// down arrow halves, as the "ScrollBar" class draws itself.
LONG scrollBarWidth();
void verticalScrollBar(Canvas& c, RECT box, bool enabled);

// The parent's colours for the control (WM_CTLCOLOR*): the text colour and
// background mode set on `dc`, and the brush (null or hollow: none).
HBRUSH askParentColours(HWND control, UINT message, HDC dc);
// Fills the canvas with the brush unless it is null or hollow.
void fillWithBrush(Canvas& c, HBRUSH brush);
// The same over a part of the canvas.
void fillWithBrush(Canvas& c, RECT r, HBRUSH brush);

}  // namespace qv::platform::controls
