// The dialog host: user32's driver, who answers dialogs and the screen, and their pictures.
#include "platform/machine/dialog_host.h"

#include <sys/stat.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "dialog_relay_protocol.h"
#include "dialog_host/control_actions.h"
#include "dialog_host/screen_script.h"
#include "dialog_host/window_picture.h"
#include "dialog_host/window_view.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/ascii.h"
#include "platform/machine/clock.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/shown_word.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "platform/user_driver.h"

namespace qv::platform::dialogs {

struct DialogScript::State {
  std::deque<std::pair<WORD, Action>> actions;
  std::function<void(const std::string&)> failure;
  std::vector<ShownDialog> shown;
};

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);
constexpr size_t kMaxScriptLine = 4096;
// A port name as the spooler keeps it.
constexpr size_t kMaxPortName = 64;
constexpr DWORD kDefaultWait = 10000;

struct Host {
  std::mutex m;
  std::vector<std::shared_ptr<DialogScript::State>> scripts;  // innermost last
  bool environmentRead = false;
  std::shared_ptr<DialogScript::State> environment;
  Observer observer;
  std::atomic<unsigned> sequence{0};
};

Host& host() {
  static Host h;
  return h;
}

// Call with the host locked.
void readEnvironment(Host& h) {
  if (h.environmentRead) return;
  h.environmentRead = true;
  const char* path = std::getenv("QV_DIALOG_SCRIPT");
  if (!path || !*path) return;
  h.environment = std::make_shared<DialogScript::State>();
  std::ifstream f(path, std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  std::string why;
  auto actions = f ? parseScript(text.str(), &why) : std::nullopt;
  if (!f) why = "cannot be read";
  if (!actions) {
    // A broken script answers nothing: every dialog fails and is cancelled.
    std::fprintf(stderr, "QV_DIALOG_SCRIPT %s: %s\n", path, why.c_str());
    return;
  }
  for (auto& a : *actions) h.environment->actions.push_back(std::move(a));
}

ControlView controlView(HWND control) {
  ControlView c;
  c.id = windowId(control);
  c.className = windowClass(control);
  c.style = windowStyle(control);
  c.text = windowText(control);
  c.rect = rectInParent(control);
  c.visible = (c.style & WS_VISIBLE) != 0;
  c.enabled = !(c.style & WS_DISABLED);
  c.window = control;
  return c;
}

// What a control's class tells of its state through its messages; outside
// the table's lock, since a subclassed control answers on its own thread.
void readState(ControlView& c) {
  struct ListMessages {
    ControlClass control;
    UINT count, textLength, text, current;
    LRESULT error;
  };
  static constexpr ListMessages kLists[] = {
      {ControlClass::comboBox, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, CB_ERR},
      {ControlClass::listBox, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, LB_ERR}};
  const ControlClass kind = classOf(c.window);
  if (kind == ControlClass::pushButton || kind == ControlClass::checkBox || kind == ControlClass::radioButton) {
    c.check = static_cast<UINT>(SendMessageW(c.window, BM_GETCHECK, 0, 0));
    return;
  }
  for (const ListMessages& m : kLists) {
    if (m.control != kind) continue;
    const LRESULT count = SendMessageW(c.window, m.count, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      const LRESULT length = SendMessageW(c.window, m.textLength, static_cast<WPARAM>(k), 0);
      std::u16string text(static_cast<size_t>(std::max<LRESULT>(0, length)) + 1, u'\0');
      const LRESULT got = length < 0 ? 0 : SendMessageW(c.window, m.text, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, std::max<LRESULT>(0, length))));
      c.items.push_back(std::move(text));
    }
    const LRESULT current = SendMessageW(c.window, m.current, 0, 0);
    c.selection = current == m.error ? -1 : static_cast<INT>(current);
  }
}

void readControls(DialogView& v) {
  for (ControlView& c : v.controls) readState(c);
}

// `dialogId`: the template's, as the modal run tells it (0: not known).
DialogView viewOf(HWND dialog, WORD dialogId) {
  DialogView v;
  v.dialogId = dialogId;
  v.window = dialog;
  v.owner = GetWindow(dialog, GW_OWNER);
  v.caption = windowText(dialog);
  v.visible = showsItself(dialog);
  v.topmost = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  v.rect = rectInParent(dialog);
  for (HWND c : childrenOf(dialog)) v.controls.push_back(controlView(c));
  return v;
}

