#include "my_list_ctrl.h"

#include <algorithm>
#include <cstring>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/wait_cursor.h"
#include "skin_bitmap.h"
#include "engine/wizard_messages.h"

namespace {

constexpr int kStateImageSide = 16;
constexpr int kInitialImages = 4;
constexpr int kImageGrowth = 1;
constexpr UINT kSubItemFormat = DT_END_ELLIPSIS | 0x80;
constexpr int kSortableColumns = 3;
// A tool's id: the row and the column under the mouse, never 0.
constexpr INT_PTR kToolRowFactor = 1000;
constexpr size_t kMaxRowText = 1024;

}  // namespace

BEGIN_MESSAGE_MAP(CMyListCtrl, CWnd)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMyListCtrl::OnCustomDraw)
  // The page hears the click after the row's check mark changed.
  ON_NOTIFY_REFLECT_PASS(NM_CLICK, &CMyListCtrl::OnClick)
  ON_NOTIFY_REFLECT(NM_DBLCLK, &CMyListCtrl::OnClick)
  ON_NOTIFY(HDN_ITEMCLICKA, 0, &CMyListCtrl::OnHeaderClick)
  ON_NOTIFY(HDN_ITEMCLICKW, 0, &CMyListCtrl::OnHeaderClick)
  ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CMyListCtrl::OnToolTipText)
  ON_NOTIFY_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, &CMyListCtrl::OnToolTipText)
  ON_MESSAGE(WM_SYSCOLORCHANGE, &CMyListCtrl::OnSysColorChangeMessage)
  ON_MESSAGE(WM_KEYDOWN, &CMyListCtrl::OnKeyDownMessage)
END_MESSAGE_MAP()

CMyListCtrl::CMyListCtrl() { loadColours(); }

CMyListCtrl::~CMyListCtrl() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (stateImages_) ImageList_Destroy(stateImages_);
}

void CMyListCtrl::loadColours() {
  greyText_ = GetSysColor(COLOR_GRAYTEXT);
  highlight_ = GetSysColor(COLOR_HIGHLIGHT);
  highlightText_ = GetSysColor(COLOR_HIGHLIGHTTEXT);
  window_ = GetSysColor(COLOR_WINDOW);
  windowText_ = GetSysColor(COLOR_WINDOWTEXT);
}

BOOL CMyListCtrl::Init(CWnd* owner, int rows, BOOL checkMode, BOOL showStateImages, BOOL highlightSelection) {
  HIMAGELIST images = ImageList_Create(kStateImageSide, kStateImageSide, ILC_COLOR8 | ILC_MASK, kInitialImages, kImageGrowth);
  // Failures go to the debug trace only, which is written nowhere: the rows
  // then show without their state images.
  if (images) {
    if (m_hWnd) ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    if (stateImages_) ImageList_Destroy(stateImages_);
    stateImages_ = images;
    const char* name = checkMode ? (GetOptions().rightAlign ? "CHECK_BMP_R" : "CHECK_BMP") : "RADIO_BMP";
    CSkinBitmap strip;
    if (LoadSkinBitmap(strip, name, nullptr)) ImageList_AddMasked(stateImages_, strip.handle(), GetSysColor(COLOR_HIGHLIGHT));
    if (m_hWnd) ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(stateImages_));
    imageListLoaded_ = 1;
  }
  rows_.assign(static_cast<size_t>(std::max(0, rows)), LIST_ROW{});
  EnableToolTips(TRUE);
  checkMode_ = checkMode ? 1 : 0;
  showStateImages_ = showStateImages ? 1 : 0;
  highlightSelection_ = highlightSelection ? 1 : 0;
  owner_ = owner;
  return TRUE;
}

bool CMyListCtrl::insertRow(int at, const LIST_ROW& row, bool withImage) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | (withImage ? LVIF_IMAGE : 0);
  item.iItem = at;
  item.pszText = const_cast<LPSTR>(row.text[0].c_str());
  item.iImage = row.state;
  const int index = static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (index < 0) return false;
  for (int sub = 1; sub < 3; ++sub) {
    LVITEMA text{};
    text.iSubItem = sub;
    text.pszText = const_cast<LPSTR>(row.text[sub].c_str());
    SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
  }
  return true;
}

bool CMyListCtrl::AddItem(int32_t data, const char* text0, const char* text1, const char* text2, int16_t state) {
  LIST_ROW row;
  row.data = data;
  row.state = state;
  row.text[0] = text0 ? text0 : "";
  row.text[1] = text1 ? text1 : "";
  row.text[2] = text2 ? text2 : "";
  const int index = GetItemCount();
  if (!insertRow(index, row, imageListLoaded_ != 0)) return false;
  if (index < static_cast<int>(rows_.size())) rows_[static_cast<size_t>(index)] = std::move(row);
  return true;
}

bool CMyListCtrl::SetItemToolTip(int row, const char* text) {
  LIST_ROW* r = row < GetItemCount() ? GetRow(row) : nullptr;
  if (!r) return false;
  r->tooltip = text ? text : "";
  return true;
}

