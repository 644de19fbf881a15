// MultiByteToWideChar over the machine's one ANSI code page, Windows-1252.
#include "platform/locale_info.h"

#include <cstring>
#include <string>

#include "machine/wide_text.h"
#include "platform/lasterror.h"

namespace {

INT failConversion(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

INT MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, INT bytes, LPWSTR out, INT chars) {
  if (codePage != CP_ACP && codePage != kCodePageWestern) return failConversion(ERROR_INVALID_PARAMETER);
  if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) return failConversion(ERROR_INVALID_FLAGS);
  if (!text || bytes == 0 || bytes < -1 || chars < 0 || (chars > 0 && !out)) return failConversion(ERROR_INVALID_PARAMETER);
  // Every byte is one character in this code page.
  const size_t count = bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes);
  if (count > static_cast<size_t>(INT32_MAX)) return failConversion(ERROR_INVALID_PARAMETER);
  if (chars == 0) return static_cast<INT>(count);
  if (count > static_cast<size_t>(chars)) return failConversion(ERROR_INSUFFICIENT_BUFFER);
  const std::u16string wide = qv::platform::ansi::widen(std::string_view(text, count));
  wide.copy(out, count);
  return static_cast<INT>(count);
}
