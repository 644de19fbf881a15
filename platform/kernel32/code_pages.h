// The machine's ANSI code page (Windows-1252) for the A forms that convert
// and call their W forms.
#pragma once

#include <string>
#include <string_view>

namespace qv::platform::ansi {

std::u16string widenAcp(std::string_view text);

}  // namespace qv::platform::ansi
