// Dialogs from templates, modal and modeless, and the dialog manager's
// keyboard (IsDialogMessage).
#include <algorithm>
#include <cstdio>
#include <optional>

#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/machine/resource_container.h"
#include "platform/modules.h"
#include "platform/window.h"
#include "kernel32/loaded_modules.h"
#include "user32/dialog_info.h"
#include "user32/dialog_run.h"
#include "user32/window_table.h"

namespace qv::platform::win {
namespace {

struct KindClass {
  const char16_t* className;
  DWORD style;
};

KindClass classOf(rc::ControlKind k) {
  switch (k) {
    case rc::ControlKind::pushButton: return {u"Button", BS_PUSHBUTTON | WS_TABSTOP};
    case rc::ControlKind::defPushButton: return {u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP};
    case rc::ControlKind::checkBox: return {u"Button", BS_AUTOCHECKBOX | WS_TABSTOP};
    case rc::ControlKind::radioButton: return {u"Button", BS_AUTORADIOBUTTON};
    case rc::ControlKind::groupBox: return {u"Button", BS_GROUPBOX};
    case rc::ControlKind::ownerDrawn: return {u"Button", BS_OWNERDRAW};
    case rc::ControlKind::leftText: return {u"Static", SS_LEFT};
    case rc::ControlKind::centredText: return {u"Static", SS_CENTER};
    case rc::ControlKind::edit: return {u"Edit", ES_LEFT | WS_BORDER | WS_TABSTOP};
    case rc::ControlKind::comboBox: return {u"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP};
    case rc::ControlKind::scrollBar: return {u"ScrollBar", SBS_VERT};
    case rc::ControlKind::custom: break;
  }
  return {u"Static", 0};
}

[[maybe_unused]] const bool dialogRegistered = (registerBuiltIn(u"#32770", &dialogClassProcedure, nullptr, DLGWINDOWEXTRA), true);

}  // namespace

HWND createDialog(const rc::DialogTemplate& t, HINSTANCE module, HWND parent, DLGPROC procedure, LPARAM initParam,
                  bool modal, bool ansi) {
  auto q = currentQueue();
  const DWORD style = t.style & ~(WS_VISIBLE | WS_DISABLED);
  HWND dialog = nullptr;
  {
    std::lock_guard l(lock());
    Window* p = find(parent);
    if ((style & WS_CHILD) && !p) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto d = std::make_unique<Window>();
    d->isDialog = true;
    d->windowClass = findClass(u"#32770", nullptr);
    d->className = u"#32770";
    d->procedure = &dialogClassProcedure;
    d->unicode = !ansi;
    d->extra.assign(static_cast<size_t>(d->windowClass->windowExtra), 0);
    setDialogLong(*d, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    d->text = t.caption;
    d->style = style;
    d->exStyle = t.exStyle;
    d->enabled = !(t.style & WS_DISABLED);
    const RECT n = nonClient(style, t.exStyle);
    LONG left = unitsToX(t.x), top = unitsToY(t.y);
    if (style & WS_CHILD) {
      d->parent = parent;
    } else if (p) {
      Window* owner = topOf(p);
      d->owner = owner->handle;
      d->givenOwner = p->handle;
      // Placed from the owner's client area, as the system places owned dialogs.
      const POINT o = clientOrigin(dialogOf(p) ? *dialogOf(p) : *owner);
      left += o.x;
      top += o.y;
    }
    d->rect = {left, top, left + unitsToX(t.cx) + n.left + n.right, top + unitsToY(t.cy) + n.top + n.bottom};
    d->thread = std::this_thread::get_id();
    d->queue = q;
    d->module = module;
    dialog = add(std::move(d));
    if (!dialog) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    giveDialogInfo(*find(dialog), t.id, modal);
    if (p && (style & WS_CHILD)) p->children.push_back(dialog);
  }
  for (const rc::ControlTemplate& c : t.controls) {
    std::u16string className;
    DWORD controlStyle;
    if (c.kind == rc::ControlKind::custom) {
      className = c.className;
      controlStyle = WS_CHILD | c.style;
    } else {
      const KindClass k = classOf(c.kind);
      className = k.className;
      controlStyle = WS_CHILD | k.style | ((c.flags & rc::kControlGroup) ? WS_GROUP : 0) |
                     ((c.flags & rc::kControlNumber) ? ES_NUMBER : 0) | ((c.flags & rc::kControlHidden) ? 0 : WS_VISIBLE) |
                     ((c.flags & rc::kControlDisabled) ? WS_DISABLED : 0);
    }
    const LONG x = unitsToX(c.x), y = unitsToY(c.y);
    HWND h = createWindow(c.exStyle, className, c.text, controlStyle, x, y, unitsToX(c.x + c.cx) - x,
                          unitsToY(c.y + c.cy) - y, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), module,
                          nullptr, false);
    if (!h) {
      const DWORD error = GetLastError();
      std::fprintf(stderr, "dialog %u: control %d of class \"%s\" cannot be made\n", t.id, c.id,
                   ansi::narrow(className).c_str());
      destroyWindow(dialog);
      SetLastError(error);
      return nullptr;
    }
  }
  if (!(style & WS_CHILD)) {
    std::lock_guard l(lock());
    if (Window* w = find(dialog)) publish(dialog, w->className, w->text, false);
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT focusIt = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dialog)) return nullptr;
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  if (focusIt && first && (t.style & WS_VISIBLE) && !(style & WS_CHILD)) SetFocus(first);
  return dialog;
}

}  // namespace qv::platform::win

