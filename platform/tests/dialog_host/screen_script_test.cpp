// A script driving a program's own loop: it waits for a page, presses a
// button as a person would, closes the window; each change of the screen
// is a step whose picture shows every window in z-order, painted through
// the windows' own procedures and their parents' colours.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/commctrl.h"
#include "platform/dialogs.h"
#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/test_machine.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/user_driver.h"
#include "platform/window.h"

namespace screen_script_test {
namespace {

using namespace qv::platform;
using namespace qv::platform::dialogs;

struct Picture {
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> rgba;
  COLORREF at(LONG x, LONG y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
    return RGB(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
};

Picture decode(const std::vector<uint8_t>& bytes) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
  p.width = image.width;
  p.height = image.height;
  return p;
}

constexpr INT kNext = 1079;
constexpr INT kLabel = 1080;
constexpr INT kUnder = 1081;  // made after kLabel, overlapping it
HBRUSH green = nullptr;
HBRUSH blue = nullptr;

LRESULT frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT mark{10, 10, 30, 30};
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &mark, red);
      DeleteObject(red);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kUnder ? blue : green);
    case WM_COMMAND:
      if (LOWORD(wParam) == kNext) SetWindowTextA(window, "Second page");
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// A frame class of frameProcedure under its own name.
ATOM registerFrame(const char* name, HBRUSH background = nullptr) {
  WNDCLASSA c{};
  c.lpfnWndProc = &frameProcedure;
  c.hbrBackground = background;
  c.lpszClassName = name;
  return RegisterClassA(&c);
}

TEST(ScreenScript, DrivesTheProgramsLoopAndRecordsEachChangedScreen) {
  ScopedMachine machine;
  green = CreateSolidBrush(RGB(0, 200, 0));
  blue = CreateSolidBrush(RGB(0, 0, 200));
  ASSERT_NE(registerFrame("QvStory Frame", reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)), 0);
  std::vector<ScreenStep> steps;
  setStepObserver([&](const ScreenStep& s) { steps.push_back(s); });
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  script.on(0, {Action::waitPage(u"First page", 1000), Action::press(kNext), Action::waitPage(u"Second page", 1000),
                Action::close()});
  HWND frame = CreateWindowExA(0, "QvStory Frame", "First page", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  CreateWindowExA(0, "Button", "Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 120, 80, 24, frame,
                  reinterpret_cast<HMENU>(kNext), nullptr, nullptr);
  CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 20, frame, reinterpret_cast<HMENU>(kLabel), nullptr, nullptr);
  CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 70, 60, 40, 20, frame, reinterpret_cast<HMENU>(kUnder), nullptr, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  setStepObserver({});
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(IsWindow(frame)) << "the close box closed it";
  ASSERT_GE(steps.size(), 2u);
  // The first step: the tree and the picture of the first page.
  const ScreenStep& first = steps.front();
  EXPECT_NE(first.tree.find("QvStory Frame id=0 style=0x10C80000"), std::string::npos) << first.tree;
  EXPECT_NE(first.tree.find("  Button id=1079 style=0x50010000"), std::string::npos) << first.tree;
  EXPECT_NE(first.tree.find("\"First page\""), std::string::npos);
  EXPECT_LT(first.tree.find("Static id=1080"), first.tree.find("Static id=1081")) << "topmost child first";
  const Picture p = decode(first.png);
  ASSERT_EQ(p.width, static_cast<png_uint_32>(GetSystemMetrics(SM_CXSCREEN)));
  POINT client{0, 0};
  const RECT n{0, 0, 0, 0};
  (void)n;
  RECT adjusted{0, 0, 0, 0};
  AdjustWindowRectEx(&adjusted, WS_CAPTION | WS_SYSMENU, FALSE, 0);
  client = {100 - adjusted.left, 100 - adjusted.top};
  EXPECT_EQ(p.at(5, 5), GetSysColor(COLOR_BACKGROUND)) << "outside every window: the desktop";
  EXPECT_EQ(p.at(client.x + 15, client.y + 15), RGB(255, 0, 0)) << "what the frame's WM_PAINT drew";
  EXPECT_EQ(p.at(client.x + 5, client.y + 100), RGB(255, 255, 255)) << "the class background";
  EXPECT_EQ(p.at(client.x + 60, client.y + 55), RGB(0, 200, 0)) << "the static filled with its parent's brush";
  EXPECT_EQ(p.at(client.x + 80, client.y + 65), RGB(0, 200, 0)) << "the first child made covers a later one";
  EXPECT_EQ(p.at(client.x + 100, client.y + 75), RGB(0, 0, 200));
  EXPECT_EQ(p.at(client.x + 3, 100 + 1), RGB(100, 100, 100)) << "the frame's border";
  // A later step shows the second page.
  bool second = false;
  for (const ScreenStep& s : steps) second |= s.tree.find("\"Second page\"") != std::string::npos;
  EXPECT_TRUE(second);
  DeleteObject(green);
  DeleteObject(blue);
}

