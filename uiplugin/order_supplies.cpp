#include "order_supplies.h"

#include <array>

#include "drvcommon/oem_ini.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/window.h"

namespace qv::ui {
namespace {

constexpr size_t kMaxCommandChars = 260;
constexpr size_t kMaxAddressChars = 260;
constexpr DWORD kMaxBrowserCommandBytes = 200;
constexpr size_t kMaxBrowserKeyChars = 100;
constexpr std::u16string_view kQuotedArgument = u"\"%1\"";
constexpr std::u16string_view kArgument = u"%1";
const char16_t* const kKnownBrowsers[] = {u"NETSCAPE.EXE", u"IEXPLORE.EXE"};

bool startsWithIgnoreCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The default value of a classes key, as text of at most `maxBytes`.
std::optional<std::u16string> classesDefault(const std::u16string& key, DWORD maxBytes) {
  HKEY open = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &open) != ERROR_SUCCESS) return std::nullopt;
  std::u16string value(maxBytes / sizeof(WCHAR) + 1, u'\0');
  DWORD type = 0;
  DWORD size = maxBytes;
  const LONG rc = RegQueryValueExW(open, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size);
  RegCloseKey(open);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  value.resize(size / sizeof(WCHAR));
  while (!value.empty() && value.back() == u'\0') value.pop_back();
  if (value.empty()) return std::nullopt;
  return value;
}

// The program of a command line (quoted or up to the first blank) and
// what follows it.
std::pair<std::u16string, std::u16string> splitProgram(std::u16string_view line) {
  size_t start = line.find_first_not_of(u' ');
  if (start == std::u16string_view::npos) return {};
  size_t end = 0;
  std::u16string program;
  if (line[start] == u'"') {
    end = line.find(u'"', start + 1);
    if (end == std::u16string_view::npos) end = line.size();
    program = line.substr(start + 1, end - start - 1);
    if (end < line.size()) ++end;
  } else {
    end = line.find(u' ', start);
    if (end == std::u16string_view::npos) end = line.size();
    program = line.substr(start, end - start);
  }
  std::u16string_view rest = line.substr(end);
  const size_t first = rest.find_first_not_of(u' ');
  return {program, first == std::u16string_view::npos ? std::u16string() : std::u16string(rest.substr(first))};
}

// Starts the browser's command line as a process of its own, in a new
// process group with normal priority and its window shown; nothing waits
// for it and a failure is not reported.
void startBrowser(std::u16string commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(SW_SHOWNORMAL);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started))
    return;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace

bool isPlainWebAddress(std::u16string_view address) {
  size_t scheme = 0;
  if (startsWithIgnoreCase(address, u"https://")) scheme = 8;
  else if (startsWithIgnoreCase(address, u"http://")) scheme = 7;
  if (scheme == 0 || address.size() == scheme || address.size() > kMaxAddressChars) return false;
  for (char16_t c : address)
    if (c <= u' ' || c == 0x7F || c == u'"') return false;
  return true;
}

std::optional<std::u16string> orderCommandLine(std::u16string_view openCommand, std::u16string_view address) {
  if (!isPlainWebAddress(address)) return std::nullopt;
  std::u16string line(openCommand);
  size_t cut = line.find(kQuotedArgument);
  if (cut == std::u16string::npos) cut = line.find(kArgument);
  if (cut != std::u16string::npos) line.resize(cut);
  line += u' ';
  line += address;
  return line;
}

void OrderSupplies(LPCWSTR printer) {
  if (!printer) return;
  std::array<WCHAR, kMaxAddressChars + 1> address{};
  if (drv::GetOEMIniString(printer, u"ORDER_URL", address.data(), static_cast<DWORD>(address.size())) == 0) return;
  constexpr DWORD kMaxValueBytes = kMaxCommandChars * sizeof(WCHAR);
  const auto pageClass = classesDefault(u".htm", kMaxValueBytes);
  if (!pageClass) return;
  const auto command = classesDefault(*pageClass + u"\\shell\\open\\command", kMaxValueBytes);
  if (!command) return;
  if (auto line = orderCommandLine(*command, address.data())) startBrowser(std::move(*line));
}

BOOL BrowserInstalled() {
  for (const char16_t* name : kKnownBrowsers) {
    const std::u16string key = u"Applications\\" + std::u16string(name) + u"\\shell\\Open\\command";
    if (key.size() > kMaxBrowserKeyChars) continue;
    const auto command = classesDefault(key, kMaxBrowserCommandBytes);
    if (!command) continue;
    const std::u16string program = splitProgram(*command).first;
    if (!program.empty() && GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES) return TRUE;
  }
  return FALSE;
}

}  // namespace qv::ui