// The picture of a dialog: the window printed whole (frame, caption,
// controls, and what its procedure paints), and the texts drawn.
std::optional<WindowPicture> compose(HWND dialog, WORD dialogId, DialogView* view) {
  if (!IsWindow(dialog)) return std::nullopt;
  *view = viewOf(dialog, dialogId);
  std::optional<WindowPicture> p = printWindow(dialog);
  // Drawing is not a change: what the procedure moved while painting shows next time.
  win::takeChange(dialog);
  if (!p) return p;
  if (IsWindow(dialog)) view->controls = viewOf(dialog, dialogId).controls;
  readControls(*view);
  view->texts = p->texts;
  return p;
}

void fault(const std::shared_ptr<DialogScript::State>& script, ShownDialog& record, const std::string& message) {
  record.failed = true;
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard l(host().m);
    if (script) handler = script->failure;
  }
  if (handler) handler(message);
  else std::fprintf(stderr, "dialog host: %s\n", message.c_str());
}

// The script answering now (innermost first), or null.
std::shared_ptr<DialogScript::State> currentScript() {
  Host& h = host();
  std::lock_guard l(h.m);
  readEnvironment(h);
  if (!h.scripts.empty()) return h.scripts.back();
  return h.environment;
}

std::optional<Action> takeAction(const std::shared_ptr<DialogScript::State>& script, WORD dialogId) {
  std::lock_guard l(host().m);
  auto& a = script->actions;
  for (auto it = a.begin(); it != a.end(); ++it)
    if (it->first == dialogId || it->first == 0) {
      Action action = std::move(it->second);
      a.erase(it);
      return action;
    }
  return std::nullopt;
}

bool personPresent() { return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO); }

std::string describeText(const DialogView& v, const std::string& png) {
  std::ostringstream out;
  out << "\n[dialog " << v.dialogId << ": " << utf8(v.caption) << "]" << (v.visible ? "" : " (hidden)") << "\n";
  for (const ControlView& c : v.controls) {
    if (!c.visible) continue;
    out << "  " << c.id << " " << utf8(c.className);
    if (!c.text.empty()) out << " \"" << utf8(c.text) << "\"";
    if (c.className == u"Button" && c.check) out << " [checked]";
    if (!c.enabled) out << " (disabled)";
    if (c.className == u"ComboBox") {
      for (size_t k = 0; k < c.items.size(); ++k)
        out << (static_cast<INT>(k) == c.selection ? " *" : " ") << k << ":" << utf8(c.items[k]);
    }
    out << "\n";
  }
  if (!png.empty()) out << "  picture: " << png << "\n";
  out << "press N | check N | uncheck N | type N TEXT | select N INDEX | scroll N up|down | close"
         " (Enter alone: the default button)\n> ";
  return out.str();
}

std::optional<Action> oneCommand(std::string_view line, std::string* why) {
  auto parsed = parseScript(line, why);
  if (!parsed) return std::nullopt;
  if (parsed->size() != 1) {
    if (why) *why = "one command, please";
    return std::nullopt;
  }
  return parsed->front().second;
}

// One line from the terminal if one is complete within a poll step.
struct TerminalReader {
  int fd = STDIN_FILENO;
  std::string buffer;
  bool closed = false;
  std::optional<std::string> poll(std::chrono::milliseconds step) {
    pollfd pf{fd, POLLIN, 0};
    if (!closed && ::poll(&pf, 1, static_cast<int>(step.count())) > 0) {
      char chunk[256];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) closed = true;
      else buffer.append(chunk, static_cast<size_t>(n));
    }
    const size_t nl = buffer.find('\n');
    if (nl == std::string::npos) {
      if (buffer.size() > kMaxScriptLine) buffer.clear();
      return std::nullopt;
    }
    std::string line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    return line;
  }
};

