// The "tooltips_class32" class: a pop-up tip for tools (windows or areas of
// them); it shows a tool's text when mouse moves over the tool are relayed
// to it (TTM_RELAYEVENT), and hides when the mouse leaves or presses.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "machine/wide_text.h"
#include "platform/commctrl.h"
#include "platform/window.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr LONG kTipMargin = 3;
constexpr LONG kBelowCursor = 20;
constexpr size_t kMaxTipText = 1024;
inline LPSTR const kTextCallback = reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1));

std::u16string tipText(LPCSTR text) {
  if (!text || text == kTextCallback || (reinterpret_cast<uintptr_t>(text) >> 16) == 0) return {};
  size_t n = 0;
  while (n < kMaxTipText && text[n]) ++n;
  return ansi::widen(std::string_view(text, n));
}

struct Tool {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT flags = 0;
  RECT rect{};
  std::u16string text;
  bool askText = false;  // LPSTR_TEXTCALLBACK: the tool's window gives the text when it shows
};

// The tip's record: its tools and what it shows for.
struct Tips {
  std::mutex m;
  std::vector<Tool> tools;
  INT maxWidth = -1;
  bool active = true;
  HWND shownFor = nullptr;
};

// `f` on the record, the window left as it is: for changes the window's own
// change (which marks it) goes with.
template <class F>
auto withTips(HWND tip, F f) -> decltype(f(std::declval<Tips&>())) {
  const std::shared_ptr<Tips> r = win::recordOf<Tips>(tip);
  if (!r) return decltype(f(std::declval<Tips&>()))();
  std::lock_guard l(r->m);
  return f(*r);
}

bool sameTool(const Tool& t, const TOOLINFOA& info) { return t.window == info.hwnd && t.id == info.uId; }

// The tool under a relayed mouse message, or none.
const Tool* toolAt(const Tips& tip, const MSG& m) {
  const POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  for (const Tool& t : tip.tools) {
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == m.hwnd) return &t;
    } else if (t.window == m.hwnd && p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top && p.y < t.rect.bottom) {
      return &t;
    }
  }
  return nullptr;
}

void hide(HWND tip) {
  if (!inspect(tip, [](const win::Window* w) { return w->visible; })) return;
  withTips(tip, [](Tips& t) { t.shownFor = nullptr; });
  update(tip, [](win::Window* w) { return w->visible = false; });
}

