// Windows, modal dialogs and their responders, painting and the clock,
// through the platform's own calls on a module of dialog templates.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include <png.h>

#include "platform/machine/clock.h"
#include "platform/machine/dialog_host.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"
#include "platform/gdi.h"
#include "platform/handles.h"
#include "platform/commctrl.h"
#include "platform/machine/resource_container.h"
#include "platform/sync.h"
#include "platform/machine/test_machine.h"
#include "platform/machine/wide.h"
#include "platform/testing/switches.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "support/clock_speed.h"
#include "support/unix_socket.h"

namespace qv::platform::dialogs {
namespace {

constexpr char kScript[] = R"(; the test dialogs
DIALOG 100 10 10 200 120 "Settings"
  CHECKBOX 1001 "Remember" 10 10 80 10
  EDITTEXT 1002 "" 10 25 40 12 NUMBER
  COMBOBOX 1003 "" 10 40 80 40
  PUSHBUTTON 1000 "More..." 10 90 50 14
  DEFPUSHBUTTON 1 "OK" 80 90 50 14
  PUSHBUTTON 2 "Cancel" 140 90 50 14
END
DIALOG 200 0 0 120 60 "More"
  RADIOBUTTON 1080 "Yes" 10 10 60 10 GROUP
  RADIOBUTTON 1081 "No" 10 22 60 10
  DEFPUSHBUTTON 1 "OK" 60 40 50 14
END
DIALOG 300 0 0 120 60 "Value"
  EDITTEXT 3000 "" 10 10 24 12 NUMBER
  SCROLLBAR 3001 "" 34 10 9 12
  SCROLLBAR 3002 "" 60 10 9 12 HIDDEN
  DEFPUSHBUTTON 1 "OK" 60 40 50 14
END
DIALOG 255 0 0 200 100 "Out of Paper"
  OWNERDRAW 1094 "" 0 0 200 30
  LTEXT -1 "Load paper in the printer." 10 40 180 10
  PUSHBUTTON 1 "Continue >" 60 80 60 14
  PUSHBUTTON 2 "Cancel Printing" 130 80 60 14
END
DIALOG 400 0 0 200 120 "Labels"
  PUSHBUTTON 4001 "" 10 10 80 14
  LTEXT 4002 "" 10 30 150 10
  GROUPBOX 4003 "Values" 10 45 120 40
  RADIOBUTTON 4004 "Yes" 15 62 50 10 GROUP
  RADIOBUTTON 4005 "No" 70 62 50 10
  DEFPUSHBUTTON 1 "OK" 140 100 50 14
END
DIALOG 500 0 0 240 160 "Controls"
  COMBOBOX 5001 "" 10 10 80 60
  CONTROL 5002 "" "ListBox" 0x50810001 10 30 80 40
  CONTROL 5003 "" "SysListView32" 0x5081000D 100 10 130 60
  CONTROL 5004 "Auto" "Button" 0x50010003 10 80 60 10
  CONTROL 5005 "Yes" "Button" 0x50030009 10 92 60 10
  CONTROL 5006 "No" "Button" 0x50010009 10 104 60 10
  EDITTEXT 5007 "" 100 80 40 12 NUMBER
  PUSHBUTTON 5008 "Go" 100 100 40 14
  LTEXT 5009 "Label" 150 100 40 10
  CONTROL 5010 "" "SysIPAddress32" 0x50010000 10 120 80 12
  DEFPUSHBUTTON 1 "OK" 180 140 50 14
END
)";

// A module of the templates above, loaded as a data file.
class DialogModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto dialogs = rc::parseDialogScript(kScript, &why);
    ASSERT_TRUE(dialogs) << why;
    rc::ContainerWriter w;
    for (const auto& d : *dialogs)
      w.add(rc::ResourceKey::number(rc::kDialogType), rc::ResourceKey::number(d.id), rc::encodeDialog(d));
    const std::string path = machine_.root() + "/dialogs.qvr";
    ASSERT_TRUE(w.writeFile(path, &why)) << why;
    module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  INT_PTR run(WORD id, DLGPROC procedure, LPARAM param = 0, HWND owner = nullptr) {
    return DialogBoxParamW(module_, MAKEINTRESOURCEW(id), owner, procedure, param);
  }

  ScopedMachine machine_;
  HMODULE module_ = nullptr;
};

// What the settings dialog saw when it ended, and its nested dialog's answer.
struct Settings {
  HMODULE module = nullptr;
  INT_PTR nested = 0;
  UINT remember = 0;
  UINT number = 0;
  LRESULT selection = -1;
  LPARAM okControl = -1;
  bool ownerDisabledWhileNested = false;
};

