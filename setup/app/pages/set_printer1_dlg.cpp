#include "set_printer1_dlg.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/my_printer.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "framework/data_exchange.h"
#include "platform/dialogs.h"
#include "skin/my_set_printer_ctl.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kEditKey = "FIXED_EDIT_SETDEFAULT";
constexpr const char* kStaticKey = "FIXED_STATIC_SETDEFAULT";
constexpr const char* kYesKey = "FIXED_RADIO_0";
constexpr const char* kNoKey = "FIXED_RADIO_1";
constexpr int kChoiceNewPrinter = 0;
constexpr int kChoiceKeepDefault = 1;

std::vector<std::string> namesOf(const std::vector<char>& list) {
  std::vector<std::string> names;
  for (const char* p = list.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSetPrinter1Dlg, CSkinDlg)
  ON_WM_CTLCOLOR()
  ON_CONTROL(EN_CHANGE, kPrinterNameEditId, &CSetPrinter1Dlg::OnNameChange)
  ON_BN_CLICKED(kSetPrinter1NextId, &CSetPrinter1Dlg::OnNext)
END_MESSAGE_MAP()

CSetPrinter1Dlg::CSetPrinter1Dlg(CWnd* parent) : CSkinDlg(kSetPrinter1DlgTemplate, parent) {}

CSetPrinter1Dlg::~CSetPrinter1Dlg() {
  if (staticBrush_) DeleteObject(staticBrush_);
  if (radioBrush_) DeleteObject(radioBrush_);
}

BOOL CSetPrinter1Dlg::OnInitDialog() {
  CSkinDlg::OnInitDialog();
  if (CWnd* edit = GetDlgItem(kPrinterNameEditId))
    edit->SendMessage(EM_LIMITTEXT, IsWindows9xFamily() ? kPageNameCharsFamily9x : kPageNameChars);
  return TRUE;
}

void CSetPrinter1Dlg::setBrush(HBRUSH& brush, bool given, COLORREF colour) {
  if (brush) DeleteObject(brush);
  brush = given ? CreateSolidBrush(colour) : nullptr;
}

BOOL CSetPrinter1Dlg::InitControls() {
  CSkinDlg::InitControls();
  SetControl(kEditKey, GetDlgItem(kPrinterNameEditId), kControlPlain);
  SetControl(kStaticKey, GetDlgItem(kSetDefaultStaticId), kControlPlain);
  SetControl(kYesKey, GetDlgItem(kMakeDefaultYesId), kControlPlain);
  SetControl(kNoKey, GetDlgItem(kMakeDefaultNoId), kControlPlain);
  SetControl("FIXED_NEXT", GetDlgItem(kSetPrinter1NextId), kControlPlain);
  COLORREF colour = 0;
  const bool staticColour = GetBackColor(kStaticKey, &colour);
  setBrush(staticBrush_, staticColour, colour);
  const bool radioColour = GetBackColor(kYesKey, &colour);
  setBrush(radioBrush_, radioColour, colour);
  choice_ = kChoiceNewPrinter;
  const std::string radios = controlSection(kYesKey);
  DWORD initial = 0;
  if (!radios.empty() && GetConfigProfile().GetDword(radios.c_str(), "RADIO_INIT", &initial) && initial)
    choice_ = kChoiceKeepDefault;
  nameWarning_ = controlSection("FIXED_MSG_PRINTERNAME");
  takenWarning_ = controlSection("FIXED_MSG_SAMEPRINTER");
  UpdateData(FALSE);
  return TRUE;
}

void CSetPrinter1Dlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Radio(dx, kMakeDefaultYesId, choice_);
}

bool CSetPrinter1Dlg::onlyNewPrinters() {
  std::vector<char> local(kPrinterListBytes, 0), installed(kPrinterListBytes, 0);
  const int localCount = CMyPrinter::MyGetPrinterInPC(local.data());
  const int installedCount = GetMyPrinter().MyGetInstalledPrinter(installed.data());
  if (localCount < 0 || installedCount < 0) return false;
  if (localCount == 0) return true;
  std::vector<std::string> ours = namesOf(installed);
  for (std::string& name : ours) name = text::toUpper(name);
  for (const std::string& name : namesOf(local))
    if (std::find(ours.begin(), ours.end(), text::toUpper(name)) == ours.end()) return false;
  return true;
}

void CSetPrinter1Dlg::Activate(const char* parameter) {
  CSkinDlg::Activate(parameter);
  GetMyPrinter().GetDefaultDriverName(currentName_);
  if (CWnd* edit = GetDlgItem(kPrinterNameEditId)) {
    edit->SetWindowText(currentName_.c_str());
    edit->SendMessage(EM_SETSEL, currentName_.size(), currentName_.size());
  }
  const int shown = onlyNewPrinters() ? SW_HIDE : SW_SHOW;
  for (int id : {kSetDefaultStaticId, kMakeDefaultYesId, kMakeDefaultNoId})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(shown);
}

HBRUSH CSetPrinter1Dlg::OnCtlColor(HDC dc, CWnd* control, UINT ctlType) {
  const int id = control ? control->GetDlgCtrlID() : 0;
  HBRUSH brush = id == kSetDefaultStaticId                              ? staticBrush_
                 : (id == kMakeDefaultYesId || id == kMakeDefaultNoId) ? radioBrush_
                                                                       : nullptr;
  if (!brush) return CSkinDlg::OnCtlColor(dc, control, ctlType);
  SetBkMode(dc, TRANSPARENT);
  return brush;
}

// Setting the fixed text sends another change notice, which finds nothing.
void CSetPrinter1Dlg::OnNameChange() {
  CWnd* edit = GetDlgItem(kPrinterNameEditId);
  if (!edit || fixing_) return;
  std::string name = edit->GetWindowText();
  if (!StripCharacters(name, kBadPrinterNameChars)) return;
  fixing_ = true;
  SetupMessageBox(m_hWnd, nameWarning_.c_str(), GetProgramInfo().programName.c_str(), MB_OK | MB_ICONWARNING);
  edit->SetWindowText(name.c_str());
  edit->SendMessage(EM_SETSEL, name.size(), name.size());
  edit->SetFocus();
  fixing_ = false;
}

void CSetPrinter1Dlg::OnNext() {
  UpdateData(TRUE);
  CWnd* edit = GetDlgItem(kPrinterNameEditId);
  const std::string newName = edit ? edit->GetWindowText() : std::string();
  CMyPrinter& printers = GetMyPrinter();
  if (printers.IsPrinterNameInUse(newName.c_str(), currentName_.c_str())) {
    SetupMessageBox(m_hWnd, takenWarning_.c_str(), GetProgramInfo().programName.c_str(), MB_OK | MB_ICONWARNING);
    if (edit) {
      edit->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
      edit->SetFocus();
    }
    return;
  }
  SetPrinterName(currentName_.c_str(), newName.c_str());
  printers.ReplacePrinterName(currentName_.c_str(), newName.c_str());
  if (choice_ == kChoiceKeepDefault) SetDefaultPrinter(printers.GetSavedDefaultPrinter().c_str());
  else SetDefaultPrinter(newName.c_str());
  PostPendingCommand(true);
}
