// The tree view and the shell's folder browser over the machine's folders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/test_machine.h"
#include "platform/shell_browse.h"
#include "platform/testing/switches.h"
#include "platform/commctrl.h"

namespace browse_folder_test {
namespace {

using qv::platform::ScopedMachine;
using namespace qv::platform::dialogs;

std::vector<UINT_PTR> g_selections;

LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    if (change->hdr.code == TVN_SELCHANGEDW) g_selections.push_back(static_cast<UINT_PTR>(change->itemNew.lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HTREEITEM add(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM param) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM next(HWND tree, WPARAM relation, HTREEITEM from = nullptr) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

TEST(TreeView, KeepsChildrenUnderTheirParentAndReportsEachSelectionChange) {
  ScopedMachine machine;
  g_selections.clear();
  WNDCLASSW c{};
  c.lpfnWndProc = &recordingProcedure;
  c.lpszClassName = u"TreeOwner";
  ASSERT_NE(RegisterClassW(&c), 0);
  HWND owner = CreateWindowExW(0, u"TreeOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
  HWND tree = CreateWindowExW(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, owner,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  HTREEITEM a = add(tree, TVI_ROOT, u"A", 1);
  HTREEITEM b = add(tree, TVI_ROOT, u"B", 2);
  HTREEITEM a1 = add(tree, a, u"A1", 11);  // goes under A, before B
  HTREEITEM a2 = add(tree, a, u"A2", 12);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(next(tree, TVGN_ROOT), a);
  EXPECT_EQ(next(tree, TVGN_CHILD, a), a1);
  EXPECT_EQ(next(tree, TVGN_NEXT, a1), a2);
  EXPECT_EQ(next(tree, TVGN_NEXT, a), b);
  EXPECT_EQ(next(tree, TVGN_PARENT, a2), a);
  EXPECT_EQ(next(tree, TVGN_NEXT, a2), nullptr);
  EXPECT_EQ(next(tree, TVGN_CHILD, b), nullptr);
  EXPECT_EQ(add(tree, reinterpret_cast<HTREEITEM>(999), u"lost", 0), nullptr) << "no such parent";

  char16_t text[2] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_PARAM;
  item.hItem = a2;
  item.pszText = text;
  item.cchTextMax = 2;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 12);
  EXPECT_EQ(std::u16string(text), u"A") << "cut to the buffer";

  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)));
  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2))) << "no change, no report";
  EXPECT_EQ(next(tree, TVGN_CARET), a2);
  // A click on the top row, then the arrows.
  SendMessageW(tree, WM_LBUTTONDOWN, 0, 0);
  SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(tree, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ((std::vector<UINT_PTR>{12, 1, 11, 1}), g_selections)
      << "the click at the top selects row 0, the arrows move one row";

  // Deleting A takes its children and leaves B; the selection inside it goes.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(next(tree, TVGN_ROOT), b);
  EXPECT_EQ(next(tree, TVGN_CARET), nullptr);
  DestroyWindow(owner);
}

struct Seen {
  std::vector<std::string> changes;
  bool initialized = false;
  std::string selectOnStart;
};

INT record(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  if (message == BFFM_INITIALIZED) {
    seen->initialized = true;
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(seen->selectOnStart.c_str()));
  }
  if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path)) seen->changes.push_back(path);
    SendMessageA(dialog, BFFM_ENABLEOK, 0, 1);
  }
  return 0;
}

class BrowseForFolder : public ::testing::Test {
 protected:
  ScopedMachine machine;
  void SetUp() override {
    machine.writeFile("C:\\Program Files\\Vendor\\readme.txt", "x");
    machine.writeFile("C:\\Data\\a.txt", "x");
    ASSERT_TRUE(qv::platform::drives::addDrive('D', DRIVE_CDROM));
  }
};

TEST_F(BrowseForFolder, ShowsTheDrivesAndFoldersAndReturnsTheChosenFolder) {
  Seen seen;
  seen.selectOnStart = "c:\\program files\\Vendor\\Missing\\";
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Choose the destination";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_BROWSEFORCOMPUTER;
  info.lpfn = &record;
  info.lParam = reinterpret_cast<LPARAM>(&seen);
  DialogView view;
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(kBrowseForFolderId, {Action::inspect([&](const DialogView& v) { view = v; }), Action::press(IDOK)});
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  ASSERT_NE(chosen, nullptr);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
  EXPECT_STREQ(path, "C:\\Program Files\\Vendor") << "the nearest folder of a missing path";
  EXPECT_STREQ(name, "Vendor");
  ILFree(chosen);
  EXPECT_TRUE(seen.initialized);
  EXPECT_EQ(seen.changes, std::vector<std::string>{"C:\\Program Files\\Vendor"});
  ASSERT_NE(view.control(kBrowseTitleId), nullptr);
  EXPECT_EQ(view.control(kBrowseTitleId)->text, u"Choose the destination");
  ASSERT_NE(view.control(kBrowseTreeId), nullptr);
  EXPECT_TRUE(view.control(IDOK)->enabled);

  HWND tree = nullptr;
  std::vector<std::u16string> rows;
  script.on(kBrowseForFolderId, {Action::inspect([&](const DialogView& v) {
                                   tree = GetDlgItem(v.window, kBrowseTreeId);
                                   for (HTREEITEM i = next(tree, TVGN_ROOT); i; i = next(tree, TVGN_NEXT, i)) {
                                     char16_t t[MAX_PATH] = {};
                                     TVITEMW item{TVIF_TEXT, i, 0, 0, t, MAX_PATH, 0, 0, 0, 0};
                                     SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
                                     rows.push_back(t);
                                   }
                                 }),
                                 Action::press(IDCANCEL)});
  seen.selectOnStart = "C:\\Data";
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr) << "cancelled";
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"C:\\", u"D:\\"})) << "drives are the roots";
}

