// A script acting on the program's windows as a person would, the waits it
// makes, and the steps it records: the screen's picture and window tree.
#include "dialog_host/screen_script.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "dialog_host/machine_snapshot.h"
#include "dialog_host/window_picture.h"
#include "dialog_host/window_view.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/clock.h"
#include "platform/machine/device_events.h"
#include "platform/machine/port_kinds.h"
#include "platform/commctrl.h"
#include "platform/machine/wide.h"
#include "platform/threads.h"

namespace qv::platform::dialogs {
namespace {

constexpr const char* kScriptLogVariable = "QV_SCRIPT_LOG";
// How long a simulated printer has to answer a control line.
constexpr int kPrinterAnswerMs = 30000;
// A click waits for the hover reports the mouse's arrival asked for, at most this long.
constexpr DWORD kLongestHoverWait = 2000;

struct Screen {
  std::mutex m;
  std::optional<Action> wait;
  std::optional<clock::Timeout> deadline;
  std::string logPath;
  bool logRead = false;
  unsigned step = 0;
  unsigned snapshots = 0;
  // What the last step showed, so that a screen marked changed but drawn
  // the same is not a step.
  std::vector<uint8_t> lastPixels;
  std::string lastTree;
  StepObserver observer;
  // A click whose press waits until the mouse's hover reports came.
  std::optional<POINT> pendingClick;
  std::optional<clock::Timeout> clickDeadline;
};

Screen& screen() {
  static Screen s;
  return s;
}

constexpr std::u16string_view kListViewClass = u"SysListView32";

std::string hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

struct ListRow {
  std::vector<std::u16string> texts;  // by column, the label first
  INT image = -1;
  bool selected = false;
};

// The rows of each list view on the screen, read before the tree is described.
using ListRows = std::vector<std::pair<HWND, std::vector<ListRow>>>;

// An item text longer than this many units shows cut.
constexpr INT kLongestItemText = 1 << 16;

std::u16string itemText(HWND list, INT row, INT column) {
  // The message tells only what it copied: a buffer it fills may have cut the text.
  for (INT size = 256;; size *= 2) {
    std::u16string text(static_cast<size_t>(size), u'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = size;
    const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (n < size - 1 || size >= kLongestItemText) {
      text.resize(static_cast<size_t>(std::clamp<LRESULT>(n, 0, size - 1)));
      return text;
    }
  }
}

// What a list view shows in its rows, by its messages: a text for each
// column (the label at least), the small image, and the selection.
std::vector<ListRow> rowsOf(HWND list) {
  const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const INT columns = std::max<INT>(1, header ? static_cast<INT>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0);
  std::vector<ListRow> rows(static_cast<size_t>(std::max<LRESULT>(0, count)));
  for (INT r = 0; r < static_cast<INT>(rows.size()); ++r) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = r;
    if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) rows[static_cast<size_t>(r)].image = item.iImage;
    for (INT c = 0; c < columns; ++c) rows[static_cast<size_t>(r)].texts.push_back(itemText(list, r, c));
  }
  for (LRESULT r = -1; (r = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED)) >= 0 &&
                       r < static_cast<LRESULT>(rows.size());)
    rows[static_cast<size_t>(r)].selected = true;
  return rows;
}

// The list views under a window.
void collectLists(HWND h, std::vector<HWND>& lists) {
  if (windowClass(h) == kListViewClass) lists.push_back(h);
  for (HWND c : childrenOf(h)) collectLists(c, lists);
}

void describe(std::ostringstream& out, HWND h, int depth, const ListRows& lists) {
  if (!IsWindow(h)) return;
  const std::u16string className = windowClass(h);
  const DWORD style = windowStyle(h);
  const bool visible = (style & WS_VISIBLE) != 0, enabled = !(style & WS_DISABLED);
  const RECT r = rectInParent(h);
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << utf8(className) << " id=" << windowId(h)
      << " style=" << hex(style) << " exstyle=" << hex(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)))
      << " rect=" << r.left << "," << r.top << "," << r.right << "," << r.bottom << (visible ? "" : " [hidden]")
      << (enabled ? "" : " [disabled]") << " \"" << utf8(windowText(h)) << "\"\n";
  if (className == kListViewClass) {
    // A list's rows are no windows; they show as lines under it.
    const auto rows = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == h; });
    for (const ListRow& row : rows == lists.end() ? std::vector<ListRow>{} : rows->second) {
      out << std::string(static_cast<size_t>(depth + 1) * 2, ' ') << "row image=" << row.image
          << (row.selected ? " [selected]" : "");
      for (const std::u16string& t : row.texts) out << " \"" << utf8(t) << "\"";
      out << "\n";
    }
  }
  for (HWND c : childrenOf(h)) describe(out, c, depth + 1, lists);
}

