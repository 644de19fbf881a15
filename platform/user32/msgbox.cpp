// Message boxes: answered by the innermost script of answers of the
// process, else by the environment's answers, else shown as a modal dialog
// when the driver answers dialogs; with none of these a box fails at once
// rather than wait.
#include "platform/dialogs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string>

#include "machine/wide_text.h"
#include "machine/machine_db.h"
#include "machine/test_hooks.h"
#include "platform/lasterror.h"
#include "platform/machine/resource_container.h"
#include "platform/cursor.h"
#include "platform/gdi.h"
#include "platform/modules.h"
#include "platform/user_driver.h"
#include "platform/window.h"
#include "user32/dialog_run.h"
#include "user32/window_table.h"
#include "platform/machine/dialog_host.h"
#include "platform/machine/wide.h"

namespace qv::platform::dialogs {

struct ScriptedAnswers::State {
  std::vector<INT> answers;
  size_t next = 0;
  std::function<void(const ShownBox&)> unexpected;
  std::vector<ShownBox> shown;
};

namespace {

struct Host {
  std::mutex mutex;
  std::vector<std::shared_ptr<ScriptedAnswers::State>> scripts;  // innermost last
  bool environmentRead = false;
  std::optional<ScriptedAnswers::State> environment;
  std::string recordPath;
};

Host& host() {
  static Host h;
  return h;
}

struct Button {
  INT id;
  const char* label;
};

// The buttons of each button set, in the order they are shown.
std::vector<Button> buttonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK, "OK"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {};
  }
}

bool offers(const std::vector<Button>& buttons, INT answer) {
  for (const Button& b : buttons)
    if (b.id == answer) return true;
  return false;
}

std::string utf8(const std::u16string& s) { return utf16ToUtf8(s).value_or("?"); }

// Call with the host locked.
void readEnvironment(Host& h) {
  if (h.environmentRead) return;
  h.environmentRead = true;
  if (const char* r = std::getenv("QV_DIALOG_RECORD"); r && *r) h.recordPath = r;
  const char* a = std::getenv("QV_DIALOG_ANSWERS");
  if (!a) return;
  h.environment.emplace();
  std::string list = a;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    h.environment->answers.push_back(std::atoi(list.substr(start, comma - start).c_str()));
    start = comma + 1;
  }
}

void record(const Host& h, const ShownBox& box) {
  if (h.recordPath.empty()) return;
  if (std::FILE* f = std::fopen(h.recordPath.c_str(), "a")) {
    std::fprintf(f, "%s\t%s\t%u\t%d\n", utf8(box.caption).c_str(), utf8(box.text).c_str(), box.type, box.answer);
    std::fclose(f);
  }
}

// The box as a dialog, laid out in pixels once its windows exist, as the
// system lays out its own: the text measured with the box's font and broken
// at a width kept to the screen's, the type's icon at its left, the buttons
// of one width centred in a row below, the whole centred on its owner (else
// on the screen) and kept on the screen.
constexpr INT kTextControl = -1;  // the one static of a box
constexpr INT kIconControl = 20;
constexpr LONG kMargin = 12, kIconSide = 32, kIconGap = 12, kButtonMinWidth = 75, kButtonHeight = 23,
               kButtonGap = 6, kButtonPadding = 12;
// The text breaks at five eighths of the screen's width.
constexpr LONG kTextWidthEighths = 5;

struct Box {
  const ShownBox* shown;
  std::u16string text;  // as its static holds it
  std::vector<Button> buttons;
};

LPCWSTR iconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

struct Measured {
  SIZE text{};
  LONG widestLabel = 0;
};

