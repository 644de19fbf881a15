// What a list view's rows show, for the dialog host's record of a step.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace qv::platform::controls {

struct ListRowView {
  std::vector<std::u16string> texts;  // by sub-item
  INT image = -1;
  bool selected = false;
};

// The rows of a "SysListView32" window in order; none for any other
// window. Read on the list's own thread, as its model belongs to it.
std::vector<ListRowView> listRows(HWND list);

}  // namespace qv::platform::controls
