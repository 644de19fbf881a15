// The "Edit" class: one line of text the user types, or (ES_MULTILINE)
// lines broken at the text's line feeds and wrapped at words, scrolled a
// line at a time. The text lives in the window; a program that asks for
// its local block (EM_GETHANDLE) gets it written there, one that hands the
// control a block (EM_SETHANDLE) gives it the block's text up to its NUL.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "machine/wide_text.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kTextInset = 3;

bool isMultiLine(const ControlState& s) { return (s.style & ES_MULTILINE) != 0; }

// The area the lines wrap in: inside the frame, left of the scroll bar.
LONG wrapWidth(const ControlState& s) {
  return s.width - 2 * kTextInset - ((s.style & WS_VSCROLL) ? scrollBarWidth() : 0);
}

// The lines as shown: a line per line feed (a carriage return before it is
// not shown), each wrapped at blanks when wider than `width`.
std::vector<std::u16string> wrapLines(const std::u16string& text, LONG width, const LOGFONTW& font) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    const bool last = end == std::u16string::npos;
    if (last) end = text.size();
    std::u16string paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.pop_back();
    while (width > 0 && textWidth(paragraph, font) > width) {
      // The longest run of whole words that fits; one long word is cut.
      size_t cut = 0;
      for (size_t at = paragraph.find(u' '); at != std::u16string::npos; at = paragraph.find(u' ', at + 1)) {
        if (textWidth(std::u16string_view(paragraph).substr(0, at), font) > width) break;
        cut = at + 1;
      }
      if (cut == 0) {
        cut = 1;
        while (cut < paragraph.size() && textWidth(std::u16string_view(paragraph).substr(0, cut + 1), font) <= width) ++cut;
      }
      lines.push_back(paragraph.substr(0, cut));
      paragraph.erase(0, cut);
    }
    lines.push_back(std::move(paragraph));
    if (last) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::u16string> linesOf(const ControlState& s) {
  if (!isMultiLine(s)) return {s.text};
  return wrapLines(s.text, wrapWidth(s), fontOf(s.font));
}

INT visibleLines(const ControlState& s) {
  return std::max<INT>(1, static_cast<INT>((s.height - 2 * kTextInset) / std::max<LONG>(1, lineHeight(fontOf(s.font)))));
}

// The edit's record; its text stays the window's.
struct Edit {
  std::mutex m;
  size_t textLimit = 0;  // 0: none
  // The text's moveable local block once a program asked for one
  // (EM_GETHANDLE, EM_SETHANDLE); freed with the control.
  HLOCAL textBlock = nullptr;
  INT topIndex = 0;  // the first line shown
  Edit() = default;
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;
  ~Edit() {
    if (textBlock) LocalFree(textBlock);
  }
};

INT topIndexOf(HWND edit) { return inspectRecord<Edit>(edit, [](const Edit& r) { return r.topIndex; }); }
bool ansiCreated(HWND edit) { return inspect(edit, [](const win::Window* w) { return w->ansiCreated; }); }

// Scrolls by `lines` within what the text has; returns whether it moved.
bool scrollBy(HWND edit, INT lines) {
  const ControlState s = stateOf(edit);
  const INT count = static_cast<INT>(linesOf(s).size());
  const INT last = std::max<INT>(0, count - visibleLines(s));
  const bool moved = updateRecord<Edit>(edit, [&](Edit& r) {
    const INT top = std::clamp(r.topIndex + lines, 0, last);
    return std::exchange(r.topIndex, top) != top;
  });
  if (moved) InvalidateRect(edit, nullptr, FALSE);
  return moved;
}

