// CSkinDlg: the base of every wizard page and of every dialog whose look
// and controls come from a section of the configure file. The wizard frame
// drives pages through its eight virtual operations.
#pragma once

#include <memory>
#include <string>

#include "engine/setup_globals.h"
#include "framework/dialog.h"
#include "my_button.h"
#include "my_static.h"
#include "object_data.h"
#include "skin_info.h"

// Control kinds of SetControl.
inline constexpr int kControlPlain = 0;
inline constexpr int kControlStatic = 1;
inline constexpr int kControlList = 7;
inline constexpr int kControlLeftToRight = 16;  // keeps left-to-right layout under RIGHT_ALIGN

// Ids of a modal skinned dialog's buttons; 1004 ends it as Next does.
inline constexpr UINT kModalNextId = 0xEFFF;
inline constexpr UINT kModalOkId = 0xEFFE;
inline constexpr UINT kModalBackId = 0xEFFD;
inline constexpr UINT kModalCancelId = 0xEFFC;
inline constexpr UINT kModalEndId = 1004;
inline constexpr UINT kDescriptionLineId = 0xFFFF;

// ITEM_TYPE as a mask: the low nibble chooses the items listed (1 installed,
// 2 not installed, 3 all), 0x10 / 0x20 their first check state, 0x100 /
// 0x200 the uninstall and reinstall kinds.
DWORD ItemTypeMask(const std::string& itemType);

class CSkinDlg : public CDialog {
 public:
  CSkinDlg(UINT templateId, CWnd* parent);
  ~CSkinDlg() override;

  virtual void Deactivate() {}
  virtual void Activate(const char* parameter);
  virtual BOOL UpdateContents() { return TRUE; }
  virtual BOOL RefreshDialog();
  virtual BOOL CreateDlg(CWnd* parent);
  virtual BOOL LoadConfig(const char* section);
  virtual BOOL IsCancelBlocked() { return skin_.IsCancelBlocked(); }
  virtual BOOL InitControls();

  INT_PTR DoModal() override;
  BOOL SetControl(const char* key, CWnd* control, int kind);
  // The command of a control description; true and nothing changed when
  // the page names no such description.
  BOOL GetButtonCommand(const char* key, COMMAND_STRUCT* out);
  // Posts the Next command once per activation; after a failure its second
  // parameter when it has one.
  void PostPendingCommand(bool success);
  BOOL PostControlCommand(const char* key);
  void ApplyBackColor(CMyStatic* control, const char* controlSection);
  BOOL GetBackColor(const char* key, COLORREF* out);
  DWORD GetItemTypeMask();
  BOOL MessageToChildren(UINT message, WPARAM wParam, LPARAM lParam, BOOL post);

  CSkinInfo& GetSkinInfo() { return skin_; }
  const std::string& GetSectionName() const { return skin_.GetSection(); }
  const std::string& GetCaption() const { return skin_.GetCaption(); }
  const COMMAND_STRUCT& GetPendingCommand() const { return *pending_; }
  bool IsArmed() const { return armed_ != 0; }
  // What the description line shows now.
  std::string GetDescriptionText() const { return description_ ? description_->GetText() : std::string(); }
  void SetRememberedFocus(CWnd* control) { rememberedFocus_ = control; }

  BOOL OnInitDialog() override;
  // Enter and Escape never end a page.
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT OnSetDescription(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 protected:
  // The control section a page key names: the page's, else its base's.
  std::string controlSection(const char* key) const;
  COMMAND_STRUCT& pending() { return *pending_; }

  CSkinInfo skin_;
  std::string defaultDescription_;
  std::unique_ptr<CMyStatic> description_;
  std::unique_ptr<COMMAND_STRUCT> pending_;
  CWnd* rememberedFocus_ = nullptr;
  BYTE modal_ = 0;
  BYTE armed_ = 0;
  CMyButton modalButtons_[4];
  std::unique_ptr<OBJECT_DATA> modalRecords_[4];
};
