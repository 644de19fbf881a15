// Pictures of the program's windows as the dialog host takes them: by
// PrintWindow into a bitmap of its own, read back with GetDIBits, the texts
// drawn coming to the host as its driver's text output.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine/painting.h"
#include "platform/window.h"

namespace qv::platform::dialogs {

struct WindowPicture {
  LONG width = 0;
  LONG height = 0;
  std::vector<uint8_t> rgba;  // rows top first, four bytes a pixel
  std::vector<gdi::DrawnText> texts;
};

// A top-level window whole on the dialog face colour, with the texts it
// drew; none for a window that is gone.
std::optional<WindowPicture> printWindow(HWND window);
// The screen: the visible top-level windows from the bottom of the z-order
// up, on the desktop colour. Every top-level window's change is taken.
WindowPicture printScreen();
// PNG bytes of a picture (empty when it cannot be encoded).
std::vector<uint8_t> pngOf(const WindowPicture& picture);
// The host's driver hands on what PrintWindow drew as text into `dc`.
void textOut(HDC dc, const gdi::DrawnText& text);

}  // namespace qv::platform::dialogs
