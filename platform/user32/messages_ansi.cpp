// SendMessageA and PostMessageA over the wide forms.
#include <string>
#include <vector>

#include "machine/wide_text.h"
#include "platform/window.h"

namespace {

// Characters copied, without the terminator, as WM_GETTEXT answers.
LRESULT getTextA(HWND window, WPARAM bytes, LPSTR buffer) {
  if (bytes == 0 || buffer == nullptr) return 0;
  std::vector<char16_t> wide(bytes, u'\0');
  const LRESULT got = SendMessageW(window, WM_GETTEXT, bytes, reinterpret_cast<LPARAM>(wide.data()));
  const size_t n = got > 0 && static_cast<size_t>(got) < bytes ? static_cast<size_t>(got) : 0;
  const std::string narrow = qv::platform::ansi::narrow(std::u16string_view(wide.data(), n));
  narrow.copy(buffer, narrow.size());
  buffer[narrow.size()] = '\0';
  return static_cast<LRESULT>(narrow.size());
}

}  // namespace

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT && lParam != 0) {
    const std::u16string text = qv::platform::ansi::widen(reinterpret_cast<LPCSTR>(lParam));
    return SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (message == WM_GETTEXT) return getTextA(window, wParam, reinterpret_cast<LPSTR>(lParam));
  return SendMessageW(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}
