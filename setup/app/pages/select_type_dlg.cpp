#include "select_type_dlg.h"

#include <cstring>
#include <string>

#include "engine/setup_profile.h"
#include "framework/data_exchange.h"
#include "text_util.h"

namespace text = qv::setup::text;

namespace {

constexpr const char* kNextKey = "FIXED_NEXT";
constexpr const char* kInitialKey = "FIXED_RADIO_INIT";

std::string radioKey(int i) { return "FIXED_RADIO_" + std::to_string(i); }

}  // namespace

const char* ChoiceParameter(const COMMAND_STRUCT& command, int selection) {
  switch (selection) {
    case 1: return command.szParam2;
    case 2: return command.szParam3;
    case 3: return command.szParam4;
    case 4: return command.szParam5;
    default: return command.szParam1;
  }
}

BEGIN_MESSAGE_MAP(CSelectTypeDlg, CSkinDlg)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(kSelectTypeNextId, &CSelectTypeDlg::OnNext)
END_MESSAGE_MAP()

CSelectTypeDlg::CSelectTypeDlg(CWnd* parent) : CSkinDlg(kSelectTypeDlgTemplate, parent) {
  for (COLORREF& c : radioColors_) c = GetSysColor(COLOR_BTNFACE);
}

CSelectTypeDlg::~CSelectTypeDlg() {
  for (HBRUSH b : radioBrushes_)
    if (b) DeleteObject(b);
}

BOOL CSelectTypeDlg::InitControls() {
  CSkinDlg::InitControls();
  // The command reader takes three parameters; radios 3 and 4 stand for the
  // fourth and fifth, which only this page uses, so it reads them itself.
  const std::string next = controlSection(kNextKey);
  if (!next.empty() && pending().szCmdType[0]) {
    std::string value;
    GetConfigProfile().GetString(next.c_str(), "CMD_PARAM4", value);
    text::copyTruncated(pending().szParam4, kCommandFieldBytes, value);
    value.clear();
    GetConfigProfile().GetString(next.c_str(), "CMD_PARAM5", value);
    text::copyTruncated(pending().szParam5, kCommandFieldBytes, value);
  }
  SetControl(kNextKey, GetDlgItem(kSelectTypeNextId), kControlPlain);
  for (int i = 0; i < kRadioCount; ++i) {
    const std::string key = radioKey(i);
    SetControl(key.c_str(), GetDlgItem(kFirstRadioId + i), kControlPlain);
    radioColorGiven_[i] = GetBackColor(key.c_str(), &radioColors_[i]);
    if (radioBrushes_[i]) DeleteObject(radioBrushes_[i]);
    radioBrushes_[i] = radioColorGiven_[i] ? CreateSolidBrush(radioColors_[i]) : nullptr;
  }
  const std::string initial = controlSection(kInitialKey);
  if (!initial.empty()) selection_ = static_cast<int>(StringToDword(initial.c_str()));
  UpdateData(FALSE);
  return TRUE;
}

void CSelectTypeDlg::DoDataExchange(CDataExchange* dx) {
  CSkinDlg::DoDataExchange(dx);
  DDX_Radio(dx, kFirstRadioId, selection_);
}

HBRUSH CSelectTypeDlg::OnCtlColor(HDC dc, CWnd* control, UINT ctlType) {
  const int id = control ? control->GetDlgCtrlID() : 0;
  const int radio = id - kFirstRadioId;
  if (radio >= 0 && radio < kRadioCount && radioColorGiven_[radio] && radioBrushes_[radio]) {
    SetBkMode(dc, TRANSPARENT);
    return radioBrushes_[radio];
  }
  return CSkinDlg::OnCtlColor(dc, control, ctlType);
}

// The chosen radio's parameter stands in the first place only while the
// command is posted, so a later visit starts from the configured command.
void CSelectTypeDlg::OnNext() {
  UpdateData(TRUE);
  COMMAND_STRUCT& command = pending();
  const std::string first = command.szParam1;
  const std::string chosen = ChoiceParameter(command, selection_);
  text::copyTruncated(command.szParam1, kCommandFieldBytes, chosen);
  PostPendingCommand(true);
  text::copyTruncated(command.szParam1, kCommandFieldBytes, first);
}
