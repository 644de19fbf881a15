// Frames made from a resource id.
#include "framework/frame_wnd.h"

#include "framework/win_app.h"
#include "platform/modules.h"

namespace {

constexpr const char* kFrameClass = "QvFrameWnd";
constexpr INT kBackgroundWindowColour = 5 + 1;  // COLOR_WINDOW + 1

// The framework's own frame class, registered once per process.
bool registerFrameClass() {
  WNDCLASSA existing{};
  if (GetClassInfoA(AfxGetResourceHandle(), kFrameClass, &existing)) return true;
  WNDCLASSA c{};
  c.lpfnWndProc = &AfxWndProc;
  c.hInstance = AfxGetResourceHandle();
  c.hCursor = LoadCursorA(nullptr, IDC_ARROWA);
  c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(kBackgroundWindowColour));
  c.lpszClassName = kFrameClass;
  return RegisterClassA(&c) != 0;
}

std::string loadString(UINT id) {
  char16_t buffer[512] = {};
  const INT n = LoadStringW(AfxGetResourceHandle(), id, buffer, 512);
  std::string out;
  // Resource strings of the frame are plain ASCII titles; others keep '?'.
  for (INT i = 0; i < n; ++i) out += buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?';
  return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent) {
  m_nIDResource = resourceId;
  if (m_strTitle.empty()) m_strTitle = loadString(resourceId);
  if (!CreateEx(0, nullptr, m_strTitle.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                parent ? parent->m_hWnd : nullptr, 0))
    return FALSE;
  if (HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId))) SetIcon(icon, TRUE);
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) {
    if (!registerFrameClass()) return FALSE;
    cs.lpszClass = kFrameClass;
  }
  return TRUE;
}

void CFrameWnd::OnDestroy() {
  Default();
  // The main frame gone, the application has nothing left to show.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
}
