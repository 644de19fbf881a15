// The system's error texts, written for this system.
#include "platform/format_message.h"

#include <cstring>
#include <string>
#include <string_view>

#include "kernel32/local_heap.h"
#include "platform/lasterror.h"

namespace {

struct Text {
  DWORD code;
  std::string_view text;
};

constexpr Text kTexts[] = {
    {0, "The operation succeeded."},
    {2, "The file cannot be found."},
    {3, "The path cannot be found."},
    {5, "Access is denied."},
    {6, "The handle is not valid."},
    {8, "There is not enough memory to complete this operation."},
    {11, "The file is not in a format the program can load."},
    {13, "The data is not valid."},
    {14, "There is not enough memory to complete this operation."},
    {18, "There are no more files."},
    {28, "The printer is out of paper."},
    {29, "The device cannot be written to."},
    {30, "The device cannot be read from."},
    {32, "The file is in use by another process."},
    {50, "The request is not supported."},
    {80, "The file already exists."},
    {87, "A parameter is not valid."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {121, "The wait timed out."},
    {122, "The buffer given to the call is too small."},
    {126, "The module cannot be found."},
    {127, "The procedure cannot be found."},
    {145, "The folder is not empty."},
    {183, "The file or folder already exists."},
    {193, "The module is not a program the system can run."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {233, "No process is on the other end of the pipe."},
    {234, "More data is available."},
    {259, "There are no more items."},
    {1052, "The service did not answer the control request in time."},
    {1060, "The service does not exist."},
    {1114, "A module failed to start (its entry point or a module it links failed)."},
    {1223, "The operation was cancelled by the user."},
    {1338, "The security descriptor is not valid."},
    {1796, "The port does not exist."},
    {1797, "The printer driver is not installed."},
    {1801, "The printer name is not valid."},
    {1802, "The printer already exists."},
    {1813, "The module has no resource of that type."},
    {1814, "The module has no resource of that name."},
    {3001, "The printer driver is in use."},
    {3003, "The job has no document started."},
    {3012, "The printer does not exist."},
};

DWORD failFormat(DWORD e) {
  SetLastError(e);
  return 0;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) return failFormat(ERROR_INVALID_PARAMETER);
  const Text* found = nullptr;
  for (const Text& t : kTexts)
    if (t.code == messageId) found = &t;
  if (!found) return failFormat(ERROR_MR_MID_NOT_FOUND);
  const size_t n = found->text.size() + 2;
  char* out = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    out = static_cast<char*>(qv::platform::localAlloc(n + 1));
    if (!out) return failFormat(ERROR_NOT_ENOUGH_MEMORY);
    *reinterpret_cast<char**>(buffer) = out;
  } else if (size <= n) {
    return failFormat(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(out, found->text.data(), found->text.size());
  std::memcpy(out + found->text.size(), "\r\n", 3);
  return static_cast<DWORD>(n);
}

namespace qv::platform {

std::string errorText(DWORD code) {
  std::string text = "error " + std::to_string(code);
  char buffer[256];
  const DWORD saved = GetLastError();
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  SetLastError(saved);
  while (n && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
  if (n) text += ": " + std::string(buffer, n);
  return text;
}

}  // namespace qv::platform
