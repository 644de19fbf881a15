// System texts of Windows error codes, in this system's own wording; each
// ends with CR LF as the system's texts do.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/types.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// FROM_SYSTEM only (inserts are never expanded). The characters written
// without the NUL; 0 with ERROR_MR_MID_NOT_FOUND for a code without a text,
// ERROR_INSUFFICIENT_BUFFER when it does not fit. With ALLOCATE_BUFFER,
// `buffer` is a char** that receives a block to free with LocalFree.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

namespace qv::platform {

// "error 126: The module cannot be found." for a person; "error N" alone
// for a code without a text. The thread's last error is kept.
std::string errorText(DWORD code);

}  // namespace qv::platform
