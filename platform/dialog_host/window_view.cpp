// The host's view of windows, by their public calls and messages.
#include "dialog_host/window_view.h"

#include <algorithm>

namespace qv::platform::dialogs {
namespace {

// Longer class names are no class the host knows.
constexpr INT kClassNameUnits = 256;

}  // namespace

std::u16string windowClass(HWND window) {
  WCHAR buffer[kClassNameUnits];
  const INT n = GetClassNameW(window, buffer, kClassNameUnits);
  return std::u16string(buffer, static_cast<size_t>(std::clamp<INT>(n, 0, kClassNameUnits - 1)));
}

std::u16string windowText(HWND window) {
  const INT length = std::max<INT>(0, GetWindowTextLengthW(window));
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const INT got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp<INT>(got, 0, length)));
  return text;
}

INT windowId(HWND window) { return static_cast<INT>(GetWindowLongPtrW(window, GWLP_ID)); }

DWORD windowStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

bool showsItself(HWND window) { return (windowStyle(window) & WS_VISIBLE) != 0; }

bool isDialog(HWND window) { return windowClass(window) == u"#32770"; }

RECT rectInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  if (windowStyle(window) & WS_CHILD) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<HWND> childrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

std::vector<HWND> topLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

}  // namespace qv::platform::dialogs
