// The "SysAnimate32" class: plays a clip of uncompressed frames (avi_reader.h)
// on the platform's clock, one frame per timer tick of the clip's period.
#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "kernel32/paths.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"
#include "platform/modules.h"
#include "comctl32/avi_reader.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

// Clips are read whole; a file past this is refused unread.
constexpr uint64_t kMaxClipFileBytes = 128ull << 20;
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kDefaultFramePeriod = 66;  // a clip that names no rate
constexpr WORD kLastFrame = 0xFFFF;
constexpr UINT kRepeatForever = 0xFFFFFFFFu;

struct Playback {
  std::shared_ptr<const avi::Clip> clip;
  size_t frame = 0;
  size_t from = 0, to = 0;
  UINT repeats = 0;  // left after the current pass; kRepeatForever: without end
  bool playing = false;
};

// The control's record: its procedure runs on whichever thread sends to it.
struct Animation {
  std::mutex m;
  Playback playback;
};

// `f` on the control's playback under its lock; a default answer for a
// window without one.
template <class F>
auto withPlayback(HWND window, F f) {
  const std::shared_ptr<Animation> a = win::recordOf<Animation>(window);
  if (!a) {
    Playback none;
    return f(none);
  }
  std::lock_guard l(a->m);
  return f(a->playback);
}

std::shared_ptr<const avi::Clip> clipOf(const uint8_t* bytes, size_t size) {
  avi::ReadResult r = avi::readClip(bytes, size);
  if (!r.ok()) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  return std::make_shared<const avi::Clip>(std::move(r.clip));
}

// A clip of type "AVI" among the module's resources; nothing when it has none.
std::optional<std::shared_ptr<const avi::Clip>> resourceClip(HMODULE module, LPCSTR name) {
  HRSRC found = FindResourceA(module, name, "AVI");
  if (!found) return std::nullopt;
  const DWORD size = SizeofResource(module, found);
  const void* bytes = LockResource(LoadResource(module, found));
  if (!bytes || size == 0) {
    SetLastError(ERROR_BAD_FORMAT);
    return std::shared_ptr<const avi::Clip>();
  }
  return clipOf(static_cast<const uint8_t*>(bytes), size);
}

std::shared_ptr<const avi::Clip> loadClip(const std::string& host) {
  std::ifstream in(host, std::ios::binary | std::ios::ate);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxClipFileBytes) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  return clipOf(bytes.data(), bytes.size());
}

void notify(HWND window, WORD code) {
  HWND parent = GetParent(window);
  if (!parent || !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), code),
               reinterpret_cast<LPARAM>(window));
}

void stop(HWND window) {
  const bool was = withPlayback(window, [](Playback& p) { return std::exchange(p.playing, false); });
  if (!was) return;
  KillTimer(window, kFrameTimer);
  notify(window, ACN_STOP);
}

