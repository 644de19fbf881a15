// The header band of the UI library's dialogs: a picture at the right on
// white, a bold title and plain lines, laid out from the dialog base units.
#include "uiplugin/dialog_paint.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/modules.h"

namespace qv::ui {
namespace {

constexpr double kLineHeightPerBaseY = 0.9;
constexpr double kTitleWidthPerBaseX = 0.8;
constexpr double kLineWidthPerBaseX = 0.7;
constexpr INT kTitleX = 24;
constexpr INT kTitleY = 7;
constexpr INT kLineX = 36;

using HeaderString = std::array<char16_t, kMaxHeaderChars + 1>;

struct Layout {
  LONG lineHeight;
  LONG titleWidth;
  LONG lineWidth;
  int64_t baseX;
  int64_t baseY;
};

Layout layoutNow() {
  const auto units = static_cast<uint32_t>(GetDialogBaseUnits());
  const int16_t baseX = static_cast<int16_t>(LOWORD(units));
  const int16_t baseY = static_cast<int16_t>(HIWORD(units));
  return {static_cast<LONG>(baseY * kLineHeightPerBaseY), static_cast<LONG>(baseX * kTitleWidthPerBaseX),
          static_cast<LONG>(baseX * kLineWidthPerBaseX), baseX, baseY};
}

// The picture fills a square of the item's height (for square base units)
// at its right; without sensible base units it takes the whole item.
LONG pictureLeft(const Layout& l, const RECT& item) {
  if (l.baseX <= 0) return 0;
  const int64_t left = item.right - (l.baseY * item.bottom) / (2 * l.baseX);
  return static_cast<LONG>(std::clamp<int64_t>(left, 0, item.right));
}

// The strings of a header list, one at a time, each at most
// kMaxHeaderChars long; the first is the title. No read passes the list's
// extent: a list that lacks its end stops there.
class HeaderEntries {
 public:
  HeaderEntries() = default;
  HeaderEntries(HMODULE module, HeaderIds ids) : module_(module), ids_(ids), idForm_(true) {}
  explicit HeaderEntries(std::u16string_view textForm) {
    // A text-form list without its marker holds nothing to draw.
    if (textForm.size() > kHeaderTextMarker.size() && textForm.starts_with(kHeaderTextMarker) &&
        textForm[kHeaderTextMarker.size()] == 0)
      text_ = textForm.substr(kHeaderTextMarker.size() + 1);
    else
      ended_ = true;
  }

  // False at the end of the list: for ids at id 0; for the text form at the
  // empty string after the title, or after a string that is cut by the
  // extent or runs past kMaxHeaderChars, since where the next one starts is
  // then unknown.
  bool next(HeaderString& out, size_t& length) {
    if (idForm_) {
      if (ids_.empty() || ids_.front() == 0) return false;
      const DWORD id = ids_.front();
      ids_ = ids_.subspan(1);
      const INT n = LoadStringW(module_, id, reinterpret_cast<LPWSTR>(out.data()), static_cast<INT>(out.size()));
      length = n > 0 ? static_cast<size_t>(n) : 0;
      return true;
    }
    if (ended_ || text_.empty()) return false;
    size_t n = 0;
    for (; n < kMaxHeaderChars && n < text_.size() && text_[n] != 0; ++n) out[n] = text_[n];
    length = n;
    if (n == 0 && !first_) return false;
    first_ = false;
    if (n < text_.size() && text_[n] == 0) text_.remove_prefix(n + 1);
    else ended_ = true;
    return true;
  }

 private:
  HMODULE module_ = nullptr;
  HeaderIds ids_;
  bool idForm_ = false;
  std::u16string_view text_;
  bool ended_ = false;
  bool first_ = true;
};

HFONT headerFont(LONG height, LONG width, LONG weight) {
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfWeight = weight;
  return CreateFontIndirectW(&font);
}

void drawPicture(HDC dc, const RECT& item, HBITMAP bitmap, LONG left) {
  BITMAP size{};
  GetObjectW(bitmap, sizeof size, &size);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, bitmap);
  StretchBlt(dc, left, item.top, item.right - left, item.bottom - item.top, source, 0, 0, size.bmWidth, size.bmHeight,
             SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
}

// Draws the entries after the title as lines, a new line at each line feed;
// stops where a line would start at or below the item's bottom.
void drawLines(HDC dc, const RECT& item, const Layout& l, HeaderEntries& entries) {
  HeaderString text{};
  size_t length = 0;
  LONG line = 1;
  auto lineTop = [&] { return kTitleY + line * l.lineHeight; };
  while (lineTop() < item.bottom && entries.next(text, length)) {
    size_t start = 0;
    for (;;) {
      size_t end = start;
      while (end < length && text[end] != u'\n') ++end;
      if (end > start) TextOutW(dc, kLineX, lineTop(), reinterpret_cast<LPCWSTR>(text.data() + start), static_cast<INT>(end - start));
      ++line;
      if (end == length) break;
      start = end + 1;
      if (lineTop() >= item.bottom) return;
    }
  }
}

}  // namespace

std::u16string headerTextList(std::u16string_view title, const std::vector<std::u16string>& lines) {
  std::u16string list(kHeaderTextMarker);
  list.push_back(0);
  list.append(title);
  list.push_back(0);
  for (const std::u16string& line : lines) {
    list.append(line);
    list.push_back(0);
  }
  list.push_back(0);
  return list;
}

namespace {

void paintHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, HeaderEntries entries) {
  if (!item || !item->hDC || bitmapId > 0xFFFF) return;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(bitmapId)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  const Layout l = layoutNow();
  const INT saved = SaveDC(dc);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  drawPicture(dc, r, bitmap, pictureLeft(l, r));
  DeleteObject(bitmap);

  HeaderString title{};
  size_t length = 0;
  if (entries.next(title, length)) {
    HFONT titleFont = headerFont(l.lineHeight, l.titleWidth, FW_BOLD);
    HFONT lineFont = headerFont(l.lineHeight, l.lineWidth, FW_NORMAL);
    SelectObject(dc, titleFont);
    SetBkColor(dc, RGB(255, 255, 255));
    if (length) TextOutW(dc, kTitleX, kTitleY, reinterpret_cast<LPCWSTR>(title.data()), static_cast<INT>(length));
    SelectObject(dc, lineFont);
    drawLines(dc, r, l, entries);
    RestoreDC(dc, saved);
    DeleteObject(titleFont);
    DeleteObject(lineFont);
    return;
  }
  RestoreDC(dc, saved);
}

}  // namespace

void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId) {
  paintHeader(module, item, bitmapId, HeaderEntries());
}

void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, HeaderIds ids) {
  paintHeader(module, item, bitmapId, HeaderEntries(module, ids));
}

void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, std::u16string_view textForm) {
  paintHeader(module, item, bitmapId, HeaderEntries(textForm));
}

}  // namespace qv::ui
