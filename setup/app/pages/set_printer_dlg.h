// CSetPrinterDlg: the printer settings page (template 144). Every printer
// record shows as a row of the settings grid; Next writes the rows back
// into the printer table.
#pragma once

#include <vector>

#include "engine/my_printer.h"
#include "skin/my_set_printer_ctl.h"
#include "skin/skin_dlg.h"

inline constexpr UINT kSetPrinterDlgTemplate = 144;
inline constexpr int kSetPrinterGridId = 1044;
inline constexpr int kInstallServerId = 1045;
inline constexpr int kSetPrinterNextId = 1004;

class CSetPrinterDlg : public CSkinDlg {
 public:
  explicit CSetPrinterDlg(CWnd* parent);
  ~CSetPrinterDlg() override;

  BOOL OnInitDialog() override;
  BOOL InitControls() override;
  void Activate(const char* parameter) override;
  void OnInstallServer();
  void OnNext();

  CMySetPrinterCtl& Grid() { return grid_; }
  const std::vector<PRINTER_DATA>& Records() const { return records_; }

  DECLARE_MESSAGE_MAP()

 private:
  void layColumns();
  void fillGrid();

  CMySetPrinterCtl grid_;
  std::vector<PRINTER_DATA> records_;
  HWND serverTip_ = nullptr;
};