Measured measure(HWND dialog, const Box& box) {
  Measured m;
  HDC dc = GetDC(dialog);
  if (!dc) return m;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  const LONG widest = GetSystemMetrics(SM_CXSCREEN) * kTextWidthEighths / 8;
  RECT r{0, 0, widest, 0};
  const std::u16string& text = box.text;
  DrawTextW(dc, text.c_str(), static_cast<INT>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  // A word wider than that is cut rather than widen the box off the screen.
  m.text = {std::min(r.right - r.left, widest), r.bottom - r.top};
  for (const Button& b : box.buttons) {
    const std::u16string label = utf8ToUtf16(b.label);
    SIZE size{};
    if (GetTextExtentPoint32W(dc, label.c_str(), static_cast<INT>(label.size()), &size))
      m.widestLabel = std::max(m.widestLabel, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return m;
}

void arrange(HWND dialog, const Box& box) {
  const Measured m = measure(dialog, box);
  HWND icon = GetDlgItem(dialog, kIconControl);
  const LONG iconWidth = icon ? kIconSide + kIconGap : 0;
  const LONG contentHeight = std::max(m.text.cy, icon ? kIconSide : LONG{0});
  const LONG buttonWidth = std::max(kButtonMinWidth, m.widestLabel + 2 * kButtonPadding);
  const auto count = static_cast<LONG>(box.buttons.size());
  const LONG rowWidth = count * buttonWidth + (count - 1) * kButtonGap;
  const LONG width = 2 * kMargin + std::max(iconWidth + m.text.cx, rowWidth);
  const LONG rowTop = kMargin + contentHeight + kMargin;
  const LONG height = rowTop + kButtonHeight + kMargin;

  if (icon) MoveWindow(icon, kMargin, kMargin, kIconSide, kIconSide, FALSE);
  MoveWindow(GetDlgItem(dialog, kTextControl), kMargin + iconWidth, kMargin + (contentHeight - m.text.cy) / 2, m.text.cx,
             m.text.cy, FALSE);
  LONG x = (width - rowWidth) / 2;
  for (const Button& b : box.buttons) {
    MoveWindow(GetDlgItem(dialog, b.id), x, rowTop, buttonWidth, kButtonHeight, FALSE);
    x += buttonWidth + kButtonGap;
  }

  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const LONG outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (HWND owner = GetWindow(dialog, GW_OWNER)) GetWindowRect(owner, &around);
  const LONG left = std::clamp((around.left + around.right - outerWidth) / 2, LONG{0},
                               std::max(LONG{0}, GetSystemMetrics(SM_CXSCREEN) - outerWidth));
  const LONG top = std::clamp((around.top + around.bottom - outerHeight) / 2, LONG{0},
                              std::max(LONG{0}, GetSystemMetrics(SM_CYSCREEN) - outerHeight));
  SetWindowPos(dialog, nullptr, left, top, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR boxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const auto* box = reinterpret_cast<const Box*>(lParam);
    // A box shows its text as given, "&" included.
    HWND text = GetDlgItem(dialog, kTextControl);
    SetWindowLongPtrW(text, GWL_STYLE, GetWindowLongPtrW(text, GWL_STYLE) | SS_NOPREFIX);
    if (LPCWSTR name = iconOf(box->shown->type))
      SendDlgItemMessageW(dialog, kIconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, name)), 0);
    arrange(dialog, *box);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const auto& buttons = reinterpret_cast<const Box*>(GetWindowLongPtrW(dialog, DWLP_USER))->buttons;
  const INT id = LOWORD(wParam);
  // Closing a box with a single OK answers OK, as on the system.
  const INT answer = (id == IDCANCEL && buttons.size() == 1 && buttons.front().id == IDOK) ? IDOK : id;
  if (offers(buttons, answer)) EndDialog(dialog, answer);
  return TRUE;
}

// 0 when the dialog failed (the responder did not expect it, or gave up).
INT showAsDialog(HWND owner, const ShownBox& shown, const std::vector<Button>& buttons) {
  namespace rc = qv::platform::rc;
  const Box box{&shown, shown.text.substr(0, rc::kMaxTextUnits), buttons};
  rc::DialogTemplate t;
  t.id = kMessageBoxId;
  t.caption = shown.caption;
  // Sizes and places come from arrange(); the template gives the windows.
  rc::ControlTemplate text;
  text.id = kTextControl;
  text.kind = rc::ControlKind::leftText;
  text.text = box.text;
  t.controls.push_back(text);
  if (iconOf(shown.type)) {
    rc::ControlTemplate icon;
    icon.id = kIconControl;
    icon.kind = rc::ControlKind::custom;
    icon.className = u"Static";
    icon.style = WS_VISIBLE | SS_ICON;
    t.controls.push_back(icon);
  }
  for (const Button& b : buttons) {
    rc::ControlTemplate c;
    c.id = b.id;
    c.kind = &b == &buttons.front() ? rc::ControlKind::defPushButton : rc::ControlKind::pushButton;
    c.text = qv::platform::utf8ToUtf16(b.label);
    t.controls.push_back(c);
  }
  bool failed = false;
  const INT_PTR r = runTemplate(t, nullptr, owner, boxProcedure, reinterpret_cast<LPARAM>(&box), &failed);
  return (failed || !offers(buttons, static_cast<INT>(r))) ? 0 : static_cast<INT>(r);
}

}  // namespace

ScriptedAnswers::ScriptedAnswers(std::vector<INT> answers, std::function<void(const ShownBox&)> unexpected)
    : state_(std::make_shared<State>()) {
  state_->answers = std::move(answers);
  state_->unexpected = std::move(unexpected);
  std::lock_guard lock(host().mutex);
  host().scripts.push_back(state_);
}

ScriptedAnswers::~ScriptedAnswers() {
  std::lock_guard lock(host().mutex);
  auto& s = host().scripts;
  for (auto it = s.begin(); it != s.end(); ++it)
    if (*it == state_) {
      s.erase(it);
      break;
    }
}

std::vector<ShownBox> ScriptedAnswers::shown() const {
  std::lock_guard lock(host().mutex);
  return state_->shown;
}

size_t ScriptedAnswers::remaining() const {
  std::lock_guard lock(host().mutex);
  return state_->answers.size() - state_->next;
}

}  // namespace qv::platform::dialogs

