// Formats whose text comes from the script files (messages, page texts,
// file-name patterns). Such a text is outside input: it must never decide
// how many arguments are read or where they are written, so it is not
// handed to printf.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The format with the k-th "%s" replaced by the k-th argument (an empty text
// once the arguments run out), "%%" by "%", and every other '%' kept as it
// stands; cut to `capacity` − 1 bytes, the size of the buffer it replaces
// (0: no cut).
std::string FormatConfigured(std::string_view format, const std::string_view* arguments, size_t count,
                             size_t capacity = 0);
inline std::string FormatConfigured(std::string_view format, std::initializer_list<std::string_view> arguments,
                                    size_t capacity = 0) {
  return FormatConfigured(format, arguments.begin(), arguments.size(), capacity);
}
