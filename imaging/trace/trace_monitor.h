// A trace monitor writing to one plain-text file; Open() is left to the
// concrete monitors, which name their profile section and default file.
#pragma once

#include <cstdio>

#include "trace/trace_monitor_base.h"

namespace qv::imaging {

// The profile that enables tracing, looked up in the Windows directory.
inline constexpr const char* kTraceProfile = "jwcpcf.ini";
// Bytes of the buffer the file name is read into (255 characters and the terminator).
inline constexpr DWORD kTraceFileNameBytes = 256;

// Encodes bytes as Trace_Monitor::Data writes them: each group of three bytes
// becomes four characters in 32..95; a trailing group of one or two is dropped.
void encodeTraceData(const BYTE* bytes, DWORD length, char* out /* 4 * (length / 3) chars */);

class Trace_Monitor : public Trace_Monitor_Base {
 public:
  Trace_Monitor() = default;
  ~Trace_Monitor() override;
  Trace_Monitor(const Trace_Monitor&) = delete;
  Trace_Monitor& operator=(const Trace_Monitor&) = delete;

  void Text(const char* text) override;
  void Begin_Section(const char* name) override;
  void Value_With_Name(const char* name, LONG value, const char* valueName) override;
  void Value(const char* name, LONG value) override;
  void Byte_Value(const char* name, BYTE value) override;
  void Word_Value(const char* name, WORD value) override;
  void Dword_Value(const char* name, DWORD value) override;
  void Data(const char* name, DWORD length, const BYTE* bytes) override;
  void End_Section() override;
  void Indent() override;

  bool Has_File() const { return file_ != nullptr; }

 protected:
  // Reads the profile section and, when enabled, creates the file and writes
  // the header. A file that cannot be created leaves the monitor writing nothing.
  void Open_From_Profile(const char* section, const char* defaultFileName);

 private:
  void Write_Header(const char* section);

  DWORD depth_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace qv::imaging
