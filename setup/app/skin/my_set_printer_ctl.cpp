#include "my_set_printer_ctl.h"

#include <algorithm>
#include <cstring>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/system_utils.h"
#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "skin_bitmap.h"
#include "skin_info.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr int kPrinterImageSide = 18;
constexpr int kPrinterInitialImages = 1;
constexpr int kPrinterImageGrowth = 1;
constexpr int kMaxDropRows = 7;
constexpr int kOsFamily9x = 10;
constexpr DWORD kPortListStyle = 0x50210143;   // child, visible, v-scroll, tab stop, sorted drop-down list
constexpr DWORD kShareEditStyle = 0x58010088;  // child, visible, disabled, tab stop, capitals, h-scroll
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
// Offsets as fractions of the icon width and the row height.
constexpr double kNameIndent = 1.2;
constexpr double kNameFit = 1.5;
constexpr double kEditDrop = 0.15;

std::string upper(std::string_view s) { return text::toUpper(text::trimBlanks(s)); }

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

// A printer of that name among the system's local printers.
bool printerExists(const std::string& name) {
  std::vector<char> list(kPrinterListBytes, 0);
  if (CMyPrinter::MyGetPrinterInPC(list.data()) <= 0) return false;
  const std::string wanted = upper(name);
  for (const char* p = list.data(); *p; p += std::strlen(p) + 1)
    if (upper(p) == wanted) return true;
  return false;
}

}  // namespace

bool IsWindows9xFamily() {
  int code = 0, family = 0;
  return GetOSVersion(&code, &family) && family == kOsFamily9x;
}

bool StripCharacters(std::string& name, const char* bad) {
  const size_t before = name.size();
  name.erase(std::remove_if(name.begin(), name.end(), [&](char c) { return c && std::strchr(bad, c); }), name.end());
  return name.size() != before;
}

BEGIN_MESSAGE_MAP(CMySetPrinterCtl, CWnd)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMySetPrinterCtl::OnCustomDraw)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CMySetPrinterCtl::CMySetPrinterCtl() {
  LOGFONTA f{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof f, &f);
  f.lfWeight = FW_NORMAL;
  font_ = CreateFontIndirectA(&f);
  white_ = CreateSolidBrush(RGB(255, 255, 255));
}

CMySetPrinterCtl::~CMySetPrinterCtl() {
  DestroyRowControls();
  if (m_hWnd && ::IsWindow(m_hWnd)) ::SendMessageA(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  if (images_) ImageList_Destroy(images_);
  if (font_) DeleteObject(font_);
  if (white_) DeleteObject(white_);
}

BOOL CMySetPrinterCtl::Init(BOOL rightToLeft) {
  rightToLeft_ = rightToLeft ? 1 : 0;
  if (!images_) {
    images_ = ImageList_Create(kPrinterImageSide, kPrinterImageSide, ILC_COLOR8 | ILC_MASK, kPrinterInitialImages, kPrinterImageGrowth);
    CSkinBitmap picture;
    // Without the picture the rows simply have no icon.
    if (images_ && LoadSkinBitmap(picture, "IDB_PRINTER", nullptr) &&
        ImageList_AddMasked(images_, picture.handle(), GetSysColor(COLOR_HIGHLIGHT)) >= 0)
      imagesLoaded_ = 1;
  }
  if (imagesLoaded_ && m_hWnd) SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  portNames_.clear();
  std::vector<char> list(kPrinterListBytes, 0);
  int count = 0;
  if (EnumPortNames(list.data(), &count)) {
    for (const char* name = list.data(); *name && name < list.data() + list.size(); name += std::strlen(name) + 1)
      AddPortName(name);
  }
  return TRUE;
}

BOOL CMySetPrinterCtl::SetColumns(const char* nameTitle, const char* portTitle, const char* defaultTitle,
                                  const char* shareTitle, BOOL update) {
  RECT client{};
  GetClientRect(&client);
  const int quarter = static_cast<int>(width(client) / 4);
  const char* titles[] = {nameTitle, portTitle, defaultTitle, shareTitle};
  const int widths[] = {quarter, quarter, static_cast<int>(width(client) / 8), quarter};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_CENTER;
    column.cx = widths[i];
    column.pszText = const_cast<LPSTR>(titles[i] ? titles[i] : "");
    column.iSubItem = i;
    SendMessage(update ? LVM_SETCOLUMNA : LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  return TRUE;
}

// Whole names only: a name that would not fit the 16 KB list with its NUL
// and the list's closing empty name is left out.
int CMySetPrinterCtl::AddPortName(const char* name) {
  if (!name || !*name) return 0;
  size_t used = 1;
  for (const std::string& listed : portNames_) {
    if (text::toUpper(listed) == text::toUpper(name)) return 1;
    used += listed.size() + 1;
  }
  if (used + std::strlen(name) + 1 > kPrinterListBytes) return 0;
  portNames_.emplace_back(name);
  return 0;
}

int CMySetPrinterCtl::iconWidth() {
  if (iconWidth_ == 0 && SendMessage(LVM_GETITEMCOUNT) > 0) {
    RECT icon{};
    icon.left = LVIR_ICON;
    if (SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon))) iconWidth_ = static_cast<int>(width(icon));
  }
  return iconWidth_;
}

