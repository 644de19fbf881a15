// The application object and its message loop.
#include "framework/win_app.h"

#include "framework/dialog.h"
#include "platform/modules.h"

namespace {
CWinApp* theApp = nullptr;
}  // namespace

CWinApp::CWinApp() : m_hInstance(GetModuleHandleA(nullptr)) { theApp = this; }

CWinApp::~CWinApp() {
  if (m_dialogBrush) DeleteObject(m_dialogBrush);
  if (theApp == this) theApp = nullptr;
}

CWinApp* AfxGetApp() { return theApp; }
HINSTANCE AfxGetResourceHandle() { return theApp ? theApp->m_hInstance : GetModuleHandleA(nullptr); }
CWnd* AfxGetMainWnd() { return theApp ? theApp->m_pMainWnd : nullptr; }

BOOL CWinApp::InitInstance() { return TRUE; }

BOOL CWinApp::PumpMessage() {
  MSG msg{};
  const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got <= 0) {
    m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
    return FALSE;
  }
  if (!PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return TRUE;
}

int CWinApp::Run() {
  LONG idleCount = 0;
  bool idle = true;
  MSG peeked{};
  for (;;) {
    while (idle && !PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    do {
      if (!PumpMessage()) return ExitInstance();
      idle = true;
      idleCount = 0;
    } while (PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinApp::OnIdle(LONG count) {
  if (count == 0) CWnd::DeleteTempMap();
  return FALSE;
}

int CWinApp::ExitInstance() { return m_exitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  const HWND stop = m_pMainWnd ? ::GetParent(m_pMainWnd->m_hWnd) : nullptr;
  for (HWND window = msg->hwnd; window && window != stop; window = ::GetParent(window)) {
    CWnd* wnd = CWnd::FromHandlePermanent(window);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
  }
  return FALSE;
}

void CWinApp::SetDialogBkColor(COLORREF back, COLORREF text) {
  if (m_dialogBrush) DeleteObject(m_dialogBrush);
  m_dialogBrush = CreateSolidBrush(back);
  m_dialogBack = back;
  m_dialogText = text;
}

int AfxWinMain(CWinApp& app) {
  if (!app.InitInstance()) {
    if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
    return app.ExitInstance();
  }
  return app.Run();
}
