// The network printer search the network pages share. SearchPrinterThread
// runs CMyNetwork::SearchPrinters and posts WM_USER_SEARCH_END to the page
// (wParam 1 when it found anything). The worker only posts, never sends to
// or waits for the page's thread, so the page can join it there: every page
// joins its search before it goes, and the application's network record
// goes after the pages.
#pragma once

#include <memory>
#include <string>

#include "platform/window.h"

class CWnd;
class CSkinDlg;
class CSearchAviDlg;

// The worker's body; `page` is the page's window. Returns 1.
DWORD SearchPrinterThread(LPVOID page);

class CPrinterSearch {
 public:
  CPrinterSearch() = default;
  ~CPrinterSearch() { Join(); }
  CPrinterSearch(const CPrinterSearch&) = delete;
  CPrinterSearch& operator=(const CPrinterSearch&) = delete;

  // Starts a search for the page; Next is the caller's. With the searching
  // window's section (`section`, its SEARCH_DLG) the window shows, the page
  // is disabled and the worker runs; without it the search runs here under
  // the wait cursor. Either way the end message comes through the queue.
  // A search still running is joined first: the entries have no lock.
  void Start(CSkinDlg& page, std::unique_ptr<CSearchAviDlg>& window, const std::string& section);
  // The end message on the page: the worker joined, the searching window
  // hidden, the page enabled and brought to the foreground.
  void End(CSkinDlg& page, CSearchAviDlg* window);
  // Waits for a running worker to end.
  void Join();
  bool IsRunning() const { return thread_ != nullptr; }

 private:
  HANDLE thread_ = nullptr;
};

// The list's columns of a search page, each an equal part of its client
// width, centred: inserted the first time, updated after.
void LayOutSearchColumns(CWnd& list, const std::string* titles, int count, bool& firstLayout);
// The column titles COLUMN_NAME_0.. of the section the page's
// FIXED_CTL_LIST names.
void ReadColumnTitles(const std::string& section, std::string* titles, int count);