void show(HWND tip, const std::u16string& text, HWND tool) {
  POINT at;
  GetCursorPos(&at);
  LOGFONTW font = gdi::guiFont();
  const LONG maxWidth = inspectRecord<Tips>(tip, [](const Tips& t) { return static_cast<LONG>(t.maxWidth); });
  // The tip's size: its text broken to the maximum width (none: one line).
  HDC measure = GetDC(nullptr);
  RECT r{0, 0, maxWidth > 0 ? maxWidth : 4096, 0};
  DrawTextW(measure, text.c_str(), static_cast<INT>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  ReleaseDC(nullptr, measure);
  (void)font;
  const RECT placed{at.x, at.y + kBelowCursor, at.x + r.right + 2 * kTipMargin, at.y + kBelowCursor + r.bottom + 2 * kTipMargin};
  const bool shownForTool = inspectRecord<Tips>(tip, [&](const Tips& t) { return t.shownFor == tool; });
  const bool shownSo = shownForTool && inspect(tip, [&](const win::Window* w) {
    return w->visible && w->text == text && w->rect.left == placed.left &&
           w->rect.top == placed.top && w->rect.right == placed.right && w->rect.bottom == placed.bottom;
  });
  if (shownSo) return;
  withTips(tip, [&](Tips& t) { t.shownFor = tool; });
  update(tip, [&](win::Window* w) {
    w->text = text;
    w->visible = true;
    w->exStyle |= WS_EX_TOPMOST;
    w->rect = placed;
    win::raise(w->handle);
    return 0;
  });
}

// The text of a callback tool, from its window (TTN_NEEDTEXTA).
std::u16string askedText(HWND tip, HWND window, UINT_PTR id, UINT flags) {
  NMTTDISPINFOA info{};
  info.hdr = {tip, id, TTN_NEEDTEXTA};
  info.uFlags = flags;
  SendMessageW(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
  info.szText[sizeof info.szText - 1] = 0;
  return tipText(info.lpszText && info.lpszText != kTextCallback ? info.lpszText : info.szText);
}

void relay(HWND tip, const MSG* m) {
  if (!m) return;
  std::u16string text;
  HWND tool = nullptr;
  UINT_PTR toolId = 0;
  UINT toolFlags = 0;
  bool active = false, over = false, ask = false;
  inspectRecord<Tips>(tip, [&](const Tips& w) {
    active = w.active;
    if (const Tool* t = toolAt(w, *m)) {
      over = true;
      text = t->text;
      tool = t->window;
      toolId = t->id;
      toolFlags = t->flags;
      ask = t->askText;
    }
    return 0;
  });
  if (m->message == WM_MOUSEMOVE && over && active && ask) text = askedText(tip, tool, toolId, toolFlags);
  const bool pressing = m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MOUSELEAVE;
  if (m->message == WM_MOUSEMOVE && over && active && !text.empty()) show(tip, text, tool);
  else if (pressing || (m->message == WM_MOUSEMOVE && !over)) hide(tip);
}

void paintTooltip(HWND tip) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  const ControlState s = stateOf(tip);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    fill(c, c.bounds, GetSysColor(COLOR_INFOBK));
    frame(c, c.bounds, GetSysColor(COLOR_INFOTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT r{kTipMargin, kTipMargin, s.width - kTipMargin, s.height - kTipMargin};
  DrawTextW(dc, s.text.c_str(), static_cast<INT>(s.text.size()), &r, DT_NOPREFIX | DT_WORDBREAK);
  EndPaint(tip, &ps);
}

}  // namespace

LRESULT tooltipProcedure(HWND tip, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Tips>(tip, message);
  switch (message) {
    case TTM_ADDTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!info) return FALSE;
      Tool t{info->hwnd, info->uId, info->uFlags, info->rect, tipText(info->lpszText), info->lpszText == kTextCallback};
      return updateRecord<Tips>(tip, [&](Tips& w) {
        std::erase_if(w.tools, [&](const Tool& k) { return sameTool(k, *info); });
        w.tools.push_back(std::move(t));
        return static_cast<LRESULT>(TRUE);
      });
    }
    case TTM_DELTOOLA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!info) return 0;
      updateRecord<Tips>(tip, [&](Tips& w) { std::erase_if(w.tools, [&](const Tool& k) { return sameTool(k, *info); }); });
      return 0;
    }
    case TTM_UPDATETIPTEXTA:
    case TTM_NEWTOOLRECTA: {
      const auto* info = reinterpret_cast<const TOOLINFOA*>(lParam);
      if (!info) return 0;
      // The text shown now changes with its tool's.
      std::optional<std::u16string> shown;
      updateRecord<Tips>(tip, [&](Tips& w) {
        for (Tool& k : w.tools)
          if (sameTool(k, *info)) {
            if (message == TTM_UPDATETIPTEXTA) {
              k.text = tipText(info->lpszText);
              k.askText = info->lpszText == kTextCallback;
              if (w.shownFor == k.window) shown = k.text;
            } else {
              k.rect = info->rect;
            }
          }
      });
      if (shown) update(tip, [&](win::Window* w) { return (w->text = *shown, 0); });
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* info = reinterpret_cast<TOOLINFOA*>(lParam);
      if (!info || !info->lpszText) return 0;
      const std::string text = inspectRecord<Tips>(tip, [&](const Tips& w) {
        for (const Tool& k : w.tools)
          if (sameTool(k, *info)) return ansi::narrow(k.text);
        return std::string();
      });
      const size_t n = std::min<size_t>(text.size(), wParam ? wParam - 1 : 79);
      text.copy(info->lpszText, n);
      info->lpszText[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT: return inspectRecord<Tips>(tip, [](const Tips& w) { return static_cast<LRESULT>(w.tools.size()); });
    case TTM_ACTIVATE:
      updateRecord<Tips>(tip, [&](Tips& w) { w.active = wParam != 0; });
      if (!wParam) update(tip, [](win::Window* w) { return w->visible = false; });
      return 0;
    case TTM_SETMAXTIPWIDTH:
      return updateRecord<Tips>(tip, [&](Tips& w) { return static_cast<LRESULT>(std::exchange(w.maxWidth, static_cast<INT>(lParam))); });
    case TTM_GETMAXTIPWIDTH: return inspectRecord<Tips>(tip, [](const Tips& w) { return static_cast<LRESULT>(w.maxWidth); });
    case TTM_POP: hide(tip); return 0;
    case TTM_SETDELAYTIME: return 0;
    case TTM_RELAYEVENT: relay(tip, reinterpret_cast<const MSG*>(lParam)); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: paintTooltip(tip); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(tip, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool tooltipRegistered = (win::registerBuiltIn(u"tooltips_class32", &tooltipProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