namespace win = qv::platform::win;
namespace rc = qv::platform::rc;

namespace qv::platform::win {

std::optional<rc::DialogTemplate> loadTemplate(HINSTANCE module, LPCSTR name) {
  const auto v = reinterpret_cast<ULONG_PTR>(name);
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  HRSRC r = FindResourceA(module, name, RT_DIALOG);
  if (!r) return std::nullopt;
  HGLOBAL g = LoadResource(module, r);
  const void* bytes = g ? LockResource(g) : nullptr;
  if (!bytes) return std::nullopt;
  std::string why;
  auto t = rc::decodeDialog({static_cast<const uint8_t*>(bytes), SizeofResource(module, r)}, &why);
  if (!t) {
    std::fprintf(stderr, "dialog template: %s\n", why.c_str());
    SetLastError(ERROR_BAD_FORMAT);
    return std::nullopt;
  }
  t->id = static_cast<WORD>((v >> 16) == 0 ? v : 0);
  return t;
}

std::optional<rc::DialogTemplate> templateAt(HINSTANCE module, const void* bytes) {
  size_t size = 0;
  WORD id = 0;
  if (!bytes || !qv::platform::resourceAt(module, bytes, &size, &id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::string why;
  auto t = rc::decodeDialog({static_cast<const uint8_t*>(bytes), size}, &why);
  if (!t) {
    std::fprintf(stderr, "dialog template: %s\n", why.c_str());
    SetLastError(ERROR_BAD_FORMAT);
    return std::nullopt;
  }
  t->id = id;
  return t;
}

}  // namespace qv::platform::win

namespace {

std::string templateNameOf(LPCWSTR name) {
  const auto v = reinterpret_cast<ULONG_PTR>(name);
  if ((v >> 16) == 0) return "#" + std::to_string(v);
  std::u16string s;
  for (size_t n = 0; n < rc::kMaxNameBytes && name[n]; ++n) s += name[n];
  return qv::platform::ansi::narrow(s);
}

}  // namespace

HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM initParam) {
  auto t = win::loadTemplate(module, name);
  if (!t) return nullptr;
  return win::createDialog(*t, module, parent, procedure, initParam, false, true);
}

HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND parent, DLGPROC procedure, LPARAM initParam) {
  const auto v = reinterpret_cast<ULONG_PTR>(name);
  const std::string key = templateNameOf(name);
  auto t = win::loadTemplate(module, (v >> 16) == 0 ? reinterpret_cast<LPCSTR>(name) : key.c_str());
  if (!t) return nullptr;
  return win::createDialog(*t, module, parent, procedure, initParam, false, false);
}

