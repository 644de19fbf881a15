// The file copy page in this process through the real frame: its thread
// copies the Installing key's list and reports each file; Cancel pauses it
// and asks, Resume goes on, Exit undoes the copies and ends the run.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "engine/item.h"
#include "engine/registry_utils.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/copy_file_dlg.h"
#include "platform/gdi.h"

namespace copy_page_test {

using page_fixture::PageTest;
namespace fs = std::filesystem;

constexpr const char* kCopyPage = R"(
[COPYFILE.MAIN]
BASE_ON = PAGE.BASE
CAPTION = Copying
FIXED_NEXT = NEXT.COPY
FIXED_CANCEL = BUTTON.COPY_CANCEL
PROGRESS_BAR = PROGRESS.COPY
COPY_FILE_NAME = STATIC.COPY_NAME
COPY_FILE_DESC = STATIC.COPY_DESC
STR_FILE_DESC = Copying [%s] (100%%)
STR_DELETE_FILE = Removing files

[NEXT.COPY]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = NORMAL.END

[BUTTON.COPY_CANCEL]
NAME = Cancel
POSITION = 380,284
SIZE = 80,24

[PROGRESS.COPY]
POSITION = 20,150
SIZE = 440,16

[STATIC.COPY_NAME]
POSITION = 20,120

[STATIC.COPY_DESC]
POSITION = 20,100
)";

constexpr int kFiles = 4;

// The bar's positions as the page sets them, and a hook at one of them.
struct BarWatch {
  std::vector<LRESULT> positions;
  LRESULT hookAt = -1;
  std::function<void()> hook;
};
BarWatch* watch = nullptr;
WNDPROC barOriginal = nullptr;

LRESULT barProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcA(barOriginal, bar, message, wParam, lParam);
  if (message == PBM_DELTAPOS && watch) {
    const LRESULT at = CallWindowProcA(barOriginal, bar, PBM_GETPOS, 0, 0);
    watch->positions.push_back(at);
    if (at == watch->hookAt && watch->hook) std::exchange(watch->hook, nullptr)();
  }
  return result;
}

class CopyPage : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(kCopyPage);
    for (int i = 0; i < kFiles; ++i) machine.writeFile(source(i), "file " + std::to_string(i));
  }
  void TearDown() override {
    watch = nullptr;
    PageTest::TearDown();
  }
  static void watchBar(HWND bar) {
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&barProcedure)));
    if (previous != &barProcedure) barOriginal = previous;
  }

  static std::string source(int i) { return "D:\\data\\copy" + std::to_string(i) + ".txt"; }
  static std::string destination(int i) { return "C:\\QvCopy\\copy" + std::to_string(i) + ".txt"; }
  // Two groups: the first two files are drivers, the rest manuals.
  void writeCopyList() {
    for (int i = 0; i < kFiles; ++i) {
      const std::string entry = GetInstallingKey() + "\\CopyFiles\\" + std::to_string(i);
      ASSERT_EQ(CRegistry::SetValue(entry.c_str(), "Src", source(i).c_str(), HKEY_LOCAL_MACHINE), 0u);
      ASSERT_EQ(CRegistry::SetValue(entry.c_str(), "Dest", destination(i).c_str(), HKEY_LOCAL_MACHINE), 0u);
      ASSERT_EQ(CRegistry::SetValue(entry.c_str(), "Description", i < 2 ? "Drivers" : "manuals", HKEY_LOCAL_MACHINE),
                0u);
    }
  }
  int copied() const {
    int n = 0;
    for (int i = 0; i < kFiles; ++i) n += fs::exists(machine.hostPath(destination(i))) ? 1 : 0;
    return n;
  }
  CCopyFileDlg* copyPage() { return pageOf<CCopyFileDlg>("COPYFILE.MAIN"); }
  void show() { PageTest::show("COPYFILE.MAIN"); }
};

