// The wizard in this process: start-up on the medium in D: with the helper
// stand-ins, then the frame, its pages, navigation, the close box, the
// backdrop and a language change, driven by the messages the program's own
// windows and commands send, each run to the end of the queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "background_dlg.h"
#include "engine/install_state.h"
#include "engine/language_info.h"
#include "engine/registry_utils.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/wizard_windows.h"
#include "installer_app.h"
#include "page_fixture.h"
#include "pages/normal_dlg.h"
#include "platform/files.h"
#include "platform/locale_info.h"
#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/testing/switches.h"
#include "platform/threads.h"
#include "skin/skin_dlg.h"
#include "support/setup_machine.h"
#include "wizard.h"
#include "installer_keys.h"

namespace wizard_test {

using installer_keys::kInstalled;
using installer_keys::kInstalling;
// The skinned message box's two buttons.
constexpr int kBoxFirst = kMessageOkId;
constexpr int kBoxSecond = kMessageCancelId;

// Keeps what a progress window is told.
class ProgressRecorder : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> told;
  LRESULT OnProgress(WPARAM wParam, LPARAM lParam) {
    told.emplace_back(wParam, lParam);
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProgressRecorder, CWnd)
ON_MESSAGE(WM_USER_PROGRESS, &ProgressRecorder::OnProgress)
END_MESSAGE_MAP()

// The page tests' wizard, opened by the texts the program's own windows send.
class Wizard : public page_fixture::PageTest {
 protected:
  void open(const char* text) {
    SendMessageA(frameWindow(), WM_USER_OPEN_DLG, 0, reinterpret_cast<LPARAM>(text));
    pump();
  }
};

TEST_F(Wizard, StartShowsTheFirstPageInACentredFrame) {
  start();
  const std::string l = log();
  EXPECT_NE(l.find("]  Start Section is [INSTALL_START_INFO]\r\n"), std::string::npos) << l;
  EXPECT_EQ(count(l, "]  Start installation\r\n"), 1u);
  // The pre-installer gets the six values in their order.
  CSetupEnv& env = GetSetupEnv();
  const std::string command = "/P " + GetProfileSet().GetDataFile() + " /S " + env.GetSourceDir() + " /D " +
                              GetInstallState().GetDestination() + " /R " +
                              GetRegistryKeys().GetInstallingHistoryKey() + " /L " +
                              GetLanguageInfo().GetLanguageDir() + " /A " + GetLanguageInfo().GetAbbreviation();
  EXPECT_NE(l.find("]  Call Pre-Installer : Command ==> " + command + "\r\n"), std::string::npos) << command;
  EXPECT_NE(journal().find("Preinstall|" + command + "\n"), std::string::npos);
  EXPECT_NE(command.find("/P D:\\Setup.dat /S D:"), std::string::npos) << command;

  // Five items, three pages made up front: the bar ends at 70.
  EXPECT_EQ(frame().pageCount(), 3);
  EXPECT_EQ(app->initProgressReached(), 70);

  ASSERT_TRUE(IsWindowVisible(frameWindow()));
  EXPECT_EQ(shownSection(), "NORMAL.WELCOME");
  RECT window{}, client{};
  GetWindowRect(frameWindow(), &window);
  GetClientRect(frameWindow(), &client);
  RECT wanted{};
  frame().GetCurrentDialog()->GetSkinInfo().GetDialogRect(&wanted);
  EXPECT_EQ(client.right, wanted.right - wanted.left);
  EXPECT_EQ(client.bottom, wanted.bottom - wanted.top);
  const LONG width = window.right - window.left, height = window.bottom - window.top;
  EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_NE(GetWindowLongA(frameWindow(), GWL_STYLE) & WS_SYSMENU, 0);
  EXPECT_EQ(GetWindowLongA(frameWindow(), GWL_EXSTYLE) & WS_EX_APPWINDOW, static_cast<LONG>(WS_EX_APPWINDOW));
  char caption[128] = {};
  GetWindowTextA(frameWindow(), caption, sizeof caption);
  // The base machine's system language is German.
  EXPECT_STREQ(caption, "Willkommen");
}

TEST_F(Wizard, PagesOpenByNameWithAParameterAndByStep) {
  start();
  open("NORMAL.END-2");
  EXPECT_EQ(shownSection(), "NORMAL.END");
  // The last page blocks cancelling: no system menu, and the close box does nothing.
  EXPECT_EQ(GetWindowLongA(frameWindow(), GWL_STYLE) & WS_SYSMENU, 0);
  EXPECT_TRUE(frame().closeBlocked());
  SendMessageA(frameWindow(), WM_CLOSE, 0, 0);
  MSG m{};
  EXPECT_FALSE(PeekMessageA(&m, frameWindow(), WM_USER_CANCEL, WM_USER_CANCEL, PM_NOREMOVE));
  // Next on the last page stays.
  SendMessageA(frameWindow(), WM_USER_OPEN_DLG, kOpenNextPage, 0);
  EXPECT_EQ(shownSection(), "NORMAL.END");
  SendMessageA(frameWindow(), WM_USER_OPEN_DLG, kOpenPreviousPage, 0);
  EXPECT_EQ(shownSection(), "SELECT_TYPE.MAIN");
  EXPECT_NE(GetWindowLongA(frameWindow(), GWL_STYLE) & WS_SYSMENU, 0);
  // A section not made up front is made on first use, of the first kind its name holds.
  open("select_type.normal.x");
  EXPECT_EQ(frame().pageCount(), 4);
  EXPECT_NE(dynamic_cast<CNormalDlg*>(frame().GetCurrentDialog()), nullptr);
  // No such section: nothing changes.
  open("NORMAL.NOWHERE");
  EXPECT_EQ(frame().pageCount(), 4);
  EXPECT_EQ(shownSection(), "SELECT_TYPE.NORMAL.X");
  // Only one page window is shown at a time.
  int visible = 0;
  for (int i = 0; i < frame().pageCount(); ++i) visible += frame().page(i)->IsWindowVisible() ? 1 : 0;
  EXPECT_EQ(visible, 1);
}

TEST_F(Wizard, BlockCloseVoidsTheCloseBox) {
  start();
  frame().BlockClose();
  SendMessageA(frameWindow(), WM_CLOSE, 0, 0);
  MSG m{};
  EXPECT_FALSE(PeekMessageA(&m, frameWindow(), WM_USER_CANCEL, WM_USER_CANCEL, PM_NOREMOVE));
  EXPECT_TRUE(IsWindow(frameWindow()));
}

TEST_F(Wizard, FailedStartMessageEndsTheRun) {
  start();
  SendMessageA(frameWindow(), WM_USER_START, 0, 0);
  pump();
  EXPECT_TRUE(quit);
  EXPECT_NE(log().find("]  Initializing fail\r\n"), std::string::npos);
  EXPECT_EQ(qv::setup::testing::registryText(kInstalling, "MDL"), "(missing)");
}

TEST_F(Wizard, CloseBoxAsksResumeOrExit) {
  editConfigure("CANCEL_TYPE = ok_cancel", "CANCEL_TYPE = RESUME_EXIT");
  start();
  struct Case {
    const char* name;
    int button;
    bool ends;
  };
  const Case cases[] = {{"resume stays", kBoxFirst, false}, {"exit ends", kBoxSecond, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerer->labels.clear();
    SendMessageA(frameWindow(), WM_CLOSE, 0, 0);
    answerer->expect(c.button);
    pump();
    ASSERT_EQ(answerer->labels.size(), 1u);
    // BUTTON.RESUME of the German string file, its umlaut in code page 1252.
    EXPECT_EQ(answerer->labels[0], "Fortf\xFChren");
    EXPECT_EQ(quit, c.ends);
  }
  EXPECT_EQ(qv::setup::testing::registryText(kInstalling, "MDL"), "(missing)");
  EXPECT_EQ(qv::setup::testing::registryText(kInstalled, "Dest_Dir"), "(missing)");
  exited = true;
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_NE(log().find("]  End of installation\r\n"), std::string::npos);
}

TEST_F(Wizard, ActivatingTheBackdropBringsTheFrameBackInFront) {
  start();
  ASSERT_NE(app->backdrop(), nullptr);
  const HWND backdrop = app->backdrop()->m_hWnd;
  ASSERT_TRUE(IsWindowVisible(backdrop));
  EXPECT_NE(GetWindowLongA(backdrop, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  SetActiveWindow(backdrop);
  pump();
  EXPECT_EQ(GetWindow(frameWindow(), GW_HWNDNEXT), backdrop);
  // The backdrop is never above the frame.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == frameWindow()) break;
    EXPECT_NE(w, backdrop);
  }
}

// A second copy's activation message brings the frame to the front, above
// another program's window that was there.
TEST_F(Wizard, ActivationFromASecondCopyBringsTheFrameToTheFront) {
  start();
  const HWND other = CreateWindowExA(0, "Static", "another program", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  ASSERT_EQ(GetTopWindow(nullptr), other);
  SendMessageA(frameWindow(), WM_USER_ACTIVATE_WIZARD, 0, 0);
  EXPECT_EQ(GetForegroundWindow(), frameWindow());
  EXPECT_EQ(GetTopWindow(nullptr), frameWindow());
  DestroyWindow(other);
}

TEST_F(Wizard, LanguageChangeRebuildsThePagesOnce) {
  start();
  CSkinDlg* welcome = frame().page(0);
  const auto children = [](HWND parent) {
    int n = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
  };
  const int before = children(welcome->m_hWnd);
  ASSERT_GT(before, 0);
  struct Step {
    const char* language;
    const char* caption;
  };
  // The run starts in German, the system's language.
  for (const Step& step : {Step{"0x0409", "Welcome"}, Step{"0x0407", "Willkommen"}, Step{"0x0409", "Welcome"},
                           Step{"0x0407", "Willkommen"}}) {
    SCOPED_TRACE(step.language);
    ASSERT_TRUE(PostCommand("CT_CHANGE_LANG", step.language));
    pump();
    EXPECT_EQ(children(welcome->m_hWnd), before);
    EXPECT_EQ(shownSection(), "NORMAL.WELCOME");
    EXPECT_TRUE(IsWindowVisible(frameWindow()));
    char caption[128] = {};
    GetWindowTextA(frameWindow(), caption, sizeof caption);
    EXPECT_STREQ(caption, step.caption);
  }
  EXPECT_EQ(qv::setup::testing::registryNumber(kInstalling, "LangCode"), 0x407u);
}

TEST_F(Wizard, RefreshingThePagesGivesTheProgressWindowNinetyPercentInOneStepPerPage) {
  start();
  ProgressRecorder progress;
  ASSERT_TRUE(progress.CreateEx(0, "Static", "CHANGE_LANG_WIN", WS_POPUP, 0, 0, 1, 1, nullptr, 0));
  ASSERT_TRUE(frame().RefreshDialogs(&progress));
  const std::vector<std::pair<WPARAM, LPARAM>> want{{90, 3}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(progress.told, want);
  progress.DestroyWindow();
}

TEST_F(Wizard, PlugAndPlayThreadRunsUntilExit) {
  start();
  app->StopCompressPnPThread();
  const size_t calls = count(journal(), "RemoveHardwareWizardDialog\n");
  EXPECT_GE(calls, 1u);
  // Stopped means ended: nothing calls the utility library any more.
  EXPECT_EQ(count(journal(), "RemoveHardwareWizardDialog\n"), calls);
}

TEST_F(Wizard, OlderSystemsStartNoPlugAndPlayThread) {
  qv::platform::system::OsProfile nt4;
  nt4.major = 4;
  nt4.minor = 0;
  nt4.build = 1381;
  qv::platform::system::setOsProfile(nt4);
  app = std::make_unique<CInstallerApp>();
  ASSERT_TRUE(GetSetupEnv().Init());
  EXPECT_TRUE(app->StartCompressPnPThread());
  app->StopCompressPnPThread();
  EXPECT_EQ(count(journal(), "RemoveHardwareWizardDialog"), 0u);
  exited = true;
}

// The end command section the setup type chooses, each section of the
// command file leaving its mark in the log; an uninstall that leaves an
// item installed runs none, and the start section's END_CMD goes first.
TEST_F(Wizard, TheEndCommandFollowsTheSetupTypeUnlessTheStartSectionNamesOne) {
  const std::string commands = qv::setup::testing::readHost(machine.hostPath("D:\\data\\qxinst.cmd"));
  machine.writeFile("D:\\data\\qxinst.cmd",
                    commands + "\n[INST_END_CMD]\nCT_END_MARK = install\n[UNINST_END_CMD]\nCT_END_MARK = uninstall\n"
                               "[REINST_END_CMD]\nCT_END_MARK = reinstall\n[OWN_END_CMD]\nCT_END_MARK = own\n");
  start();
  const std::string manual = std::string(kInstalled) + "\\Items\\USER_MANUAL";
  struct Case {
    DWORD setupType;
    bool itemInstalled;
    const char* mark;  // null: no end section runs
  };
  const Case cases[] = {{1, false, "install"}, {2, false, "uninstall"}, {2, true, nullptr}, {3, false, "reinstall"},
                        {4, false, "reinstall"}, {5, true, "reinstall"}, {6, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Setup_Type " << c.setupType << (c.itemInstalled ? ", an item installed" : ""));
    ASSERT_EQ(CRegistry::SetValue(kInstalling, "Setup_Type", c.setupType, HKEY_LOCAL_MACHINE), 0u);
    if (c.itemInstalled) {
      ASSERT_EQ(CRegistry::SetValue(manual.c_str(), "InstallNow", 2, HKEY_LOCAL_MACHINE), 0u);
    } else {
      CRegistry::DeleteKey(manual.c_str(), true, HKEY_LOCAL_MACHINE);
    }
    const size_t before = count(log(), "Type = CT_END_MARK,");
    frame().RunEndCommand();
    const std::string after = log();
    EXPECT_EQ(count(after, "Type = CT_END_MARK,"), before + (c.mark ? 1 : 0));
    if (c.mark) {
      EXPECT_NE(after.rfind(std::string("Type = CT_END_MARK, Param1=") + c.mark + ","), std::string::npos);
    }
  }
}

TEST_F(Wizard, TheStartSectionsEndCommandGoesBeforeTheSetupTypes) {
  const std::string commands = qv::setup::testing::readHost(machine.hostPath("D:\\data\\qxinst.cmd"));
  machine.writeFile("D:\\data\\qxinst.cmd",
                    commands + "\n[INST_END_CMD]\nCT_END_MARK = install\n[OWN_END_CMD]\nCT_END_MARK = own\n");
  editConfigure("[INSTALL_START_INFO]\nDIALOGS = INSTALL_DIALOGS\n",
                "[INSTALL_START_INFO]\nDIALOGS = INSTALL_DIALOGS\nEND_CMD = OWN_END_CMD\n");
  start();
  ASSERT_EQ(CRegistry::SetValue(kInstalling, "Setup_Type", 1, HKEY_LOCAL_MACHINE), 0u);
  frame().RunEndCommand();
  EXPECT_EQ(count(log(), "Type = CT_END_MARK, Param1=own,"), 1u) << log();
  EXPECT_EQ(count(log(), "Type = CT_END_MARK, Param1=install,"), 0u) << log();
}

TEST_F(Wizard, QueuedCommandsGoWithTheFrame) {
  start();
  // Posted and never handled: the blocks are freed with the frame's window.
  ASSERT_TRUE(PostCommand("CT_OPEN_DLG", "NORMAL.END"));
  ASSERT_TRUE(PostCommandStruct(nullptr, WM_USER_CANCEL));
  exited = true;
  app->ExitInstance();
  MSG m{};
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER_COMMAND, WM_USER_COMMAND, PM_NOREMOVE));
}

}  // namespace wizard_test
