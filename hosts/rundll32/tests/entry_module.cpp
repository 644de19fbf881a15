// A driver library of the tests' own: its entry writes what it was called
// with into "entry.txt" of the machine root.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/types.h"

extern "C" __attribute__((visibility("default"))) void RecordCall(HWND window, HINSTANCE module, LPSTR line,
                                                                 INT show) {
  const char* root = std::getenv("QV_MACHINE");
  if (!root) return;
  FILE* out = std::fopen((std::string(root) + "/entry.txt").c_str(), "w");
  if (!out) return;
  std::fprintf(out, "window %s, module %s, show %d, line [%s]\n", window ? "set" : "none", module ? "set" : "none",
               show, line ? line : "(null)");
  std::fclose(out);
}