INT_PTR settingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static Settings* s = nullptr;
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<Settings*>(lParam);
    SendDlgItemMessageW(dialog, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Plain"));
    SendDlgItemMessageW(dialog, 1003, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Photo"));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case 1000:
      s->nested = DialogBoxParamW(s->module, MAKEINTRESOURCEW(200), dialog,
                                  [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                                    if (m == WM_INITDIALOG) {
                                      CheckRadioButton(d, 1080, 1081, 1081);
                                      return TRUE;
                                    }
                                    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
                                      EndDialog(d, IsDlgButtonChecked(d, 1080) ? 10 : 11);
                                      return TRUE;
                                    }
                                    return FALSE;
                                  },
                                  0);
      return TRUE;
    case IDOK:
      s->remember = IsDlgButtonChecked(dialog, 1001);
      s->number = GetDlgItemInt(dialog, 1002, nullptr, FALSE);
      s->selection = SendDlgItemMessageW(dialog, 1003, CB_GETCURSEL, 0, 0);
      s->okControl = lParam;
      EndDialog(dialog, 7);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

TEST_F(DialogModule, ModalLoopRunsNestedDialogsFromTheScript) {
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  DialogView seen;
  bool ownerDisabled = false;
  script.on(100, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::check(1001),
                  Action::type(1002, u"12"), Action::select(1003, 1), Action::press(1000), Action::press(IDOK)});
  script.on(200, {Action::inspect([&](const DialogView& v) {
                    ownerDisabled = !IsWindowEnabled(v.owner);
                    EXPECT_EQ(v.control(1081)->check, BST_CHECKED);
                  }),
                  Action::press(1080), Action::press(IDOK)});
  Settings s;
  s.module = module_;
  EXPECT_EQ(run(100, settingsProc, reinterpret_cast<LPARAM>(&s)), 7);
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(s.nested, 10) << "pressing a radio button checks it and clears its group";
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(s.remember, BST_CHECKED);
  EXPECT_EQ(s.number, 12u);
  EXPECT_EQ(s.selection, 1);
  EXPECT_NE(s.okControl, 0) << "a click names its control";

  EXPECT_EQ(seen.dialogId, 100);
  EXPECT_EQ(seen.caption, u"Settings");
  EXPECT_TRUE(seen.visible);
  ASSERT_NE(seen.control(1000), nullptr);
  EXPECT_EQ(seen.control(1000)->className, u"Button");
  EXPECT_EQ(seen.control(1003)->items.size(), 2u);
  // 10 × 10 dialog units from the screen's corner with base units 8 × 16.
  const RECT ok = seen.control(IDOK)->rect;
  EXPECT_EQ(ok.left, 80 * 8 / 4);
  EXPECT_EQ(ok.top, 90 * 16 / 8);
  EXPECT_EQ(ok.bottom - ok.top, 14 * 16 / 8);

  const auto shown = script.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].dialogId, 200);
  EXPECT_EQ(shown[0].result, 10);
  EXPECT_EQ(shown[1].dialogId, 100);
  EXPECT_TRUE(std::filesystem::exists(shown[1].png));
  const auto logged = qv::platform::dialogs::loggedSince(0, nullptr);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].dialogId, 200);
  EXPECT_EQ(logged[0].result, 10);
  EXPECT_EQ(logged[0].pid, static_cast<long>(::getpid()));
  EXPECT_EQ(logged[1].dialogId, 100);
  EXPECT_EQ(logged[1].caption, "Settings");
  for (const auto& d : logged) EXPECT_EQ(d.answerer, qv::platform::dialogs::Answerer::script);
}

TEST_F(DialogModule, MissingTemplateOrProcedureFailsAtOnce) {
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  static int calls = 0;
  auto counting = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
    ++calls;
    return FALSE;
  };
  EXPECT_EQ(run(999, counting), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(run(100, nullptr), -1);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, counting, 0), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(script.shown().empty());
}

// Posts wait in the dialog's queue until the procedure that posted them has
// returned, then reach it in order; a gone window takes no post.
TEST_F(DialogModule, PostedMessagesReachTheProcedureInOrderThroughTheLoop) {
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  static std::vector<WPARAM> seen;
  static HWND posted = nullptr;
  seen.clear();
  auto posting = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    constexpr UINT kStep = WM_USER + 1;
    if (message == WM_INITDIALOG) {
      posted = dialog;
      EXPECT_TRUE(PostMessageW(dialog, kStep, 1, 0));
      EXPECT_TRUE(PostMessageW(dialog, kStep, 2, 0));
      seen.push_back(0);
      return TRUE;
    }
    if (message != kStep) return FALSE;
    seen.push_back(wParam);
    if (wParam == 2) EndDialog(dialog, 5);
    return TRUE;
  };
  EXPECT_EQ(run(100, posting), 5);
  EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2}));

  SetLastError(0);
  EXPECT_FALSE(PostMessageW(posted, WM_USER + 1, 3, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(seen.size(), 3u);
}

// The paper-out shape: IDOK from the monitor (no control) ends it; Cancel ends with 2.
std::atomic<HWND> shownWindow{nullptr};
INT_PTR statusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowTextW(dialog, u"QV kf");
    SetWindowPos(dialog, HWND_TOPMOST, 100, 100, 0, 0, SWP_NOSIZE);
    shownWindow = dialog;
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && lParam == 0) EndDialog(dialog, 1);
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
  return message == WM_COMMAND;
}