// Whether a window or one of its descendants shows the text.
bool shows(HWND h, const std::u16string& part) {
  if (!showsItself(h)) return false;
  if (windowText(h).find(part) != std::u16string::npos) return true;
  for (HWND c : childrenOf(h))
    if (shows(c, part)) return true;
  return false;
}

bool captionShown(HWND h, const std::u16string& caption) {
  if (!showsItself(h)) return false;
  if (windowText(h) == caption && (isDialog(h) || !(windowStyle(h) & WS_CHILD))) return true;
  for (HWND c : childrenOf(h))
    if (captionShown(c, caption)) return true;
  return false;
}

// The dialogs user32's modal loop runs now, as its turns tell the driver.
struct ModalRuns {
  std::mutex m;
  std::vector<HWND> dialogs;
};

ModalRuns& modalRuns() {
  static ModalRuns r;
  return r;
}

bool runByModalLoop(HWND dialog) {
  ModalRuns& r = modalRuns();
  std::lock_guard l(r.m);
  return std::find(r.dialogs.begin(), r.dialogs.end(), dialog) != r.dialogs.end();
}

// A disabled dialog under the window (a page), the top-level owner's
// descendants being where a program may have given a dialog its owner.
bool holdsDisabledDialog(HWND h) {
  for (HWND c : childrenOf(h)) {
    if (isDialog(c) && showsItself(c) && !IsWindowEnabled(c)) return true;
    if (holdsDisabledDialog(c)) return true;
  }
  return false;
}

// A dialog run modally: by the dialog manager's loop, or by a program's own
// loop over a dialog whose owner it disabled (the owner it gave, which may
// be a page of the top-level owner).
bool runsModally(HWND dialog) {
  if (!IsWindow(dialog) || !isDialog(dialog)) return false;
  if (runByModalLoop(dialog)) return true;
  const HWND owner = GetWindow(dialog, GW_OWNER);
  return owner && (!IsWindowEnabled(owner) || holdsDisabledDialog(owner));
}

bool conditionMet(const Action& a, const std::string& logPath) {
  if (a.kind == Action::Kind::waitLog) {
    if (logPath.empty()) return false;
    const auto host = toHostPath(logPath);
    std::ifstream in(host ? *host : logPath, std::ios::binary);
    for (std::string line; std::getline(in, line);)
      if (line.find(a.narrowText) != std::string::npos) return true;
    return false;
  }
  for (HWND h : topLevelWindows()) {
    if (!showsItself(h)) continue;
    if (a.kind == Action::Kind::waitPage && captionShown(h, a.text)) return true;
    if (a.kind == Action::Kind::waitBox && runsModally(h) && shows(h, a.text)) return true;
    if (a.kind == Action::Kind::waitText && shows(h, a.text)) return true;
  }
  return false;
}

// A control the mouse passes through to what lies under it (a label, a group box).
bool transparentToMouse(HWND control) { return SendMessageW(control, WM_NCHITTEST, 0, 0) == HTTRANSPARENT; }

// The visible control of that id under a window, depth first; with
// `takingMouse`, only one a click would reach (a page may give a label and
// a button the same id).
HWND controlUnder(HWND h, INT id, bool takingMouse) {
  if (!h || !showsItself(h)) return nullptr;
  for (HWND c : childrenOf(h)) {
    if (!showsItself(c)) continue;
    if (windowId(c) == id && !isDialog(c) && !(takingMouse && transparentToMouse(c))) return c;
    if (HWND found = controlUnder(c, id, takingMouse)) return found;
  }
  return nullptr;
}

HWND controlUnder(HWND h, INT id) {
  if (HWND found = controlUnder(h, id, true)) return found;
  return controlUnder(h, id, false);
}

}  // namespace

std::string utf8(const std::u16string& s) { return utf16ToUtf8(s).value_or("?"); }

std::string recordFolder() {
  if (const char* d = std::getenv("QV_DIALOG_DIR"); d && *d) return d;
  return machineRoot() + "/dialogs";
}

void modalRunBegins(HWND dialog) {
  ModalRuns& r = modalRuns();
  std::lock_guard l(r.m);
  r.dialogs.push_back(dialog);
}

void modalRunEnds(HWND dialog) {
  ModalRuns& r = modalRuns();
  std::lock_guard l(r.m);
  if (auto it = std::find(r.dialogs.begin(), r.dialogs.end(), dialog); it != r.dialogs.end()) r.dialogs.erase(it);
}

