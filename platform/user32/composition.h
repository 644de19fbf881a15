// Compositions of windows and of the screen, for the dialog host's pictures.
#pragma once

#include <memory>
#include <vector>

#include "gdi32/gdi_objects.h"
#include "platform/window.h"

namespace qv::platform::win {

// Paints a top-level window whole onto `target` with its window rectangle's
// top-left at `at`; texts drawn are added to `texts` (may be null).
void composeWindow(HWND top, const std::shared_ptr<gdi::Surface>& target, POINT at,
                   std::vector<gdi::DrawnText>* texts);
// The screen: every visible top-level window of the process in z-order.
// Every top-level window, hidden ones too, counts as composed afterwards.
std::shared_ptr<gdi::Surface> composeScreen(std::vector<gdi::DrawnText>* texts);
// Whether a top-level window changed since it was last composed.
bool anyDirty();

}  // namespace qv::platform::win