TEST_F(DialogModule, AnotherThreadClosesTheDialogAndStaleHandlesReachNothing) {
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  DialogView seen;
  script.on(255, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::waitClosed(60000)});
  shownWindow = nullptr;
  std::atomic<INT_PTR> result{0};
  std::thread dialogThread([&] { result = run(255, statusProc); });
  // Closed only once the wait is taken: closed earlier, the dialog would leave
  // the wait to the next dialog of this id.
  while (script.remaining() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  HWND window = shownWindow;
  // Blocks until the dialog's thread has handled it.
  SendMessageW(window, WM_COMMAND, IDOK, 0);
  dialogThread.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen.caption, u"QV kf");
  EXPECT_TRUE(seen.topmost);
  EXPECT_EQ(seen.rect.left, 100);
  EXPECT_EQ(seen.rect.top, 100);

  // The window is gone: its handle reaches nothing, also not a newer dialog in its slot.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(SendMessageW(window, WM_COMMAND, IDOK, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  script.on(255, {Action::inspect([&](const DialogView& v) {
                    EXPECT_NE(v.window, window);
                    EXPECT_FALSE(SetWindowTextW(window, u"stale"));
                    EXPECT_EQ(SendMessageW(window, WM_COMMAND, IDOK, 0), 0);
                  }),
                  Action::press(IDCANCEL)});
  EXPECT_EQ(run(255, statusProc), 2);
  EXPECT_EQ(script.shown().back().caption, u"QV kf");
}

// A status dialog's launcher: starts the dialog's thread, waits (without
// spinning) for it to be shown, and later waits for the thread's end.
struct Launch {
  HMODULE module = nullptr;
  HANDLE shown = nullptr;
  std::atomic<HWND> window{nullptr};
};

TEST_F(DialogModule, ALauncherWaitsForItsDialogThread) {
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(255, {Action::waitClosed(60000)});
  Launch launch;
  launch.module = module_;
  launch.shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(launch.shown, nullptr);
  auto body = [](LPVOID p) -> DWORD {
    auto* l = static_cast<Launch*>(p);
    return static_cast<DWORD>(DialogBoxParamW(
        l->module, MAKEINTRESOURCEW(255), nullptr,
        [](HWND d, UINT m, WPARAM w, LPARAM lp) -> INT_PTR {
          if (m == WM_INITDIALOG) {
            auto* launch = reinterpret_cast<Launch*>(lp);
            launch->window = d;
            SetEvent(launch->shown);
            return TRUE;
          }
          return statusProc(d, m, w, lp);
        },
        reinterpret_cast<LPARAM>(l)));
  };
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, body, &launch, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, GetCurrentThreadId());
  ASSERT_EQ(WaitForSingleObject(launch.shown, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SendMessageW(launch.window, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 1u);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(launch.shown));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DialogModule, UnexpectedExhaustedOrOverdueDialogsAreCancelled) {
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  // A procedure that ignores Cancel is ended with it all the same.
  auto deaf = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  struct Case {
    const char* name;
    std::vector<Action> actions;
    DLGPROC procedure;
  };
  const std::vector<Case> cases = {
      {"unexpected", {}, statusProc},
      {"unexpected, deaf to Cancel", {}, deaf},
      {"exhausted", {Action::press(1)}, deaf},
      {"overdue wait", {Action::waitClosed(50)}, statusProc},
      {"no such control", {Action::press(4711)}, statusProc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults.clear();
    if (!c.actions.empty()) script.on(255, c.actions);
    uint64_t before = 0;
    qv::platform::dialogs::loggedSince(0, &before);
    EXPECT_EQ(run(255, c.procedure), IDCANCEL);
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_TRUE(script.shown().back().failed);
    const auto logged = qv::platform::dialogs::loggedSince(before, nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].answerer, qv::platform::dialogs::Answerer::nobody) << "the log names who answered";
    EXPECT_EQ(logged[0].result, IDCANCEL);
  }
}

// With no driver nobody shows or answers the screen: a modal dialog fails at
// once and is answered Cancel (a procedure deaf to it is ended with it), a
// message box without an answer list is not shown; the host's script waits
// untouched for when the host drives again.
TEST_F(DialogModule, WithNoDriverNobodyAnswersAndTheScriptWaits) {
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  script.on(255, {Action::press(1)});
  auto endsOnCommand = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND) EndDialog(dialog, LOWORD(wParam) == IDCANCEL ? 7 : LOWORD(wParam));
    return message == WM_INITDIALOG || message == WM_COMMAND;
  };
  auto deaf = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  uint64_t before = 0;
  loggedSince(0, &before);
  {
    struct NoDriver {
      NoDriver() { user32::withoutDriver(true); }
      ~NoDriver() { user32::withoutDriver(false); }
    } noDriver;
    EXPECT_EQ(run(255, endsOnCommand), 7) << "the procedure's own answer to Cancel";
    EXPECT_EQ(run(255, deaf), IDCANCEL);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MessageBoxW(nullptr, u"sure?", u"QV kd", MB_YESNO), 0);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    ScriptedAnswers answers({IDNO});
    EXPECT_EQ(MessageBoxW(nullptr, u"sure?", u"QV kd", MB_YESNO), IDNO) << "answer lists are user32's own";
  }
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(script.remaining(), 1u);
  EXPECT_TRUE(script.shown().empty());
  EXPECT_TRUE(loggedSince(before, nullptr).empty()) << "nobody records what nobody shows";
  EXPECT_EQ(run(255, endsOnCommand), IDOK) << "the host drives again";
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(DialogModule, ComposesOwnerDrawnItemsAndRecordsTheirText) {
  DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<uint8_t> lastPng;
  setObserver([&](const DialogView&, const std::vector<uint8_t>& png) { lastPng = png; });
  script.on(255, {Action::press(IDCANCEL)});
  auto painter = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (message == WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      LOGFONTW lf;
      GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
      lf.lfHeight = 14;
      lf.lfWidth = 6;
      lf.lfWeight = FW_BOLD;
      HFONT bold = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(item->hDC, bold);
      TextOutW(item->hDC, 24, 7, u"Paper Out Instructions", 22);
      SelectObject(item->hDC, old);
      EXPECT_TRUE(DeleteObject(bold));
      return TRUE;
    }
    return statusProc(dialog, message, wParam, lParam);
  };
  EXPECT_EQ(run(255, painter), IDCANCEL);
  setObserver({});
  const ShownDialog d = script.shown().back();
  const DrawnText* title = nullptr;
  for (const DrawnText& t : d.last.texts)
    if (t.text == u"Paper Out Instructions") title = &t;
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->controlId, 1094);
  EXPECT_EQ(title->x, 24);
  EXPECT_EQ(title->y, 7);
  EXPECT_EQ(title->height, 14);
  EXPECT_EQ(title->width, 6);
  EXPECT_EQ(title->weight, 700);
  bool staticText = false;
  for (const DrawnText& t : d.last.texts) staticText |= t.text == u"Load paper in the printer.";
  EXPECT_TRUE(staticText);
  ASSERT_GT(lastPng.size(), 8u);
  EXPECT_EQ(std::string(lastPng.begin() + 1, lastPng.begin() + 4), "PNG");
  std::ifstream f(d.png, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}), lastPng);
  EXPECT_EQ(GetDialogBaseUnits(), (16 << 16) | 8);
}

