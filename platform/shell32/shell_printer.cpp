// SHInvokePrinterCommand: the shell hands a printer's test page to the
// printer user interface.
#include "platform/shell_objects.h"

#include <string>

#include "platform/lasterror.h"
#include "machine/wide_text.h"
#include "platform/machine/wide.h"
#include "printui/test_page.h"

namespace {

std::string utf8(LPCWSTR text) { return text ? qv::platform::utf16ToUtf8(text).value_or("?") : "(null)"; }

}  // namespace

BOOL SHInvokePrinterCommandW(HWND, UINT action, LPCWSTR buffer1, LPCWSTR buffer2, BOOL modal) {
  BOOL ok = FALSE;
  if (action != PRINTACTION_TESTPAGE)
    SetLastError(ERROR_NOT_SUPPORTED);
  else
    ok = qv::platform::printui::printTestPage(buffer1 ? std::u16string_view(buffer1) : std::u16string_view());
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  qv::platform::printui::journal(
      "SHInvokePrinterCommand",
      std::to_string(action) + "|" + utf8(buffer1) + "|" + utf8(buffer2) + "|" + std::to_string(modal), ok, error);
  SetLastError(error);
  return ok;
}

BOOL SHInvokePrinterCommandA(HWND window, UINT action, LPCSTR buffer1, LPCSTR buffer2, BOOL modal) {
  const std::u16string first = buffer1 ? qv::platform::ansi::widen(buffer1) : std::u16string();
  const std::u16string second = buffer2 ? qv::platform::ansi::widen(buffer2) : std::u16string();
  return SHInvokePrinterCommandW(window, action, buffer1 ? first.c_str() : nullptr,
                                 buffer2 ? second.c_str() : nullptr, modal);
}
