#include "sensed_values.h"

namespace qv::ui {

UINT sensedMediaString(DWORD value) {
  return value <= kHighestMediaValue ? kStringPlainPaper + value : kStringUnknownValue;
}

UINT inputTrayString(DWORD value) {
  return value >= kFirstTray && value <= kLastTray ? kStringPaperSource + value : kStringUnknownValue;
}

}  // namespace qv::ui