// A dialog's last picture, read back from its PNG.
struct Picture {
  LONG width = 0, height = 0;
  std::vector<uint8_t> rgba;
  COLORREF at(LONG x, LONG y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return RGB(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
};

Picture readPicture(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
  p.width = static_cast<LONG>(image.width);
  p.height = static_cast<LONG>(image.height);
  return p;
}

// The width of a text in the dialogs' font.
LONG textWidth(const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<INT>(text.size()), &size);
  DeleteDC(dc);
  return size.cx;
}

struct Labels {
  const char16_t* button;
  const char16_t* text;
};

INT_PTR labelsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* l = reinterpret_cast<const Labels*>(lParam);
    SetDlgItemTextW(dialog, 4001, l->button);
    SetDlgItemTextW(dialog, 4002, l->text);
    CheckRadioButton(dialog, 4004, 4005, 4004);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
  return message == WM_COMMAND;
}

// Labels, group boxes and radio buttons as the system draws them, probed in
// the pictures: "&x" underlines x and hides the "&", "&&" draws one "&";
// a group box's caption breaks its frame; a radio button is round.
TEST_F(DialogModule, LabelsGroupBoxesAndRadioButtonsDrawAsOnTheSystem) {
  constexpr COLORREF kFace = RGB(240, 240, 240), kEdge = RGB(100, 100, 100);
  auto show = [&](Labels labels) {
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.on(400, {Action::press(IDOK)});
    EXPECT_EQ(run(400, labelsProc, reinterpret_cast<LPARAM>(&labels)), IDOK);
    return script.shown().back();
  };
  auto drawn = [](const ShownDialog& d, INT control) {
    for (const DrawnText& t : d.last.texts)
      if (t.controlId == control) return t;
    ADD_FAILURE() << "control " << control << " drew no text";
    return DrawnText{};
  };
  const ShownDialog marked = show({u"&Order", u"Black && White"});
  const ShownDialog plain = show({u"Order", u"Black && White"});
  const Picture a = readPicture(marked.png), b = readPicture(plain.png);
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);

  // The marked button differs from the plain one by one run of ink in one
  // row below the text's top, under the "O" alone.
  const DrawnText order = drawn(marked, 4001);
  EXPECT_EQ(order.text, u"Order");
  EXPECT_EQ(drawn(plain, 4001).x, order.x);
  LONG row = -1, first = a.width, last = -1;
  size_t differing = 0;
  for (LONG y = 0; y < a.height; ++y)
    for (LONG x = 0; x < a.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      ++differing;
      EXPECT_EQ(a.at(x, y), RGB(0, 0, 0)) << x << "," << y;
      if (row < 0) row = y;
      EXPECT_EQ(y, row) << "an underline is one row";
      first = std::min(first, x);
      last = std::max(last, x);
    }
  ASSERT_GE(row, 0) << "no underline";
  EXPECT_EQ(differing, static_cast<size_t>(last - first + 1)) << "one unbroken run";
  EXPECT_GT(row, order.y + 8);
  EXPECT_LE(std::abs(first - order.x), 1);
  EXPECT_LE(std::abs(last + 1 - (order.x + textWidth(u"O"))), 1);

  // "&&" is one "&", and nothing of it is underlined.
  const DrawnText both = drawn(marked, 4002);
  EXPECT_EQ(both.text, u"Black & White");
  const LONG underRow = both.y + (row - order.y);
  for (LONG x = both.x; x < both.x + textWidth(u"Black & White"); ++x)
    EXPECT_EQ(a.at(x, underRow), kFace) << x;

  // The group box's frame runs along its top left and right of the caption,
  // and is open around it.
  const ControlView* group = marked.last.control(4003);
  ASSERT_NE(group, nullptr);
  // Picture coordinates: the window's frame is 2 pixels wide, frame and caption 24 high.
  const LONG left = group->rect.left + 2, right = group->rect.right + 2, top = group->rect.top + 24;
  LONG edge = top;
  while (edge < a.height && a.at(left, edge) != kEdge) ++edge;
  ASSERT_LT(edge, top + 20);
  const DrawnText caption = drawn(marked, 4003);
  EXPECT_EQ(caption.text, u"Values");
  EXPECT_LT(caption.y, edge);
  EXPECT_EQ(a.at(left + 2, edge), kEdge);
  EXPECT_EQ(a.at(right - 3, edge), kEdge);
  EXPECT_EQ(a.at(caption.x - 2, edge), kFace);
  EXPECT_EQ(a.at(caption.x + textWidth(u"Values") + 1, edge), kFace);

  // Radio buttons: a ring whose box corners stay the face, a dot when checked.
  for (const auto& [id, centre] : {std::pair{4004, RGB(0, 0, 0)}, std::pair{4005, RGB(255, 255, 255)}}) {
    SCOPED_TRACE(id);
    const ControlView* radio = marked.last.control(id);
    ASSERT_NE(radio, nullptr);
    const LONG x = radio->rect.left + 2;
    const LONG y = radio->rect.top + 24 + (radio->rect.bottom - radio->rect.top - 13) / 2;
    for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{12, 0}, std::pair{0, 12}, std::pair{12, 12}})
      EXPECT_EQ(a.at(x + cx, y + cy), kFace) << "corner " << cx << "," << cy;
    for (const auto& [cx, cy] : {std::pair{6, 0}, std::pair{0, 6}, std::pair{12, 6}, std::pair{6, 12}})
      EXPECT_EQ(a.at(x + cx, y + cy), kEdge) << "ring " << cx << "," << cy;
    EXPECT_EQ(a.at(x + 6, y + 6), centre);
    EXPECT_EQ(a.at(x + 6, y + 3), RGB(255, 255, 255));
  }
}