bool CMyListCtrl::SetItemDescription(int row, const char* text) {
  LIST_ROW* r = row < GetItemCount() ? GetRow(row) : nullptr;
  if (!r) return false;
  r->description = text ? text : "";
  return true;
}

LIST_ROW* CMyListCtrl::GetRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(row)];
}

int CMyListCtrl::GetCheckedIndex() const {
  for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i)
    if (rows_[static_cast<size_t>(i)].state == kRowChecked) return i;
  return -1;
}

namespace {
bool locked(const LIST_ROW& r) { return r.state == kRowGreyed || r.state == kRowFixed; }
}  // namespace

BOOL CMyListCtrl::SetAllChecks(BOOL flag) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!locked(rows_[i])) rows_[i].state = flag ? kRowChecked : kRowUnchecked;
    redrawItem(static_cast<int>(i));
  }
  return TRUE;
}

void CMyListCtrl::clearRadio() {
  for (LIST_ROW& r : rows_)
    if (!locked(r)) r.state = kRowUnchecked;
}

BOOL CMyListCtrl::ClearChecks() {
  clearRadio();
  return TRUE;
}

void CMyListCtrl::redrawItem(int item) {
  RECT r{};
  if (GetItemRect(item, &r, LVIR_BOUNDS)) InvalidateRect(&r, TRUE);
}

int CMyListCtrl::ToggleItem(int row) {
  LIST_ROW* r = GetRow(row);
  if (row == -1 || rows_.empty() || !r) return 1;
  const auto select = [&] { SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); };
  if (r->state == kRowUnchecked) {
    if (!checkMode_) clearRadio();
    r->state = kRowChecked;
    select();
  } else if (r->state == kRowChecked) {
    if (checkMode_) r->state = kRowUnchecked;
    else select();
  }
  if (owner_ && owner_->m_hWnd && !r->description.empty())
    owner_->SendMessage(WM_USER_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(r->description.c_str()));
  redrawItem(row);
  return 1;
}

BOOL CMyListCtrl::DeleteAllItems() {
  sortFlags_.fill(0);
  rows_.clear();
  return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

// Stable insertion by the column's text: a row goes before the first one
// already placed whose text is not smaller (not greater, descending).
bool CMyListCtrl::SortByColumn(int column) {
  if (column < 0 || column >= kSortableColumns) return false;
  CWaitCursor wait;
  sortFlags_[static_cast<size_t>(column)] ^= 1;
  const bool descending = sortFlags_[static_cast<size_t>(column)] == 0;
  if (GetItemCount() < 2) return true;
  std::vector<LIST_ROW> ordered;
  ordered.reserve(rows_.size());
  for (const LIST_ROW& row : rows_) {
    const std::string& key = row.text[column];
    auto at = std::find_if(ordered.begin(), ordered.end(), [&](const LIST_ROW& placed) {
      const int c = std::strcmp(placed.text[column].c_str(), key.c_str());
      return descending ? c <= 0 : c >= 0;
    });
    ordered.insert(at, row);
  }
  const std::array<BYTE, 100> flags = sortFlags_;
  DeleteAllItems();
  sortFlags_ = flags;
  for (size_t i = 0; i < ordered.size(); ++i) insertRow(static_cast<int>(i), ordered[i], true);
  rows_ = std::move(ordered);
  const int checked = GetCheckedIndex();
  if (checked >= 0) SetItemState(checked, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return true;
}

int CMyListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
int CMyListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CMyListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }

bool CMyListCtrl::GetItemRect(int item, RECT* rect, int part) const {
  if (!rect) return false;
  rect->left = part;
  return SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)) != 0;
}

bool CMyListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA in{};
  in.state = state;
  in.stateMask = mask;
  return SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&in)) != 0;
}

UINT CMyListCtrl::GetItemState(int item, UINT mask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

std::string CMyListCtrl::GetItemText(int item, int subItem) const {
  char buffer[kMaxRowText] = {};
  LVITEMA in{};
  in.iSubItem = subItem;
  in.pszText = buffer;
  in.cchTextMax = sizeof buffer;
  SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&in));
  return buffer;
}

int CMyListCtrl::HitTest(POINT point, UINT* flags, int* subItem) const {
  LVHITTESTINFO info{point, 0, -1, 0};
  const int item = static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (flags) *flags = info.flags;
  if (subItem) *subItem = info.iSubItem;
  return item;
}

void CMyListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_ITEMPREPAINT:
      if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT) {
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
      }
      drawSubItem(*draw);
      *result = CDRF_SKIPDEFAULT;
      return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      drawSubItem(*draw);
      *result = CDRF_SKIPDEFAULT;
      return;
    default: return;
  }
}