// Performs one action on the dialog; false with *why when it cannot.
bool perform(HWND dialog, const Action& a, const DialogView& view, std::string* why) {
  HWND control = nullptr;
  const ControlView* c = nullptr;
  if (a.kind == Action::Kind::press || a.kind == Action::Kind::check || a.kind == Action::Kind::type ||
      a.kind == Action::Kind::select || a.kind == Action::Kind::scroll) {
    c = view.control(a.control);
    control = GetDlgItem(dialog, a.control);
    if (!c || !control) {
      *why = "has no control " + std::to_string(a.control) + " to " + a.describe();
      return false;
    }
    if (!c->enabled || !c->visible) {
      *why = "control " + std::to_string(a.control) + " is " + (c->enabled ? "hidden" : "disabled") + ": cannot " +
             a.describe();
      return false;
    }
  }
  switch (a.kind) {
    case Action::Kind::press:
    case Action::Kind::check:
    case Action::Kind::type:
    case Action::Kind::select:
    case Action::Kind::scroll: return actOnControl(control, a, why);
    case Action::Kind::close: SendMessageW(dialog, WM_CLOSE, 0, 0); return true;
    case Action::Kind::inspect:
      if (a.look) a.look(view);
      return true;
    case Action::Kind::wait: return true;
    case Action::Kind::click:
    case Action::Kind::hover:
    case Action::Kind::key:
    case Action::Kind::waitPage:
    case Action::Kind::waitBox:
    case Action::Kind::waitText:
    case Action::Kind::waitLog:
    case Action::Kind::logFile:
    case Action::Kind::plug: return startScreenAction(a, dialog, why);
  }
  return true;
}

// The dialog host's end of a relay (the protocol is in dialog_relay.cpp).
struct RelayConnection {
  int fd = -1;
  bool byPerson = false;
  RelayConnection() = default;
  RelayConnection(RelayConnection&& o) noexcept : fd(std::exchange(o.fd, -1)), byPerson(o.byPerson) {}
  RelayConnection& operator=(RelayConnection&& o) noexcept {
    std::swap(fd, o.fd);
    byPerson = o.byPerson;
    return *this;
  }
  ~RelayConnection() {
    if (fd >= 0) ::close(fd);
  }
  void say(const std::string& text) const {
    for (size_t at = 0; at < text.size();) {
      const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }
};

std::optional<RelayConnection> connectRelay(const std::u16string& caption) {
  if (caption.empty()) return std::nullopt;
  const std::string path = relayPath(caption);
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return std::nullopt;
  RelayConnection c;
  c.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c.fd < 0) return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return std::nullopt;
  // The relay first says who answers there.
  TerminalReader hello;
  hello.fd = c.fd;
  std::optional<std::string> who;
  for (int i = 0; i < kRelayHelloSteps && !who && !hello.closed; ++i) who = hello.poll(kPollStep);
  if (!who || (*who != kRelayByPerson && *who != kRelayByScript)) return std::nullopt;
  c.byPerson = *who == kRelayByPerson;
  return c;
}

// Who answers one modal dialog, and what is kept of it: the innermost
// script, else the terminal, else the relay of the dialog's printer.
struct ModalAnswer {
  std::shared_ptr<DialogScript::State> script = currentScript();
  bool terminal = !script && personPresent();
  // Neither: the process that submitted the printer's job may answer
  // through its relay, once the caption names the printer.
  std::optional<RelayConnection> relay;
  bool relayTried = false, relayAnswerDue = false;
  ShownDialog record;
  unsigned sequence = ++host().sequence;
  std::string folder = recordFolder();
  std::optional<clock::Timeout> waitingUntil;
  TerminalReader reader;
  bool described = false;
  bool screenWaiting = false;
  // A program driven by a script file records the screen at each change.
  bool recordsSteps = script && script == host().environment;

  explicit ModalAnswer(WORD dialogId) {
    record.dialogId = dialogId;
    std::error_code ec;
    // The machine's own folder, private as its root.
    if (std::filesystem::create_directories(folder, ec)) ::chmod(folder.c_str(), 0700);
    record.png = folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(sequence) + "-" +
                 std::to_string(dialogId) + ".png";
  }

  win::ModalStep giveUp(const std::string& why) {
    fault(script, record, "dialog " + std::to_string(record.dialogId) + " \"" + utf8(record.last.caption) + "\" " +
                              why + ": answered Cancel");
    waitingUntil.reset();
    return {win::ModalStep::Kind::cancel, {}};
  }

