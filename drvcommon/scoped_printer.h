// A printer handle for the span of one call: the caller's when given (never
// closed here), else the printer opened by name for use and closed again.
#pragma once

#include "platform/spooler.h"
#include "platform/types.h"

namespace qv::drv {

class ScopedPrinter {
 public:
  ScopedPrinter(LPCWSTR name, HANDLE handle, ACCESS_MASK access = PRINTER_ACCESS_USE) : handle_(handle) {
    if (handle_ || !name) return;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    owned_ = OpenPrinterW(const_cast<LPWSTR>(name), &handle_, &defaults) != 0;
    if (!owned_) handle_ = nullptr;
  }
  ~ScopedPrinter() {
    if (owned_) ClosePrinter(handle_);
  }
  ScopedPrinter(const ScopedPrinter&) = delete;
  ScopedPrinter& operator=(const ScopedPrinter&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

}  // namespace qv::drv
