// The skin of one dialog (CSkinInfo): its caption, background, rectangle
// and placement, whether cancelling is blocked, its configured objects in
// eight control groups and its painted shapes, all read from the dialog's
// section of the configure file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obj_list.h"
#include "pages/dest_dir_dlg.h"
#include "platform/gdi.h"

class CWnd;

enum ShapeKind : WORD {
  kShapeLine = 4,
  kShapeRectangle = 5,
  kShapeEdge = 6,
  kShapeGroupBox = 7,
  kShapeGradient = 8,
};

inline constexpr size_t kShapeCaptionBytes = 260;
inline constexpr COLORREF kDefaultGradientStart = RGB(0, 0, 255);
inline constexpr COLORREF kDefaultGradientEnd = RGB(255, 255, 255);

struct SHAPE_DATA {
  WORD kind = 0;
  LONG x = 0;
  LONG y = 0;
  LONG cx = 0;
  LONG cy = 0;
  LONG lineWidth = 1;
  COLORREF color = 0;
  char caption[kShapeCaptionBytes] = {};
  COLORREF backColor = 0;
  LONG backColorGiven = 0;
  COLORREF startColor = kDefaultGradientStart;
  COLORREF endColor = kDefaultGradientEnd;
};

enum DialogPosType : INT { kPosCentred = 0, kPosFree = 1, kPosFullScreen = 2 };

class CSkinInfo {
 public:
  CSkinInfo() = default;
  virtual ~CSkinInfo();
  CSkinInfo(const CSkinInfo&) = delete;
  CSkinInfo& operator=(const CSkinInfo&) = delete;

  // Reads the dialog's keys and objects; an empty section name reloads the
  // stored one. False only without an owner.
  bool Load(CWnd* owner, const char* section, bool keepPosition);
  bool LoadObjects();
  // Creates the object windows in the owner and places it; false when the
  // owner is not a window.
  bool CreateObjects(bool centreAndShow);
  void Place(bool centreAndShow);
  bool DrawShapes(HDC dc);
  bool Clear();
  bool GetDialogRect(RECT* rect) const;
  void SetInitialFocus();
  bool ToggleShow(const char* objectName);

  const std::string& GetSection() const { return section_; }
  const std::string& GetCaption() const { return caption_; }
  const std::string& GetBackBitmap() const { return backBitmap_; }
  bool IsStretched() const { return stretch_ != 0; }
  const std::string& GetBaseSection() const { return baseSection_; }
  bool IsRectGiven() const { return rectGiven_ != 0; }
  INT GetPosType() const { return posType_; }
  bool IsCancelBlocked() const { return cancelBlocked_ != 0; }
  CWnd* GetOwner() const { return owner_; }
  const std::vector<std::unique_ptr<SHAPE_DATA>>& GetShapes() const { return shapes_; }

  CLinkObjList& links() { return links_; }
  CStaticObjList& statics() { return statics_; }
  CButtonObjList& buttons() { return buttons_; }
  CBitmapObjList& bitmaps() { return bitmaps_; }
  CLangObjList& languages() { return languages_; }
  CEditObjList& edits() { return edits_; }
  CAviObjList& animations() { return animations_; }
  CResultListObjList& resultLists() { return resultLists_; }
  // The DEST_DIR. object's child dialog; null when the skin has none.
  CDestDirDlg* GetDestChild() const { return destChild_.get(); }

 private:
  std::vector<CObjList*> groups();
  // The value of the key in the own section, else the base, else
  // DLG_COMMON (when `common`); 0 when none has it, else 1, 2 or 3.
  int findKey(const char* key, bool common) const;
  void loadShape(WORD kind, const char* section);

  CWnd* owner_ = nullptr;
  std::string section_;
  std::string caption_;
  std::string backBitmap_;
  BYTE stretch_ = 0;
  std::string baseSection_;
  std::vector<std::unique_ptr<SHAPE_DATA>> shapes_;
  std::unique_ptr<CDestDirDlg> destChild_;
  CLinkObjList links_;
  CStaticObjList statics_;
  CButtonObjList buttons_;
  CBitmapObjList bitmaps_;
  CLangObjList languages_;
  CEditObjList edits_;
  CAviObjList animations_;
  CResultListObjList resultLists_;
  RECT dialogRect_{};
  INT posType_ = kPosCentred;
  BYTE rectGiven_ = 0;
  BYTE cancelBlocked_ = 0;
  BYTE keepPosition_ = 1;
};
