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

// A string id list begins with a 32-bit id below 65536, whose second
// 16-bit half is 0: it differs from the marker by its second character at
// the latest, so the test reads nothing beyond the list's first entry.
bool isTextForm(const void* texts) {
  const auto* s = static_cast<const char16_t*>(texts);
  for (size_t i = 0; i < kHeaderTextMarker.size(); ++i)
    if (s[i] != kHeaderTextMarker[i]) return false;
  return s[kHeaderTextMarker.size()] == 0;
}

// The strings of a header list, one at a time, each at most
// kMaxHeaderChars long; the first is the title.
class HeaderEntries {
 public:
  HeaderEntries(HMODULE module, const void* texts) : module_(module) {
    if (!texts) return;
    if (isTextForm(texts)) text_ = static_cast<const char16_t*>(texts) + kHeaderTextMarker.size() + 1;
    else ids_ = static_cast<const DWORD*>(texts);
  }

  // False at the end of the list. The id form ends at id 0; the text form
  // at the empty string after the title, or after a string that runs past
  // kMaxHeaderChars, since where the next one starts is then unknown.
  bool next(HeaderString& out, size_t& length) {
    if (ids_) {
      const DWORD id = *ids_;
      if (id == 0) return false;
      ++ids_;
      const INT n = LoadStringW(module_, id, reinterpret_cast<LPWSTR>(out.data()), static_cast<INT>(out.size()));
      length = n > 0 ? static_cast<size_t>(n) : 0;
      return true;
    }
    if (!text_) return false;
    size_t n = 0;
    while (n < kMaxHeaderChars && text_[n] != 0) out[n] = text_[n], ++n;
    length = n;
    if (n == 0 && !first_) return false;
    first_ = false;
    text_ = text_[n] == 0 ? text_ + n + 1 : nullptr;
    return true;
  }

 private:
  HMODULE module_;
  const DWORD* ids_ = nullptr;
  const char16_t* text_ = nullptr;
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

void paintDialogHeader(HMODULE module, const DRAWITEMSTRUCT* item, UINT bitmapId, const void* texts) {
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

  HeaderEntries entries(module, texts);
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

}  // namespace qv::ui