void paintEdit(HWND edit) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(edit, &ps);
  const ControlState s = stateOf(edit);
  // A read-only edit asks for the colours of a static, as the system's does.
  const bool readOnly = (s.style & ES_READONLY) != 0;
  HBRUSH brush = askParentColours(edit, readOnly && isMultiLine(s) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid && !isMultiLine(s)) {
    const std::u16string shown = (s.style & ES_PASSWORD) ? std::u16string(s.text.size(), u'*') : s.text;
    fieldBox(c, c.bounds, c.bounds.right - 1, shown, s.enabled);
  } else if (c.valid) {
    const RECT r = c.bounds;
    fill(c, r, readOnly ? kFace : RGB(255, 255, 255));
    fillWithBrush(c, brush);
    frame(c, r, kEdge);
    const LONG height = lineHeight(c.font);
    const std::vector<std::u16string> lines = linesOf(s);
    const RECT inside{r.left + 1, r.top + 1, r.right - 1 - ((s.style & WS_VSCROLL) ? scrollBarWidth() : 0), r.bottom - 1};
    LONG y = r.top + kTextInset;
    for (size_t k = static_cast<size_t>(std::max(0, topIndexOf(edit))); k < lines.size() && y < inside.bottom; ++k, y += height)
      text(c, inside, r.left + kTextInset, y, lines[k], s.enabled ? c.textColour : kGreyText);
    if (s.style & WS_VSCROLL) verticalScrollBar(c, {r.left, r.top + 1, r.right - 1, r.bottom - 1}, s.enabled);
  }
  EndPaint(edit, &ps);
}

// Keeps the text within the limit; true when it changed.
bool setText(HWND edit, std::u16string text) {
  const size_t limit = inspectRecord<Edit>(edit, [](const Edit& r) { return r.textLimit; });
  if (limit && text.size() > limit) text.resize(limit);
  return update(edit, [&](win::Window* w) {
    if (w->text == text) return false;
    w->text = std::move(text);
    return true;
  });
}

// The block holds the text in the creating call's form, NUL-terminated.
std::vector<uint8_t> blockBytes(const std::u16string& text, bool ansi) {
  std::vector<uint8_t> bytes;
  if (ansi) {
    const std::string narrow = ansi::narrow(text);
    bytes.assign(narrow.begin(), narrow.end());
    bytes.push_back(0);
  } else {
    bytes.resize((text.size() + 1) * sizeof(char16_t));
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
  }
  return bytes;
}

// The block's text up to its first NUL, never past its size.
std::u16string blockText(HLOCAL block, bool ansi) {
  const SIZE_T size = LocalSize(block);
  const auto* p = static_cast<const uint8_t*>(LocalLock(block));
  if (!p) return {};
  std::u16string text;
  if (ansi) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, size));
    text = ansi::widen(std::string_view(reinterpret_cast<const char*>(p), end ? static_cast<size_t>(end - p) : size));
  } else {
    for (size_t k = 0; k + 1 < size; k += 2) {
      char16_t c;
      std::memcpy(&c, p + k, sizeof c);
      if (!c) break;
      text.push_back(c);
    }
  }
  LocalUnlock(block);
  return text;
}

// The control's block with its text written in; null when out of memory.
HLOCAL currentBlock(HWND edit) {
  const std::u16string text = inspect(edit, [](const win::Window* w) { return w->text; });
  const std::vector<uint8_t> bytes = blockBytes(text, ansiCreated(edit));
  HLOCAL block = inspectRecord<Edit>(edit, [](const Edit& r) { return r.textBlock; });
  if (!block || LocalSize(block) < bytes.size()) {
    HLOCAL fresh = LocalAlloc(LMEM_MOVEABLE, bytes.size());
    if (!fresh) return nullptr;
    const bool kept = updateRecord<Edit>(edit, [&](Edit& r) {
      if (r.textBlock) LocalFree(r.textBlock);
      r.textBlock = fresh;
      return true;
    });
    // A window gone meanwhile keeps no block.
    if (!kept) {
      LocalFree(fresh);
      return nullptr;
    }
    block = fresh;
  }
  if (void* p = LocalLock(block)) {
    std::memcpy(p, bytes.data(), bytes.size());
    LocalUnlock(block);
  }
  return block;
}