bool CMySetPrinterCtl::cellsOf(int row, Cells& out) const {
  out.row.left = LVIR_BOUNDS;
  if (!SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&out.row))) return false;
  RECT* cells[] = {&out.name, &out.port, &out.fallback, &out.share};
  for (int c = kPortColumn; c <= kShareColumn; ++c) {
    RECT& r = *cells[c];
    r.top = c;
    r.left = LVIR_BOUNDS;
    if (!SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) return false;
  }
  out.name = {out.row.left, out.row.top, out.port.left, out.row.bottom};
  return true;
}

RECT CMySetPrinterCtl::nameEditRect(const Cells& c, int rowHeight) {
  const LONG top = c.row.top + static_cast<LONG>(kEditDrop * rowHeight);
  return {c.row.left + static_cast<LONG>(kNameIndent * iconWidth()), top, c.port.left, top + rowHeight};
}

void CMySetPrinterCtl::shareRects(const Cells& c, int rowHeight, RECT& check, RECT& edit) const {
  check = {c.share.left + rowHeight, c.share.top, c.share.left + 2 * rowHeight, c.share.top + rowHeight};
  const LONG drop = static_cast<LONG>(kEditDrop * rowHeight);
  edit = {check.right + drop, c.share.top + drop, c.share.right, c.share.bottom + drop};
}

std::unique_ptr<CWnd> CMySetPrinterCtl::makeChild(const char* className, DWORD style, const RECT& r, int id) {
  auto child = std::make_unique<CWnd>();
  const DWORD exStyle = rightToLeft_ ? WS_EX_RIGHT : 0;
  if (!child->CreateEx(exStyle, className, "", style, r.left, r.top, width(r), height(r), m_hWnd,
                       static_cast<UINT>(id)))
    return nullptr;
  child->SetFont(font_, FALSE);
  return child;
}

BOOL CMySetPrinterCtl::AddRow(const PRINTER_DATA& record) {
  const int row = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
  LVITEMA item{};
  item.mask = LVIF_TEXT | (imagesLoaded_ ? LVIF_IMAGE : 0);
  item.iItem = row;
  item.pszText = const_cast<LPSTR>("");
  item.iImage = 0;
  if (SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)) < 0) return FALSE;
  Cells c{};
  cellsOf(row, c);
  const int rowHeight = static_cast<int>(height(c.row));
  const bool family9x = IsWindows9xFamily();

  auto name = makeChild("Edit", kEditStyle, nameEditRect(c, rowHeight), kNameEditBase + row);
  if (name) {
    name->SendMessage(EM_LIMITTEXT, family9x ? kNameCharsFamily9x : kNameChars);
    name->SetWindowText(record.printerName.c_str());
    HDC dc = name->GetDC();
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE extent{};
    GetTextExtentPoint32A(dc, record.printerName.c_str(), static_cast<INT>(record.printerName.size()), &extent);
    SelectObject(dc, old);
    name->ReleaseDC(dc);
    const int wanted = static_cast<int>(extent.cx + kNameFit * iconWidth());
    if (width(c.name) < wanted) SendMessage(LVM_SETCOLUMNWIDTH, kNameColumn, MAKELPARAM(static_cast<WORD>(wanted), 0));
  }
  cellsOf(row, c);

  const int listed = static_cast<int>(portNames_.size());
  dropHeight_ = rowHeight * std::min(listed, kMaxDropRows);
  RECT portRect = c.port;
  portRect.bottom = portRect.top + rowHeight + dropHeight_;
  auto port = makeChild("ComboBox", kPortListStyle, portRect, kGridPortListId);
  if (port) {
    for (const std::string& p : portNames_) port->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.c_str()));
    const LRESULT exact = port->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(record.port.c_str()));
    port->SendMessage(CB_SETCURSEL, exact == CB_ERR ? 0 : static_cast<WPARAM>(exact));
    port->SendMessage(CB_SETHORIZONTALEXTENT, static_cast<WPARAM>(dropHeight_));
  }

  const LONG side = rowHeight;
  const RECT radioRect = {c.fallback.left + (width(c.fallback) - side) / 2, c.fallback.top,
                          c.fallback.left + (width(c.fallback) - side) / 2 + side, c.fallback.top + side};
  auto radio = makeChild("Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (row == 0 ? WS_GROUP : 0),
                         radioRect, kDefaultRadioBase + row);
  if (radio && (record.defaultPrinter || row == 0)) {
    for (auto& other : defaults_)
      if (other) other->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    radio->SendMessage(BM_SETCHECK, BST_CHECKED);
  }

  RECT checkRect{}, editRect{};
  shareRects(c, rowHeight, checkRect, editRect);
  const bool shareable = !record.shareName.empty() && !family9x;
  auto check = makeChild("Button", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | (shareable ? WS_TABSTOP : WS_DISABLED),
                         checkRect, kShareCheckBase + row);
  auto shareEdit = makeChild("Edit", kShareEditStyle, editRect, kShareEditBase + row);
  if (shareEdit) {
    shareEdit->SendMessage(EM_LIMITTEXT, kShareNameChars);
    shareEdit->SetWindowText(record.shareName.c_str());
  }

  names_.push_back(std::move(name));
  ports_.push_back(std::move(port));
  defaults_.push_back(std::move(radio));
  shareChecks_.push_back(std::move(check));
  shareEdits_.push_back(std::move(shareEdit));
  SendMessage(LVM_SETCOLUMNWIDTH, kDefaultColumn, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER), 0));
  return TRUE;
}

