#include "obj_list.h"

#include "engine/external_fnt.h"
#include "engine/install_state.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/setup_utils.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "my_button.h"
#include "my_edit.h"
#include "my_lang_combo.h"
#include "my_link.h"
#include "my_result_list.h"
#include "my_static.h"
#include "skin_bitmap.h"
#include "text_util.h"

namespace text = qv::setup::text;

CObjList::~CObjList() { CObjList::Destroy(); }

bool CObjList::Load(const char* section) {
  auto record = std::make_unique<OBJECT_DATA>();
  ReadObjectColors(*record);
  std::string variant;
  if (!section || !GetConfigProfile().FindVariantSection(section, variant)) return false;
  if (!ReadObjectData(*record, variant.c_str())) return false;
  record->window = nullptr;
  records_.push_back(std::move(record));
  return true;
}

bool CObjList::Destroy() {
  for (auto& record : records_) {
    if (!record->window) continue;
    if (::IsWindow(record->window->m_hWnd)) record->window->DestroyWindow();
    delete record->window;
    record->window = nullptr;
  }
  records_.clear();
  return true;
}

CWnd* CObjList::FindFocusObject() const {
  for (const auto& record : records_)
    if (record->defaultButton) return record->window;
  return nullptr;
}

bool CObjList::ToggleShow(const char* name) {
  for (const auto& record : records_) {
    if (!name || !text::equalsIgnoreCase(record->section, name)) continue;
    if (!record->window) return false;
    const HWND window = record->window->m_hWnd;
    if (::IsWindow(window)) ::ShowWindow(window, ::IsWindowVisible(window) ? SW_HIDE : SW_SHOW);
    return true;
  }
  return false;
}

namespace {

constexpr DWORD kStaticObjectStyle = 0x40000106;  // child, notify, static type 6
constexpr DWORD kButtonObjectStyle = 0x50010000;  // child, visible, tab stop push button
constexpr DWORD kBitmapObjectStyle = 0x50000000;  // child, visible
constexpr DWORD kLangObjectStyle = 0x50210003;    // child, visible, vertical scroll, drop-down list
constexpr DWORD kEditObjectStyle = 0x54200844;    // child, visible, clip siblings, vertical scroll, read-only,
                                                  // auto vertical scroll, multi-line
constexpr DWORD kAviObjectStyle = 0x50000002;     // child, visible, transparent
constexpr DWORD kResultObjectStyle = 0x50304000;  // child, visible, both scroll bars, no selection
constexpr UINT kStaticObjectId = 0xFFFF;
constexpr LONG kUnsizedSide = 10;
constexpr LONG kAnimationSide = 100;
constexpr WORD kLastClipFrame = 0xFFFF;
// A picture control is made this size first and keeps it when its picture fails.
constexpr LONG kBitmapFirstSide = 100;

RECT objectRect(const OBJECT_DATA& r) {
  if (r.cx && r.cy) return {r.x, r.y, r.x + r.cx, r.y + r.cy};
  return {r.x, r.y, r.x + kUnsizedSide, r.y + kUnsizedSide};
}

}  // namespace

// A link without SIZE is sized to its content; the running system listed
// in UNSUPPORTED_OS (a token, any case) leaves it unsupported.
bool CLinkObjList::Create() {
  const std::string& os = GetInstallState().OSKey();
  for (auto& record : records_) {
    auto control = std::make_unique<CMyLink>();
    if (!control->Create("STATIC", record->text.c_str(), kStaticObjectStyle, objectRect(*record), owner_,
                         kStaticObjectId))
      continue;
    control->Setup(owner_, record->text.c_str(), record.get(), record->x, record->y);
    if (record->fontGiven) control->SetFont(record->font);
    if (record->coloursGiven) {
      control->SetColor(CMyStatic::kHoverColor, record->hoverColor);
      control->SetColor(CMyStatic::kTextColor, record->textColor);
      control->SetColor(CMyStatic::kDisabledColor, record->disabledColor);
    }
    control->SetToolTip(record->tooltip.c_str());
    control->SetScript(record->script.c_str());
    control->EnableWindow(record->enabled);
    if (record->useBitmapIcon)
      control->SetBitmaps(record->offBitmap.c_str(), record->onBitmap.c_str(), record->clickedBitmap.c_str(),
                          record->transColor);
    if (!record->cx || !record->cy) control->SizeToContent();
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    control->SetUnsupported(!record->unsupportedOs.empty() && !os.empty() &&
                            IsInTokenList(record->unsupportedOs.c_str(), os.c_str(), ","));
    record->window = control.release();
  }
  return true;
}

