// The test page of a printer, queued by the framework host, and the journal
// of the calls that ask for one.
#pragma once

#include <string>
#include <string_view>

#include "platform/print_ui.h"

namespace qv::platform::printui {

// TRUE once the page is queued; FALSE with ERROR_INVALID_PRINTER_NAME for an
// unknown printer, else ERROR_GEN_FAILURE.
BOOL printTestPage(std::u16string_view printer);

void journal(std::string_view function, std::string_view arguments, int64_t result, DWORD error);

}  // namespace qv::platform::printui
