// The interface through which the core writes its optional trace files.
// Callers test Is_Enabled() before building a section and Has_Image_Data()
// before writing image or line data; writing to a monitor without an open
// file does nothing.
#pragma once

#include "platform/types.h"

namespace qv::imaging {

class Trace_Monitor_Base {
 public:
  virtual ~Trace_Monitor_Base() = default;

  virtual void Text(const char* text) = 0;
  virtual void Begin_Section(const char* name) = 0;
  virtual void Value_With_Name(const char* name, LONG value, const char* valueName) = 0;
  virtual void Value(const char* name, LONG value) = 0;
  virtual void Byte_Value(const char* name, BYTE value) = 0;
  virtual void Word_Value(const char* name, WORD value) = 0;
  virtual void Dword_Value(const char* name, DWORD value) = 0;
  // Writes length / 3 groups of three bytes as four printable characters each.
  virtual void Data(const char* name, DWORD length, const BYTE* bytes) = 0;
  virtual void End_Section() = 0;
  virtual void Open() = 0;
  virtual void Indent() = 0;

  bool Is_Enabled() const { return enabled_; }
  bool Has_Image_Data() const { return imageData_; }

 protected:
  bool imageData_ = false;
  bool enabled_ = false;
};

}  // namespace qv::imaging
