// The destination child of a DEST_DIR. object and its folder browser in this
// process through the real frame: the shell's dialog is answered by a
// dialog script, the program's questions by scripted answers.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_state.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/dest_dir_dlg.h"
#include "pages/folder_browser.h"
#include "platform/machine/dialog_host.h"
#include "platform/dialogs.h"

namespace dest_dir_test {

using page_fixture::PageTest;
using namespace qv::platform::dialogs;
namespace fs = std::filesystem;

// The texts here are ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

constexpr const char* kDestPage = R"(
[NORMAL.DEST]
BASE_ON = PAGE.BASE
CAPTION = Destination
NUM_OF_OBJ = 2
OBJ_0 = DEST_DIR.FIRST
OBJ_1 = DEST_DIR.MAIN

[DEST_DIR.FIRST]
POSITION = 0,0

[DEST_DIR.MAIN]
POSITION = 20,100
SIZE = 440,60
ICON_RECT = 0,0,32,32
DESC_RECT = 40,0,400,16
DESC_NAME = Files go to:
PATH_RECT = 40,20,330,36
BROWSE_RECT = 340,18,430,40
BROWSE_NAME = Change...
BROWSE_DLG = BROWSE.TEXTS

[DEST_DIR.OFF]
ENABLE = 0
POSITION = 20,100
PATH_RECT = 40,20,330,36
BROWSE_RECT = 340,18,430,40

[BROWSE.TEXTS]
DLG_TITLE = Choose a folder
PATH_NOT_FOUND_MSG = %s does not exist. Create it?
CAN_NOT_CREATE_DIR_MSG = Cannot create %s (100%%)
)";

class DestinationChild : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_TRUE(qv::platform::drives::addDrive('F', DRIVE_REMOTE));
    addConfigure(kDestPage);
    start();
    page = open<CSkinDlg>("NORMAL.DEST");
    ASSERT_NE(page, nullptr);
    child = page->GetSkinInfo().GetDestChild();
    ASSERT_NE(child, nullptr);
    initial = GetInstallState().GetDestination();
  }
  std::string pathShown() {
    char text[512] = {};
    ::GetDlgItemTextA(child->m_hWnd, kDestPathId, text, sizeof text);
    return text;
  }
  void browse() {
    ::SendMessageA(child->m_hWnd, WM_COMMAND, MAKEWPARAM(kDestBrowseId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(child->m_hWnd, kDestBrowseId)));
  }

  CSkinDlg* page = nullptr;
  CDestDirDlg* child = nullptr;
  std::string initial;
};

TEST_F(DestinationChild, ALaterObjectReplacesTheFirstAndPlacesItsControls) {
  EXPECT_EQ(child->GetSection(), "DEST_DIR.MAIN");
  int children = 0;
  for (HWND w = ::GetWindow(page->m_hWnd, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::GetDlgItem(w, kDestBrowseId)) ++children;
  EXPECT_EQ(children, 1) << "the first child was freed";
  EXPECT_TRUE(::IsWindowVisible(child->m_hWnd));
  RECT r{};
  ::GetWindowRect(child->m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 440);
  EXPECT_EQ(pathShown(), initial);
  char text[64] = {};
  ::GetDlgItemTextA(child->m_hWnd, kDestBrowseId, text, sizeof text);
  EXPECT_STREQ(text, "Change...");
  ::GetDlgItemTextA(child->m_hWnd, kDestDescId, text, sizeof text);
  EXPECT_STREQ(text, "Files go to:");
  for (int id : {kDestIconId, kDestDescId, kDestPathId, kDestBrowseId}) {
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(child->m_hWnd, id))) << id;
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(child->m_hWnd, id))) << id;
  }
}

TEST_F(DestinationChild, DisabledByItsSectionOrOnceInstalled) {
  for (const char* section : {"DEST_DIR.OFF", "DEST_DIR.MAIN"}) {
    SCOPED_TRACE(section);
    const bool installedRun = std::string(section) == "DEST_DIR.MAIN";
    GetInstallState().SetInstalled(installedRun);
    CDestDirDlg other;
    ASSERT_TRUE(other.Init(page, section));
    ASSERT_TRUE(other.CreateChild());
    EXPECT_FALSE(::IsWindowEnabled(other.m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(other.m_hWnd, kDestBrowseId)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(other.m_hWnd, kDestPathId)));
    EXPECT_EQ(::IsWindowVisible(::GetDlgItem(other.m_hWnd, kDestDescId)), installedRun) << "no rectangle: hidden";
  }
  GetInstallState().SetInstalled(false);
  CDestDirDlg none;
  EXPECT_FALSE(none.Init(page, ""));
  EXPECT_FALSE(none.Init(nullptr, "DEST_DIR.MAIN"));
}

struct BrowseCase {
  const char* name;
  std::string typed;
  std::vector<INT> answers;     // the program's questions
  std::vector<std::string> boxes;
  bool accepted;
  std::string destination;      // when accepted
};

