// DrawText: text laid out in a rectangle, in lines, words and prefixes, over
// the contexts and fonts of gdi32.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "machine/wide_text.h"
#include "platform/lasterror.h"

namespace {

// Text is laid out here and drawn through gdi32's contexts and fonts.
using namespace qv::platform::gdi;

constexpr size_t kMaxDrawnText = 65536;

struct Line {
  std::u16string text;
  std::vector<size_t> underlined;  // positions in text
};

// "&x" underlines x, "&&" is one "&".
Line withoutPrefixes(std::u16string_view t, bool prefixes) {
  Line l;
  if (!prefixes) {
    l.text = t;
    return l;
  }
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != u'&') {
      l.text += t[i];
      continue;
    }
    if (++i == t.size()) break;
    if (t[i] != u'&') l.underlined.push_back(l.text.size());
    l.text += t[i];
  }
  return l;
}

LONG widthOf(std::u16string_view t, const LOGFONTW& f) { return drawText(nullptr, {}, 0, 0, t, f, 0, nullptr).cx; }

// Breaks a paragraph at blanks so each line fits `width`; a word wider than
// the width stays whole on its own line.
std::vector<std::u16string> wrap(const std::u16string& paragraph, LONG width, const LOGFONTW& f) {
  std::vector<std::u16string> out;
  size_t at = 0;
  if (paragraph.empty()) return {u""};
  while (at < paragraph.size()) {
    size_t end = paragraph.size();
    if (widthOf(std::u16string_view(paragraph).substr(at), f) > width) {
      size_t fit = at;
      size_t next = paragraph.find(u' ', at);
      while (next != std::u16string::npos && widthOf(std::u16string_view(paragraph).substr(at, next - at), f) <= width) {
        fit = next;
        next = paragraph.find(u' ', next + 1);
      }
      if (next == std::u16string::npos && widthOf(std::u16string_view(paragraph).substr(at), f) <= width) fit = paragraph.size();
      end = fit > at ? fit : (paragraph.find(u' ', at) == std::u16string::npos ? paragraph.size() : paragraph.find(u' ', at));
    }
    out.push_back(paragraph.substr(at, end - at));
    at = end;
    while (at < paragraph.size() && paragraph[at] == u' ') ++at;
  }
  return out;
}

std::u16string withEllipsis(const std::u16string& line, LONG width, const LOGFONTW& f) {
  if (widthOf(line, f) <= width) return line;
  std::u16string cut = line;
  while (!cut.empty() && widthOf(cut + u"...", f) > width) cut.pop_back();
  return cut + u"...";
}

INT drawTextIn(HDC handle, std::u16string_view text, LPRECT rect, UINT format) {
  std::lock_guard l(lock());
  Dc* dc = context(handle);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const LOGFONTW font = fontOf(dc);
  const LONG lineHeight = drawText(nullptr, {}, 0, 0, u"Ag", font, 0, nullptr).cy;
  const LONG width = rect->right - rect->left;
  std::vector<Line> lines;
  std::u16string all(text);
  if (format & DT_SINGLELINE) {
    std::replace(all.begin(), all.end(), u'\n', u' ');
    std::erase(all, u'\r');
  }
  size_t start = 0;
  for (;;) {
    size_t nl = (format & DT_SINGLELINE) ? std::u16string::npos : all.find(u'\n', start);
    std::u16string paragraph = all.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.pop_back();
    const Line shown = withoutPrefixes(paragraph, !(format & DT_NOPREFIX));
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      // Prefix marks are kept only on unwrapped lines.
      for (auto& piece : wrap(shown.text, width, font)) lines.push_back({piece, {}});
      if (!shown.underlined.empty() && !lines.empty() && lines.back().text == shown.text) lines.back().underlined = shown.underlined;
    } else {
      lines.push_back(shown);
    }
    if (nl == std::u16string::npos) break;
    start = nl + 1;
  }
  if (format & DT_END_ELLIPSIS)
    for (Line& line : lines)
      if (widthOf(line.text, font) > width) {
        line.text = withEllipsis(line.text, width, font);
        line.underlined.clear();
      }
  LONG widest = 0;
  for (const Line& line : lines) widest = std::max(widest, widthOf(line.text, font));
  const LONG height = static_cast<LONG>(lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  Surface* s = surfaceOf(dc);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  RECT clip = clipFor(dc, s);
  if (!(format & DT_NOCLIP)) {
    clip.left = std::max(clip.left, dc->origin.x + rect->left);
    clip.top = std::max(clip.top, dc->origin.y + rect->top);
    clip.right = std::min(clip.right, dc->origin.x + rect->right);
    clip.bottom = std::min(clip.bottom, dc->origin.y + rect->bottom);
  }
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  const COLORREF* background = dc->state.backgroundMode == OPAQUE ? &dc->state.background : nullptr;
  for (const Line& line : lines) {
    const LONG w = widthOf(line.text, font);
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    drawText(s, clip, dc->origin.x + x, dc->origin.y + y, line.text, font, dc->state.text, background);
    const LONG underline = y + fontAscent(font) + 1;
    for (size_t m : line.underlined) {
      const LONG left = x + widthOf(std::u16string_view(line.text).substr(0, m), font);
      const LONG right = x + widthOf(std::u16string_view(line.text).substr(0, m + 1), font);
      fillArea(*s, clip, {dc->origin.x + left, dc->origin.y + underline, dc->origin.x + right, dc->origin.y + underline + 1},
             pixelOf(dc->state.text));
    }
    if (!line.text.empty()) recordText(dc, line.text, x, y, font);
    y += lineHeight;
  }
  return height;
}

}  // namespace

INT DrawTextW(HDC dc, LPCWSTR text, INT length, LPRECT rect, UINT format) {
  if (!text || !rect || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t n = length == -1 ? qv::platform::wide::boundedLength(text, kMaxDrawnText)
                                : std::min<size_t>(static_cast<size_t>(length), kMaxDrawnText);
  return drawTextIn(dc, std::u16string_view(text, n), rect, format);
}

INT DrawTextA(HDC dc, LPCSTR text, INT length, LPRECT rect, UINT format) {
  if (!text || !rect || length < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (length == -1)
    while (n < kMaxDrawnText && text[n]) ++n;
  else
    n = std::min<size_t>(static_cast<size_t>(length), kMaxDrawnText);
  const std::u16string w = qv::platform::ansi::widen(std::string_view(text, n));
  return DrawTextW(dc, w.c_str(), static_cast<INT>(w.size()), rect, format);
}
