#include "printer_search.h"

#include <string>

#include "engine/my_network.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "engine/wait_cursor.h"
#include "platform/handles.h"
#include "platform/commctrl.h"
#include "platform/sync.h"
#include "platform/threads.h"
#include "search_avi_dlg.h"
#include "wizard.h"

DWORD SearchPrinterThread(LPVOID page) {
  const bool found = GetMyNetwork().SearchPrinters();
  ::PostMessageA(static_cast<HWND>(page), WM_USER_SEARCH_END, found ? 1 : 0, 0);
  return 1;
}

void CPrinterSearch::Join() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void CPrinterSearch::Start(CSkinDlg& page, std::unique_ptr<CSearchAviDlg>& window, const std::string& section) {
  Join();
  const bool configured = !section.empty() && GetConfigProfile().HasSection(section.c_str());
  if (!configured) {
    CWaitCursor wait;
    SearchPrinterThread(page.m_hWnd);
    return;
  }
  if (window && window->m_hWnd) {
    window->RefreshDialog();
  } else {
    window = std::make_unique<CSearchAviDlg>(&page);
    window->LoadConfig(section.c_str());
    if (!window->CreateDlg(&page)) {
      window.reset();
      CWaitCursor wait;
      SearchPrinterThread(page.m_hWnd);
      return;
    }
  }
  window->ShowWindow(SW_SHOW);
  thread_ = CreateThread(nullptr, 0, &SearchPrinterThread, page.m_hWnd, 0, nullptr);
  if (!thread_) {
    // No end message will come to hide it.
    window->ShowWindow(SW_HIDE);
    return;
  }
  page.EnableWindow(FALSE);
}

void CPrinterSearch::End(CSkinDlg& page, CSearchAviDlg* window) {
  Join();
  if (window && window->m_hWnd) window->ShowWindow(SW_HIDE);
  page.EnableWindow(TRUE);
  // Here rather than on the worker: activation sends to this thread, which
  // may be joining the worker.
  ::SetForegroundWindow(page.m_hWnd);
}

void LayOutSearchColumns(CWnd& list, const std::string* titles, int count, bool& firstLayout) {
  RECT client{};
  list.GetClientRect(&client);
  for (int i = 0; i < count; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_CENTER;
    column.cx = static_cast<INT>((client.right - client.left) / count);
    column.pszText = const_cast<LPSTR>(titles[i].c_str());
    column.iSubItem = i;
    list.SendMessage(firstLayout ? LVM_INSERTCOLUMNA : LVM_SETCOLUMNA, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&column));
  }
  firstLayout = false;
}

void ReadColumnTitles(const std::string& section, std::string* titles, int count) {
  for (int i = 0; i < count; ++i) {
    titles[i].clear();
    if (!section.empty()) GetConfigProfile().GetString(section.c_str(), ("COLUMN_NAME_" + std::to_string(i)).c_str(), titles[i]);
  }
}
