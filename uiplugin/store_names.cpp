#include <algorithm>

#include "drvcommon/printer_store.h"
#include "uiplugin/events.h"

namespace qv::ui {

std::optional<std::u16string> formatStoreName(std::u16string_view driver, std::u16string_view port) {
  // The name lives in a printer-data value of kFriendlyNameBytes, terminator included.
  const size_t chars = driver.size() + 1 + port.size();
  if (driver.empty() || (chars + 1) * sizeof(WCHAR) > drv::kFriendlyNameBytes) return std::nullopt;
  std::u16string name(driver);
  name += u' ';
  name += port;
  return name;
}

bool isDriversStore(std::u16string_view keyName, std::u16string_view driver) {
  if (driver.empty() || keyName.size() < driver.size() + 2) return false;
  if (keyName.substr(0, driver.size()) != driver || keyName[driver.size()] != u' ') return false;
  const std::u16string_view port = keyName.substr(driver.size() + 1);
  return std::find(port.begin(), port.end(), u' ') == port.end();
}

}  // namespace qv::ui
