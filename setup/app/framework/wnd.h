// CWnd: a C++ object bound to a window. Messages reach the object through
// its message map (message_map.h); what the map does not handle goes to the
// window's previous procedure (a subclassed control or dialog) or to
// DefWindowProcA.
//
// Binding: windows the framework creates, dialogs it creates and controls it
// subclasses belong to their object until WM_NCDESTROY, when the object lets
// go of the handle and PostNcDestroy runs. A window without an object gets a
// temporary wrapper when a handler asks for it (FromHandle); wrappers live
// until the thread's next idle and must not be kept.
//
// A window belongs to the thread that made it; so do the objects.
#pragma once

#include <string>

#include "framework/message_map.h"
#include "platform/gdi.h"
#include "platform/commctrl.h"
#include "platform/window.h"

class CDataExchange;

class CWnd {
 public:
  CWnd();
  // Destroys the window when the object still owns one.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object bound to the window, or null.
  static CWnd* FromHandlePermanent(HWND window);
  // The bound object, else a temporary wrapper (see the top); null for null.
  static CWnd* FromHandle(HWND window);
  // Frees the temporary wrappers of this thread (the application's idle).
  static void DeleteTempMap();

  // Binds without changing the window's procedure; false when the window
  // is invalid or already bound, or this object holds one.
  BOOL Attach(HWND window);
  HWND Detach();
  // Binds and routes the window's messages through the framework; the old
  // procedure does what the map leaves. PreSubclassWindow runs first.
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Creates a window bound to this object from its first message on.
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, UINT_PTR idOrMenu, LPVOID param = nullptr);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // Hooks.
  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  // True: the message was handled here and is not dispatched. The
  // application asks the window under the message and its parents.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void DoDataExchange(CDataExchange* dx);

  // Dispatch.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: reflected to the control that sent it first, then the map.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The control's side of reflection: true when it handled the parent's
  // notification (result set).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The default handling of the message being dispatched now.
  LRESULT Default();

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // Data exchange between the controls and the object's members: false when
  // a member failed validation (the focus is then on its control).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Thin wrappers of the window calls.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL ShowWindow(int command);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags);
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void ScreenToClient(RECT* rect) const;
  void ClientToScreen(RECT* rect) const;
  void SetWindowText(LPCSTR text);
  std::string GetWindowText() const;
  CWnd* GetDlgItem(int id) const;
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  void SetDlgItemText(int id, LPCSTR text);
  std::string GetDlgItemText(int id) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // Changes the style bits; with flags the frame is redrawn as SetWindowPos does.
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void UpdateWindow();
  CWnd* SetFocus();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  CWnd* SetCapture();
  HDC GetDC();
  int ReleaseDC(HDC dc);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
  BOOL KillTimer(UINT_PTR id);
  HICON SetIcon(HICON icon, BOOL big);
  BOOL IsWindow() const;

  // Tooltips: while enabled, mouse messages for the window ask
  // OnToolHitTest which tool is under the mouse (−1: none); a tool whose
  // text is LPSTR_TEXTCALLBACKA (the default) gets TTN_NEEDTEXTA at its
  // window (info->hwnd, this window unless set) with the tool's id.
  BOOL EnableToolTips(BOOL enable = TRUE);
  virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const;
  // The tip window while tooltips are enabled (null before the first hit).
  HWND GetToolTipWindow() const { return toolTip_; }

  // Default handlers: each does the default handling of its message, so a
  // derived handler can call its base's.
  int OnCreate(CREATESTRUCTA* cs);
  void OnDestroy();
  void OnClose();
  void OnPaint();
  BOOL OnEraseBkgnd(HDC dc);
  // Reflects to the control first; the default colours when it declines.
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlType);
  void OnActivate(UINT state, CWnd* other, BOOL minimised);
  void OnSysCommand(UINT command, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  void OnMouseHover(UINT flags, POINT point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnShowWindow(BOOL shown, UINT status);

 protected:
  // The previous procedure of a subclassed window (null: DefWindowProcA).
  WNDPROC m_pfnSuper = nullptr;

  // Shows, moves or hides the tip for a mouse message of the window.
  void FilterToolTipMessage(const MSG* msg);

  // Sends the message being dispatched to `child` as a reflected one.
  static BOOL ReflectLastMsg(HWND child, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  bool toolTipsEnabled_ = false;
  HWND toolTip_ = nullptr;
  INT_PTR lastTool_ = -1;
  HWND lastToolWindow_ = nullptr;

  friend LRESULT AfxCallWndProc(CWnd* wnd, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  friend struct AfxBinding;
};

// The framework's window procedure: registered classes and subclassed
// windows name it.
LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
