// CTestPrintDlg: what the finish page and the test page page share. Both
// end a run, so the wizard can no longer be closed once they show, and both
// may print the configured test page on the printer just installed.
#pragma once

#include <map>
#include <string>

#include "skin/skin_dlg.h"

// TEST_PAGE_TYPE's kinds.
enum TestPageType : int { kTestPageStandard = 0, kTestPagePrinterFile = 1, kTestPageMetafile = 2 };

// "WMF" and "PRN" in any case, with blanks, tabs and double quotes around them.
TestPageType ParseTestPageType(const std::string& value);

class CTestPrintDlg : public CSkinDlg {
 public:
  CTestPrintDlg(UINT templateId, CWnd* parent);
  ~CTestPrintDlg() override;

  void Activate(const char* parameter) override;
  BOOL IsCancelBlocked() override { return TRUE; }

  TestPageType GetTestPageType() const { return testPageType_; }
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);

  DECLARE_MESSAGE_MAP()

 protected:
  // A key of the page section, else of its base section.
  std::string PageValue(const char* key) const { return controlSection(key); }
  void ReadTestPageType() { testPageType_ = ParseTestPageType(PageValue("TEST_PAGE_TYPE")); }
  // The printer a test page goes to: the default record's, else the first
  // installed one; empty when there is none.
  static std::string TestPrinter();
  // Runs the configured test page command at once; its result.
  bool PrintTestPage();
  // The control paints its text transparently; with a colour, on a brush of it.
  void SetControlBack(int id, const COLORREF* colour);

 private:
  TestPageType testPageType_ = kTestPageStandard;
  std::map<int, HBRUSH> backs_;  // a null brush: transparent text only
};
