// CAddTcpipPortDlg: the TCP/IP port page (template 142): an address and a
// port name to type; Next moves on with the configured command.
#pragma once

#include <string>

#include "skin/skin_dlg.h"

inline constexpr UINT kAddTcpipPortDlgTemplate = 142;
inline constexpr int kAddPortNextId = 1004;
inline constexpr int kAddPortAddressId = 1040;
inline constexpr int kAddPortNameId = 1039;
inline constexpr int kAddPortAddressChars = 15;
inline constexpr int kAddPortNameChars = 32;

class CAddTcpipPortDlg : public CSkinDlg {
 public:
  explicit CAddTcpipPortDlg(CWnd* parent);

  BOOL InitControls() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnNext();

  const std::string& GetAddress() const { return address_; }
  const std::string& GetPortName() const { return portName_; }

  DECLARE_MESSAGE_MAP()

 private:
  std::string address_;
  std::string portName_;
};
