// The "SysIPAddress32" class. The fields live in the window's text, the
// field being typed in its selection index.
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "platform/commctrl.h"
#include "user32/control_drawing.h"
#include "user32/control_state.h"
#include "user32/window_table.h"

namespace qv::platform::controls {
namespace {

constexpr int kFields = 4;
constexpr int kFieldMax = 255;
constexpr size_t kFieldDigits = 3;

using Fields = std::array<std::optional<int>, kFields>;

// A field's digits; anything after them is ignored, more than fit is held at the top.
std::optional<int> fieldOf(std::u16string_view digits) {
  int value = 0;
  size_t used = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') break;
    value = std::min(kFieldMax, value * 10 + (c - u'0'));
    ++used;
  }
  if (used == 0) return std::nullopt;
  return value;
}

Fields parse(std::u16string_view text) {
  Fields f;
  size_t start = 0;
  for (int i = 0; i < kFields && start <= text.size(); ++i) {
    const size_t dot = text.find(u'.', start);
    const size_t end = dot == std::u16string_view::npos ? text.size() : dot;
    f[static_cast<size_t>(i)] = fieldOf(text.substr(start, end - start));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return f;
}

std::u16string render(const Fields& f) {
  std::u16string out;
  for (int i = 0; i < kFields; ++i) {
    if (i) out += u'.';
    if (const auto& v = f[static_cast<size_t>(i)]) {
      const std::string digits = std::to_string(*v);
      out.append(digits.begin(), digits.end());
    }
  }
  return out;
}

// The control's record; its text is the window's.
struct Address {
  std::mutex m;
  int current = 0;  // the field typing goes to
};

Fields fieldsOf(HWND control) { return parse(stateOf(control).text); }

void store(HWND control, const Fields& f, int current) {
  const std::u16string text = render(f);
  updateRecord<Address>(control, [&](Address& r) { r.current = std::clamp(current, 0, kFields - 1); });
  update(control, [&](win::Window* w) {
    w->text = text;
    return 0;
  });
  InvalidateRect(control, nullptr, TRUE);
}

int currentField(HWND control) {
  return inspectRecord<Address>(control, [](const Address& r) { return r.current; });
}

// A typed character; false when it changes nothing.
bool type(HWND control, char16_t c) {
  Fields f = fieldsOf(control);
  int at = currentField(control);
  auto& field = f[static_cast<size_t>(at)];
  if (c == u'.' || c == u' ') {
    if (at == kFields - 1 || !field) return false;
    store(control, f, at + 1);
    return false;
  }
  if (c == u'\b') {
    if (!field && at > 0) --at;
    auto& back = f[static_cast<size_t>(at)];
    if (!back) return false;
    back = *back >= 10 ? std::optional<int>(*back / 10) : std::nullopt;
    store(control, f, at);
    return true;
  }
  if (c < u'0' || c > u'9') {
    MessageBeep(MB_OK);
    return false;
  }
  const int digit = c - u'0';
  if (field && (std::to_string(*field).size() >= kFieldDigits || *field * 10 + digit > kFieldMax)) {
    if (at == kFields - 1) {
      MessageBeep(MB_OK);
      return false;
    }
    ++at;
  }
  auto& target = f[static_cast<size_t>(at)];
  target = target ? *target * 10 + digit : digit;
  const bool full = std::to_string(*target).size() >= kFieldDigits || *target * 10 > kFieldMax;
  store(control, f, full && at < kFields - 1 ? at + 1 : at);
  return true;
}

void paintIpAddress(HWND control) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  const ControlState s = stateOf(control);
  Canvas c = canvasOf(dc, s.width, s.height, s.font);
  if (c.valid) {
    const Fields f = parse(s.text);
    std::u16string shown;
    for (int i = 0; i < kFields; ++i) {
      if (i) shown += u" . ";
      if (const auto& v = f[static_cast<size_t>(i)]) {
        const std::string digits = std::to_string(*v);
        shown.append(digits.begin(), digits.end());
      } else {
        shown += u"   ";
      }
    }
    fieldBox(c, c.bounds, c.bounds.right - 1, shown, s.enabled);
  }
  EndPaint(control, &ps);
}

}  // namespace

LRESULT ipAddressProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  keepRecord<Address>(control, message);
  switch (message) {
    case WM_CREATE: store(control, Fields{}, 0); return 0;
    case IPM_SETADDRESS: {
      const auto a = static_cast<DWORD>(lParam);
      store(control, {FIRST_IPADDRESS(a), SECOND_IPADDRESS(a), THIRD_IPADDRESS(a), FOURTH_IPADDRESS(a)}, 0);
      return TRUE;
    }
    case IPM_GETADDRESS: {
      const Fields f = fieldsOf(control);
      DWORD address = 0;
      LRESULT filled = 0;
      for (const auto& v : f) {
        address = (address << 8) | static_cast<DWORD>(v.value_or(0));
        if (v) ++filled;
      }
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = address;
      return filled;
    }
    case IPM_CLEARADDRESS: store(control, Fields{}, 0); return 0;
    case IPM_ISBLANK: {
      const Fields f = fieldsOf(control);
      return std::none_of(f.begin(), f.end(), [](const auto& v) { return v.has_value(); });
    }
    case WM_SETTEXT:
      store(control, parse(lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string_view()), 0);
      notifyParent(control, EN_CHANGE);
      return TRUE;
    case WM_CHAR:
      if (stateOf(control).enabled && type(control, static_cast<char16_t>(wParam))) notifyParent(control, EN_CHANGE);
      return 0;
    case WM_LBUTTONDOWN: SetFocus(control); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(control, nullptr, FALSE); return 0;
    case WM_PAINT: paintIpAddress(control); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(control, message, wParam, lParam);
  }
}

namespace {
[[maybe_unused]] const bool ipAddressRegistered = (win::registerBuiltIn(u"SysIPAddress32", &ipAddressProcedure, nullptr, win::kControlRecordBytes), true);
}  // namespace

}  // namespace qv::platform::controls
