#include "job/media_info.h"

#include "trace/trace_monitor_base.h"

namespace qv::imaging {

void Media_Info::Trace(const char* section, const char* key, DWORD value, const char* valueName) {
  if (!monitor_ || !monitor_->Is_Enabled()) return;
  monitor_->Begin_Section(section);
  if (valueName)
    monitor_->Value_With_Name(key, static_cast<LONG>(value), valueName);
  else
    monitor_->Value(key, static_cast<LONG>(value));
  monitor_->End_Section();
}

DWORD Media_Info::set_Size(DWORD size) {
  Trace("Media_Info::set_Size", "value", size, paperSizeName(size));
  size_ = size;
  return 0;
}

DWORD Media_Info::set_Type(DWORD type) {
  Trace("Media_Info::set_Type", "value", type, mediaTypeName(type));
  type_ = type;
  return 0;
}

DWORD Media_Info::set_Source(DWORD source) {
  Trace("Media_Info::set_Source", "value", source, sourceName(source));
  source_ = source;
  return 0;
}

void Media_Info::set_top_margin(DWORD value) {
  Trace("Media_Info::set_top_margin", "T_margin", value, nullptr);
  top_ = value;
}

void Media_Info::set_bottom_margin(DWORD value) {
  Trace("Media_Info::set_bottom_margin", "B_margin", value, nullptr);
  bottom_ = value;
}

void Media_Info::set_left_margin(DWORD value) {
  Trace("Media_Info::set_left_margin", "L_margin", value, nullptr);
  left_ = value;
}

void Media_Info::set_right_margin(DWORD value) {
  Trace("Media_Info::set_right_margin", "R_margin", value, nullptr);
  right_ = value;
}

}  // namespace qv::imaging