// A label's long text breaks into rows at its blanks, a word wider than the
// label at a character; only the rows within the label are drawn.
TEST_F(DialogModule, ALongLabelWrapsAtItsBlanksAndDrawsOnlyTheRowsItShows) {
  std::u16string words;
  for (int i = 0; i < 400; ++i) words += u"abcdefg ";
  for (const std::u16string& label : {words, std::u16string(3000, u'w')}) {
    const bool blanks = label.find(u' ') != std::u16string::npos;
    SCOPED_TRACE(blanks ? "words" : "one word");
    Labels labels{u"Order", label.c_str()};
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.on(400, {Action::press(IDOK)});
    EXPECT_EQ(run(400, labelsProc, reinterpret_cast<LPARAM>(&labels)), IDOK);
    const ShownDialog d = script.shown().back();
    const ControlView* control = d.last.control(4002);
    ASSERT_NE(control, nullptr);
    const LONG width = control->rect.right - control->rect.left;
    std::vector<DrawnText> rows;
    for (const DrawnText& t : d.last.texts)
      if (t.controlId == 4002) rows.push_back(t);
    ASSERT_FALSE(rows.empty());
    // Picture coordinates: the window's frame and caption lie above the client area.
    for (const DrawnText& row : rows) EXPECT_LT(row.y, control->rect.bottom + 24);
    const std::u16string& first = rows.front().text;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(label.compare(0, first.size(), first), 0);
    EXPECT_LE(textWidth(first), width);
    // The row is the longest that fits: its next word, or character, does not.
    const std::u16string longer = blanks ? first + u" abcdefg" : first + u"w";
    EXPECT_GT(textWidth(longer), width) << qv::platform::utf16ToUtf8(first).value_or("?");
    if (blanks) {
      EXPECT_EQ(first.back(), u'g');
    }
  }
}

// What a value dialog heard from its scroll bars.
struct Scrolls {
  std::vector<WORD> codes;
  bool fromItsBar = true;
};

INT_PTR valueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static Scrolls* s = nullptr;
  switch (message) {
    case WM_INITDIALOG: s = reinterpret_cast<Scrolls*>(lParam); return TRUE;
    case WM_VSCROLL:
      s->codes.push_back(LOWORD(wParam));
      s->fromItsBar = s->fromItsBar && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, 3001);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

// A scroll bar's arrows reach its dialog as WM_VSCROLL with the bar as
// lParam; a hidden bar, a control that is no scroll bar or a malformed
// line is a fault of the script, and the dialog is cancelled.
TEST_F(DialogModule, ScriptClicksScrollBarArrows) {
  struct Case {
    const char* name;
    const char* lines;
    INT_PTR result;
    std::vector<WORD> codes;
    bool fault;
  };
  const Case cases[] = {
      {"up then down", "300 scroll 3001 up\n300 scroll 3001 down\n300 scroll 3001 down\n300 press 1\n", IDOK,
       {SB_LINEUP, SB_LINEDOWN, SB_LINEDOWN}, false},
      {"hidden bar", "300 scroll 3002 up\n", IDCANCEL, {}, true},
      {"an edit field", "300 scroll 3000 down\n", IDCANCEL, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto actions = parseScript(c.lines, &why);
    ASSERT_TRUE(actions) << why;
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    DialogView seen;
    script.on(300, {Action::inspect([&](const DialogView& v) { seen = v; })});
    for (const auto& [id, a] : *actions) script.on(id, {a});
    Scrolls scrolls;
    EXPECT_EQ(run(300, valueProc, reinterpret_cast<LPARAM>(&scrolls)), c.result);
    EXPECT_EQ(scrolls.codes, c.codes);
    EXPECT_TRUE(scrolls.fromItsBar);
    EXPECT_EQ(faults.size(), c.fault ? 1u : 0u);
    const ControlView* bar = seen.control(3001);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->className, u"ScrollBar");
    EXPECT_EQ(bar->style & SBS_VERT, SBS_VERT);
    EXPECT_TRUE(bar->visible);
    EXPECT_EQ(bar->rect.left, seen.control(3000)->rect.right) << "beside its field";
  }
  for (const char* bad : {"scroll 3001 left", "scroll 3001", "scroll up", "300 scroll 3001 up down"}) {
    std::string why;
    EXPECT_FALSE(parseScript(bad, &why)) << bad;
    EXPECT_NE(why.find("line 1"), std::string::npos) << why;
  }
}

