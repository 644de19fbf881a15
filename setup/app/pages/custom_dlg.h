// CCustomDlg: the item selection page (template 134). It lists the install
// items its item type admits, each with a check mark, and on Next writes
// the choice into the items and moves on: with the Next command as
// configured when a chosen item installs a printer, else with the
// command's second parameter in its first's place when one is configured.
#pragma once

#include <string>

#include "skin/my_list_ctrl.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kCustomDlgTemplate = 134;
inline constexpr int kCustomListId = 1009;
inline constexpr int kCustomNextId = 1004;
inline constexpr int kCheckAllId = 1077;
inline constexpr int kChangeParamId = 1081;

class CItem;

// The row state of an item on a page of the item-type mask: −1 when the
// item is not listed (an invalid one leaves a log line).
int ItemRowState(CItem& items, int index, DWORD mask);

class CCustomDlg : public CSkinDlg {
 public:
  explicit CCustomDlg(CWnd* parent);
  ~CCustomDlg() override;

  BOOL InitControls() override;
  BOOL OnInitDialog() override;
  BOOL UpdateContents() override;
  void Activate(const char* parameter) override;
  void Deactivate() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnCheckAll();
  void OnNext();

  CMyListCtrl& List() { return list_; }
  bool NextPressed() const { return nextPressed_; }

  DECLARE_MESSAGE_MAP()

 private:
  CMyListCtrl list_;
  int checkAll_ = 0;
  int changeParam_ = 0;
  std::string warning_;
  std::string confirm_;
  DWORD mask_ = 0;
  bool nextPressed_ = false;
};
