// UTF-16 (WCHAR) strings at the Linux file-system boundary, where names are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// Bytes that are not UTF-8 become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Nothing for an unpaired surrogate, which no file name can hold.
std::optional<std::string> utf16ToUtf8(std::u16string_view utf16);

}  // namespace qv::platform
