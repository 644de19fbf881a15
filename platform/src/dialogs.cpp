// The dialog host's message boxes.
#include "platform/dialogs.h"

INT MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
  SetLastError(ERROR_CANCELLED);
  return 0;
}

namespace qv::platform::dialogs {
ScriptedAnswers::ScriptedAnswers(std::vector<INT>, std::function<void(const ShownBox&)>) {}
ScriptedAnswers::~ScriptedAnswers() = default;
std::vector<ShownBox> ScriptedAnswers::shown() const { return {}; }
size_t ScriptedAnswers::remaining() const { return 0; }
}  // namespace qv::platform::dialogs