void CMyListCtrl::drawSubItem(NMLVCUSTOMDRAW& draw) {
  if (drawing_ || rows_.empty()) return;
  const int item = static_cast<int>(draw.nmcd.dwItemSpec);
  LIST_ROW* row = GetRow(item);
  drawing_ = true;
  HDC dc = draw.nmcd.hdc;
  COLORREF text = windowText_, back = window_;
  SetBkMode(dc, TRANSPARENT);
  const bool enabled = IsWindowEnabled() != FALSE;
  if (enabled) {
    const bool selected = (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (row && row->state == kRowGreyed) {
      text = greyText_;
    } else if (selected && highlightSelection_) {
      back = highlight_;
      text = highlightText_;
      if (!checkMode_ && row && row->state == kRowUnchecked) {
        clearRadio();
        row->state = kRowChecked;
      }
    } else if (!checkMode_ && row && !locked(*row)) {
      // Locked rows keep their state in radio mode too.
      row->state = kRowUnchecked;
    }
  } else {
    back = GetSysColor(COLOR_BTNFACE);
  }
  const int column = draw.iSubItem;
  RECT cell{};
  HBRUSH brush = CreateSolidBrush(back);
  if (column == 0 && showStateImages_) {
    RECT icon{}, label{};
    GetItemRect(item, &icon, LVIR_ICON);
    GetItemRect(item, &label, LVIR_LABEL);
    const int image = enabled ? (row ? row->state : kRowUnchecked) : kRowFixed;
    if (stateImages_) ImageList_Draw(stateImages_, image, dc, icon.left, icon.top + (icon.bottom - icon.top - kStateImageSide) / 2, ILD_TRANSPARENT);
    FillRect(dc, &label, brush);
    cell = label;
  } else {
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
    if (column == 0) GetItemRect(item, &cell, LVIR_LABEL);
    FillRect(dc, &cell, brush);
  }
  DeleteObject(brush);
  SetTextColor(dc, text);
  const std::string shown = GetItemText(item, column);
  DrawTextA(dc, shown.c_str(), static_cast<INT>(shown.size()), &cell, kSubItemFormat | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  drawing_ = false;
}

void CMyListCtrl::toggleAtCursor() {
  if (clicking_) return;
  clicking_ = true;
  POINT p{};
  GetCursorPos(&p);
  ::ScreenToClient(m_hWnd, &p);
  const int count = GetItemCount();
  const int last = std::min(GetTopIndex() + GetCountPerPage(), count);
  for (int i = GetTopIndex(); i < last; ++i) {
    RECT r{};
    if (GetItemRect(i, &r, LVIR_BOUNDS) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      ToggleItem(i);
      break;
    }
  }
  clicking_ = false;
}

void CMyListCtrl::OnClick(NMHDR*, LRESULT* result) {
  toggleAtCursor();
  *result = 0;
}

void CMyListCtrl::OnHeaderClick(NMHDR* header, LRESULT* result) {
  SortByColumn(reinterpret_cast<NMHEADERA*>(header)->iItem);
  *result = 0;
}

// Only labels have tips; the whole client area is the tool, so a move to
// another row's label changes the id and the tip.
INT_PTR CMyListCtrl::OnToolHitTest(POINT point, TOOLINFOA* info) const {
  UINT flags = 0;
  int subItem = 0;
  const int item = HitTest(point, &flags, &subItem);
  if (item < 0 || !(flags & LVHT_ONITEMLABEL)) return -1;
  info->hwnd = m_hWnd;
  info->uId = static_cast<UINT_PTR>(item * kToolRowFactor + subItem + 1);
  info->lpszText = LPSTR_TEXTCALLBACKA;
  RECT client{};
  GetClientRect(&client);
  info->rect = client;
  return static_cast<INT_PTR>(info->uId);
}

void CMyListCtrl::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
  *result = 0;
  if (id == 0) return;
  POINT p{};
  GetCursorPos(&p);
  ::ScreenToClient(m_hWnd, &p);
  UINT flags = 0;
  const int item = HitTest(p, &flags, nullptr);
  LIST_ROW* row = item >= 0 && item < GetItemCount() ? GetRow(item) : nullptr;
  if (!row || !(flags & LVHT_ONITEMLABEL)) return;
  if (owner_ && owner_->m_hWnd && !row->description.empty())
    owner_->SendMessage(WM_USER_SET_DESCRIPTION, 0, reinterpret_cast<LPARAM>(row->description.c_str()));
  tip_ = row->tooltip.substr(0, kRowTipChars);
  if (header->code == TTN_NEEDTEXTW) {
    wideTip_.assign(tip_.begin(), tip_.end());
    for (size_t i = 0; i < tip_.size(); ++i) wideTip_[i] = static_cast<char16_t>(static_cast<unsigned char>(tip_[i]));
    reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = wideTip_.data();
  } else {
    reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = tip_.data();
  }
}

LRESULT CMyListCtrl::OnSysColorChangeMessage(WPARAM, LPARAM) {
  loadColours();
  return Default();
}

LRESULT CMyListCtrl::OnKeyDownMessage(WPARAM key, LPARAM) {
  if (key == VK_SPACE) {
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
      if (GetItemState(i, LVIS_FOCUSED) & LVIS_FOCUSED) {
        ToggleItem(i);
        break;
      }
  }
  return Default();
}
