// Default locale ids (from the environment, or set by a test) and the
// locale settings read from them.
#include "platform/locale_info.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/lasterror.h"
#include "platform/registry.h"
#include "machine/test_hooks.h"

namespace {

constexpr LCID kMaxLcid = 0xFFFFF;  // sort id and language id

std::atomic<LCID> userOverride{0};
std::atomic<LCID> systemOverride{0};

LCID fromEnvironment(const char* variable) {
  const char* v = std::getenv(variable);
  if (!v || !*v) return kLocaleEnglishUs;
  char* end = nullptr;
  const unsigned long id = std::strtoul(v, &end, 16);
  return (*end || id == 0 || id > kMaxLcid) ? kLocaleEnglishUs : static_cast<LCID>(id);
}

}  // namespace

WORD GetSystemDefaultLangID() { return static_cast<WORD>(GetSystemDefaultLCID() & 0xFFFF); }

LCID GetUserDefaultLCID() {
  const LCID id = userOverride.load();
  return id ? id : fromEnvironment("QV_USER_LCID");
}

LCID GetSystemDefaultLCID() {
  const LCID id = systemOverride.load();
  return id ? id : fromEnvironment("QV_SYSTEM_LCID");
}

namespace qv::platform::locale {
namespace {

void setDefaultLcids(LCID user, LCID system) {
  userOverride.store(user);
  systemOverride.store(system);
}

[[maybe_unused]] const bool hooked = (hooks::testHooks().setDefaultLcids = &setDefaultLcids, true);

}  // namespace
}  // namespace qv::platform::locale

// The country code of the default locales, a setting of the machine.
namespace {

constexpr WCHAR kInternationalKey[] = u"Control Panel\\International";
constexpr WCHAR kCountryValue[] = u"iCountry";
constexpr WCHAR kDefaultCountry[] = u"1";
// Longer settings are not country codes; they read as unreadable.
constexpr size_t kMaxCountryChars = 15;

// The setting's text, without its terminator.
bool countrySetting(std::array<WCHAR, kMaxCountryChars + 1>& text, size_t& length) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInternationalKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    length = std::size(kDefaultCountry) - 1;
    std::copy_n(kDefaultCountry, length, text.begin());
    return true;
  }
  DWORD type = 0;
  DWORD bytes = kMaxCountryChars * sizeof(WCHAR);
  const LONG rc = RegQueryValueExW(key, kCountryValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
  RegCloseKey(key);
  if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
    length = std::size(kDefaultCountry) - 1;
    std::copy_n(kDefaultCountry, length, text.begin());
    return true;
  }
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  length = bytes / sizeof(WCHAR);
  length = std::find(text.begin(), text.begin() + length, u'\0') - text.begin();
  return true;
}

}  // namespace

INT GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, INT chars) {
  if (chars < 0 || (chars > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool defaultLocale = locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
                             locale == GetUserDefaultLCID() || locale == GetSystemDefaultLCID();
  if (type != LOCALE_ICOUNTRY || !defaultLocale) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::array<WCHAR, kMaxCountryChars + 1> text{};
  size_t length = 0;
  if (!countrySetting(text, length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const INT needed = static_cast<INT>(length + 1);
  if (chars == 0) return needed;
  if (chars < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy_n(text.begin(), length, data);
  data[length] = 0;
  return needed;
}
