// Fuzz target of the names the UI plug-in takes from the registry, which
// users may set: a stored OemInf value (the file the driver deletes) and
// store key names matched against a driver name. The first byte picks one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "uiplugin/events.h"
#include "uiplugin/oem_inf.h"

namespace {

bool hasSeparator(std::u16string_view s) { return s.find_first_of(u"\\/:") != std::u16string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::u16string text = qv::ui::storedText(data + 1, size - 1);
  QV_FUZZ_CHECK(text.find(u'\0') == std::u16string::npos && text.size() * 2 <= size - 1);
  if (data[0] % 2 == 0) {
    if (qv::ui::isPlainOemInfName(text)) QV_FUZZ_CHECK(!hasSeparator(text) && text.size() < 260);
    return 0;
  }
  // "driver|key": a store matches only as driver, blank, port without blanks.
  const size_t bar = text.find(u'|');
  if (bar == std::u16string::npos) return 0;
  const std::u16string driver = text.substr(0, bar), key = text.substr(bar + 1);
  if (qv::ui::isDriversStore(key, driver)) {
    QV_FUZZ_CHECK(key.size() > driver.size() + 1 && key.compare(0, driver.size(), driver) == 0);
    QV_FUZZ_CHECK(key.find(u' ', driver.size() + 1) == std::u16string::npos);
  }
  if (auto name = qv::ui::formatStoreName(driver, key)) QV_FUZZ_CHECK((name->size() + 1) * 2 <= 520);
  return 0;
}