TEST_F(BrowseForFolder, NoCallbackEnablesOkOnlyForASelection) {
  BROWSEINFOA info{};
  DialogScript script([](const std::string&) {});
  bool okAtStart = true;
  script.on(kBrowseForFolderId, {Action::inspect([&](const DialogView& v) { okAtStart = v.control(IDOK)->enabled; }),
                                 Action::press(IDCANCEL)});
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
  EXPECT_FALSE(okAtStart);
  EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The printer mode shows the network's computers with their shared printers
// and lets only a printer be chosen; its list gives the UNC name.
TEST_F(BrowseForFolder, PrinterModeOffersTheNetworksSharedPrinters) {
  ASSERT_TRUE(qv::platform::shell::setNetworkPrinters(
      {"\\\\OFFICE\\Laser", "not a printer", "\\\\HALL\\Colour", "\\\\office\\Photo", "\\\\X\\", "\\\\A\\b\\c"}));
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.ulFlags = BIF_BROWSEFORPRINTER;
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<std::vector<std::u16string>> tree;
  bool okOnComputer = true, okOnPrinter = false;
  const auto choose = [&](bool computer, int printer) {
    return Action::inspect([&, computer, printer](const DialogView& v) {
      HWND t = GetDlgItem(v.window, kBrowseTreeId);
      tree.clear();
      HTREEITEM pick = nullptr;
      for (HTREEITEM i = next(t, TVGN_ROOT); i; i = next(t, TVGN_NEXT, i)) {
        char16_t text[MAX_PATH] = {};
        TVITEMW item{TVIF_TEXT, i, 0, 0, text, MAX_PATH, 0, 0, 0, 0};
        SendMessageW(t, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        tree.push_back({text});
        int n = 0;
        for (HTREEITEM c = next(t, TVGN_CHILD, i); c; c = next(t, TVGN_NEXT, c), ++n) {
          TVITEMW child{TVIF_TEXT, c, 0, 0, text, MAX_PATH, 0, 0, 0, 0};
          SendMessageW(t, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&child));
          tree.back().push_back(text);
          if (!pick && n == printer) pick = c;
        }
      }
      SendMessageW(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(computer ? next(t, TVGN_ROOT) : pick));
      (computer ? okOnComputer : okOnPrinter) = IsWindowEnabled(GetDlgItem(v.window, IDOK));
    });
  };
  script.on(kBrowseForFolderId, {choose(true, 0), choose(false, 1), Action::press(IDOK)});
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(tree, (std::vector<std::vector<std::u16string>>{{u"\\\\OFFICE", u"Laser", u"Photo"}, {u"\\\\HALL", u"Colour"}}))
      << "computers in the order first named, malformed names left out";
  EXPECT_FALSE(okOnComputer);
  EXPECT_TRUE(okOnPrinter);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
  EXPECT_STREQ(path, "\\\\OFFICE\\Photo");
  EXPECT_STREQ(name, "Photo");
  ILFree(chosen);

  ASSERT_TRUE(qv::platform::shell::setNetworkPrinters({}));
  script.on(kBrowseForFolderId, {Action::inspect([&](const DialogView& v) {
                                   EXPECT_EQ(next(GetDlgItem(v.window, kBrowseTreeId), TVGN_ROOT), nullptr);
                                 }),
                                 Action::press(IDCANCEL)});
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr) << "an empty network";
}

TEST(ItemLists, OnlyAWellFormedFolderListGivesAPath) {
  char path[MAX_PATH] = "stale";
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
  EXPECT_STREQ(path, "");
  const std::string longPath(MAX_PATH, 'x');
  EXPECT_EQ(ILCreateFromPathA(longPath.c_str()), nullptr);
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Bad kBad[] = {
      {"empty list", {0, 0}},
      {"not a folder", {5, 0, 'X', 'a', 0, 0, 0}},
      {"unterminated path", {5, 0, 'F', 'a', 'b', 0, 0}},
  };
  for (const Bad& b : kBad) {
    SCOPED_TRACE(b.name);
    std::strcpy(path, "stale");
    EXPECT_FALSE(SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(b.bytes.data()), path));
    EXPECT_STREQ(path, "");
  }
  LPITEMIDLIST list = ILCreateFromPathA("C:\\x");
  EXPECT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_STREQ(path, "C:\\x");
  ILFree(list);
}

}  // namespace
}  // namespace browse_folder_test
