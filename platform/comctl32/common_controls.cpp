// The common controls' classes are registered when the library loads, so
// initialising them only checks what the caller hands in.
#include "platform/commctrl.h"

void InitCommonControls() {}
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  return controls && controls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