INT MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  namespace dlg = qv::platform::dialogs;
  try {
    const std::vector<dlg::Button> buttons = dlg::buttonsOf(type);
    if (buttons.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    dlg::ShownBox box;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"Error";
    box.type = type;
    box.hadOwner = owner != nullptr;

    std::unique_lock lock(dlg::host().mutex);
    dlg::Host& h = dlg::host();
    dlg::readEnvironment(h);
    std::shared_ptr<dlg::ScriptedAnswers::State> script = h.scripts.empty() ? nullptr : h.scripts.back();
    dlg::ScriptedAnswers::State* answers = script ? script.get() : (h.environment ? &*h.environment : nullptr);
    if (answers) {
      const bool expected = answers->next < answers->answers.size() &&
                            dlg::offers(buttons, answers->answers[answers->next]);
      if (expected) box.answer = answers->answers[answers->next++];
      answers->shown.push_back(box);
      dlg::record(h, box);
      if (expected) return box.answer;
      auto handler = answers->unexpected;
      lock.unlock();
      if (handler) handler(box);
      SetLastError(ERROR_CANCELLED);
      return 0;
    }
    lock.unlock();
    if (!qv::platform::win::driver().answersDialogs()) {
      std::fprintf(stderr, "message box with nobody to answer it: [%s] %s\n", dlg::utf8(box.caption).c_str(),
                   dlg::utf8(box.text).c_str());
      SetLastError(ERROR_CANCELLED);
      return 0;
    }
    box.answer = dlg::showAsDialog(owner, box, buttons);
    lock.lock();
    dlg::record(h, box);
    if (!box.answer) SetLastError(ERROR_CANCELLED);
    return box.answer;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

INT MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::u16string wideText = qv::platform::ansi::widen(text ? text : "");
  const std::u16string wideCaption = qv::platform::ansi::widen(caption ? caption : "");
  return MessageBoxW(owner, text ? wideText.c_str() : nullptr, caption ? wideCaption.c_str() : nullptr, type);
}

BOOL MessageBeep(UINT type) {
  qv::platform::db::transact(true, [&](qv::platform::db::Transaction& t) -> DWORD {
    auto s = t.prepare("INSERT INTO beeps(pid, type) VALUES(?, ?)");
    s.bind(1, static_cast<int64_t>(::getpid())).bind(2, static_cast<int64_t>(type));
    s.run();
    return ERROR_SUCCESS;
  });
  return TRUE;
}

namespace {

std::vector<std::pair<long, UINT>> beeps() {
  std::vector<std::pair<long, UINT>> out;
  qv::platform::db::transact(false, [&](qv::platform::db::Transaction& t) -> DWORD {
    auto s = t.prepare("SELECT pid, type FROM beeps ORDER BY id");
    while (s.step()) out.emplace_back(static_cast<long>(s.integer(0)), static_cast<UINT>(s.integer(1)));
    return ERROR_SUCCESS;
  });
  return out;
}

[[maybe_unused]] const bool hooked = (qv::platform::hooks::testHooks().beeps = &beeps, true);

}  // namespace

