// CSelectNetPrinterDlg: the network printer search page (template 139). It
// lists the product's printers found on the network and the local ports it
// is connected on, each with a check mark; Next makes the checked entry's
// port the installation's port and moves on.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "printer_search.h"
#include "search_avi_dlg.h"
#include "skin/my_list_ctrl.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kSelectNetPrinterDlgTemplate = 139;
inline constexpr int kNetListId = 1031;
inline constexpr int kNetUpdateId = 1032;
inline constexpr int kNetNextId = 1004;
// Rows the page's map keeps; further matching entries are not listed.
inline constexpr int kSearchMapRows = 1000;

class CSelectNetPrinterDlg : public CSkinDlg {
 public:
  explicit CSelectNetPrinterDlg(CWnd* parent);
  ~CSelectNetPrinterDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void OnUpdate();
  void OnNext();
  void OnListClick(NMHDR* header, LRESULT* result);
  LRESULT OnSearchEnd(WPARAM wParam, LPARAM lParam);

  CMyListCtrl& List() { return list_; }
  CSearchAviDlg* SearchWindow() { return searchWindow_.get(); }
  int GetSelectedEntry() const { return selected_; }
  // The entry a row shows; -1 for none.
  int GetRowEntry(int row) const;
  bool IsSearching() const { return search_.IsRunning(); }

  DECLARE_MESSAGE_MAP()

 private:
  void startSearch();

  CMyListCtrl list_;
  std::unique_ptr<CSearchAviDlg> searchWindow_;
  std::string titles_[2];
  std::string searchSection_;
  int selected_ = -1;
  std::array<int, kSearchMapRows> rowEntries_;
  bool firstLayout_ = true;
  // Last, so that it is joined before anything it could reach goes.
  CPrinterSearch search_;
};