  void changed(HWND dialog) {
    DialogView view;
    const std::optional<WindowPicture> p = compose(dialog, record.dialogId, &view);
    if (!p) return;
    record.last = view;
    record.caption = view.caption;
    const std::vector<uint8_t> png = pngOf(*p);
    if (std::FILE* f = std::fopen(record.png.c_str(), "wb")) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
    }
    Observer observer;
    {
      std::lock_guard l(host().m);
      observer = host().observer;
    }
    if (observer) observer(view, png);
    if (recordsSteps) recordStep();
    described = false;
  }

  win::ModalStep next(HWND dialog) {
    constexpr win::ModalStep kActed{};
    const auto pollAgain = [] { return win::ModalStep{win::ModalStep::Kind::sleep, std::chrono::steady_clock::now() + kPollStep}; };
    if (screenWaiting) {
      const WaitState w = pollWait();
      if (w == WaitState::pending) return pollAgain();
      screenWaiting = false;
      if (w == WaitState::overdue) return giveUp("waited in vain");
      return kActed;
    }
    if (waitingUntil) {
      if (waitingUntil->expired()) return giveUp("was not closed by another thread in time");
      return {win::ModalStep::Kind::sleep, waitingUntil->sliceEnd()};
    }
    if (!script && !terminal && !relayTried) {
      relayTried = true;
      relay = connectRelay(record.last.caption);
      if (relay) reader.fd = relay->fd;
    }
    if (terminal || relay) return converse(dialog);
    if (!script) return giveUp("has nobody to answer it (no script, no terminal)");
    auto action = takeAction(script, record.dialogId);
    if (!action) return giveUp("is not expected by the script, or its actions are used up");
    std::string why;
    if (isScreenAction(*action)) {
      if (!startScreenAction(*action, dialog, &why)) return giveUp(why);
      screenWaiting = true;
      return kActed;
    }
    if (action->kind == Action::Kind::wait) {
      waitingUntil.emplace(action->milliseconds);
      return kActed;
    }
    if (!perform(dialog, *action, record.last, &why)) return giveUp(why);
    return kActed;
  }

  // A turn with the terminal or the relay: the dialog described, one line read.
  win::ModalStep converse(HWND dialog) {
    constexpr win::ModalStep kActed{};
    auto say = [&](const std::string& text) {
      if (relay) relay->say(text);
      else std::cerr << text << std::flush;
    };
    // The relay answers each dialog it is sent once: a change while an
    // answer is due is sent after it.
    if (!described && !relayAnswerDue) {
      say(describeText(record.last, record.png) + (relay ? std::string(kRelayBlockEnd) : ""));
      described = true;
      relayAnswerDue = relay.has_value();
    }
    auto line = reader.poll(kPollStep);
    if (line) relayAnswerDue = false;
    if (!line) {
      if (reader.closed) return giveUp(relay ? "got no answer from its relay" : "got no answer: the terminal closed");
      return kActed;
    }
    std::string why;
    // A relay sends the person's line already made a command: a blank one is a fault.
    const auto a = relay ? oneCommand(*line, &why) : parsePersonLine(*line, &why);
    if (!a) {
      if (relay) return giveUp("got a bad answer from its relay: " + why);
      std::cerr << why << "\n> " << std::flush;
      return kActed;
    }
    if (a->kind == Action::Kind::wait) waitingUntil.emplace(a->milliseconds);
    else if (!perform(dialog, *a, record.last, &why)) {
      if (relay) return giveUp(why);
      std::cerr << why << "\n> " << std::flush;
    }
    described = false;
    return kActed;
  }

  void ended(INT_PTR result) {
    record.result = result;
    {
      std::lock_guard l(host().m);
      if (script) script->shown.push_back(record);
    }
    if (std::FILE* f = std::fopen((folder + "/dialogs.log").c_str(), "a")) {
      const char* answerer = record.failed ? "nobody"
                             : relay       ? (relay->byPerson ? "person" : "script")
                             : terminal    ? "person"
                                           : "script";
      std::fprintf(f, "%d\t%u\t%u\t%s\t%ld\t%s\t%s\n", static_cast<int>(::getpid()), sequence, record.dialogId,
                   utf8(record.caption).c_str(), static_cast<long>(result), record.png.c_str(), answerer);
      std::fclose(f);
    }
  }
};

ModalAnswer& answererOf(win::ModalRun& run) {
  if (!run.answerer) {
    run.answerer = std::make_shared<ModalAnswer>(run.dialogId);
    // The loop's first turn on the dialog: from now on it is a box to the script's waits.
    modalRunBegins(run.dialog);
  }
  return *std::static_pointer_cast<ModalAnswer>(run.answerer);
}
}  // namespace

std::string logPath() { return recordFolder() + "/dialogs.log"; }

