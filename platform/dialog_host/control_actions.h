// What a script may do to a control: by the messages of the control's class,
// as its own input would, and nothing the class cannot take.
#pragma once

#include <string>

#include "platform/machine/dialog_host.h"

namespace qv::platform::dialogs {

// A control's class as scripts see it; a "Button" is one of three by its type.
enum class ControlClass { pushButton, checkBox, radioButton, comboBox, listBox, listView, edit, ipAddress, scrollBar, other };

ControlClass classOf(HWND control);
const char* className(ControlClass c);

// One action a class takes: the message that does it, the message that
// reads the result back, and the notification the control's parent gets.
struct ControlAction {
  ControlClass control;
  Action::Kind action;
  const char* doneBy;
  const char* readBack;
  const char* parentGets;
  bool (*perform)(HWND control, const Action& a, std::string* why);
};

// Does the action on the control; false with *why, naming the control, when
// its class cannot take the action or the control refuses it (no such item).
bool actOnControl(HWND control, const Action& a, std::string* why);

}  // namespace qv::platform::dialogs