bool CStaticObjList::Create() {
  for (auto& record : records_) {
    auto control = std::make_unique<CMyStatic>();
    if (!control->Create("STATIC", record->text.c_str(), kStaticObjectStyle, objectRect(*record), owner_,
                         kStaticObjectId))
      continue;
    control->Setup(owner_, record->text.c_str(), record.get(), record->x, record->y);
    if (record->fontGiven) control->SetFont(record->font);
    if (record->coloursGiven) control->SetColor(CMyStatic::kTextColor, record->textColor);
    if (record->backColorGiven) control->SetColor(CMyStatic::kBackColor, record->backColor);
    control->EnableWindow(record->enabled);
    if (!record->cx || !record->cy) control->SizeToContent();
    if (record->textCentred) control->SetVCenter();
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CButtonObjList::Create() {
  UINT index = 0;
  for (auto& record : records_) {
    const UINT id = index++;
    auto control = std::make_unique<CMyButton>();
    if (!control->Create("BUTTON", record->text.c_str(), kButtonObjectStyle, objectRect(*record), owner_, id)) continue;
    control->Configure(record.get(), owner_);
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CBitmapObjList::Create() {
  const HMODULE library = GetExternalFnt().module(CExternalFnt::kResource);
  for (auto& record : records_) {
    auto control = std::make_unique<CMyBitmap>();
    const RECT first = {0, 0, kBitmapFirstSide, kBitmapFirstSide};
    if (!control->Create("STATIC", "", kBitmapObjectStyle, first, owner_, 0)) continue;
    control->SetModule(library);
    const POINT at = {record->x, record->y};
    const SIZE size = {record->cx, record->cy};
    const COLORREF key = record->transColorGiven ? record->transColor : RGB(255, 255, 255);
    if (control->SetBitmap(record->text.c_str(), &at, &size, record->transColorGiven != 0, key))
      control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CLangObjList::Create() {
  for (auto& record : records_) {
    auto control = std::make_unique<CMyLangCombo>();
    control->SetDataSection(record->dataSection.c_str());
    if (!control->Create("COMBOBOX", "", kLangObjectStyle, objectRect(*record), owner_, kStaticObjectId)) continue;
    control->Fill();
    control->SetToolTip(record->tooltip.c_str());
    control->EnableWindow(record->enabled);
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CEditObjList::Load(const char* section) {
  if (!CObjList::Load(section)) return false;
  if (records_.back()->cx && records_.back()->cy) return true;
  records_.pop_back();
  return false;
}

// A file that cannot be read leaves its record without a window.
bool CEditObjList::Create() {
  for (auto& record : records_) {
    auto control = std::make_unique<CMyEdit>();
    control->SetTextFile(record->textFile.c_str());
    if (!control->Create("EDIT", "", kEditObjectStyle, objectRect(*record), owner_, kStaticObjectId)) continue;
    if (!control->LoadTextFile()) {
      control->DestroyWindow();
      continue;
    }
    control->EnableWindow(record->enabled);
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CAviObjList::Create() {
  for (auto& record : records_) {
    if (record->aviFile.empty()) continue;
    const RECT r = record->cx && record->cy ? objectRect(*record)
                                            : RECT{record->x, record->y, record->x + kAnimationSide, record->y + kAnimationSide};
    auto control = std::make_unique<CWnd>();
    if (!control->Create(ANIMATE_CLASSA, "", kAviObjectStyle, r, owner_, 0)) continue;
    // A clip among the program's resources first, else the file of that name.
    control->SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(AfxGetResourceHandle()),
                         reinterpret_cast<LPARAM>(record->aviFile.c_str()));
    control->SendMessage(ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, kLastClipFrame));
    control->EnableWindow(record->enabled);
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}

bool CResultListObjList::Create() {
  for (auto& record : records_) {
    auto control = std::make_unique<CMyResultList>();
    if (!control->CreateEx(WS_EX_CLIENTEDGE, "LISTBOX", "", kResultObjectStyle, record->x, record->y,
                           record->cx && record->cy ? record->cx : kUnsizedSide,
                           record->cx && record->cy ? record->cy : kUnsizedSide, owner_->m_hWnd, 0))
      continue;
    control->ShowWindow(record->shown ? SW_SHOW : SW_HIDE);
    record->window = control.release();
  }
  return true;
}
