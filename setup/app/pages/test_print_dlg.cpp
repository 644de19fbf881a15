#include "test_print_dlg.h"

#include <algorithm>
#include <memory>

#include "engine/cmd_operator.h"
#include "engine/my_printer.h"
#include "engine/wait_cursor.h"
#include "text_util.h"
#include "engine/wizard_windows.h"

namespace text = qv::setup::text;

TestPageType ParseTestPageType(const std::string& value) {
  const std::string kind = text::toUpper(text::trim(value, " \t\""));
  if (kind == "WMF") return kTestPageMetafile;
  if (kind == "PRN") return kTestPagePrinterFile;
  return kTestPageStandard;
}

BEGIN_MESSAGE_MAP(CTestPrintDlg, CSkinDlg)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTestPrintDlg::CTestPrintDlg(UINT templateId, CWnd* parent) : CSkinDlg(templateId, parent) {}

CTestPrintDlg::~CTestPrintDlg() {
  for (const auto& [id, brush] : backs_)
    if (brush) DeleteObject(brush);
}

void CTestPrintDlg::Activate(const char* parameter) {
  if (CWizardWindows* wizard = GetWizardWindows()) wizard->BlockClose();
  CSkinDlg::Activate(parameter);
}

std::string CTestPrintDlg::TestPrinter() {
  CMyPrinter& printers = GetMyPrinter();
  std::string name = printers.GetDefaultPrinterName();
  if (!name.empty()) return name;
  auto list = std::make_unique<char[]>(kPrinterListBytes);
  std::fill_n(list.get(), kPrinterListBytes, '\0');
  // A list cut short still holds its first name.
  printers.MyGetInstalledPrinter(list.get());
  return list.get();
}

bool CTestPrintDlg::PrintTestPage() {
  const std::string printer = TestPrinter();
  CWaitCursor wait;
  switch (testPageType_) {
    case kTestPagePrinterFile:
      return SendCommand("CT_PRINT_PRN_TEST_PAGE", printer.c_str(), PageValue("TESTPAGE_FILE").c_str());
    case kTestPageMetafile:
      return SendCommand("CT_PRINT_META_TEST_PAGE", printer.c_str(), PageValue("TESTPAGE_FILE").c_str());
    default:
      return SendCommand("CT_PRINT_TEST_PAGE", printer.c_str(), PageValue("TESTPAGE_STRING").c_str(),
                         PageValue("TESTPAGE_URL").c_str(), PageValue("TESTPAGE_BITMAP").c_str());
  }
}

void CTestPrintDlg::SetControlBack(int id, const COLORREF* colour) {
  HBRUSH& brush = backs_[id];
  if (brush) DeleteObject(brush);
  brush = colour ? CreateSolidBrush(*colour) : nullptr;
}

HBRUSH CTestPrintDlg::OnCtlColor(HDC dc, CWnd* control, UINT ctlType) {
  const auto it = control ? backs_.find(control->GetDlgCtrlID()) : backs_.end();
  if (it == backs_.end()) return CSkinDlg::OnCtlColor(dc, control, ctlType);
  SetBkMode(dc, TRANSPARENT);
  return it->second ? it->second : CSkinDlg::OnCtlColor(dc, control, ctlType);
}