BOOL CMySetPrinterCtl::DestroyRowControls() {
  for (Controls* list : {&names_, &ports_, &defaults_, &shareChecks_, &shareEdits_}) {
    for (auto& control : *list)
      if (control && control->m_hWnd) control->DestroyWindow();
    list->clear();
  }
  iconWidth_ = 0;
  return TRUE;
}

namespace {

void place(CWnd* control, const RECT& r, bool shown) {
  if (!control) return;
  control->MoveWindow(r, FALSE);
  control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

void CMySetPrinterCtl::layoutRows() {
  for (int row = 0; row < GetRowCount(); ++row) {
    Cells c{};
    if (!cellsOf(row, c)) continue;
    const int rowHeight = static_cast<int>(height(c.row));
    place(NameEdit(row), nameEditRect(c, rowHeight), width(c.name) > 2 * iconWidth());
    if (CWnd* radio = DefaultRadio(row)) {
      RECT r{};
      radio->GetWindowRect(&r);
      const LONG w = width(r), h = height(r);
      const LONG left = c.fallback.left + (width(c.fallback) - w) / 2, top = c.fallback.top + (height(c.fallback) - h) / 2;
      place(radio, {left, top, left + w, top + h}, width(c.fallback) > height(c.fallback));
    }
    if (CWnd* port = PortList(row)) {
      RECT r = c.port;
      r.bottom = r.top + rowHeight + dropHeight_;
      place(port, r, width(c.port) > height(c.port));
    }
    RECT check{}, edit{};
    shareRects(c, rowHeight, check, edit);
    const bool wide = width(c.share) > height(c.share);
    place(ShareCheck(row), check, wide);
    place(ShareEdit(row), edit, wide);
  }
}

void CMySetPrinterCtl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  *result = CDRF_DODEFAULT;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (draw->iSubItem != kDefaultColumn) return;
      FillRect(draw->nmcd.hdc, &draw->nmcd.rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      layoutRows();
      *result = CDRF_SKIPDEFAULT;
      return;
    default: return;
  }
}

HBRUSH CMySetPrinterCtl::OnCtlColor(HDC dc, CWnd* control, UINT ctlType) {
  const int id = control ? control->GetDlgCtrlID() : 0;
  const bool button = (id >= kDefaultRadioBase && id < kDefaultRadioBase + kRoutedRows) ||
                      (id >= kShareCheckBase && id < kShareCheckBase + kRoutedRows);
  const bool shareEdit = id >= kShareEditBase && id < kShareEditBase + kRoutedRows;
  if (!button && !shareEdit) return CWnd::OnCtlColor(dc, control, ctlType);
  SetBkMode(dc, TRANSPARENT);
  if (shareEdit) SetBkColor(dc, RGB(255, 255, 255));
  return white_;
}

std::string CMySetPrinterCtl::pageText(const char* key) const {
  if (!pageSkin_) return {};
  CSetupProfile& config = GetConfigProfile();
  std::string value;
  if (config.GetString(pageSkin_->GetSection().c_str(), key, value)) return value;
  if (!pageSkin_->GetBaseSection().empty()) config.GetString(pageSkin_->GetBaseSection().c_str(), key, value);
  return value;
}

// Fixing the text sends another change notice, which finds nothing left.
void CMySetPrinterCtl::checkTypedName(CWnd* edit, const char* bad, const char* warningKey) {
  if (!edit || checking_) return;
  std::string name = edit->GetWindowText();
  if (!StripCharacters(name, bad)) return;
  checking_ = true;
  const std::string warning = pageText(warningKey);
  SetupMessageBox(GetParent() ? GetParent()->m_hWnd : m_hWnd, warning.c_str(), GetProgramInfo().programName.c_str(),
                  MB_OK | MB_ICONWARNING);
  edit->SetWindowText(name.c_str());
  edit->SendMessage(EM_SETSEL, name.size(), name.size());
  edit->SetFocus();
  checking_ = false;
}

BOOL CMySetPrinterCtl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  const int row = id & 0x0FFF;
  if (id != kGridPortListId && row < kRoutedRows && row < GetRowCount()) {
    switch (id - row) {
      case kShareCheckBase:
        if (code == BN_CLICKED) {
          CWnd* edit = ShareEdit(row);
          const bool checked = ShareCheck(row)->SendMessage(BM_GETCHECK) == BST_CHECKED;
          if (edit) {
            edit->EnableWindow(checked);
            edit->SetFocus();
            if (checked) {
              edit->ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
              edit->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
            } else {
              edit->ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
            }
          }
        }
        break;
      case kShareEditBase:
        if (code == EN_CHANGE) checkTypedName(ShareEdit(row), kBadShareNameChars, "STR_WARNING_SHARE_NAME");
        break;
      case kNameEditBase:
        if (code == EN_CHANGE) checkTypedName(NameEdit(row), kBadPrinterNameChars, "STR_WARNING_PRINTER_NAME");
        break;
      default: break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

bool CMySetPrinterCtl::GetRow(int row, const char* driverName, PRINTER_DATA* out) {
  if (!out) return false;
  *out = PRINTER_DATA{};
  if (row < 0 || row >= GetRowCount()) return false;
  bool valid = true;
  for (int a = 0; a < GetRowCount() && valid; ++a)
    for (int b = a + 1; b < GetRowCount() && valid; ++b)
      if (NameEdit(a) && NameEdit(b) && upper(NameEdit(a)->GetWindowText()) == upper(NameEdit(b)->GetWindowText()))
        valid = false;
  const std::string name = NameEdit(row) ? NameEdit(row)->GetWindowText() : std::string();
  if (valid && printerExists(name) && upper(name) != upper(driverName ? driverName : "")) valid = false;
  if (!valid) return false;
  out->printerName = std::string(text::trimBlanks(name));

  if (CWnd* port = PortList(row)) {
    const LRESULT chosen = port->SendMessage(CB_GETCURSEL);
    if (chosen != CB_ERR) {
      char buffer[MAX_PATH] = {};
      if (port->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen)) < static_cast<LRESULT>(sizeof buffer))
        port->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(buffer));
      out->port = buffer;
    }
  }
  out->defaultPrinter = DefaultRadio(row) && DefaultRadio(row)->SendMessage(BM_GETCHECK) == BST_CHECKED;
  out->share = ShareCheck(row) && ShareCheck(row)->SendMessage(BM_GETCHECK) == BST_CHECKED;

