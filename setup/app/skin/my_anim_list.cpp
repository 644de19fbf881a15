#include "my_anim_list.h"

#include "framework/win_app.h"
#include "platform/gdi.h"

CMyAnimListCtrl::~CMyAnimListCtrl() {
  if (images_) ImageList_Destroy(images_);
}

void CMyAnimListCtrl::Init(bool rightToLeft) {
  if (!images_) {
    images_ = ImageList_Create(kAnimImageSide, kAnimImageSide, ILC_COLOR8 | ILC_MASK, 8, 0);
    HBITMAP strip = LoadBitmapA(AfxGetResourceHandle(),
                                MAKEINTRESOURCEA(rightToLeft ? kAnimListStripRightToLeft : kAnimListStrip));
    if (images_ && strip) ImageList_AddMasked(images_, strip, GetSysColor(COLOR_HIGHLIGHT));
    if (strip) DeleteObject(strip);
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  }
  RECT client{};
  GetClientRect(&client);
  LVCOLUMNA column{};
  column.mask = LVCF_WIDTH;
  column.cx = client.right;
  if (SendMessage(LVM_SETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)) == 0)
    SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
}

int CMyAnimListCtrl::GetRowCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }

std::string CMyAnimListCtrl::GetRowText(int row) const {
  char text[512] = {};
  LVITEMA item{};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

int CMyAnimListCtrl::GetRowImage(int row) const {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  if (!SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return item.iImage;
}

int CMyAnimListCtrl::AddRunningRow(const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = GetRowCount();
  item.pszText = const_cast<char*>(text ? text : "");
  item.iImage = kAnimRunning;
  const int row = static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return -1;
  current_ = row;
  frame_ = 0;
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  RECT client{};
  GetClientRect(&client);
  if (SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)) &&
      (bounds.bottom > client.bottom || bounds.left < client.left || bounds.left >= client.right))
    SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  return row;
}

void CMyAnimListCtrl::SetRowResult(int row, const char* text, bool success) {
  if (row < 0) row = current_;
  if (row < 0) return;
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.pszText = const_cast<char*>(text ? text : "");
  item.iImage = success ? kAnimSuccess : kAnimFailure;
  SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(row), static_cast<LPARAM>(row));
  current_ = -1;
}

void CMyAnimListCtrl::AnimationTick() {
  if (current_ < 0) return;
  RECT icon{};
  icon.left = LVIR_ICON;
  if (images_ && SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(current_), reinterpret_cast<LPARAM>(&icon))) {
    HDC dc = GetDC();
    if (dc) {
      ImageList_Draw(images_, frame_ % kAnimFrames, dc, icon.left, icon.top, ILD_TRANSPARENT);
      ReleaseDC(dc);
    }
  }
  ++frame_;
}

void CMyAnimListCtrl::DeleteAllRows() {
  SendMessage(LVM_DELETEALLITEMS);
  current_ = -1;
  frame_ = 0;
}