HWND findControl(HWND within, INT id) {
  if (within) return controlUnder(within, id);
  // The foreground window first, then the others from the top.
  if (HWND found = controlUnder(GetActiveWindow(), id)) return found;
  for (HWND h : topLevelWindows())
    if (HWND found = controlUnder(h, id)) return found;
  return nullptr;
}

bool isScreenAction(const Action& a) {
  switch (a.kind) {
    case Action::Kind::click:
    case Action::Kind::hover:
    case Action::Kind::key:
    case Action::Kind::waitPage:
    case Action::Kind::waitBox:
    case Action::Kind::waitText:
    case Action::Kind::waitLog:
    case Action::Kind::logFile:
    case Action::Kind::plug: return true;
    default: return false;
  }
}

namespace {

bool centreOf(HWND control, POINT* at, std::string* why, const Action& a) {
  if (!control) {
    *why = "no visible control " + std::to_string(a.control) + " to " + a.describe();
    return false;
  }
  if (!IsWindowEnabled(control)) {
    *why = "control " + std::to_string(a.control) + " is disabled: cannot " + a.describe();
    return false;
  }
  RECT r;
  GetWindowRect(control, &r);
  *at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return true;
}

// A simulated printer waiting unplugged on the port gets its cable: told
// to reconnect on its control socket (one line, one answer).
bool reconnectPrinter(const std::string& port, std::string* why) {
  const auto control = spooler::printerControlSocketPath(utf8ToUtf16(port));
  if (!control || !std::filesystem::exists(*control)) return true;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || control->size() >= sizeof addr.sun_path) {
    if (fd >= 0) ::close(fd);
    *why = "plug: no socket for the printer on " + port;
    return false;
  }
  std::memcpy(addr.sun_path, control->c_str(), control->size() + 1);
  const std::string line = "reconnect\n";
  std::string answer;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  while (ok && answer.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    char buffer[128];
    const ssize_t n = ::poll(&p, 1, kPrinterAnswerMs) > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
    if (n <= 0) ok = false;
    else answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok || answer.rfind("ok", 0) != 0) {
    *why = "plug: the printer on " + port + " did not reconnect (" + answer.substr(0, answer.find('\n')) + ")";
    return false;
  }
  return true;
}

