// PrintUIEntryW: the test page command of the printer user interface.
#include "platform/print_ui.h"

#include <optional>

#include "platform/lasterror.h"
#include "platform/shell_execute.h"
#include "platform/machine/wide.h"
#include "printui/test_page.h"

namespace {

namespace printui = qv::platform::printui;

// The printer of "/k /n<name>" (or "/n <name>"); nothing for any other line.
std::optional<std::string> testPagePrinter(const std::string& line) {
  const std::vector<std::string> args = qv::platform::shell::splitCommandLine(line);
  bool testPage = false;
  std::optional<std::string> printer;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "/k" && !testPage) {
      testPage = true;
    } else if (a.rfind("/n", 0) == 0 && !printer) {
      if (a.size() > 2) {
        printer = a.substr(2);
      } else if (i + 1 < args.size()) {
        printer = args[++i];
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!testPage || !printer || printer->empty()) return std::nullopt;
  return printer;
}

}  // namespace

DWORD PrintUIEntryW(HWND, HINSTANCE, LPCWSTR commandLine, INT) {
  const std::string line = commandLine ? qv::platform::utf16ToUtf8(commandLine).value_or("") : "";
  BOOL ok = FALSE;
  if (const auto printer = testPagePrinter(line))
    ok = printui::printTestPage(qv::platform::utf8ToUtf16(*printer));
  else
    SetLastError(ERROR_INVALID_PARAMETER);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  printui::journal("PrintUIEntryW", line, ok, error);
  SetLastError(error);
  return static_cast<DWORD>(ok);
}