std::vector<LoggedDialog> loggedSince(uint64_t offset, uint64_t* end) {
  std::vector<LoggedDialog> out;
  std::ifstream in(logPath(), std::ios::binary);
  if (!in) {
    if (end) *end = offset;
    return out;
  }
  in.seekg(static_cast<std::streamoff>(offset));
  uint64_t at = offset;
  for (std::string line; std::getline(in, line);) {
    if (in.eof()) break;  // a line still being written
    at += line.size() + 1;
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) f.push_back(line.substr(from, tab - from));
    f.push_back(line.substr(from));
    if (f.size() < 7) continue;
    LoggedDialog d;
    d.pid = std::strtol(f[0].c_str(), nullptr, 10);
    d.dialogId = static_cast<WORD>(std::strtoul(f[2].c_str(), nullptr, 10));
    d.caption = f[3];
    d.result = std::strtol(f[4].c_str(), nullptr, 10);
    d.answerer = f[6] == "person" ? Answerer::person : f[6] == "script" ? Answerer::script : Answerer::nobody;
    out.push_back(std::move(d));
  }
  if (end) *end = at;
  return out;
}

const ControlView* DialogView::control(INT id) const {
  for (const ControlView& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {

Action onControl(Action::Kind kind, INT control) {
  Action a;
  a.kind = kind;
  a.control = control;
  return a;
}

Action waitOnScreen(Action::Kind kind, std::u16string text, DWORD milliseconds) {
  Action a;
  a.kind = kind;
  a.text = std::move(text);
  a.milliseconds = milliseconds;
  return a;
}

}  // namespace

Action Action::press(INT control) { return onControl(Kind::press, control); }
Action Action::check(INT control, UINT state) {
  Action a = onControl(Kind::check, control);
  a.state = state;
  return a;
}
Action Action::type(INT control, std::u16string text) {
  Action a = onControl(Kind::type, control);
  a.text = std::move(text);
  return a;
}
Action Action::select(INT control, INT index) {
  Action a = onControl(Kind::select, control);
  a.index = index;
  return a;
}
Action Action::scroll(INT control, WORD code) {
  Action a = onControl(Kind::scroll, control);
  a.code = code;
  return a;
}
Action Action::close() { return Action{}; }
Action Action::waitClosed(DWORD milliseconds) {
  Action a;
  a.kind = Kind::wait;
  a.milliseconds = milliseconds;
  return a;
}
Action Action::inspect(std::function<void(const DialogView&)> look) {
  Action a;
  a.kind = Kind::inspect;
  a.look = std::move(look);
  return a;
}

Action Action::click(INT control) { return onControl(Kind::click, control); }
Action Action::clickAt(POINT screen) {
  Action a = onControl(Kind::click, 0);
  a.point = screen;
  a.atPoint = true;
  return a;
}
Action Action::hover(INT control) { return onControl(Kind::hover, control); }
Action Action::hoverAt(POINT screen) {
  Action a = onControl(Kind::hover, 0);
  a.point = screen;
  a.atPoint = true;
  return a;
}
Action Action::key(INT virtualKey, bool alt) {
  Action a;
  a.kind = Kind::key;
  a.state = static_cast<UINT>(virtualKey);
  a.alt = alt;
  return a;
}
Action Action::waitPage(std::u16string caption, DWORD milliseconds) {
  return waitOnScreen(Kind::waitPage, std::move(caption), milliseconds);
}
Action Action::waitBox(std::u16string text, DWORD milliseconds) {
  return waitOnScreen(Kind::waitBox, std::move(text), milliseconds);
}
Action Action::waitText(std::u16string text, DWORD milliseconds) {
  return waitOnScreen(Kind::waitText, std::move(text), milliseconds);
}
Action Action::waitLog(std::string text, DWORD milliseconds) {
  Action a;
  a.kind = Kind::waitLog;
  a.narrowText = std::move(text);
  a.milliseconds = milliseconds;
  return a;
}
Action Action::plug(std::string port) {
  Action a;
  a.kind = Kind::plug;
  a.narrowText = std::move(port);
  return a;
}
Action Action::logFile(std::string windowsPath) {
  Action a;
  a.kind = Kind::logFile;
  a.narrowText = std::move(windowsPath);
  return a;
}

std::string Action::describe() const {
  switch (kind) {
    case Kind::press: return "press " + std::to_string(control);
    case Kind::check: return (state == BST_CHECKED ? "check " : "uncheck ") + std::to_string(control);
    case Kind::type: return "type " + std::to_string(control) + " " + utf8(text);
    case Kind::select: return "select " + std::to_string(control) + " " + std::to_string(index);
    case Kind::scroll: return "scroll " + std::to_string(control) + (code == SB_LINEUP ? " up" : " down");
    case Kind::close: return "close";
    case Kind::wait: return "wait " + std::to_string(milliseconds);
    case Kind::inspect: return "inspect";
    case Kind::click:
      return "click " + (atPoint ? std::to_string(point.x) + " " + std::to_string(point.y) : std::to_string(control));
    case Kind::hover:
      return "hover " + (atPoint ? std::to_string(point.x) + " " + std::to_string(point.y) : std::to_string(control));
    case Kind::key: return std::string("key ") + (alt ? "alt+" : "") + std::to_string(state);
    case Kind::waitPage: return "wait page " + utf8(text);
    case Kind::waitBox: return "wait box " + utf8(text);
    case Kind::waitText: return "wait text " + utf8(text);
    case Kind::waitLog: return "wait log " + narrowText;
    case Kind::logFile: return "log " + narrowText;
    case Kind::plug: return "plug " + narrowText;
  }
  return "?";
}

DialogScript::DialogScript(std::function<void(const std::string&)> failure) : state_(std::make_shared<State>()) {
  state_->failure = std::move(failure);
  std::lock_guard l(host().m);
  host().scripts.push_back(state_);
}

DialogScript::~DialogScript() {
  bool last = false;
  {
    std::lock_guard l(host().m);
    std::erase(host().scripts, state_);
    last = host().scripts.empty();
  }
  // A wait or a click the script started ends with it: a later script starts on a quiet screen.
  if (last) resetScreenScript();
}

DialogScript& DialogScript::on(WORD dialogId, std::vector<Action> actions) {
  std::lock_guard l(host().m);
  for (Action& a : actions) state_->actions.emplace_back(dialogId, std::move(a));
  return *this;
}

std::vector<ShownDialog> DialogScript::shown() const {
  std::lock_guard l(host().m);
  return state_->shown;
}

size_t DialogScript::remaining() const {
  std::lock_guard l(host().m);
  return state_->actions.size();
}

std::optional<Action> parsePersonLine(std::string_view line, std::string* why) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return Action::key(VK_RETURN, false);
  return oneCommand(line, why);
}

std::optional<std::vector<std::pair<WORD, Action>>> parseScript(std::string_view text, std::string* why) {
  std::vector<std::pair<WORD, Action>> out;
  size_t start = 0;
  for (int lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    auto bad = [&](const std::string& p) {
      if (why) *why = "line " + std::to_string(lineNumber) + ": " + p;
      return std::nullopt;
    };
    if (line.size() > kMaxScriptLine) return bad("longer than " + std::to_string(kMaxScriptLine) + " bytes");
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    auto number = [](const std::string& w, long low, long high, long* v) {
      if (w.empty() || w.size() > 10) return false;
      char* e = nullptr;
      *v = std::strtol(w.c_str(), &e, 10);
      return *e == '\0' && *v >= low && *v <= high;
    };
    long dialogId = 0;
    if (number(word, 1, 65535, &dialogId) && !(words >> word)) return bad("an action must follow the dialog id");
    long control = 0, value = 0;
    std::string arg;
    auto needControl = [&]() { return (words >> arg) && number(arg, -1, 65535, &control); };
    // The rest of the line without the blanks around it.
    auto restOfLine = [&]() {
      std::string rest;
      std::getline(words, rest);
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
      while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
      return rest;
    };
    Action a;
    if (word == "press" || word == "check" || word == "uncheck") {
      if (!needControl()) return bad(word + " needs a control id");
      a = word == "press" ? Action::press(static_cast<INT>(control))
                          : Action::check(static_cast<INT>(control), word == "check" ? BST_CHECKED : BST_UNCHECKED);
    } else if (word == "type") {
      if (!needControl()) return bad("type needs a control id and a text");
      std::string rest;
      std::getline(words, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (!rest.empty() && rest.back() == '\r') rest.pop_back();
      a = Action::type(static_cast<INT>(control), utf8ToUtf16(rest));
    } else if (word == "select") {
      if (!needControl() || !(words >> arg) || !number(arg, 0, 65535, &value)) return bad("select needs a control id and an item index");
      a = Action::select(static_cast<INT>(control), static_cast<INT>(value));
    } else if (word == "scroll") {
      if (!needControl() || !(words >> arg) || (arg != "up" && arg != "down"))
        return bad("scroll needs a control id and up or down");
      a = Action::scroll(static_cast<INT>(control), arg == "up" ? SB_LINEUP : SB_LINEDOWN);
    } else if (word == "close") {
      a = Action::close();
    } else if (word == "wait") {
      if (!(words >> arg)) return bad("wait needs milliseconds, or page, box, text or log and a text");
      if (arg == "page" || arg == "box" || arg == "text" || arg == "log") {
        std::string rest = restOfLine();
        DWORD within = kDefaultWait;
        if (const size_t at = rest.rfind(" within "); at != std::string::npos) {
          if (!number(rest.substr(at + 8), 0, 3600000, &value)) return bad("within needs milliseconds 0..3600000");
          within = static_cast<DWORD>(value);
          rest.resize(at);
        }
        if (rest.empty()) return bad("wait " + arg + " needs a text");
        a = arg == "page"   ? Action::waitPage(utf8ToUtf16(rest), within)
            : arg == "box"  ? Action::waitBox(utf8ToUtf16(rest), within)
            : arg == "text" ? Action::waitText(utf8ToUtf16(rest), within)
                            : Action::waitLog(rest, within);
        out.emplace_back(static_cast<WORD>(dialogId), std::move(a));
        continue;
      }
      if (!number(arg, 0, 3600000, &value)) return bad("wait needs milliseconds 0..3600000");
      a = Action::waitClosed(static_cast<DWORD>(value));
    } else if (word == "click" || word == "hover") {
      long x = 0, y = 0;
      if (!(words >> arg) || !number(arg, -1, 65535, &x)) return bad(word + " needs a control id or a point x y");
      std::string second;
      if (words >> second) {
        if (!number(second, 0, 65535, &y)) return bad(word + " needs a control id or a point x y");
        const POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
        a = word == "click" ? Action::clickAt(at) : Action::hoverAt(at);
      } else {
        a = word == "click" ? Action::click(static_cast<INT>(x)) : Action::hover(static_cast<INT>(x));
      }
    } else if (word == "key") {
      if (!(words >> arg)) return bad("key needs enter, escape, tab, space, alt+f4 or a virtual key");
      const std::string k = ascii::toLower(arg);
      if (k == "enter") a = Action::key(VK_RETURN, false);
      else if (k == "escape") a = Action::key(VK_ESCAPE, false);
      else if (k == "tab") a = Action::key(VK_TAB, false);
      else if (k == "space") a = Action::key(VK_SPACE, false);
      else if (k == "alt+f4") a = Action::key(VK_F4, true);
      else if (number(arg, 1, 254, &value)) a = Action::key(static_cast<INT>(value), false);
      else return bad("unknown key '" + shownWord(arg) + "'");
    } else if (word == "plug") {
      if (!(words >> arg) || arg.size() > kMaxPortName) return bad("plug needs a port name");
      a = Action::plug(arg);
    } else if (word == "log") {
      const std::string rest = restOfLine();
      if (rest.empty()) return bad("log needs a Windows path");
      out.emplace_back(static_cast<WORD>(dialogId), Action::logFile(rest));
      continue;
    } else if (word == "snapshot") {
      // A look that changes nothing: the machine as it stands at this step.
      a = Action::inspect([key = restOfLine()](const DialogView&) {
        std::string why;
        if (!snapshotMachine(key, &why)) std::fprintf(stderr, "dialog host: %s\n", why.c_str());
      });
      out.emplace_back(static_cast<WORD>(dialogId), std::move(a));
      continue;
    } else {
      return bad("unknown action '" + shownWord(word) + "'");
    }
    if (word != "type" && (words >> arg)) return bad("unexpected '" + shownWord(arg) + "' after " + word);
    out.emplace_back(static_cast<WORD>(dialogId), std::move(a));
  }
  return out;
}

void setObserver(Observer observer) {
  std::lock_guard l(host().m);
  host().observer = std::move(observer);
}

}  // namespace qv::platform::dialogs

namespace qv::platform::win {

namespace {

// How long a program may go on waiting for input once its script is used up
// before the script is failed and the program told to quit.
constexpr DWORD kExhaustedGrace = 10000;

void screenFault(const std::shared_ptr<dialogs::DialogScript::State>& script, const std::string& message) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard l(dialogs::host().m);
    if (script) handler = script->failure;
  }
  if (handler) handler(message);
  else std::fprintf(stderr, "dialog host: %s\n", message.c_str());
}

// press, type, check, select, scroll and close on the foreground window.
bool performOnScreen(const dialogs::Action& a, std::string* why) {
  using Kind = dialogs::Action::Kind;
  if (a.kind == Kind::close) {
    HWND active = GetActiveWindow();
    if (!active) {
      *why = "no window to close";
      return false;
    }
    PostMessageW(active, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (a.kind == Kind::press) return dialogs::startScreenAction(dialogs::Action::click(a.control), nullptr, why);
  if (a.kind == Kind::inspect) {
    HWND active = GetActiveWindow();
    std::optional<dialogs::DialogView> v;
    if (IsWindow(active)) v = dialogs::viewOf(active, 0);
    if (v) dialogs::readControls(*v);
    if (v && a.look) a.look(*v);
    return true;
  }
  HWND control = dialogs::findControl(nullptr, a.control);
  HWND parent = control ? GetParent(control) : nullptr;
  if (!parent) {
    *why = "no visible control " + std::to_string(a.control) + " to " + a.describe();
    return false;
  }
  dialogs::DialogView view = dialogs::viewOf(parent, 0);
  dialogs::readControls(view);
  return dialogs::perform(parent, a, view, why);
}

// The turn of an idle thread that shows a window: the screen recorded when
// it changed, a screen wait looked at, or the next action taken.
bool idleTurn() {
  const auto script = dialogs::currentScript();
  const bool terminal = !script && dialogs::personPresent();
  if (!script && !terminal) return false;
  static std::mutex driving;
  std::unique_lock turn(driving, std::try_to_lock);
  if (!turn) return false;
  // A screen marked changed but drawn as before is no step: the script goes on.
  if (anyWindowChanged()) {
    if (const auto step = dialogs::recordStep()) {
      if (terminal) std::cerr << "\n[screen, step " << step->number << "]\n" << step->tree << "> " << std::flush;
      return true;
    }
  }
  switch (dialogs::pollWait()) {
    case dialogs::WaitState::pending: return false;
    case dialogs::WaitState::met: return true;
    case dialogs::WaitState::overdue:
      screenFault(script, "the script waited in vain");
      return true;
    case dialogs::WaitState::none: break;
  }
  std::optional<dialogs::Action> action;
  if (terminal) {
    static dialogs::TerminalReader reader;
    auto line = reader.poll(std::chrono::milliseconds(0));
    if (!line) return false;
    std::string why;
    action = dialogs::parsePersonLine(*line, &why);
    if (!action) {
      std::cerr << why << "\n> " << std::flush;
      return true;
    }
  } else {
    action = dialogs::takeAction(script, 0);
  }
  // Since when the script answering now has been used up: a later script,
  // or an action added to this one, starts the grace anew.
  static std::weak_ptr<dialogs::DialogScript::State> exhaustedScript;
  static std::optional<clock::Timeout> exhaustedSince;
  if (action || exhaustedScript.lock() != script) exhaustedSince.reset();
  if (!action) {
    exhaustedScript = script;
    if (!exhaustedSince) exhaustedSince.emplace(kExhaustedGrace);
    if (!exhaustedSince->expired()) return false;
    exhaustedSince.emplace(kExhaustedGrace);
    screenFault(script, "the script is used up while the program still waits for input");
    PostQuitMessage(1);
    return true;
  }
  std::string why;
  const bool ok = dialogs::isScreenAction(*action) || action->kind == dialogs::Action::Kind::wait
                      ? dialogs::startScreenAction(*action, nullptr, &why)
                      : performOnScreen(*action, &why);
  if (!ok) {
    if (terminal) std::cerr << why << "\n> " << std::flush;
    else screenFault(script, why);
  }
  return true;
}

// The host as user32's driver, installed when the library is loaded.
class HostDriver final : public Driver {
 public:
  bool idleTurn() override { return win::idleTurn(); }
  bool answersDialogs() override { return dialogs::currentScript() || dialogs::personPresent(); }
  ModalStep nextAction(ModalRun& run) override { return dialogs::answererOf(run).next(run.dialog); }
  void screenChanged(ModalRun& run) override { dialogs::answererOf(run).changed(run.dialog); }
  void modalEnded(ModalRun& run) override {
    dialogs::answererOf(run).ended(run.result);
    dialogs::modalRunEnds(run.dialog);
  }
  void textOut(HDC dc, const gdi::DrawnText& text) override { dialogs::textOut(dc, text); }
};

// Never freed: loops of other threads may take turns until the process is gone.
[[maybe_unused]] const bool installed = (setDriver(new HostDriver), true);

}  // namespace
}  // namespace qv::platform::win