// What the controls dialog's procedure was told: (control id, code) of
// each WM_COMMAND and WM_NOTIFY.
std::vector<std::pair<INT, UINT>>* heard = nullptr;

INT_PTR controlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char16_t* item : {u"Plain", u"Photo", u"Glossy"}) {
        SendDlgItemMessageW(dialog, 5001, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(dialog, 5002, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      }
      for (const char* row : {"USB001", "LPT1:", "FILE:"}) {
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = 99;
        it.pszText = const_cast<LPSTR>(row);
        SendDlgItemMessageW(dialog, 5003, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
      }
      CheckRadioButton(dialog, 5005, 5006, 5005);
      return TRUE;
    case WM_COMMAND:
      heard->emplace_back(LOWORD(wParam), HIWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      heard->emplace_back(static_cast<INT>(h->idFrom), h->code);
      return FALSE;  // lets every row change
    }
    default: return FALSE;
  }
}

// A notification of what an action did (not of focus moving); the dialog's
// own OK and Cancel aside.
bool tellsAnAction(INT id, UINT code) {
  if (id == IDOK || id == IDCANCEL) return false;
  return code == BN_CLICKED || code == CBN_SELCHANGE || code == LBN_SELCHANGE || code == EN_CHANGE ||
         code == LVN_ITEMCHANGED;
}

// Each class of control takes the script's actions through its own
// messages, reads back as the action left it and tells its parent; an
// action its class cannot take fails the script naming the control.
TEST_F(DialogModule, ScriptsActOnEachControlByTheMessagesOfItsClass) {
  struct ReadBack {
    INT control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT want;
  };
  struct Case {
    const char* name;
    Action action;
    ReadBack read;
    std::optional<std::pair<INT, UINT>> notification;
    const char* fault;  // part of the fault's message; null: none (a fault cancels the dialog: nothing to read)
  };
  const Case cases[] = {
      {"combo box", Action::select(5001, 1), {5001, CB_GETCURSEL, 0, 0, 1}, std::pair<INT, UINT>{5001, CBN_SELCHANGE}, nullptr},
      {"list box", Action::select(5002, 2), {5002, LB_GETCURSEL, 0, 0, 2}, std::pair<INT, UINT>{5002, LBN_SELCHANGE}, nullptr},
      {"list view", Action::select(5003, 1), {5003, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, 1},
       std::pair<INT, UINT>{5003, LVN_ITEMCHANGED}, nullptr},
      {"check box", Action::check(5004), {5004, BM_GETCHECK, 0, 0, BST_CHECKED}, std::pair<INT, UINT>{5004, BN_CLICKED}, nullptr},
      {"radio button", Action::check(5006), {5005, BM_GETCHECK, 0, 0, BST_UNCHECKED}, std::pair<INT, UINT>{5006, BN_CLICKED},
       nullptr},
      {"edit", Action::type(5007, u"42"), {5007, WM_GETTEXTLENGTH, 0, 0, 2}, std::pair<INT, UINT>{5007, EN_CHANGE}, nullptr},
      {"IP address", Action::type(5010, u"192.0.2.20"), {5010, WM_GETTEXTLENGTH, 0, 0, 10},
       std::pair<INT, UINT>{5010, EN_CHANGE}, nullptr},
      {"push button", Action::press(5008), {5008, BM_GETCHECK, 0, 0, BST_UNCHECKED}, std::pair<INT, UINT>{5008, BN_CLICKED},
       nullptr},
      {"list box without the item", Action::select(5002, 3), {}, std::nullopt,
       "control 5002 (list box) has no item 3"},
      {"list view without the row", Action::select(5003, 3), {},
       std::nullopt, "control 5003 (list view) has no item 3"},
      {"select in an edit", Action::select(5007, 0), {}, std::nullopt,
       "control 5007 (edit) cannot take select 5007 0"},
      {"type into a list box", Action::type(5002, u"Photo"), {}, std::nullopt,
       "control 5002 (list box) cannot take type"},
      {"check a combo box", Action::check(5001), {}, std::nullopt,
       "control 5001 (combo box) cannot take check 5001"},
      {"uncheck a radio button", Action::check(5005, BST_UNCHECKED), {}, std::nullopt,
       "control 5005 (radio button) cannot be unchecked"},
      {"press a label", Action::press(5009), {}, std::nullopt, "control 5009"},
  };
  std::vector<std::pair<INT, UINT>> told;
  heard = &told;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> faults;
    DialogScript script([&](const std::string& m) { faults.push_back(m); });
    LRESULT read = -2;
    script.on(500, {Action::inspect([&](const DialogView&) { told.clear(); }), c.action,
                    Action::inspect([&](const DialogView& v) {
                      read = SendDlgItemMessageW(v.window, c.read.control, c.read.message, c.read.wParam, c.read.lParam);
                    }),
                    Action::press(IDOK)});
    const INT_PTR result = run(500, controlsProc);
    if (c.fault) {
      EXPECT_EQ(result, IDCANCEL);
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
      for (const auto& [id, code] : told) EXPECT_FALSE(tellsAnAction(id, code)) << id << " " << code;
      continue;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_EQ(read, c.read.want);
    ASSERT_TRUE(c.notification);
    EXPECT_NE(std::find(told.begin(), told.end(), *c.notification), told.end());
    for (const auto& [id, code] : told)
      EXPECT_TRUE(id == c.notification->first || !tellsAnAction(id, code)) << id << " " << code;
  }
  heard = nullptr;
}

TEST(MessageBoxDialog, ADialogScriptAnswersBoxesThatNoAnswerListDoes) {
  ScopedMachine machine;
  std::vector<std::string> faults;
  DialogScript script([&](const std::string& m) { faults.push_back(m); });
  DialogView seen;
  script.on(kMessageBoxId, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::press(IDRETRY)});
  EXPECT_EQ(MessageBoxW(nullptr, u"Communication Not Available", u"QV kd", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(seen.caption, u"QV kd");
  ASSERT_NE(seen.control(-1), nullptr);
  EXPECT_EQ(seen.control(-1)->text, u"Communication Not Available");
  ASSERT_NE(seen.control(IDCANCEL), nullptr);
  EXPECT_EQ(seen.control(IDCANCEL)->text, u"Cancel");
  // Closing a lone OK box answers OK; a box the script does not expect fails as before.
  script.on(kMessageBoxId, {Action::close()});
  EXPECT_EQ(MessageBoxW(nullptr, u"done", u"QV kd", MB_OK), IDOK);
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(MessageBoxW(nullptr, u"sure?", u"QV kd", MB_YESNO), 0);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(faults.size(), 1u);
  // Answer lists keep their place in front of dialog scripts.
  ScriptedAnswers answers({IDNO});
  EXPECT_EQ(MessageBoxW(nullptr, u"sure?", u"QV kd", MB_YESNO), IDNO);
}

TEST(MessageBoxDialog, TheBoxIsLaidOutAroundItsMeasuredText) {
  ScopedMachine machine;
  struct Case {
    const char* name;
    std::u16string text;
    UINT type;
    std::vector<INT> buttons;
    bool icon;
  };
  std::u16string words;
  for (int i = 0; i < 60; ++i) words += u"space ";
  const Case cases[] = {
      {"one word, OK", u"Done", MB_OK, {IDOK}, false},
      {"a long text with an icon", u"Not enough " + words, MB_YESNOCANCEL | MB_ICONWARNING, {IDYES, IDNO, IDCANCEL}, true},
      {"a word wider than the screen", std::u16string(400, u'w'), MB_OK, {IDOK}, false},
      {"lines of their own", u"first\nsecond\nthird", MB_RETRYCANCEL | MB_ICONERROR, {IDRETRY, IDCANCEL}, true},
  };
  const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    DialogView seen;
    script.on(kMessageBoxId, {Action::inspect([&](const DialogView& v) { seen = v; }), Action::press(c.buttons.back())});
    EXPECT_EQ(MessageBoxW(nullptr, c.text.c_str(), u"QV kd", c.type), c.buttons.back());
    const ControlView* text = seen.control(-1);
    ASSERT_NE(text, nullptr);
    const ControlView* icon = seen.control(20);
    EXPECT_EQ(icon != nullptr, c.icon);
    const RECT& t = text->rect;
    EXPECT_LE(t.right - t.left, screenWidth * 5 / 8) << "broken at a width kept to the screen's";
    if (icon) {
      EXPECT_GT(t.left, icon->rect.right) << "the text right of the icon";
    }
    // The text's own measure: what DrawText gives at the text's width.
    HDC dc = GetDC(nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT measured{0, 0, t.right - t.left, 0};
    DrawTextW(dc, c.text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(t.bottom - t.top, measured.bottom) << "every line shown, none more";
    if (c.text.find(u' ') != std::u16string::npos) {
      EXPECT_EQ(t.right - t.left, measured.right) << "as wide as its widest line";
    }
    // One width of button, a centred row below the text.
    LONG rowLeft = std::numeric_limits<LONG>::max(), rowRight = 0, width = -1;
    for (INT id : c.buttons) {
      const ControlView* b = seen.control(id);
      ASSERT_NE(b, nullptr) << id;
      if (width >= 0) {
        EXPECT_EQ(b->rect.right - b->rect.left, width);
      }
      width = b->rect.right - b->rect.left;
      EXPECT_GT(b->rect.top, t.bottom);
      rowLeft = std::min(rowLeft, b->rect.left);
      rowRight = std::max(rowRight, b->rect.right);
    }
    RECT client{0, 0, 0, 0};
    AdjustWindowRectEx(&client, 0x80C80080, FALSE, 0);
    const LONG clientWidth = (seen.rect.right - seen.rect.left) - (client.right - client.left);
    EXPECT_LE(std::abs(rowLeft + rowRight - clientWidth), 1) << "the row centred";
    EXPECT_LE(std::abs(seen.rect.left + seen.rect.right - screenWidth), 1) << "the box centred on the screen";
    EXPECT_LE(std::abs(seen.rect.top + seen.rect.bottom - screenHeight), 1);
  }
}

TEST(Gdi, MaskBlitKeepsTheTargetUnderPureGreen) {
  constexpr COLORREF kGreen = RGB(0, 255, 0), kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 255);
  // A 2 × 2 picture: green, red / red, green; stretched to 4 × 4 on blue.
  const uint8_t bgra[] = {0, 255, 0, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 255, 0, 0};
  HBITMAP picture = CreateBitmap(2, 2, 1, 32, bgra);
  HDC source = CreateCompatibleDC(nullptr);
  SelectObject(source, picture);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(source, 4, 4);
  SelectObject(target, canvas);
  HBRUSH blue = CreateSolidBrush(kBlue);
  const RECT all{0, 0, 4, 4};
  FillRect(target, &all, blue);

  HDC maskDc = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  SelectObject(maskDc, mask);
  SetBkColor(source, kGreen);
  BitBlt(maskDc, 0, 0, 2, 2, source, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(maskDc, 0, 0), RGB(255, 255, 255)) << "the key colour is the mask's background";
  EXPECT_EQ(GetPixel(maskDc, 1, 0), RGB(0, 0, 0));
  SetBkColor(target, RGB(255, 255, 255));
  SetTextColor(target, RGB(0, 0, 0));
  StretchBlt(target, 0, 0, 4, 4, source, 0, 0, 2, 2, SRCINVERT);
  StretchBlt(target, 0, 0, 4, 4, maskDc, 0, 0, 2, 2, SRCAND);
  StretchBlt(target, 0, 0, 4, 4, source, 0, 0, 2, 2, SRCINVERT);
  const COLORREF want[4][4] = {{kBlue, kBlue, kRed, kRed}, {kBlue, kBlue, kRed, kRed},
                               {kRed, kRed, kBlue, kBlue}, {kRed, kRed, kBlue, kBlue}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(target, x, y), want[y][x]) << x << "," << y;
  // The same in one call.
  FillRect(target, &all, blue);
  TransparentBlt(target, 0, 0, 4, 4, source, 0, 0, 2, 2, kGreen);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(target, x, y), want[y][x]) << x << "," << y;

  EXPECT_FALSE(DeleteObject(picture)) << "selected into a context";
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  for (HDC dc : {source, target, maskDc}) EXPECT_TRUE(DeleteDC(dc));
  for (HGDIOBJ o : {picture, canvas, mask, blue}) EXPECT_TRUE(DeleteObject(o));
  EXPECT_FALSE(DeleteDC(source)) << "a deleted context is gone";
}

TEST(Clock, SpeedsUpSleepsTicksAndWaits) {
  const double before = clock::speed();
  ASSERT_TRUE(clock::setSpeed(1000));
  ASSERT_FALSE(clock::setSpeed(0));
  using Real = std::chrono::steady_clock;
  const DWORD t0 = GetTickCount();
  const auto r0 = Real::now();
  Sleep(20000);
  EXPECT_GE(GetTickCount() - t0, 20000u);
  EXPECT_LT(Real::now() - r0, std::chrono::seconds(10)) << "20 s of the clock at 1000 × take 20 ms";

  // A time-out of a wait runs on the clock too.
  ScopedMachine machine;
  HANDLE held = CreateMutexW(nullptr, FALSE, u"clock-test");
  std::atomic<bool> taken{false};
  std::thread owner([&] {
    HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"clock-test");
    WaitForSingleObject(h, INFINITE);
    taken = true;
    Sleep(300000);
    ReleaseMutex(h);
    CloseHandle(h);
  });
  while (!taken) std::this_thread::yield();
  const auto r1 = Real::now();
  EXPECT_EQ(WaitForSingleObject(held, 30000), WAIT_TIMEOUT);
  EXPECT_LT(Real::now() - r1, std::chrono::seconds(10));
  owner.join();
  CloseHandle(held);
  const DWORD t1 = GetTickCount();
  ASSERT_TRUE(clock::setSpeed(before));
  EXPECT_GE(GetTickCount(), t1) << "changing the speed does not turn the clock back";
}