// A program whose loop relays every message to a hidden tip and whose timer
// keeps messages coming, as the setup program's skinned buttons do: the
// script still gets its turn, and only a changed screen is a step.
TEST(ScreenScript, HiddenWindowsAndScreensDrawnAsBeforeMakeNoSteps) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvStory Relay"), 0);
  std::vector<ScreenStep> steps;
  // Endless steps would otherwise keep the loop from ever ending.
  constexpr size_t kRunaway = 50;
  setStepObserver([&](const ScreenStep& s) {
    steps.push_back(s);
    if (steps.size() == kRunaway) PostQuitMessage(2);
  });
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  script.on(0, {Action::waitPage(u"First page", 10000), Action::press(kNext), Action::waitPage(u"Second page", 10000),
                Action::close()});
  HWND frame = CreateWindowExA(0, "QvStory Relay", "First page", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND next = CreateWindowExA(0, "Button", "Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 120, 80, 24, frame,
                              reinterpret_cast<HMENU>(kNext), nullptr, nullptr);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, frame, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = frame;
  tool.uId = reinterpret_cast<UINT_PTR>(next);
  tool.lpszText = const_cast<LPSTR>("Go on");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  SetTimer(frame, 1, 1, nullptr);
  MSG m;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      code = static_cast<int>(m.wParam);
      break;
    }
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  setStepObserver({});
  EXPECT_EQ(code, 0) << steps.size() << " steps";
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(script.remaining(), 0u);
  ASSERT_GE(steps.size(), 2u);
  for (size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(steps[i].tree != steps[i - 1].tree || steps[i].png != steps[i - 1].png) << "a step like the one before";
  }
}

TEST(ScreenScript, AWaitInVainFailsTheScript) {
  ScopedMachine machine;
  ASSERT_NE(registerFrame("QvStory Wait"), 0);
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  script.on(0, {Action::waitPage(u"Never shown", 50), Action::close()});
  HWND frame = CreateWindowExA(0, "QvStory Wait", "Shown", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("in vain"), std::string::npos);
}

