// The spooler's printers, printer data and jobs in the machine's database.
#include "platform/spooler.h"

#include "platform/lasterror.h"

BOOL OpenPrinterW(LPWSTR, HANDLE* printer, LPPRINTER_DEFAULTSW) {
  if (printer) *printer = nullptr;
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return FALSE;
}
BOOL ClosePrinter(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL GetPrinterW(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
DWORD GetPrinterDataW(HANDLE, LPWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD) { return ERROR_INVALID_HANDLE; }
BOOL GetJobW(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL EnumJobsW(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD returned) {
  if (returned) *returned = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL SetJobW(HANDLE, DWORD, DWORD, LPBYTE, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

namespace qv::platform::spooler {
bool addPort(const std::u16string&) { return false; }
bool addPrinter(const PrinterSpec&) { return false; }
bool deletePrinter(const std::u16string&) { return false; }
bool setPrinterData(const std::u16string&, const std::u16string&, DWORD, const std::vector<uint8_t>&) { return false; }
std::optional<DWORD> addJob(const std::u16string&, const JobSpec&) { return std::nullopt; }
bool setJobStatus(DWORD, DWORD) { return false; }
}  // namespace qv::platform::spooler