// The bar is watched from before the thread starts: the page is made, then
// shown, as the frame does.
TEST_F(CopyPage, CopiesTheListShowingEachGroupAndFileThenGoesOn) {
  start();
  writeCopyList();
  BarWatch w;
  watch = &w;
  CCopyFileDlg* page = copyPage();
  ASSERT_NE(page, nullptr);
  const HWND bar = ::GetDlgItem(page->m_hWnd, kCopyProgressId);
  watchBar(bar);
  std::vector<std::string> descriptions;
  w.hookAt = 1;
  w.hook = [&] { descriptions.push_back(page->GetDescriptionLine()); };
  show();
  EXPECT_TRUE(frame().closeBlocked());
  waitUntilLeft("COPYFILE.MAIN");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  EXPECT_EQ(copied(), kFiles);
  EXPECT_EQ(w.positions, (std::vector<LRESULT>{1, 2, 3, 4}));
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), kFiles);
  EXPECT_EQ(descriptions, std::vector<std::string>{"Copying [Drivers] (100%)"});
  EXPECT_EQ(page->GetDescriptionLine(), "Copying [manuals] (100%)");
  EXPECT_EQ(page->GetFileLine(), GetInstallState().GetDestination() + "\\...\\copy3.txt");
}

TEST_F(CopyPage, CancelPausesResumeGoesOnExitUndoesAndEnds) {
  start();
  CCopyFileDlg* page = copyPage();
  ASSERT_NE(page, nullptr);
  const HWND bar = ::GetDlgItem(page->m_hWnd, kCopyProgressId);
  struct Case {
    const char* name;
    int button;
    bool exits;
    std::vector<LRESULT> positions;
    int filesLeft;
    bool installedBefore;
  };
  const Case cases[] = {
      {"Resume", kMessageOkId, false, {1, 2, 3, 4}, kFiles, false},
      {"Exit after two", kMessageCancelId, true, {1, 2, 1, 0}, 0, false},
      {"Exit over an earlier install: the copies stay", kMessageCancelId, true, {1, 2, 1, 0}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quit = false;
    writeCopyList();
    if (c.installedBefore) {
      ASSERT_EQ(CRegistry::SetValue(GetInstalledKey().c_str(), "Dest_Dir", "C:\\QvCopy", HKEY_LOCAL_MACHINE), 0u);
      GetItems().GetItemAt(0)->installed = 1;
    }
    BarWatch w;
    watch = &w;
    watchBar(bar);
    w.hookAt = 2;
    w.hook = [&] {
      answerer->expect(c.button);
      click(page, kCopyCancelId);
    };
    for (int i = 0; i < kFiles; ++i) fs::remove(machine.hostPath(destination(i)));
    show();
    waitUntilLeft("COPYFILE.MAIN");
    watch = nullptr;
    EXPECT_EQ(answerer->answers.size(), 0u);
    EXPECT_EQ(w.positions, c.positions);
    EXPECT_EQ(copied(), c.filesLeft);
    EXPECT_EQ(quit, c.exits);
    EXPECT_EQ(page->IsTerminating(), c.exits);
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page->m_hWnd, kCopyCancelId)), c.exits ? FALSE : TRUE);
    if (c.exits) {
      EXPECT_EQ(page->GetDescriptionLine(), "Removing files");
      // Nothing installed before: neither key is left.
      if (!c.installedBefore) {
        EXPECT_EQ(qv::setup::testing::registryText(GetInstalledKey(), "Dest_Dir"), "(missing)");
      }
      EXPECT_EQ(qv::setup::testing::registryText(GetInstallingKey(), "Dest_Dir"), "(missing)");
    } else {
      EXPECT_EQ(shownSection(), "NORMAL.END");
    }
  }
}

TEST_F(CopyPage, CancelIsOffForOtherRunsAndNoListGoesStraightOn) {
  start();
  struct Case {
    const char* name;
    int setupType;  // -1: none recorded
    BOOL cancelEnabled;
  };
  const Case cases[] = {{"no type", -1, TRUE}, {"install", 1, TRUE}, {"uninstall", 2, FALSE}, {"reinstall", 3, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setupType >= 0) {
      ASSERT_EQ(CRegistry::SetValue(GetInstallingKey().c_str(), "Setup_Type", static_cast<DWORD>(c.setupType),
                                    HKEY_LOCAL_MACHINE),
                0u);
    }
    CCopyFileDlg* page = copyPage();
    ASSERT_NE(page, nullptr);
    show();
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page->m_hWnd, kCopyCancelId)), c.cancelEnabled);
    // No copy list: the Next command at once.
    waitUntilLeft("COPYFILE.MAIN");
    EXPECT_EQ(shownSection(), "NORMAL.END");
  }
  EXPECT_EQ(copied(), 0);
}

}  // namespace copy_page_test
