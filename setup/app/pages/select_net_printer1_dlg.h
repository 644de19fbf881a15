// CSelectNetPrinter1Dlg: the network port choice page (template 141). Three
// ways to the new printer's port: a printer or local port of the search
// (mode 0), a shared printer of another computer (mode 1), or a TCP/IP port
// for an address the user types (mode 2). Next makes the port the
// installation's and every printer record's, and moves on.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "printer_search.h"
#include "search_avi_dlg.h"
#include "skin/my_list_ctrl.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kSelectNetPrinter1DlgTemplate = 141;
inline constexpr int kPortTcpIpRadioId = 1034;
inline constexpr int kPortUncRadioId = 1035;
inline constexpr int kPortAddRadioId = 1038;
inline constexpr int kPortListId = 1031;
inline constexpr int kPortUpdateId = 1032;
inline constexpr int kPortSetIpId = 1078;
inline constexpr int kPortUncNameId = 1036;
inline constexpr int kPortBrowseId = 1037;
inline constexpr int kPortAddressId = 1043;
inline constexpr int kPortNameId = 1039;
inline constexpr int kPortNextId = 1004;
// The group captions, 1047 to 1054 in the order of their keys.
inline constexpr int kPortSelectCaptionId = 1047;
inline constexpr int kPortSelectDescriptionId = 1048;
inline constexpr int kPortUncCaptionId = 1049;
inline constexpr int kPortUncDescriptionId = 1050;
inline constexpr int kPortInsertCaptionId = 1051;
inline constexpr int kPortInsertDescriptionId = 1052;
inline constexpr int kPortAddressCaptionId = 1053;
inline constexpr int kPortNameCaptionId = 1054;

enum PortMode : int { kModeSearch = 0, kModeShared = 1, kModeAddress = 2 };

class CSelectNetPrinter1Dlg : public CSkinDlg {
 public:
  explicit CSelectNetPrinter1Dlg(CWnd* parent);
  ~CSelectNetPrinter1Dlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void DoDataExchange(CDataExchange* dx) override;

  void OnModeClicked();
  void OnSharedNameChange();
  void OnAddressChange();
  void OnBrowse();
  void OnSetIp();
  void OnUpdate();
  void OnNext();
  void OnListChanging(NMHDR* header, LRESULT* result);
  LRESULT OnSearchEnd(WPARAM wParam, LPARAM lParam);

  CMyListCtrl& List() { return list_; }
  int GetMode() const { return mode_; }
  int GetSelectedRow() const { return selected_; }
  bool IsNoLocal() const { return noLocal_; }
  const std::string& GetTypedAddress() const { return typedAddress_; }
  const std::string& GetSharedName() const { return sharedName_; }
  bool IsSearching() const { return search_.IsRunning(); }

  DECLARE_MESSAGE_MAP()

 private:
  void startSearch();
  void showModeControls();
  void enableNext(bool enable);
  // The port of the checked row in mode 0 (`local` for a local port); false
  // when there is none, a row without an entry having posted Next already.
  bool portOfCheckedRow(std::string& port, bool& local);

  CMyListCtrl list_;
  std::unique_ptr<CSearchAviDlg> searchWindow_;
  int mode_ = kModeSearch;
  std::string sharedName_;
  std::string portName_;
  std::string typedAddress_;
  int selected_ = -1;
  bool noEntry_ = false;
  bool noLocal_ = false;
  bool firstLayout_ = true;
  std::string titles_[2];
  std::string searchSection_;
  std::string notFoundText_ = "FILE:";
  std::map<int, bool> shown_;  // by control id: its description placed it
  // Last, so that it is joined before anything it could reach goes.
  CPrinterSearch search_;
};
