// CMyListCtrl: the check list of the pages that let the user choose entries
// (install items, network printers and ports). Each row carries a check
// state drawn as an image in its first column, up to three texts, a tooltip
// and a description for the page's description line; a side table of row
// records runs parallel to the list items.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/wnd.h"
#include "platform/commctrl.h"

// Row states.
inline constexpr int16_t kRowUnchecked = 0;
inline constexpr int16_t kRowChecked = 1;
inline constexpr int16_t kRowGreyed = 2;  // drawn in grey text, never toggled
inline constexpr int16_t kRowFixed = 3;   // never toggled
// Tips show at most this many characters.
inline constexpr size_t kRowTipChars = 80;

struct LIST_ROW {
  int32_t data = 0;
  int16_t state = kRowUnchecked;
  std::string text[3];
  std::string tooltip;
  std::string description;
};

class CMyListCtrl : public CWnd {
 public:
  CMyListCtrl();
  ~CMyListCtrl() override;

  // `checkMode` 1: check boxes, several rows checked; 0: radio buttons, one.
  BOOL Init(CWnd* owner, int rows, BOOL checkMode, BOOL showStateImages, BOOL highlightSelection);
  // False when the list view refuses the item. An item beyond the row table
  // shows but has no record.
  bool AddItem(int32_t data, const char* text0, const char* text1, const char* text2, int16_t state);
  bool SetItemToolTip(int row, const char* text);
  bool SetItemDescription(int row, const char* text);
  // Null outside the table.
  LIST_ROW* GetRow(int row);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  // The highest row in state 1; −1 when none.
  int GetCheckedIndex() const;
  BOOL SetAllChecks(BOOL flag);
  BOOL ClearChecks();
  int ToggleItem(int row);
  BOOL DeleteAllItems();
  bool SortByColumn(int column);

  // The list view's own calls.
  int GetItemCount() const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  bool GetItemRect(int item, RECT* rect, int part) const;
  bool SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  std::string GetItemText(int item, int subItem) const;
  int HitTest(POINT point, UINT* flags, int* subItem) const;

  INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;

  void OnCustomDraw(NMHDR* header, LRESULT* result);
  void OnClick(NMHDR* header, LRESULT* result);
  void OnHeaderClick(NMHDR* header, LRESULT* result);
  void OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  LRESULT OnSysColorChangeMessage(WPARAM, LPARAM);
  LRESULT OnKeyDownMessage(WPARAM key, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  void loadColours();
  void drawSubItem(NMLVCUSTOMDRAW& draw);
  void clearRadio();
  void toggleAtCursor();
  bool insertRow(int at, const LIST_ROW& row, bool withImage);
  void redrawItem(int item);

  std::vector<LIST_ROW> rows_;
  BYTE imageListLoaded_ = 0;
  BYTE checkMode_ = 1;
  BYTE showStateImages_ = 1;
  BYTE highlightSelection_ = 1;
  std::array<BYTE, 100> sortFlags_{};  // per column: 1 after an ascending sort
  HIMAGELIST stateImages_ = nullptr;
  COLORREF greyText_ = 0, highlight_ = 0, highlightText_ = 0, window_ = 0, windowText_ = 0;
  CWnd* owner_ = nullptr;
  bool drawing_ = false;
  bool clicking_ = false;
  // The tip text handed out last: the tip reads it after the request returns.
  std::string tip_;
  std::u16string wideTip_;
};