// A text wait is met by any visible window that shows the text, a page's
// label as well as a caption, and never by a hidden one.
TEST(ScreenScript, ATextWaitIsMetOnlyByAVisibleWindowShowingIt) {
  struct Case {
    const char* name;
    DWORD labelStyle;
    DWORD waitMs;
    bool met;
  };
  const Case cases[] = {{"on a visible label", WS_VISIBLE, 10000, true}, {"on a hidden label", 0, 50, false}};
  ASSERT_NE(registerFrame("QvStory Text"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMachine machine;
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    script.on(0, {Action::waitText(u"hold1.dat", c.waitMs), Action::close()});
    HWND frame = CreateWindowExA(0, "QvStory Text", "Copying", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 300, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    CreateWindowExA(0, "Static", "C:\\Program Files\\...\\hold1.dat", WS_CHILD | c.labelStyle, 10, 10, 250, 20, frame,
                    nullptr, nullptr, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    if (c.met) {
      EXPECT_TRUE(faults.empty()) << faults.front();
      EXPECT_EQ(script.remaining(), 0u);
    } else {
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults[0].find("in vain"), std::string::npos) << faults[0];
    }
  }
}

// A box a program runs with its own loop over a page it disabled is a box
// to the script's waits; the same box over an enabled page is not.
TEST(ScreenScript, ABoxRunByTheProgramsLoopOverItsDisabledPageIsMet) {
  struct Case {
    const char* name;
    bool pageDisabled;
    DWORD waitMs;
    bool met;
  };
  const Case cases[] = {{"over its disabled page", true, 10000, true}, {"over an enabled page", false, 50, false}};
  ASSERT_NE(registerFrame("QvStory Owner"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMachine machine;
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    // The press after the wait tells that the wait was met.
    script.on(0, {Action::waitBox(u"Really quit", c.waitMs), Action::press(kNext)});
    HWND frame = CreateWindowExA(0, "QvStory Owner", "Frame", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND page = CreateWindowExA(0, "#32770", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 150, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    CreateWindowExA(0, "Button", "Next", WS_CHILD | WS_VISIBLE, 200, 155, 80, 24, frame, reinterpret_cast<HMENU>(kNext),
                    nullptr, nullptr);
    HWND box = CreateWindowExA(0, "#32770", "Question", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100, page,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(GetWindow(box, GW_OWNER), frame) << "a top-level window is owned by the top-level window of what was given";
    CreateWindowExA(0, "Static", "Really quit?", WS_CHILD | WS_VISIBLE, 10, 10, 150, 20, box, nullptr, nullptr, nullptr);
    if (c.pageDisabled) EnableWindow(page, FALSE);
    // The timer keeps messages coming, so the loop looks at the script after each.
    SetTimer(frame, 1, 1, nullptr);
    MSG m;
    const auto pressed = [&] {
      char caption[32] = "";
      GetWindowTextA(frame, caption, sizeof caption);
      return std::string(caption) == "Second page";
    };
    while (!pressed() && faults.empty() && GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    const bool met = pressed();
    KillTimer(frame, 1);
    DestroyWindow(box);
    DestroyWindow(frame);
    // The frame's quit message is for no later loop.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(met, c.met);
    if (c.met) {
      EXPECT_TRUE(faults.empty()) << faults.front();
    } else {
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults[0].find("in vain"), std::string::npos) << faults[0];
    }
  }
}

// A box with no owner is modal only by the dialog manager's loop: a
// script's box wait meets it while MessageBox runs it, and never meets such
// a box that a program merely shows.
TEST(ScreenScript, ABoxWithNoOwnerIsMetOnlyWhileTheModalLoopRunsIt) {
  {
    SCOPED_TRACE("run by MessageBox");
    ScopedMachine machine;
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    script.on(0, {Action::waitBox(u"Really quit", 10000), Action::press(IDOK)});
    EXPECT_EQ(MessageBoxW(nullptr, u"Really quit?", u"Question", MB_OKCANCEL), IDOK);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(script.remaining(), 0u);
  }
  {
    SCOPED_TRACE("shown by the program");
    ScopedMachine machine;
    ASSERT_NE(registerFrame("QvStory Lone"), 0);
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    script.on(0, {Action::waitBox(u"Really quit", 50)});
    HWND frame = CreateWindowExA(0, "QvStory Lone", "Frame", WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    HWND box = CreateWindowExA(0, "#32770", "Question", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    CreateWindowExA(0, "Static", "Really quit?", WS_CHILD | WS_VISIBLE, 10, 10, 150, 20, box, nullptr, nullptr, nullptr);
    SetTimer(frame, 1, 1, nullptr);
    MSG m;
    while (faults.empty() && GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    KillTimer(frame, 1);
    DestroyWindow(box);
    DestroyWindow(frame);
    // The frame's quit message is for no later loop.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("in vain"), std::string::npos) << faults[0];
  }
}

// The grace a used-up script has while the program still waits is its
// own: a later script, or an action added, starts it anew; once it is over
// the script fails and the program is told to quit. The idle turns are
// taken as GetMessage takes them, on a fast clock.
TEST(ScreenScript, AUsedUpScriptsGraceIsItsOwn) {
  ScopedMachine machine;
  const double speed = clock::speed();
  ASSERT_TRUE(clock::setSpeed(50));
  const auto letGracePass = [] {
    const clock::Timeout pastGrace(20000);
    while (!pastGrace.expired()) Sleep(10);
  };
  std::vector<std::string> faults;
  {
    DialogScript first([&](const std::string& m) { faults.push_back(m); });
    EXPECT_FALSE(win::driver().idleTurn());
    letGracePass();
  }
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  EXPECT_FALSE(win::driver().idleTurn()) << "a later script's grace starts with it";
  letGracePass();
  script.on(0, {Action::inspect([](const DialogView&) {})});
  EXPECT_TRUE(win::driver().idleTurn()) << "the action taken";
  EXPECT_FALSE(win::driver().idleTurn()) << "an action added starts the grace anew";
  EXPECT_TRUE(faults.empty()) << faults.front();
  letGracePass();
  EXPECT_TRUE(win::driver().idleTurn());
  clock::setSpeed(speed);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("used up"), std::string::npos) << faults[0];
  MSG m{};
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
}

// A list's rows are no windows: the tree shows them under the list. A
// snapshot line writes the spooler's ports and a key's values beside the
// steps, as they stand when the script comes to it.
TEST(ScreenScript, TreesShowAListsRowsAndSnapshotsTheSpoolerAndAKey) {
  ScopedMachine machine;
  ASSERT_TRUE(spooler::addPort(u"IP_192.0.2.10"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\QvSnap", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char port[] = "IP_192.0.2.10";
  const DWORD one = 1;
  RegSetValueExA(key, "NetPort_0", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port);
  RegSetValueExA(key, "NumOfNetPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  ASSERT_NE(registerFrame("QvStory Rows"), 0);
  std::vector<ScreenStep> steps;
  setStepObserver([&](const ScreenStep& s) { steps.push_back(s); });
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  std::string why;
  const auto lines = parseScript("wait page Rows\nsnapshot Software\\QvSnap\nsnapshot Software\\QvNone\nclose\n", &why);
  ASSERT_TRUE(lines) << why;
  for (const auto& [id, action] : *lines) script.on(id, {action});
  HWND frame = CreateWindowExA(0, "QvStory Rows", "Rows", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 260, 120, frame,
                              reinterpret_cast<HMENU>(kLabel), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (INT column = 0; column < 2; ++column) {
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH;
    c.cx = 120;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  }
  const char* rows[][2] = {{"KD-Office", "192.0.2.10"}, {"KD-Lab", "192.0.2.12"}};
  for (INT row = 0; row < 2; ++row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<LPSTR>(rows[row][0]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<LPSTR>(rows[row][1]);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  LVITEMA selected{};
  selected.state = selected.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  setStepObserver({});
  EXPECT_TRUE(faults.empty()) << faults.front();
  ASSERT_FALSE(steps.empty());
  const std::string& tree = steps.front().tree;
  EXPECT_NE(tree.find("\n  SysListView32 id=1080 "), std::string::npos) << tree;
  EXPECT_NE(tree.find("\n    row image=-1 \"KD-Office\" \"192.0.2.10\"\n    row image=-1 [selected] \"KD-Lab\" "
                      "\"192.0.2.12\"\n"),
            std::string::npos)
      << tree;

  const char* folder = std::getenv("QV_DIALOG_DIR");
  const std::string recorded = folder && *folder ? folder : machine.root() + "/dialogs";
  const auto read = [&](const char* name) {
    std::ifstream in(recorded + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string first = read("/snapshot-001.txt");
  EXPECT_EQ(first.rfind("after step-", 0), 0u) << first;
  for (const char* line : {"port IP_192.0.2.10\n", "value NetPort_0 = \"IP_192.0.2.10\"\n", "value NumOfNetPort = 1\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << first;
  EXPECT_NE(read("/snapshot-002.txt").find("no key Software\\QvNone\n"), std::string::npos);
}

TEST(ScreenScript, ScriptLinesForTheScreen) {
  struct Case {
    const char* line;
    Action::Kind kind;
  };
  const Case good[] = {{"wait page Welcome to setup within 500", Action::Kind::waitPage},
                       {"wait box The installer within 10", Action::Kind::waitBox},
                       {"wait text hold1.dat within 10", Action::Kind::waitText},
                       {"wait log Start installation", Action::Kind::waitLog},
                       {"click 1079", Action::Kind::click},
                       {"click 10 20", Action::Kind::click},
                       {"hover 1079", Action::Kind::hover},
                       {"key alt+f4", Action::Kind::key},
                       {"log C:\\WINDOWS\\Temp\\Setup.exe.log", Action::Kind::logFile},
                       {"plug USB001", Action::Kind::plug},
                       // A look that changes nothing.
                       {"snapshot Software\\Quorvin", Action::Kind::inspect}};
  for (const Case& c : good) {
    SCOPED_TRACE(c.line);
    std::string why;
    auto parsed = parseScript(c.line, &why);
    ASSERT_TRUE(parsed) << why;
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->front().second.kind, c.kind);
  }
  auto page = parseScript("wait page Welcome to setup within 500", nullptr);
  EXPECT_EQ(page->front().second.text, u"Welcome to setup");
  EXPECT_EQ(page->front().second.milliseconds, 500u);
  const char* bad[] = {"wait page", "wait box x within soon", "key hyper", "click", "click 1 x", "plug",
                       "plug USB001 LPT1:"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::string why;
    EXPECT_FALSE(parseScript(line, &why));
    EXPECT_FALSE(why.empty());
  }
  // A word of junk is quoted as text: control bytes escaped, a long word cut.
  std::string why;
  EXPECT_FALSE(parseScript("pr\x1b[2Jess\n", &why));
  EXPECT_NE(why.find("unknown action 'pr\\x1B[2Jess'"), std::string::npos) << why;
  EXPECT_FALSE(parseScript("key " + std::string(2000, 'k') + "\n", &why));
  EXPECT_NE(why.find("unknown key '" + std::string(40, 'k') + "...'"), std::string::npos) << why;
}

}  // namespace
}  // namespace screen_script_test