// A key pressed and released, with Alt held around it when asked.
void pressKey(WORD key, bool alt) {
  std::vector<INPUT> events;
  const auto add = [&](WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    events.push_back(in);
  };
  if (alt) add(VK_MENU, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (alt) add(VK_MENU, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
}

// The left button pressed and released at a screen point.
void click(POINT at) {
  // Normalised coordinates, rounded up so that they come back as the point.
  const auto normal = [](LONG v, INT span) {
    return static_cast<LONG>((int64_t{v} * 65536 + std::max(span, 1) - 1) / std::max(span, 1));
  };
  INPUT events[2] = {};
  for (INPUT& in : events) {
    in.type = INPUT_MOUSE;
    in.mi.dx = normal(at.x, GetSystemMetrics(SM_CXSCREEN));
    in.mi.dy = normal(at.y, GetSystemMetrics(SM_CYSCREEN));
  }
  events[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  events[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  SendInput(2, events, sizeof(INPUT));
}

// Whether the window under the point still waits to report the hover its
// move asked for. A thread's TrackMouseEvent tells only its own tracking:
// the window of another thread is asked in that thread's own idle turn,
// so until then it counts as waiting (the click's deadline bounds it).
bool hoverDue(POINT at) {
  const HWND under = WindowFromPoint(at);
  if (!under) return false;
  if (GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return true;
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
  return TrackMouseEvent(&query) && query.hwndTrack == under && (query.dwFlags & TME_HOVER);
}

bool plugIn(const std::string& port, std::string* why) {
  if (!reconnectPrinter(port, why)) return false;
  devices::announceArrival(devices::kUsbDeviceInterface, devices::usbPrinterName(port));
  return true;
}

}  // namespace

bool startScreenAction(const Action& a, HWND within, std::string* why) {
  Screen& s = screen();
  switch (a.kind) {
    case Action::Kind::logFile: {
      std::lock_guard l(s.m);
      s.logPath = a.narrowText;
      s.logRead = true;
      return true;
    }
    case Action::Kind::wait:
    case Action::Kind::waitPage:
    case Action::Kind::waitBox:
    case Action::Kind::waitText:
    case Action::Kind::waitLog: {
      std::lock_guard l(s.m);
      if (!s.logRead) {
        if (const char* v = std::getenv(kScriptLogVariable); v && *v) s.logPath = v;
        s.logRead = true;
      }
      if (a.kind == Action::Kind::waitLog && s.logPath.empty()) {
        *why = "wait log has no log file (a \"log\" line or " + std::string(kScriptLogVariable) + ")";
        return false;
      }
      s.wait = a;
      s.deadline.emplace(a.milliseconds);
      return true;
    }
    case Action::Kind::key: pressKey(static_cast<WORD>(a.state), a.alt); return true;
    case Action::Kind::plug: return plugIn(a.narrowText, why);
    case Action::Kind::hover:
    case Action::Kind::click: {
      POINT at = a.point;
      if (!a.atPoint && !centreOf(findControl(within, a.control), &at, why, a)) return false;
      SetCursorPos(at.x, at.y);
      if (a.kind == Action::Kind::click) {
        std::lock_guard l(s.m);
        s.pendingClick = at;
        s.clickDeadline.emplace(kLongestHoverWait);
      }
      return true;
    }
    default: *why = "not an action on the screen: " + a.describe(); return false;
  }
}

WaitState pollWait() {
  Screen& s = screen();
  std::optional<Action> wait;
  std::string logPath;
  {
    std::lock_guard l(s.m);
    if (s.pendingClick) {
      // The press follows once the hover reports the arrival asked for came (or never will).
      if (hoverDue(*s.pendingClick) && s.clickDeadline && !s.clickDeadline->expired()) return WaitState::pending;
      const POINT at = *s.pendingClick;
      s.pendingClick.reset();
      click(at);
      return WaitState::met;
    }
    if (!s.wait) return WaitState::none;
    wait = s.wait;
    logPath = s.logPath;
  }
  // A plain wait lets the clock run its time.
  const bool passes = wait->kind == Action::Kind::wait;
  if (!passes && conditionMet(*wait, logPath)) {
    std::lock_guard l(s.m);
    s.wait.reset();
    return WaitState::met;
  }
  std::lock_guard l(s.m);
  if (s.deadline && !s.deadline->expired()) return WaitState::pending;
  s.wait.reset();
  return passes ? WaitState::met : WaitState::overdue;
}

std::string pendingWait() {
  std::lock_guard l(screen().m);
  return screen().wait ? screen().wait->describe() : std::string();
}

std::string windowTree() {
  std::vector<HWND> lists;
  const std::vector<HWND> all = topLevelWindows();
  for (HWND h : all) collectLists(h, lists);
  ListRows rows;
  for (HWND h : lists) rows.emplace_back(h, rowsOf(h));
  std::ostringstream out;
  for (HWND h : all) describe(out, h, 0, rows);
  return out.str();
}

std::optional<ScreenStep> recordStep() {
  ScreenStep step;
  const WindowPicture picture = printScreen();
  step.tree = windowTree();
  StepObserver observer;
  {
    std::lock_guard l(screen().m);
    Screen& s = screen();
    if (s.step > 0 && s.lastTree == step.tree && s.lastPixels == picture.rgba) return std::nullopt;
    s.lastTree = step.tree;
    s.lastPixels = picture.rgba;
    step.number = ++s.step;
    observer = s.observer;
  }
  step.png = pngOf(picture);
  const std::string folder = recordFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  char name[32];
  std::snprintf(name, sizeof name, "step-%03u", step.number);
  if (std::FILE* f = std::fopen((folder + "/" + name + ".png").c_str(), "wb")) {
    std::fwrite(step.png.data(), 1, step.png.size(), f);
    std::fclose(f);
  }
  // Written aside and renamed: a reader never sees half a tree.
  const std::string tree = folder + "/" + name + ".txt";
  if (std::FILE* f = std::fopen((tree + ".part").c_str(), "wb")) {
    std::fwrite(step.tree.data(), 1, step.tree.size(), f);
    std::fclose(f);
    std::filesystem::rename(tree + ".part", tree, ec);
  }
  if (observer) observer(step);
  return step;
}

bool snapshotMachine(const std::string& hklmKey, std::string* why) {
  unsigned step = 0, taken = 0;
  {
    std::lock_guard l(screen().m);
    step = screen().step;
    taken = ++screen().snapshots;
  }
  return writeSnapshot(recordFolder(), taken, step, hklmKey, why);
}

void setStepObserver(StepObserver observer) {
  std::lock_guard l(screen().m);
  screen().observer = std::move(observer);
}

void resetScreenScript() {
  std::lock_guard l(screen().m);
  screen().wait.reset();
  screen().pendingClick.reset();
}

}  // namespace qv::platform::dialogs
