// Ordering supplies: the vendor's ordering address opened in the browser
// registered for web pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace qv::ui {

// The browser's open command with the address in place of its "%1" (the
// command cut at the first quoted "%1", else at the first %1, then a blank
// and the address). Nothing for an address that is not a plain http or
// https one: it goes to another program's command line, so quotes, blanks
// and control characters could add arguments of their own.
std::optional<std::u16string> orderCommandLine(std::u16string_view openCommand, std::u16string_view address);
bool isPlainWebAddress(std::u16string_view address);

// Opens the vendor ini's "ORDER_URL" for the printer; does nothing without
// one, without a registered browser or with an address that is not plain.
void OrderSupplies(LPCWSTR printer);

// Whether one of the known browsers is registered and its program exists.
BOOL BrowserInstalled();

}  // namespace qv::ui