// The relay gives up a client that sends no dialog in time, and goes by
// real time for it: a client held back while the machine's clock ran on
// past that time is still answered.
TEST(DialogRelay, AClientHeldBackWhileTheMachinesClockRanOnIsAnswered) {
  ScopedMachine machine;
  const qv::platform::testing::ScopedClockSpeed fast(clock::kMaxSpeed);
  std::string why;
  const std::unique_ptr<DialogRelay> relay = DialogRelay::open(u"QV relay", std::string("12 press 1\n"), &why);
  ASSERT_TRUE(relay) << why;
  const auto began = std::chrono::steady_clock::now();
  const int fd = qv::platform::testing::connectTo(relayPath(u"QV relay"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(qv::platform::testing::firstLine(fd, 30000), "by script");
  Sleep(60000);
  const std::string dialog = "[dialog 12] Out of Paper\n.\n";
  const bool sent = ::send(fd, dialog.data(), dialog.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(dialog.size());
  const std::string answer = sent ? qv::platform::testing::firstLine(fd, 30000) : "";
  ::close(fd);
  if (std::chrono::steady_clock::now() - began >= std::chrono::seconds(30))
    GTEST_SKIP() << "this test was held back past the relay's real time";
  EXPECT_TRUE(sent) << "the relay gave the client up";
  EXPECT_EQ(answer, "press 1");
}

}  // namespace
}  // namespace qv::platform::dialogs
