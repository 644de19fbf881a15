// Default locale ids: from the environment, or set by a test.
#include "platform/locale_info.h"
#include "machine/test_hooks.h"

#include <atomic>
#include <cstdlib>
#include <string>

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
