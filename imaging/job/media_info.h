// The media of the current page and its margins in render dots, as the
// interface record gives them.
#pragma once

#include "job/core_enums.h"

namespace qv::imaging {

class Trace_Monitor_Base;

class Media_Info {
 public:
  // The monitor (may be null) records every setting the setters receive.
  explicit Media_Info(Trace_Monitor_Base* monitor = nullptr) : monitor_(monitor) {}
  void Set_Monitor(Trace_Monitor_Base* monitor) { monitor_ = monitor; }

  DWORD set_Size(DWORD size);
  DWORD set_Type(DWORD type);
  DWORD set_Source(DWORD source);
  void set_top_margin(DWORD value);
  void set_bottom_margin(DWORD value);
  void set_left_margin(DWORD value);
  void set_right_margin(DWORD value);

  DWORD Size() const { return size_; }
  DWORD Type() const { return type_; }
  DWORD Source() const { return source_; }
  DWORD Top_Margin() const { return top_; }
  DWORD Left_Margin() const { return left_; }
  DWORD Bottom_Margin() const { return bottom_; }
  DWORD Right_Margin() const { return right_; }

 private:
  void Trace(const char* section, const char* key, DWORD value, const char* valueName);

  DWORD size_ = paper::Size_Letter;
  DWORD type_ = index(Media_Type::Plain_paper);
  DWORD source_ = index(Paper_Source::tray1);
  DWORD top_ = 0;
  DWORD left_ = 0;
  DWORD bottom_ = 0;
  DWORD right_ = 0;
  Trace_Monitor_Base* monitor_;
};

}  // namespace qv::imaging
