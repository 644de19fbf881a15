#include "normal_dlg.h"

#include "engine/wizard_messages.h"

void CNormalDlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  MessageToChildren(WM_USER_SET_LIST_TEXT, 0, 0, FALSE);
}
