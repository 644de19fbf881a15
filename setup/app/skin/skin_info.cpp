#include "skin_info.h"

#include <cstring>

#include "engine/api_function.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "framework/wnd.h"
#include "pages/dest_dir_dlg.h"
#include "skin_bitmap.h"
#include "skin_limits.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kCommonSection = "DLG_COMMON";
constexpr INT kGroupCaptionIndent = 8;
constexpr INT kGroupCaptionDrop = 2;
constexpr int kColourShift = 8;  // 8-bit channels to the 16 bits of a gradient vertex

enum class ObjectKind {
  kLink, kStatic, kBitmap, kButton, kLanguage, kEdit, kDestDir, kAnimation, kResultList,
  kLine, kRectangle, kEdge, kGroupBox, kGradient,
};

// The first of these texts found anywhere in an object section's name
// decides its kind.
struct KindName {
  const char* text;
  ObjectKind kind;
};
constexpr KindName kKindNames[] = {
    {"LINK.", ObjectKind::kLink},           {"STATIC.", ObjectKind::kStatic},
    {"BITMAP.", ObjectKind::kBitmap},       {"BUTTON.", ObjectKind::kButton},
    {"LANG.", ObjectKind::kLanguage},       {"EDIT.", ObjectKind::kEdit},
    {"DEST_DIR.", ObjectKind::kDestDir},    {"AVI.", ObjectKind::kAnimation},
    {"RESULTLIST.", ObjectKind::kResultList}, {"LINE.", ObjectKind::kLine},
    {"RECTANGLE.", ObjectKind::kRectangle}, {"EDGE.", ObjectKind::kEdge},
    {"GROUP_BOX.", ObjectKind::kGroupBox},  {"GRADIENTRECT.", ObjectKind::kGradient},
};

bool isEmpty(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

void fillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawGradient(HDC dc, const RECT& r, const SHAPE_DATA& shape) {
  auto channel = [](BYTE c) { return static_cast<COLOR16>(c << kColourShift); };
  TRIVERTEX vertices[2] = {
      {r.left, r.top, channel(GetRValue(shape.startColor)), channel(GetGValue(shape.startColor)),
       channel(GetBValue(shape.startColor)), 0},
      {r.right, r.bottom, channel(GetRValue(shape.endColor)), channel(GetGValue(shape.endColor)),
       channel(GetBValue(shape.endColor)), 0},
  };
  GRADIENT_RECT span = {0, 1};
  if (!GetAPIFunction().GradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_H)) fillSolid(dc, r, shape.endColor);
}

void drawGroupBox(HDC dc, RECT r, const SHAPE_DATA& shape) {
  DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
  if (!shape.caption[0]) return;
  RECT measured = {0, 0, 0, 0};
  DrawTextA(dc, shape.caption, -1, &measured, DT_CALCRECT);
  const LONG width = measured.right - measured.left;
  const LONG height = measured.bottom - measured.top;
  RECT at;
  at.left = shape.x + kGroupCaptionIndent;
  at.top = shape.y + kGroupCaptionDrop - height / 2;
  at.right = at.left + width;
  at.bottom = at.top + height;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const COLORREF back = shape.backColorGiven ? shape.backColor : GetSysColor(COLOR_BTNFACE);
  const COLORREF oldBack = SetBkColor(dc, back);
  const INT oldMode = SetBkMode(dc, OPAQUE);
  DrawTextA(dc, shape.caption, -1, &at, 0);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  SelectObject(dc, old);
}

}  // namespace

CSkinInfo::~CSkinInfo() { Clear(); }

std::vector<CObjList*> CSkinInfo::groups() {
  return {&links_, &statics_, &buttons_, &bitmaps_, &languages_, &edits_, &animations_, &resultLists_};
}

int CSkinInfo::findKey(const char* key, bool common) const {
  CSetupProfile& config = GetConfigProfile();
  std::string value;
  if (config.GetString(section_.c_str(), key, value, false)) return 1;
  if (!baseSection_.empty() && config.GetString(baseSection_.c_str(), key, value, false)) return 2;
  if (common && config.GetString(kCommonSection, key, value, false)) return 3;
  return 0;
}

