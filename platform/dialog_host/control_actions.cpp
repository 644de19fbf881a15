// Scripts act on a control through the messages of its class; the table
// below is the one list of what each class takes.
#include "dialog_host/control_actions.h"

#include <array>

#include "dialog_host/window_view.h"
#include "platform/commctrl.h"
#include "platform/window.h"

namespace qv::platform::dialogs {
namespace {

std::string name(HWND control) {
  return "control " + std::to_string(GetDlgCtrlID(control)) + " (" + className(classOf(control)) + ")";
}

bool noItem(HWND control, const Action& a, std::string* why) {
  *why = name(control) + " has no item " + std::to_string(a.index);
  return false;
}

void command(HWND control, WORD code) {
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

DWORD buttonType(HWND control) { return static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)) & BS_TYPEMASK; }

bool press(HWND control, const Action&, std::string*) {
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

// A button the system checks on a click is clicked; any other is set and
// its parent told of the click, as the parent's own handler expects.
bool check(HWND control, const Action& a, std::string*) {
  if (static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) == a.state) return true;
  const DWORD type = buttonType(control);
  if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) {
    SendMessageW(control, BM_CLICK, 0, 0);
    return true;
  }
  SendMessageW(control, BM_SETCHECK, a.state, 0);
  command(control, BN_CLICKED);
  return true;
}

// A click checks a radio button; nothing a person does unchecks it.
bool checkRadio(HWND control, const Action& a, std::string* why) {
  if (a.state != BST_CHECKED && SendMessageW(control, BM_GETCHECK, 0, 0) != BST_UNCHECKED) {
    *why = name(control) + " cannot be unchecked: check another button of its group";
    return false;
  }
  return check(control, a, why);
}

bool selectInCombo(HWND control, const Action& a, std::string* why) {
  if (SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(a.index), 0) == CB_ERR) return noItem(control, a, why);
  command(control, CBN_SELCHANGE);
  return true;
}

bool selectInList(HWND control, const Action& a, std::string* why) {
  if (SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(a.index), 0) == LB_ERR) return noItem(control, a, why);
  if (GetWindowLongPtrW(control, GWL_STYLE) & LBS_NOTIFY) command(control, LBN_SELCHANGE);
  return true;
}

// The row alone selected and focused, as a click on it leaves it; the list
// sends LVN_ITEMCHANGING and LVN_ITEMCHANGED for each row that changes.
bool selectInListView(HWND control, const Action& a, std::string* why) {
  if (a.index >= SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)) return noItem(control, a, why);
  LVITEMA clear{};
  clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  for (LRESULT row = -1; (row = SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)) >= 0;) {
    if (row == a.index) continue;
    SendMessageW(control, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&clear));
  }
  LVITEMA chosen{};
  chosen.state = chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(control, LVM_SETITEMSTATE, static_cast<WPARAM>(a.index), reinterpret_cast<LPARAM>(&chosen));
  SendMessageW(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(a.index), FALSE);
  if (SendMessageW(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) != a.index) {
    *why = name(control) + " kept row " + std::to_string(a.index) + " unselected";
    return false;
  }
  return true;
}

bool type(HWND control, const Action& a, std::string*) {
  SetWindowTextW(control, a.text.c_str());
  return true;
}

// Its arrows tell the parent, which moves the bar.
bool scroll(HWND control, const Action& a, std::string*) {
  SendMessageW(GetParent(control), WM_VSCROLL, MAKEWPARAM(a.code, 0), reinterpret_cast<LPARAM>(control));
  return true;
}

using K = Action::Kind;
using C = ControlClass;
constexpr std::array kActions{
    ControlAction{C::pushButton, K::press, "BM_CLICK", "", "BN_CLICKED", press},
    ControlAction{C::checkBox, K::press, "BM_CLICK", "BM_GETCHECK", "BN_CLICKED", press},
    ControlAction{C::checkBox, K::check, "BM_CLICK or BM_SETCHECK", "BM_GETCHECK", "BN_CLICKED", check},
    ControlAction{C::radioButton, K::press, "BM_CLICK", "BM_GETCHECK", "BN_CLICKED", press},
    ControlAction{C::radioButton, K::check, "BM_CLICK or BM_SETCHECK", "BM_GETCHECK", "BN_CLICKED", checkRadio},
    ControlAction{C::comboBox, K::select, "CB_SETCURSEL", "CB_GETCURSEL", "CBN_SELCHANGE", selectInCombo},
    ControlAction{C::listBox, K::select, "LB_SETCURSEL", "LB_GETCURSEL", "LBN_SELCHANGE (LBS_NOTIFY)", selectInList},
    ControlAction{C::listView, K::select, "LVM_SETITEMSTATE", "LVM_GETNEXTITEM LVNI_SELECTED", "LVN_ITEMCHANGED",
                  selectInListView},
    ControlAction{C::edit, K::type, "WM_SETTEXT", "WM_GETTEXT", "EN_CHANGE", type},
    ControlAction{C::ipAddress, K::type, "WM_SETTEXT", "IPM_GETADDRESS", "EN_CHANGE", type},
    ControlAction{C::scrollBar, K::scroll, "", "", "WM_VSCROLL", scroll},
};

struct ClassName {
  std::u16string_view window;
  ControlClass control;
};
constexpr ClassName kClasses[] = {{u"ComboBox", C::comboBox},
                                  {u"ListBox", C::listBox},
                                  {u"SysListView32", C::listView},
                                  {u"Edit", C::edit},
                                  {u"SysIPAddress32", C::ipAddress},
                                  {u"ScrollBar", C::scrollBar}};

}  // namespace

ControlClass classOf(HWND control) {
  const std::u16string window = windowClass(control);
  if (window == u"Button") {
    switch (buttonType(control)) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
      case BS_OWNERDRAW: return C::pushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return C::checkBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return C::radioButton;
      default: return C::other;
    }
  }
  for (const ClassName& c : kClasses)
    if (c.window == window) return c.control;
  return C::other;
}

const char* className(ControlClass c) {
  switch (c) {
    case C::pushButton: return "push button";
    case C::checkBox: return "check box";
    case C::radioButton: return "radio button";
    case C::comboBox: return "combo box";
    case C::listBox: return "list box";
    case C::listView: return "list view";
    case C::edit: return "edit";
    case C::ipAddress: return "IP address";
    case C::scrollBar: return "scroll bar";
    case C::other: break;
  }
  return "no control a script acts on";
}

bool actOnControl(HWND control, const Action& a, std::string* why) {
  const ControlClass c = classOf(control);
  for (const ControlAction& row : kActions)
    if (row.control == c && row.action == a.kind) return row.perform(control, a, why);
  *why = name(control) + " cannot take " + a.describe();
  return false;
}

}  // namespace qv::platform::dialogs
