// The wizard in the test's own process, for the page tests: start-up on the
// medium in D: with the helper stand-ins, the program's resources, the
// messages handled as the application's loop would, and skinned message
// boxes answered from inside their modal loops.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/registry_utils.h"
#include "engine/wizard_windows.h"
#include "framework/wnd.h"
#include "installer_app.h"
#include "platform/files.h"
#include "platform/locale_info.h"
#include "platform/machine/clock.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "platform/testing/switches.h"
#include "skin/message_dlg.h"
#include "skin/skin_dlg.h"
#include "support/fake_programs.h"
#include "support/setup_machine.h"
#include "wizard.h"

namespace page_fixture {

// Answers skinned message boxes in turn: each answer may first change the
// machine (a printer plugged in); the box's caption and its first button's
// label are kept.
class BoxAnswerer : public CWnd {
 public:
  static constexpr UINT kTry = WM_USER + 200;
  struct Answer {
    int button;
    std::function<void()> before;
  };
  std::deque<Answer> answers;
  std::vector<std::string> texts;
  std::vector<std::string> labels;

  void expect(int button, std::function<void()> before = {}) {
    answers.push_back({button, std::move(before)});
    PostMessage(kTry);
  }

  // The skinned box open now on this thread, if any.
  static HWND find() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) {
          if (::IsWindowVisible(w) && ::GetDlgItem(w, kMessageOkId) && ::GetDlgItem(w, kMessageCancelId)) {
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kTry) return CWnd::WindowProc(message, wParam, lParam);
    if (answers.empty()) return 0;
    HWND box = find();
    if (!box) {
      PostMessage(kTry);
      return 0;
    }
    Answer answer = std::move(answers.front());
    answers.pop_front();
    char text[512] = {};
    ::GetWindowTextA(box, text, sizeof text);
    texts.push_back(text);
    ::GetWindowTextA(::GetDlgItem(box, kMessageOkId), text, sizeof text);
    labels.push_back(text);
    if (answer.before) answer.before();
    if (!answers.empty()) PostMessage(kTry);
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box, answer.button)));
    return 0;
  }

};

// What the machine holds before the run: its ports and the helper
// stand-ins beside the medium.
struct MachineSetup {
  std::vector<const char16_t*> ports{u"LPT1:", u"USB001"};
  std::vector<const char*> fakes{"qxrun", "qxutil", "qxdiag", "qxNetMan", "qxpre"};
};

class PageTest : public ::testing::Test {
 protected:
  explicit PageTest(MachineSetup setup = {}) : setup_(std::move(setup)) {}

  qv::platform::ScopedMachine machine;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine(setup_.ports);
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    qv::setup::testing::installFakeLibraries(machine, QV_SETUP_FAKES, setup_.fakes);
    std::filesystem::copy_file(std::string(QV_SETUP_FAKES) + "/qxres.so", machine.writeFile("D:\\qxres.dll", ""),
                               std::filesystem::copy_options::overwrite_existing);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
  }

  void TearDown() override {
    if (app && !exited) app->ExitInstance();
    answerer.reset();
    app.reset();
    if (resources) FreeLibrary(resources);
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
    qv::platform::locale::setDefaultLcids(0, 0);
    qv::platform::clock::runClock();
  }

  // Sections added to the medium's configure file before the run starts.
  void addConfigure(const std::string& sections) {
    const std::string content = qv::setup::testing::readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
    machine.writeFile("D:\\data\\qxinst.ssi", content + "\n" + sections);
  }
  // Replaces a text of the medium's configure file before the run starts.
  void editConfigure(const std::string& from, const std::string& to) {
    std::string content = qv::setup::testing::readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    content.replace(at, from.size(), to);
    machine.writeFile("D:\\data\\qxinst.ssi", content);
  }
  // What a helper stand-in returns from a function.
  static void setHelperResult(const char* name, DWORD value) {
    ASSERT_EQ(CRegistry::SetValue("Software\\QvTest\\HelperResults", name, value, HKEY_LOCAL_MACHINE), 0u);
  }

  void start() {
    app = std::make_unique<CInstallerApp>();
    resources = LoadLibraryExA(QV_SETUP_RESOURCES, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    app->m_hInstance = resources;
    ASSERT_TRUE(app->InitInstance()) << log();
    app->OnIdle(0);
    app->OnIdle(1);
    pump();
    answerer = std::make_unique<BoxAnswerer>();
    ASSERT_TRUE(answerer->CreateEx(0, "Static", "answerer", WS_POPUP, 0, 0, 1, 1, nullptr, 0));
  }

  void pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        continue;
      }
      if (app->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }

  // Handles messages one at a time, waiting for them, until `done` holds or
  // the run ends: the pages' threads report through the queue.
  template <typename Done>
  void handleUntil(Done done) {
    MSG m{};
    while (!done() && !quit) {
      if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
        quit = true;
        break;
      }
      if (app->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Until the page has moved on or the run ends.
  void waitUntilLeft(const std::string& section) {
    handleUntil([&] { return shownSection() != section; });
  }

  CWizard& frame() { return *app->wizard(); }
  HWND frameWindow() { return app->wizard()->m_hWnd; }
  std::string shownSection() {
    CSkinDlg* page = frame().GetCurrentDialog();
    return page ? page->GetSectionName() : std::string();
  }
  // The page of the section, made when needed but not shown.
  template <typename Page>
  Page* pageOf(const char* section) {
    const int index = frame().FindDialog(section);
    return index < 0 ? nullptr : dynamic_cast<Page*>(frame().page(index));
  }
  // Shows the page as the frame does; what it starts is not handled yet.
  void show(const char* section) {
    SendMessageA(frameWindow(), WM_USER_OPEN_DLG, kOpenNamedPage, reinterpret_cast<LPARAM>(section));
  }
  // Opens the page and gives it as its class.
  template <typename Page>
  Page* open(const char* section) {
    SendMessageA(frameWindow(), WM_USER_OPEN_DLG, kOpenNamedPage, reinterpret_cast<LPARAM>(section));
    pump();
    return dynamic_cast<Page*>(frame().GetCurrentDialog());
  }
  // A control of the page clicked as a person would.
  static void click(CSkinDlg* page, int id) {
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, id)));
  }
  std::string log() const { return qv::setup::testing::readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }
  std::string journal() const { return qv::setup::testing::readHost(machine.root() + "/helper_journal.txt"); }
  static size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<CInstallerApp> app;
  std::unique_ptr<BoxAnswerer> answerer;
  HMODULE resources = nullptr;
  bool quit = false;
  bool exited = false;  // the test ended the application itself

 private:
  MachineSetup setup_;
};

}  // namespace page_fixture