  CWnd* edit = ShareEdit(row);
  const std::string typed = edit ? std::string(text::trimBlanks(edit->GetWindowText())) : std::string();
  if (!out->share || typed.empty() || typed.size() > static_cast<size_t>(kShareNameChars)) return true;
  // A taken name keeps its length, its last place giving way to the
  // counter when it is already as long as a share name may be.
  const size_t kept = typed.size() == static_cast<size_t>(kShareNameChars) ? kShareNameChars - 1 : typed.size();
  std::string shareName = typed;
  int counter = 1;
  for (int before = 0; before < row; ++before) {
    CWnd* other = ShareEdit(before);
    if (!other || !ShareCheck(before) || ShareCheck(before)->SendMessage(BM_GETCHECK) != BST_CHECKED) continue;
    const std::string taken(text::trimBlanks(other->GetWindowText()));
    if (upper(taken) != upper(shareName)) continue;
    shareName = taken.substr(0, kept) + std::to_string(counter++);
    edit->SetWindowText(shareName.c_str());
    before = -1;
  }
  out->shareName = shareName;
  return true;
}

BOOL CMySetPrinterCtl::CheckShareAll() {
  for (auto& check : shareChecks_)
    if (check) {
      check->SendMessage(BM_SETCHECK, BST_CHECKED);
      check->EnableWindow(FALSE);
    }
  for (auto it = shareEdits_.rbegin(); it != shareEdits_.rend(); ++it)
    if (*it) {
      (*it)->EnableWindow(TRUE);
      (*it)->SetFocus();
      (*it)->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
    }
  return TRUE;
}

BOOL CMySetPrinterCtl::UncheckShareAll() {
  for (auto& check : shareChecks_)
    if (check) {
      check->SendMessage(BM_SETCHECK, BST_UNCHECKED);
      check->EnableWindow(TRUE);
    }
  for (auto& edit : shareEdits_)
    if (edit) edit->EnableWindow(FALSE);
  return TRUE;
}