bool CSkinInfo::Load(CWnd* owner, const char* section, bool keepPosition) {
  if (!owner) return false;
  owner_ = owner;
  if (section && *section) section_ = section;
  keepPosition_ = keepPosition;
  for (CObjList* group : groups()) group->SetOwner(owner);

  CSetupProfile& config = GetConfigProfile();
  baseSection_.clear();
  config.GetString(section_.c_str(), "BASE_ON", baseSection_);
  auto where = [&](const char* key, bool common) -> const char* {
    switch (findKey(key, common)) {
      case 1: return section_.c_str();
      case 2: return baseSection_.c_str();
      case 3: return kCommonSection;
      default: return nullptr;
    }
  };

  caption_ = GetProgramInfo().programName;
  if (const char* s = where("CAPTION", true)) config.GetString(s, "CAPTION", caption_);
  backBitmap_.clear();
  if (const char* s = where("BACK_BMP", true)) config.GetString(s, "BACK_BMP", backBitmap_);
  DWORD value = 0;
  if (const char* s = where("STRETCH_BACK_BMP", true)) config.GetDword(s, "STRETCH_BACK_BMP", &value);
  stretch_ = value != 0;

  dialogRect_ = {};
  rectGiven_ = 0;
  const int rectAt = findKey("DLG_RECT", true);
  if (const char* s = where("DLG_RECT", true)) {
    CtlRect r{};
    bool refused = false;
    if (config.GetControl(s, "DLG_RECT", &r)) {
      const RECT read = {r.left, r.top, r.right, r.bottom};
      refused = !SkinRectFits(s, "DLG_RECT", read);
      if (!refused) dialogRect_ = read;
    }
    rectGiven_ = rectAt != 3 && !refused;
  }

  posType_ = kPosCentred;
  std::string pos;
  if (const char* s = where("DLG_POS_TYPE", true)) config.GetString(s, "DLG_POS_TYPE", pos);
  if (text::equalsIgnoreCase(pos, "FREE")) posType_ = kPosFree;
  else if (text::equalsIgnoreCase(pos, "FULL_SCREEN")) posType_ = kPosFullScreen;

  value = 0;
  config.GetDword(section_.c_str(), "BLOCK_CANCEL", &value);
  cancelBlocked_ = value != 0;

  LoadObjects();
  return true;
}

bool CSkinInfo::LoadObjects() {
  CSetupProfile& config = GetConfigProfile();
  const char* countAt = nullptr;
  DWORD count = 0;
  if (config.GetDword(section_.c_str(), "NUM_OF_OBJ", &count)) countAt = section_.c_str();
  else if (!baseSection_.empty() && config.GetDword(baseSection_.c_str(), "NUM_OF_OBJ", &count))
    countAt = baseSection_.c_str();
  if (!countAt) return false;
  if (!SkinCountFits(countAt, "NUM_OF_OBJ", count, kMaxSkinObjects)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const std::string key = "OBJ_" + std::to_string(i);
    std::string name;
    if (!config.GetString(section_.c_str(), key.c_str(), name) &&
        (baseSection_.empty() || !config.GetString(baseSection_.c_str(), key.c_str(), name)))
      continue;
    const KindName* kind = nullptr;
    for (const KindName& k : kKindNames) {
      if (name.find(k.text) == std::string::npos) continue;
      kind = &k;
      break;
    }
    if (!kind) continue;
    switch (kind->kind) {
      case ObjectKind::kLink: links_.Load(name.c_str()); break;
      case ObjectKind::kStatic: statics_.Load(name.c_str()); break;
      case ObjectKind::kBitmap: bitmaps_.Load(name.c_str()); break;
      case ObjectKind::kButton: buttons_.Load(name.c_str()); break;
      case ObjectKind::kLanguage: languages_.Load(name.c_str()); break;
      case ObjectKind::kEdit: edits_.Load(name.c_str()); break;
      case ObjectKind::kAnimation: animations_.Load(name.c_str()); break;
      case ObjectKind::kResultList: resultLists_.Load(name.c_str()); break;
      case ObjectKind::kDestDir: {
        // A later DEST_DIR. object replaces the child; the earlier one is freed.
        auto child = std::make_unique<CDestDirDlg>();
        child->Init(owner_, name.c_str());
        destChild_ = std::move(child);
        break;
      }
      case ObjectKind::kLine: loadShape(kShapeLine, name.c_str()); break;
      case ObjectKind::kRectangle: loadShape(kShapeRectangle, name.c_str()); break;
      case ObjectKind::kEdge: loadShape(kShapeEdge, name.c_str()); break;
      case ObjectKind::kGroupBox: loadShape(kShapeGroupBox, name.c_str()); break;
      case ObjectKind::kGradient: loadShape(kShapeGradient, name.c_str()); break;
    }
  }
  return true;
}

void CSkinInfo::loadShape(WORD kind, const char* section) {
  CSetupProfile& config = GetConfigProfile();
  auto shape = std::make_unique<SHAPE_DATA>();
  shape->kind = kind;
  CtlPoint p{};
  if (config.GetControl(section, "POSITION", &p) && SkinPointFits(section, "POSITION", p.x, p.y))
    shape->x = p.x, shape->y = p.y;
  CtlSize s{};
  if (config.GetControl(section, "SIZE", &s) && SkinSizeFits(section, "SIZE", s.cx, s.cy))
    shape->cx = s.cx, shape->cy = s.cy;
  DWORD width = 0;
  if (config.GetDword(section, "LINE_WIDTH", &width) &&
      SkinLengthFits(section, "LINE_WIDTH", static_cast<LONG>(width)))
    shape->lineWidth = static_cast<LONG>(width);
  DWORD colour = 0;
  if (config.GetControl(section, "COLOR", &colour)) shape->color = colour;
  if (config.GetControl(section, "START_COLOR", &colour)) shape->startColor = colour;
  if (config.GetControl(section, "END_COLOR", &colour)) shape->endColor = colour;
  std::string caption;
  if (kind == kShapeGroupBox && config.GetString(section, "NAME", caption)) {
    text::copyTruncated(shape->caption, sizeof shape->caption, caption);
    if (config.GetControl(section, "BACK_COLOR", &colour)) shape->backColor = colour, shape->backColorGiven = 1;
  }
  shapes_.push_back(std::move(shape));
}