LRESULT keyDown(HWND edit, WPARAM key) {
  const ControlState s = stateOf(edit);
  if (!isMultiLine(s)) return 0;
  const INT page = visibleLines(s);
  switch (key) {
    case VK_UP: scrollBy(edit, -1); break;
    case VK_DOWN: scrollBy(edit, 1); break;
    case VK_PRIOR: scrollBy(edit, -page); break;
    case VK_NEXT: scrollBy(edit, page); break;
    case VK_HOME: scrollBy(edit, -topIndexOf(edit)); break;
    case VK_END: scrollBy(edit, static_cast<INT>(linesOf(s).size())); break;
    default: break;
  }
  return 0;
}

LRESULT verticalScroll(HWND edit, WORD code) {
  const INT page = visibleLines(stateOf(edit));
  switch (code) {
    case SB_LINEUP: scrollBy(edit, -1); break;
    case SB_LINEDOWN: scrollBy(edit, 1); break;
    case SB_PAGEUP: scrollBy(edit, -page); break;
    case SB_PAGEDOWN: scrollBy(edit, page); break;
    case SB_TOP: scrollBy(edit, -topIndexOf(edit)); break;
    case SB_BOTTOM: scrollBy(edit, static_cast<INT>(linesOf(stateOf(edit)).size())); break;
    default: break;
  }
  return 0;
}

}  // namespace

LRESULT editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Edit>(edit, message);
  switch (message) {
    case WM_SETTEXT: {
      std::u16string t;
      if (lParam) t = reinterpret_cast<LPCWSTR>(lParam);
      setText(edit, std::move(t));
      updateRecord<Edit>(edit, [](Edit& r) { r.topIndex = 0; });
      notifyParent(edit, EN_CHANGE);
      return TRUE;
    }
    case EM_LIMITTEXT:
      updateRecord<Edit>(edit, [&](Edit& r) { r.textLimit = wParam; });
      return 0;
    case EM_SETSEL: return 0;
    case EM_GETHANDLE: return reinterpret_cast<LRESULT>(currentBlock(edit));
    case EM_SETHANDLE: {
      HLOCAL block = reinterpret_cast<HLOCAL>(wParam);
      if (!block || !LocalSize(block)) return 0;
      std::u16string text = blockText(block, ansiCreated(edit));
      // The program frees the block it had before; the control owns this one.
      updateRecord<Edit>(edit, [&](Edit& r) {
        r.textBlock = block;
        r.topIndex = 0;
      });
      update(edit, [&](win::Window* w) {
        w->text = std::move(text);
        return 0;
      });
      InvalidateRect(edit, nullptr, TRUE);
      return 0;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(linesOf(stateOf(edit)).size());
    case EM_GETFIRSTVISIBLELINE: return topIndexOf(edit);
    case EM_LINESCROLL:
      if (!isMultiLine(stateOf(edit))) return FALSE;
      scrollBy(edit, static_cast<INT>(lParam));
      return TRUE;
    case WM_VSCROLL: return verticalScroll(edit, LOWORD(wParam));
    case WM_KEYDOWN: return keyDown(edit, wParam);
    case WM_CHAR: {
      const ControlState s = stateOf(edit);
      if (!s.enabled || (s.style & ES_READONLY)) return 0;
      std::u16string t = s.text;
      const char16_t c = static_cast<char16_t>(wParam);
      if (c == u'\b') {
        if (t.empty()) return 0;
        t.pop_back();
      } else if (c >= 0x20) {
        if ((s.style & ES_NUMBER) && (c < u'0' || c > u'9')) {
          MessageBeep(MB_OK);
          return 0;
        }
        t += (s.style & ES_UPPERCASE) && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
      } else {
        return 0;
      }
      if (setText(edit, std::move(t))) notifyParent(edit, EN_CHANGE);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(edit);
      const ControlState s = stateOf(edit);
      // The scroll bar's arrows: the upper half scrolls up, the lower down.
      if (isMultiLine(s) && (s.style & WS_VSCROLL) && GET_X_LPARAM(lParam) >= s.width - scrollBarWidth())
        scrollBy(edit, GET_Y_LPARAM(lParam) < s.height / 2 ? -1 : 1);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(edit, nullptr, FALSE); return 0;
    case WM_PAINT: paintEdit(edit); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(edit, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool editRegistered = (win::registerBuiltIn(u"Edit", &editProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
