#include "uiplugin/model_exports.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "drvcommon/spooler_info.h"
#include "platform/lasterror.h"
#include "platform/locale_info.h"

namespace qv::ui {
namespace {

// Country codes (LOCALE_ICOUNTRY) whose colour tables are those of region 2
// or 3; every other code takes region 1.
struct CodeRange {
  DWORD first, last;
};
constexpr CodeRange kRegion2[] = {
    {7, 7},     {20, 20},   {27, 27},   {30, 34},   {36, 36},   {39, 41},   {43, 49},   {61, 61},   {64, 64},
    {90, 90},   {92, 92},   {212, 213}, {216, 216}, {218, 218}, {254, 254}, {263, 263}, {298, 298}, {351, 355},
    {358, 359}, {370, 372}, {375, 375}, {380, 381}, {385, 386}, {389, 389}, {420, 421}, {673, 673}, {961, 968},
    {971, 974}, {981, 981},
};
constexpr CodeRange kRegion3[] = {{60, 60}, {62, 63}, {65, 66}, {81, 82}, {84, 84},
                                  {86, 86}, {91, 91}, {852, 852}, {886, 886}};

template <size_t N>
bool within(const CodeRange (&ranges)[N], DWORD code) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [&](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// Country codes have at most three digits; a longer text is not one.
constexpr size_t kMaxCountryDigits = 6;

}  // namespace

DWORD writeCommand(const PrinterCommand& command, BYTE* buffer) {
  if (buffer) std::copy_n(command.bytes.begin(), command.length, buffer);
  return command.length;
}

DWORD formFeedCommand(const UiRules& rules, BYTE* buffer) {
  if (!buffer && rules.formFeedSkipsNullBuffer) return rules.formFeed.length;
  return writeCommand(rules.formFeed, buffer);
}

int colourRegion(DWORD code) {
  if (within(kRegion2, code)) return 2;
  if (within(kRegion3, code)) return 3;
  return 1;
}

DWORD userCountryCode() {
  const INT length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
  if (length <= 0 || static_cast<size_t>(length) > kMaxCountryDigits + 1) return 0;
  std::array<WCHAR, kMaxCountryDigits + 1> text{};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text.data(), length) <= 0) return 0;
  DWORD code = 0;
  for (size_t i = 0; i < text.size() && text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    code = code * 10 + (text[i] - u'0');
  }
  return code;
}

BOOL colorDataPath(const UiRules& rules, char* out, size_t size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out[0] = '\0';
  std::array<WCHAR, MAX_PATH> dir{};
  if (!drv::GetDriverFilesDir(dir.data(), sizeof dir)) return FALSE;
  std::u16string path(dir.data());
  path += rules.prefix;
  path += u"clr";
  path += static_cast<char16_t>(u'0' + colourRegion(userCountryCode()));
  path += u".dll";
  if (path.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The ANSI code page: characters outside it become '?'.
  for (size_t i = 0; i < path.size(); ++i) out[i] = path[i] < 0x80 ? static_cast<char>(path[i]) : '?';
  out[path.size()] = '\0';
  return TRUE;
}

}  // namespace qv::ui
