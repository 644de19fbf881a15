// The screen's metrics (its size is the display's), the fixed non-client
// metrics and the system colours.
#include <iterator>

#include "gdi32/gdi_objects.h"
#include "platform/window.h"
#include "user32/window_table.h"

namespace {

namespace gdi = qv::platform::gdi;
namespace win = qv::platform::win;

constexpr INT kScrollBarWidth = 17;
constexpr INT kIconSide = 32;
constexpr INT kSmallIconSide = 16;

// The colours of the system's classic scheme, by index.
constexpr COLORREF kSystemColours[] = {
    RGB(200, 200, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(40, 80, 150),    // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3-D dark shadow
    RGB(227, 227, 227),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(181, 181, 181),  // (unused index 25)
    RGB(0, 102, 204),    // hot-tracked item
};

}  // namespace

INT GetSystemMetrics(INT index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return gdi::screenSize().cx;
    case SM_CYSCREEN: return gdi::screenSize().cy;
    case SM_CYFULLSCREEN: return gdi::screenSize().cy - win::kCaptionHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBarWidth;
    case SM_CYCAPTION: return win::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return win::kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return win::kClientEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kIconSide;
    case SM_CXSMICON:
    case SM_CYSMICON: return kSmallIconSide;
    case SM_CYMENU: return 20;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

COLORREF GetSysColor(INT index) {
  if (index < 0 || static_cast<size_t>(index) >= std::size(kSystemColours)) return 0;
  return kSystemColours[index];
}

HBRUSH GetSysColorBrush(INT index) {
  if (index < 0 || static_cast<size_t>(index) >= std::size(kSystemColours)) return nullptr;
  return qv::platform::gdi::stockBrush(kSystemColours[index]);
}

