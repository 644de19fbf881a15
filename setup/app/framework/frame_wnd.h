// CFrameWnd: a top-level window made from a resource id (its title string
// and icon), typically the application's main window. Destroying the main
// frame ends the application's message loop.
#pragma once

#include "framework/wnd.h"

class CFrameWnd : public CWnd {
 public:
  // Title: the frame's own (SetTitle) or string `resourceId` of the
  // application's resources. False when the window could not be made.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr);
  void SetTitle(const std::string& title) { m_strTitle = title; }
  const std::string& GetTitle() const { return m_strTitle; }

  // A class of the framework's unless the frame names its own.
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

  void OnDestroy();

  DECLARE_MESSAGE_MAP()

 protected:
  std::string m_strTitle;
  UINT m_nIDResource = 0;
};
