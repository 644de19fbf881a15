// A host file opened by the file calls, read and written through ReadFile
// and WriteFile.
#pragma once

#include <string>

#include "machine/handle_table.h"

namespace qv::platform {

struct FileStream : handles::Stream {
  int fd = -1;
  bool readOnly = false;       // writes refused with ERROR_ACCESS_DENIED
  std::string deleteOnClose;   // a host path unlinked when the handle closes
  FileStream() = default;
  explicit FileStream(int f, bool onlyRead) : fd(f), readOnly(onlyRead) {}
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() override;
  bool read(void* buffer, DWORD toRead, DWORD* got, DWORD* error) override;
  bool write(const void* buffer, DWORD toWrite, DWORD* put, DWORD* error) override;
};

}  // namespace qv::platform
