#include "skin_text.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    const size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

SIZE MeasureLines(HDC dc, const std::string& text) {
  SIZE size = {0, 0};
  for (const std::string& line : SplitLines(text)) {
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<INT>(line.size()), &extent);
    size.cx = std::max(size.cx, extent.cx);
    size.cy += extent.cy;
  }
  return size;
}

void ResizeAt(CWnd& control, LONG x, LONG y, SIZE size) {
  POINT at = {x, y};
  if (x == -1 || y == -1) {
    RECT r;
    control.GetWindowRect(&r);
    if (CWnd* parent = control.GetParent()) parent->ScreenToClient(&r);
    at = {r.left, r.top};
  }
  control.SetWindowPos(nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool MergeSkinFont(LOGFONTA& font, bool haveFont, CWnd* parent, const LOGFONTA& given) {
  if (!haveFont) {
    HFONT inherited = parent ? parent->GetFont() : nullptr;
    if (!inherited || GetObjectA(inherited, sizeof font, &font) != sizeof font) return false;
  }
  if (given.lfFaceName[0]) std::memcpy(font.lfFaceName, given.lfFaceName, sizeof font.lfFaceName);
  font.lfHeight = font.lfHeight < 0 ? -given.lfHeight : given.lfHeight;
  font.lfWidth = given.lfWidth;
  font.lfWeight = given.lfWeight;
  font.lfItalic = given.lfItalic;
  font.lfUnderline = given.lfUnderline;
  return true;
}

HFONT CreatePlainGuiFont() {
  LOGFONTA font{};
  if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return nullptr;
  font.lfWeight = FW_NORMAL;
  return CreateFontIndirectA(&font);
}