LRESULT open(HWND window, std::shared_ptr<const avi::Clip> clip) {
  stop(window);
  withPlayback(window, [](Playback& p) {
    p = Playback{};
    return 0;
  });
  InvalidateRect(window, nullptr, TRUE);
  if (!clip) return FALSE;
  withPlayback(window, [&](Playback& p) {
    p.clip = clip;
    return 0;
  });
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  if (!(style & ACS_CENTER))
    SetWindowPos(window, nullptr, 0, 0, static_cast<INT>(clip->width), static_cast<INT>(clip->height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (style & ACS_AUTOPLAY) SendMessageW(window, ACM_PLAY, kRepeatForever, MAKELPARAM(0, kLastFrame));
  return TRUE;
}

LRESULT play(HWND window, UINT repeats, WORD from, WORD to) {
  UINT period = 0;
  const bool started = withPlayback(window, [&](Playback& p) {
    if (!p.clip) return false;
    const size_t last = p.clip->frames.size() - 1;
    const size_t end = to == kLastFrame ? last : to;
    if (from > last || end > last || from > end) return false;
    p.from = p.frame = from;
    p.to = end;
    p.repeats = repeats == kRepeatForever ? kRepeatForever : repeats - (repeats > 0 ? 1 : 0);
    p.playing = repeats != 0;
    const UINT micros = p.clip->microsPerFrame;
    period = micros ? std::max<UINT>(1, (micros + 500) / 1000) : kDefaultFramePeriod;
    return true;
  });
  if (!started) return FALSE;
  InvalidateRect(window, nullptr, TRUE);
  if (repeats == 0) return TRUE;  // shows the first frame only
  SetTimer(window, kFrameTimer, period, nullptr);
  notify(window, ACN_START);
  return TRUE;
}

void tick(HWND window) {
  const bool ended = withPlayback(window, [](Playback& p) {
    if (!p.playing) return false;
    if (p.frame < p.to) {
      ++p.frame;
      return false;
    }
    if (p.repeats == 0) return true;
    if (p.repeats != kRepeatForever) --p.repeats;
    p.frame = p.from;
    return false;
  });
  InvalidateRect(window, nullptr, TRUE);
  if (ended) stop(window);
}

// The frame over the parent's background; with ACS_TRANSPARENT the colour
// of the first frame's upper-left pixel lets the background through.
void paintAnimation(HWND window, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH brush = askParentColours(window, WM_CTLCOLORSTATIC, dc);
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  std::shared_ptr<const avi::Clip> clip;
  size_t frame = 0;
  withPlayback(window, [&](Playback& p) {
    clip = p.clip;
    frame = p.frame;
    return 0;
  });
  if (clip && frame < clip->frames.size()) {
    const INT w = static_cast<INT>(clip->width), h = static_cast<INT>(clip->height);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const INT x = (style & ACS_CENTER) ? (client.right - w) / 2 : 0;
    const INT y = (style & ACS_CENTER) ? (client.bottom - h) / 2 : 0;
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, clip->frames[frame].data());
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    if (style & ACS_TRANSPARENT) {
      const uint8_t* first = clip->frames.front().data();
      TransparentBlt(dc, x, y, w, h, source, 0, 0, w, h, RGB(first[2], first[1], first[0]));
    } else {
      BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
    }
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
  }
  if (!given) EndPaint(window, &ps);
}

}  // namespace

LRESULT animationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Animation>(window, message);
  switch (message) {
    case ACM_OPENA:
    case ACM_OPENW: {
      // With a module the name is first one of its "AVI" resources, an id
      // only that; a name it does not hold is a file.
      const bool isId = lParam && (static_cast<uintptr_t>(lParam) >> 16) == 0;
      HMODULE module = reinterpret_cast<HMODULE>(wParam);
      if (!module && isId) module = GetModuleHandleA(nullptr);
      if (module && lParam) {
        std::optional<std::string> name;
        if (isId)
          name = "#" + std::to_string(static_cast<uintptr_t>(lParam));
        else
          name = message == ACM_OPENA ? std::optional<std::string>(reinterpret_cast<const char*>(lParam))
                                      : utf16ToUtf8(reinterpret_cast<LPCWSTR>(lParam));
        if (name) {
          if (auto clip = resourceClip(module, name->c_str())) return open(window, *clip);
        }
        if (isId) {
          SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
          return open(window, nullptr);
        }
      }
      std::optional<std::string> host;
      if (lParam)
        host = message == ACM_OPENA ? ansi::hostPath(reinterpret_cast<const char*>(lParam))
                                    : hostPathOf(reinterpret_cast<LPCWSTR>(lParam));
      if (lParam && !host) SetLastError(ERROR_PATH_NOT_FOUND);
      return open(window, host ? loadClip(*host) : nullptr);
    }
    case ACM_PLAY:
      return play(window, static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                  HIWORD(static_cast<uintptr_t>(lParam)));
    case ACM_STOP: stop(window); return TRUE;
    case ACM_ISPLAYING: return withPlayback(window, [](Playback& p) { return p.playing ? TRUE : FALSE; });
    case WM_TIMER:
      if (wParam == kFrameTimer) tick(window);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: paintAnimation(window, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool animationRegistered = (win::registerBuiltIn(u"SysAnimate32", &animationProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
