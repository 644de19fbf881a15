#include "my_result_list.h"

#include <algorithm>
#include <string>

#include "engine/item.h"
#include "engine/setup_globals.h"
#include "engine/wizard_messages.h"
#include "skin_text.h"

BEGIN_MESSAGE_MAP(CMyResultList, CWnd)
  ON_MESSAGE(WM_USER_SET_LIST_TEXT, &CMyResultList::OnSetListText)
END_MESSAGE_MAP()

CMyResultList::~CMyResultList() {
  if (font_) DeleteObject(font_);
}

LRESULT CMyResultList::OnSetListText(WPARAM, LPARAM) {
  if (!IsWindow()) return 1;
  SendMessage(LB_RESETCONTENT);
  if (!font_) font_ = CreatePlainGuiFont();
  if (font_) SetFont(font_, FALSE);
  HDC dc = GetDC();
  HGDIOBJ old = dc && font_ ? SelectObject(dc, font_) : nullptr;
  LONG widest = 0;
  CItem& items = GetItems();
  for (int i = 0; i < items.GetItemCount(); ++i) {
    const ITEM_RECORD* item = items.GetItemAt(i);
    if (item->checked != 1) continue;
    SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item->displayName.c_str()));
    SIZE size{};
    if (dc && GetTextExtentPoint32A(dc, item->displayName.c_str(), static_cast<INT>(item->displayName.size()), &size))
      widest = std::max(widest, size.cx);
  }
  if (dc) {
    if (old) SelectObject(dc, old);
    ReleaseDC(dc);
  }
  SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + kResultListExtentMargin));
  return 1;
}
