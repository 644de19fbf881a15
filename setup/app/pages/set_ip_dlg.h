// CSetIpDlg: the printer address page (template 143). It lists the
// product's printers found on the network with their addresses and MAC
// addresses, lets the user give the chosen printer a new address, mask and
// gateway ("Set Configure"), and on Next makes a TCP/IP port for the
// address the installation's port.
#pragma once

#include <memory>
#include <string>

#include "printer_search.h"
#include "search_avi_dlg.h"
#include "skin/my_list_ctrl.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kSetIpDlgTemplate = 143;
inline constexpr int kSetIpListId = 1031;
inline constexpr int kSetIpUpdateId = 1032;
inline constexpr int kSetIpMacId = 1042;
inline constexpr int kSetIpAddressId = 1043;
inline constexpr int kSetIpMaskId = 1044;
inline constexpr int kSetIpGatewayId = 1045;
inline constexpr int kSetIpConfigureId = 1034;
inline constexpr int kSetIpNextId = 1004;

// A page message: `own` (the page's section or its base has the key), else
// [COMMON_MESSAGES]; "[COMMON_MESSAGES]\r\n" and the key when none has it.
std::string PageMessage(const char* key, const std::string& own);

class CSetIpDlg : public CSkinDlg {
 public:
  explicit CSetIpDlg(CWnd* parent);
  ~CSetIpDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void DoDataExchange(CDataExchange* dx) override;

  void OnUpdate();
  void OnSetConfigure();
  void OnNext();
  void OnListChanging(NMHDR* header, LRESULT* result);
  LRESULT OnSearchEnd(WPARAM wParam, LPARAM lParam);

  CMyListCtrl& List() { return list_; }
  const std::string& GetMac() const { return mac_; }
  const std::string& GetChosenAddress() const { return chosenAddress_; }
  const std::string& GetChosenPort() const { return chosenPort_; }
  // "%d.%d.%d.%d" of an address control.
  std::string ReadAddress(int id) const;
  bool IsSearching() const { return search_.IsRunning(); }

  DECLARE_MESSAGE_MAP()

 private:
  void startSearch();
  void clearFields();
  void setAddress(int id, const std::string& dotted);
  bool isBlank(int id) const;
  void enableNext(bool enable);

  CMyListCtrl list_;
  std::unique_ptr<CSearchAviDlg> searchWindow_;
  std::string titles_[3];
  std::string searchSection_;
  std::string confirm_, success_, fail_;
  std::string chosenAddress_, chosenPort_;
  std::string keptAddress_, keptGateway_, keptMask_;
  std::string mac_;
  int selected_ = -1;
  bool firstLayout_ = true;
  // Last, so that it is joined before anything it could reach goes.
  CPrinterSearch search_;
};