HWND CreateDialogIndirectParamA(HINSTANCE module, const void* dialogTemplate, HWND parent, DLGPROC procedure,
                                LPARAM initParam) {
  auto t = win::templateAt(module, dialogTemplate);
  if (!t) return nullptr;
  return win::createDialog(*t, module, parent, procedure, initParam, false, true);
}

namespace {

std::vector<HWND> tabStops(HWND dialog, bool groupsOnly, HWND control) {
  std::vector<HWND> out;
  std::lock_guard l(win::lock());
  win::Window* d = win::find(dialog);
  if (!d) return out;
  for (HWND c : d->children) {
    win::Window* k = win::find(c);
    if (!k || !k->visible || !k->enabled) continue;
    if (groupsOnly || (k->style & WS_TABSTOP) || c == control) out.push_back(c);
  }
  return out;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  const auto stops = tabStops(dialog, false, control);
  std::vector<HWND> real;
  {
    std::lock_guard l(win::lock());
    for (HWND h : stops)
      if (win::Window* k = win::find(h); k && (k->style & WS_TABSTOP)) real.push_back(h);
  }
  if (real.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), control);
  if (at == stops.end()) return previous ? real.back() : real.front();
  const size_t n = stops.size();
  size_t i = static_cast<size_t>(at - stops.begin());
  for (size_t step = 1; step <= n; ++step) {
    const HWND h = stops[previous ? (i + n - step) % n : (i + step) % n];
    if (std::find(real.begin(), real.end(), h) != real.end()) return h;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  const auto all = tabStops(dialog, true, control);
  if (all.empty()) return nullptr;
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return all.front();
  const size_t n = all.size(), i = static_cast<size_t>(at - all.begin());
  return all[previous ? (i + n - 1) % n : (i + 1) % n];
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect || !IsWindow(dialog)) return FALSE;
  rect->left = win::unitsToX(rect->left);
  rect->right = win::unitsToX(rect->right);
  rect->top = win::unitsToY(rect->top);
  rect->bottom = win::unitsToY(rect->bottom);
  return TRUE;
}

namespace {

BOOL isDialogMessage(HWND dialog, LPMSG m, bool ansi) {
  if (!dialog || !m || !m->hwnd) return FALSE;
  if (m->hwnd != dialog && !IsChild(dialog, m->hwnd)) return FALSE;
  if (m->message == WM_KEYDOWN) {
    const LRESULT code = SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
    const bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    if (m->wParam == VK_TAB && !(code & DLGC_WANTTAB) && !wantsAll) {
      const bool back = GetKeyState(VK_SHIFT) < 0;
      if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
      return TRUE;
    }
    if (m->wParam == VK_RETURN && !wantsAll) {
      HWND focus = GetFocus();
      const LRESULT focusCode = focus ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
      INT id = IDOK;
      HWND from = nullptr;
      if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsChild(dialog, focus)) {
        id = GetDlgCtrlID(focus);
        from = focus;
      } else {
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID) id = LOWORD(static_cast<uintptr_t>(def));
        from = GetDlgItem(dialog, id);
      }
      if (!from || IsWindowEnabled(from)) SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(from));
      return TRUE;
    }
    if (m->wParam == VK_ESCAPE && !wantsAll) {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return TRUE;
    }
  }
  if (m->message == WM_CHAR && (m->wParam == '\r' || m->wParam == 0x1B || m->wParam == '\t')) {
    const LRESULT code = SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
    if (!(code & DLGC_WANTALLKEYS)) return TRUE;
  }
  TranslateMessage(m);
  if (ansi) DispatchMessageA(m);
  else DispatchMessageW(m);
  return TRUE;
}

}  // namespace

BOOL IsDialogMessageA(HWND dialog, LPMSG message) { return isDialogMessage(dialog, message, true); }
BOOL IsDialogMessageW(HWND dialog, LPMSG message) { return isDialogMessage(dialog, message, false); }