bool CSkinInfo::CreateObjects(bool centreAndShow) {
  if (!owner_ || !::IsWindow(owner_->m_hWnd)) return false;
  for (CObjList* group : {static_cast<CObjList*>(&bitmaps_), static_cast<CObjList*>(&animations_),
                          static_cast<CObjList*>(&languages_), static_cast<CObjList*>(&edits_),
                          static_cast<CObjList*>(&links_), static_cast<CObjList*>(&statics_),
                          static_cast<CObjList*>(&buttons_), static_cast<CObjList*>(&resultLists_)})
    group->Create();
  if (destChild_) destChild_->CreateChild();
  Place(centreAndShow);
  return true;
}

void CSkinInfo::Place(bool centreAndShow) {
  if (!owner_) return;
  const HWND window = owner_->m_hWnd;
  RECT outer{}, client{};
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  const LONG extraWidth = (outer.right - outer.left) - (client.right - client.left);
  const LONG extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
  const INT screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const INT screenHeight = ::GetSystemMetrics(SM_CYSCREEN);

  if (isEmpty(dialogRect_)) {
    CSkinBitmap bitmap;
    if (LoadSkinBitmap(bitmap, backBitmap_.c_str(), GetExternalFnt().module(CExternalFnt::kResource)) &&
        SkinSizeFits(section_.c_str(), "BACK_BMP", bitmap.width(), bitmap.height()))
      dialogRect_ = {0, 0, bitmap.width() + extraWidth, bitmap.height() + extraHeight};
  }
  const LONG width = dialogRect_.right - dialogRect_.left;
  const LONG height = dialogRect_.bottom - dialogRect_.top;
  const UINT keepOrder = SWP_NOZORDER | SWP_NOACTIVATE;
  if (centreAndShow || (!keepPosition_ && posType_ == kPosCentred)) {
    const LONG w = width + extraWidth, h = height + extraHeight;
    ::SetWindowPos(window, nullptr, (screenWidth - w) / 2, (screenHeight - h) / 2, w, h,
                   keepOrder | (centreAndShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  } else if (posType_ == kPosFullScreen) {
    ::SetWindowPos(window, nullptr, 0, 0, screenWidth, screenHeight, keepOrder | SWP_HIDEWINDOW);
  } else {
    ::SetWindowPos(window, nullptr, 0, 0, width, height, keepOrder | SWP_NOMOVE | SWP_HIDEWINDOW);
  }
}

bool CSkinInfo::DrawShapes(HDC dc) {
  for (const auto& shape : shapes_) {
    const RECT r = {shape->x, shape->y, shape->x + shape->cx, shape->y + shape->cy};
    switch (shape->kind) {
      case kShapeLine:
        fillSolid(dc, r, shape->color);
        break;
      case kShapeRectangle: {
        HPEN pen = CreatePen(PS_SOLID, shape->lineWidth, shape->color);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.left, r.bottom);
        LineTo(dc, r.right, r.bottom);
        LineTo(dc, r.right, r.top);
        LineTo(dc, r.left, r.top);
        SelectObject(dc, old);
        DeleteObject(pen);
        break;
      }
      case kShapeEdge: {
        RECT edge = r;
        DrawEdge(dc, &edge, EDGE_ETCHED, BF_TOP);
        break;
      }
      case kShapeGroupBox:
        drawGroupBox(dc, r, *shape);
        break;
      case kShapeGradient:
        drawGradient(dc, r, *shape);
        break;
      default:
        break;
    }
  }
  return true;
}

bool CSkinInfo::Clear() {
  for (CObjList* group : groups()) group->Destroy();
  destChild_.reset();
  shapes_.clear();
  return true;
}

bool CSkinInfo::GetDialogRect(RECT* rect) const {
  if (rect) *rect = dialogRect_;
  return true;
}

void CSkinInfo::SetInitialFocus() {
  for (CObjList* group : {static_cast<CObjList*>(&links_), static_cast<CObjList*>(&buttons_),
                          static_cast<CObjList*>(&languages_)}) {
    CWnd* focus = group->FindFocusObject();
    if (!focus) continue;
    ::SetFocus(focus->m_hWnd);
    return;
  }
}

bool CSkinInfo::ToggleShow(const char* objectName) {
  for (CObjList* group : groups()) group->ToggleShow(objectName);
  return true;
}