TEST_F(DestinationChild, TypedPathsAreCheckedBeforeTheyBecomeTheDestination) {
  machine.writeFile("C:\\Existing\\keep.txt", "x");
  const std::string longMissing = "C:\\" + std::string(160, 'a');
  const std::string tooLong = "C:\\" + std::string(260, 'b');
  const BrowseCase kCases[] = {
      {"drive alone", "C:", {}, {}, true, "C:"},
      {"existing, quoted and padded", " \t\"C:\\Existing\" ", {}, {}, true, "C:\\Existing"},
      {"CD-ROM", "D:\\Stuff", {}, {}, false, ""},
      {"network drive", "F:\\Share", {}, {}, false, ""},
      {"network path", "\\\\server\\share", {}, {}, false, ""},
      {"past the path buffers", tooLong, {}, {}, false, ""},
      // Characters no Windows name may hold: a wildcard in the destination
      // would make the uninstall's folder walks match other folders.
      {"a wildcard", "C:\\Print*", {}, {}, false, ""},
      {"a question mark", "C:\\Where?", {}, {}, false, ""},
      {"a pipe and angle brackets", "C:\\a|b<c>", {}, {}, false, ""},
      {"a second colon", "C:\\stream:x", {}, {}, false, ""},
      {"missing, declined", "C:\\Later", {IDNO}, {"C:\\Later does not exist. Create it?"}, false, ""},
      {"missing, created", "C:\\New Folder\\Sub", {IDYES}, {"C:\\New Folder\\Sub does not exist. Create it?"}, true,
       "C:\\New Folder\\Sub"},
      {"missing, too long to create", longMissing, {IDYES, IDOK},
       {longMissing + " does not exist. Create it?", "Cannot create " + longMissing + " (100%)"}, false, ""},
  };
  for (const BrowseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    GetInstallState().SetDestination("");
    child->SendMessage(WM_USER_DLG_END, 1, 0);
    std::string fieldAfterOk = "untouched";
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    std::vector<Action> actions = {Action::type(kBrowseEditId, wide(c.typed)), Action::press(IDOK)};
    if (!c.accepted) {
      actions.push_back(Action::inspect([&](const DialogView& v) {
        fieldAfterOk = narrow(v.control(kBrowseEditId)->text);
      }));
      actions.push_back(Action::press(IDCANCEL));
    }
    script.on(kBrowseForFolderId, actions);
    ScriptedAnswers boxes(c.answers, [](const ShownBox& b) { ADD_FAILURE() << "unexpected box " << narrow(b.text); });
    browse();
    EXPECT_EQ(script.remaining(), 0u);
    std::vector<std::string> shown;
    for (const ShownBox& b : boxes.shown()) shown.push_back(narrow(b.text));
    EXPECT_EQ(shown, c.boxes);
    if (c.accepted) {
      EXPECT_EQ(GetInstallState().GetDestination(), c.destination);
      EXPECT_EQ(pathShown(), GetInstallState().GetDestination());
      EXPECT_NE(log().find("Change Destination directory ==> " + GetInstallState().GetDestination()), std::string::npos);
      EXPECT_TRUE(fs::is_directory(machine.hostPath(c.destination + "\\")));
    } else {
      EXPECT_EQ(GetInstallState().GetDestination(), initial);
      EXPECT_EQ(pathShown(), initial);
      if (c.answers.empty()) {
        EXPECT_EQ(fieldAfterOk, "") << "a refused drive empties the field";
      }
    }
  }
  EXPECT_FALSE(fs::exists(machine.hostPath(longMissing)));
  for (const char* refused : {"Print*", "Where?", "a|b<c>", "stream:x"})
    EXPECT_FALSE(fs::exists(machine.hostPath(std::string("C:\\") + refused))) << refused;
}

TEST_F(DestinationChild, LeavingWithoutNextRestoresTheInitialDestination) {
  machine.writeFile("C:\\Other\\keep.txt", "x");
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(kBrowseForFolderId, {Action::type(kBrowseEditId, u"C:\\Other"), Action::press(IDOK)});
  browse();
  ASSERT_EQ(GetInstallState().GetDestination(), "C:\\Other");
  child->SendMessage(WM_USER_DLG_END, 0, 0);
  EXPECT_EQ(pathShown(), "C:\\Other") << "after Next the choice stays";
  child->SendMessage(WM_USER_DLG_END, 1, 0);
  EXPECT_EQ(GetInstallState().GetDestination(), initial);
  EXPECT_EQ(pathShown(), initial);
}

TEST_F(DestinationChild, TheBrowserStartsAtTheDestinationAndRestoresTheCurrentDirectory) {
  machine.writeFile("C:\\Start\\keep.txt", "x");
  ASSERT_TRUE(GetInstallState().SetDestination("C:\\Start"));
  CFolderBrowser browser;
  ASSERT_TRUE(browser.Init(page->m_hWnd, ""));
  char during[MAX_PATH] = {};
  std::u16string field, status;
  bool okEnabled = false;
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(kBrowseForFolderId, {Action::inspect([&](const DialogView& v) {
                                   ::GetCurrentDirectoryA(sizeof during, during);
                                   field = v.control(kBrowseEditId)->text;
                                   okEnabled = v.control(IDOK)->enabled;
                                   EXPECT_FALSE(v.control(kBrowseStatusId)->visible);
                                 }),
                                 Action::type(kBrowseEditId, u""), Action::inspect([&](const DialogView& v) {
                                   EXPECT_FALSE(v.control(IDOK)->enabled) << "an empty field";
                                 }),
                                 Action::press(IDCANCEL)});
  EXPECT_EQ(browser.Browse(), kBrowseNotAccepted);
  EXPECT_EQ(browser.GetFlags(), 0x1005u);
  EXPECT_STREQ(during, "C:\\Start");
  EXPECT_EQ(field, u"C:\\Start") << "the tree's selection fills the field";
  EXPECT_TRUE(okEnabled);
  char after[MAX_PATH] = {};
  ::GetCurrentDirectoryA(sizeof after, after);
  std::string source = GetInstallState().GetSourceDir();
  if (source.back() != '\\') source += '\\';
  EXPECT_EQ(std::string(after), source);
}

}  // namespace dest_dir_test
