// Formats from the script files, filled without printf.
#include "engine/config_format.h"

std::string FormatConfigured(std::string_view format, const std::string_view* arguments, size_t count,
                             size_t capacity) {
  std::string out;
  const std::string_view* next = arguments;
  const std::string_view* end = arguments + count;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      const char kind = format[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (kind == 's') {
        if (next != end) out.append(*next++);
        ++i;
        continue;
      }
    }
    out += c;
  }
  if (capacity && out.size() > capacity - 1) out.resize(capacity - 1);
  return out;
}
