// The status dialogs' resources of the six UI libraries, loaded by name, and
// the painting they share: header layout and text lists, transparent
// pictures, picture items, the alignment fields, and every dialog of every
// model opened and composed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "models/model.h"
#include "models/ui_profile.h"
#include "platform/machine/dialog_host.h"
#include "platform/gdi.h"
#include "platform/machine/test_machine.h"
#include "support/ui_library.h"
#include "uiplugin/dialog_paint.h"

namespace {

namespace dlg = qv::platform::dialogs;
using qv::ui::testing::UiLibrary;

using qv::ui::HeaderIds;

// A header list in one of its forms, or none.
using HeaderList = std::variant<std::monostate, HeaderIds, std::u16string_view>;

void paintHeader(HMODULE module, DRAWITEMSTRUCT* item, UINT bitmap, const HeaderList& list) {
  std::visit(
      [&](const auto& l) {
        if constexpr (std::is_same_v<std::decay_t<decltype(l)>, std::monostate>)
          qv::ui::paintDialogHeader(module, item, bitmap);
        else
          qv::ui::paintDialogHeader(module, item, bitmap, l);
      },
      list);
}

const qv::UiRules& rulesOf(const char* model) { return qv::uiRules(qv::findModel(model)->id); }

// A 32-bit memory context of the given size, filled with one colour.
struct Canvas {
  Canvas(INT width, INT height, COLORREF fill) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = static_cast<HBITMAP>(CreateBitmap(width, height, 1, 32, nullptr));
    SelectObject(dc, bitmap);
    for (INT y = 0; y < h; ++y)
      for (INT x = 0; x < w; ++x) SetPixel(dc, x, y, fill);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::vector<COLORREF> pixels() const {
    std::vector<COLORREF> p;
    for (INT y = 0; y < h; ++y)
      for (INT x = 0; x < w; ++x) p.push_back(GetPixel(dc, x, y));
    return p;
  }
  INT w, h;
  HDC dc;
  HBITMAP bitmap;
};

// Runs one of a library's dialogs with hooks on its messages and a script.
struct DialogHooks {
  std::function<void(HWND)> init;
  std::function<void(HWND, DRAWITEMSTRUCT*)> draw;
};

INT_PTR hookedProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* hooks = reinterpret_cast<DialogHooks*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      hooks = reinterpret_cast<DialogHooks*>(lParam);
      if (hooks->init) hooks->init(dialog);
      return TRUE;
    case WM_DRAWITEM:
      if (hooks && hooks->draw) hooks->draw(dialog, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    default: return FALSE;
  }
}

INT_PTR runDialog(const UiLibrary& lib, WORD id, DialogHooks& hooks) {
  return DialogBoxParamW(lib.module(), MAKEINTRESOURCEW(id), nullptr, hookedProcedure, reinterpret_cast<LPARAM>(&hooks));
}

constexpr INT kHeaderControl = 1094;  // of the paper-out dialog

struct Drawn {
  std::u16string text;
  INT x, y;
  LONG height, width, weight;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Drawn& d) {
  return o << "'" << std::string(d.text.begin(), d.text.end()) << "' at " << d.x << "," << d.y << " font " << d.height
           << "/" << d.width << "/" << d.weight;
}

Drawn title(std::u16string t) { return {std::move(t), 24, 7, 14, 6, 700}; }
Drawn line(std::u16string t, INT n) { return {std::move(t), 36, 7 + 14 * n, 14, 5, 400}; }

// The texts a header list draws in the paper-out dialog's header control,
// made `height` pixels high, with base units 8 × 16.
std::vector<Drawn> headerTexts(const char* model, const HeaderList& list, INT height) {
  UiLibrary lib(std::string("qv") + model);
  const qv::UiRules& rules = rulesOf(model);
  dlg::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<Drawn> drawn;
  script.on(rules.resources.paperOutDialog, {dlg::Action::inspect([&](const dlg::DialogView& v) {
                                                for (const dlg::DrawnText& t : v.texts)
                                                  if (t.controlId == kHeaderControl)
                                                    drawn.push_back({t.text, t.x, t.y, t.height, t.width, t.weight});
                                              }),
                                              dlg::Action::press(IDCANCEL)});
  DialogHooks hooks;
  hooks.init = [&](HWND d) { SetWindowPos(GetDlgItem(d, kHeaderControl), nullptr, 0, 0, 520, height, SWP_NOMOVE | SWP_NOZORDER); };
  hooks.draw = [&](HWND, DRAWITEMSTRUCT* item) {
    if (item->CtlID == kHeaderControl) paintHeader(lib.module(), item, rules.resources.headerBitmap, list);
  };
  EXPECT_EQ(runDialog(lib, rules.resources.paperOutDialog, hooks), IDCANCEL);
  return drawn;
}

TEST(DialogHeader, DrawsTitleAndLinesOfBothListForms) {
  qv::platform::ScopedMachine machine;
  const DWORD ids[] = {44, 45, 0};
  const DWORD pictureOnly[] = {0, 44, 45};
  const std::u16string feeds = qv::ui::headerTextList(u"Ink Low", {u"one\ntwo", u"three"});
  const std::u16string emptyTitle = qv::ui::headerTextList(u"", {u"only line"});
  struct Case {
    const char* name;
    const char* model;
    HeaderList list;
    INT height;
    std::vector<Drawn> want;
  };
  const Case cases[] = {
      {"ids", "kf", HeaderIds(ids), 48, {title(u"Paper Out Instructions"), line(u"Load paper in the printer.", 1)}},
      {"ids, renumbered family", "rh", HeaderIds(ids), 48, {title(u"Paper Out Instructions"), line(u"Load paper in the printer.", 1)}},
      {"line feed, next entry after", "kf", std::u16string_view(feeds), 100,
       {title(u"Ink Low"), line(u"one", 1), line(u"two", 2), line(u"three", 3)}},
      {"lines below the item are not drawn", "kf", std::u16string_view(feeds), 48, {title(u"Ink Low"), line(u"one", 1), line(u"two", 2)}},
      {"empty title", "kd", std::u16string_view(emptyTitle), 48, {line(u"only line", 1)}},
      {"first id 0: picture only", "kf", HeaderIds(pictureOnly), 48, {}},
      {"no marker: picture only", "kf", std::u16string_view(u"TEXT\0T\0L\0\0", 9), 48, {}},
      {"no list: picture only", "kf", std::monostate(), 48, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(headerTexts(c.model, c.list, c.height), c.want);
  }
}

// Lists that lack their end, each in a buffer that ends exactly where the
// list does, so that a read past it is caught by the address sanitizer:
// reading stops at a string longer than 260 characters, at the end of the
// list however many more lines the item has room for, or where lines leave
// the item.
TEST(DialogHeader, ListWithoutItsEndIsReadWithinItsExtent) {
  qv::platform::ScopedMachine machine;
  std::u16string endless = qv::ui::headerTextList(u"T", {u"L"});
  endless.pop_back();  // the final empty string
  endless.append(300, u'x');
  const std::vector<char16_t> longRun(endless.begin(), endless.end());
  std::u16string cut = qv::ui::headerTextList(u"T", {u"a", u"b"});
  cut.pop_back();
  const std::vector<char16_t> exact(cut.begin(), cut.end());
  std::u16string cutInLine = qv::ui::headerTextList(u"T", {u"abc"});
  cutInLine.resize(cutInLine.size() - 3);  // "ab" without its terminator
  const std::vector<char16_t> midString(cutInLine.begin(), cutInLine.end());
  const std::vector<DWORD> idsWithoutZero = {44, 45};
  struct Case {
    const char* name;
    HeaderList list;
    INT height;
    std::vector<Drawn> want;
  };
  const Case cases[] = {
      {"a string past 260 characters", std::u16string_view(longRun.data(), longRun.size()), 100,
       {title(u"T"), line(u"L", 1), line(std::u16string(260, u'x'), 2)}},
      {"every line fits", std::u16string_view(exact.data(), exact.size()), 100,
       {title(u"T"), line(u"a", 1), line(u"b", 2)}},
      {"lines leave the item", std::u16string_view(exact.data(), exact.size()), 48,
       {title(u"T"), line(u"a", 1), line(u"b", 2)}},
      {"cut inside a string", std::u16string_view(midString.data(), midString.size()), 100,
       {title(u"T"), line(u"ab", 1)}},
      {"ids without their 0", HeaderIds(idsWithoutZero), 100,
       {title(u"Paper Out Instructions"), line(u"Load paper in the printer.", 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(headerTexts("kf", c.list, c.height), c.want);
  }
}

// The header's picture lands at right − baseY × bottom / (2 × baseX), not
// below 0, stretched over the full height, on white; compared with the
// bitmap stretched there by hand.
TEST(DialogHeader, PicturePlacementFollowsTheBaseUnits) {
  UiLibrary lib("qvkf");
  const UINT header = rulesOf("kf").resources.headerBitmap;
  struct Case {
    const char* name;
    INT baseX, baseY, width, height, left;
  };
  const Case cases[] = {
      {"40 high, 8 x 16", 8, 16, 200, 40, 160},
      {"narrow: starts at 0", 8, 16, 30, 40, 0},
      {"other base units", 6, 13, 200, 40, 157},
  };
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(lib.module(), MAKEINTRESOURCEW(header), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  BITMAP size{};
  GetObjectW(bitmap, sizeof size, &size);
  HDC source = CreateCompatibleDC(nullptr);
  SelectObject(source, bitmap);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg::setBaseUnits(c.baseX, c.baseY);
    Canvas got(c.width, c.height, RGB(1, 2, 3));
    DRAWITEMSTRUCT item{};
    item.hDC = got.dc;
    item.rcItem = {0, 0, c.width, c.height};
    qv::ui::paintDialogHeader(lib.module(), &item, header);
    Canvas want(c.width, c.height, RGB(255, 255, 255));
    StretchBlt(want.dc, c.left, 0, c.width - c.left, c.height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    EXPECT_EQ(got.pixels(), want.pixels());
  }
  dlg::setBaseUnits(0, 0);

  // A missing bitmap draws nothing at all; so does a missing context.
  Canvas untouched(50, 40, RGB(1, 2, 3));
  const auto before = untouched.pixels();
  DRAWITEMSTRUCT item{};
  item.hDC = untouched.dc;
  item.rcItem = {0, 0, 50, 40};
  const DWORD ids[] = {44, 0};
  qv::ui::paintDialogHeader(lib.module(), &item, 9999, HeaderIds(ids));
  qv::ui::paintDialogHeader(lib.module(), nullptr, header, HeaderIds(ids));
  EXPECT_EQ(untouched.pixels(), before);
  DeleteDC(source);
  DeleteObject(bitmap);
}

TEST(TransparentPicture, KeyPixelsKeepTheTargetOthersReplaceItStretched) {
  auto draw = qv::ui::drawTransparentPicture;
  const COLORREF green = RGB(0, 255, 0);
  // 3 × 2 source: the key, a near-key green, colours.
  const COLORREF source[2][3] = {{green, RGB(200, 0, 0), RGB(0, 254, 0)}, {RGB(0, 0, 200), green, RGB(0, 0, 0)}};
  Canvas src(3, 2, 0);
  for (INT y = 0; y < 2; ++y)
    for (INT x = 0; x < 3; ++x) SetPixel(src.dc, x, y, source[y][x]);
  auto under = [](INT x, INT y) { return RGB(static_cast<BYTE>(20 * x), static_cast<BYTE>(30 * y), 77); };
  Canvas target(8, 6, 0);
  for (INT y = 0; y < 6; ++y)
    for (INT x = 0; x < 8; ++x) SetPixel(target.dc, x, y, under(x, y));
  EXPECT_EQ(draw(target.dc, 1, 1, 6, 4, src.dc, 0, 0, 3, 2, green), TRUE);
  for (INT y = 0; y < 6; ++y)
    for (INT x = 0; x < 8; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
      const COLORREF s = inside ? source[(y - 1) / 2][(x - 1) / 2] : green;
      EXPECT_EQ(GetPixel(target.dc, x, y), s == green ? under(x, y) : s);
    }
  EXPECT_EQ(GetBkColor(src.dc), green);
  EXPECT_EQ(GetBkColor(target.dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(target.dc), RGB(0, 0, 0));
  EXPECT_EQ(draw(nullptr, 0, 0, 6, 4, src.dc, 0, 0, 3, 2, green), FALSE);
  EXPECT_EQ(draw(target.dc, 0, 0, 6, 4, src.dc, 0, 0, 0, 2, green), FALSE);
}

// A picture item takes its bitmap's size and draws it with the key
// transparent; kf carries no rear-tray picture, so its item stays empty.
TEST(PictureItem, TakesTheBitmapsSizeAndAMissingOneDrawsNothing) {
  struct Case {
    const char* model;
    bool carried;
  };
  for (const Case c : {Case{"kd", true}, Case{"kf", false}, Case{"rt", true}}) {
    SCOPED_TRACE(c.model);
    UiLibrary lib(std::string("qv") + c.model);
    const UINT id = rulesOf(c.model).resources.rearTrayPicture;
    Canvas got(200, 160, RGB(9, 9, 9));
    const auto before = got.pixels();
    DRAWITEMSTRUCT item{};
    item.hDC = got.dc;
    item.rcItem = {0, 0, 200, 160};
    qv::ui::paintPictureItem(lib.module(), &item, id);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(lib.module(), MAKEINTRESOURCEW(static_cast<WORD>(id)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_EQ(bitmap != nullptr, c.carried);
    if (!c.carried) {
      EXPECT_EQ(got.pixels(), before);
      EXPECT_EQ(item.rcItem.right, 200);
      continue;
    }
    BITMAP size{};
    GetObjectW(bitmap, sizeof size, &size);
    EXPECT_EQ(item.rcItem.right, size.bmWidth);
    EXPECT_EQ(item.rcItem.bottom, size.bmHeight);
    Canvas want(200, 160, RGB(9, 9, 9));
    HDC source = CreateCompatibleDC(nullptr);
    SelectObject(source, bitmap);
    TransparentBlt(want.dc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, size.bmWidth, size.bmHeight, RGB(0, 255, 0));
    EXPECT_EQ(got.pixels(), want.pixels());
    EXPECT_NE(got.pixels(), before) << "the picture has more than the key colour";
    DeleteDC(source);
    DeleteObject(bitmap);
  }
}

// The alignment routines only read and write a control's text; the
// paper-out dialog's picture control serves as the field.
TEST(AlignFields, ClampIntoTheModelsRangeAndStepWithinZeroToThirty) {
  qv::platform::ScopedMachine machine;
  UiLibrary lib("qvkf");
  auto clamp = [](HWND d, INT field, DWORD combination, DWORD position) {
    return qv::ui::clampAlignField(rulesOf("kf"), d, field, combination, position);
  };
  auto step = qv::ui::stepAlignField;
  constexpr INT kField = 1099;
  struct Clamp {
    const char16_t* typed;
    DWORD combination, position;
    INT value;
    const char16_t* shown;
  };
  // kf: K position 0 up to 20, CMYK position 1 up to 14, no AltCMYK series.
  const Clamp clamps[] = {
      {u"abc", 0, 0, 0, u"0"},          {u"25", 0, 0, 20, u"20"},       {u"-3", 0, 0, 0, u"0"},
      {u"12", 0, 0, 12, u"12"},         {u"007", 0, 0, 7, u"007"},      {u"", 0, 0, 0, u"0"},
      {u"0", 0, 0, 0, u"0"},            {u"15", 2, 1, 14, u"14"},       {u"1234567890", 2, 2, 20, u"20"},
      {u"5", 4, 0, 0, u"0"},            {u"5", 9, 0, 0, u"0"},          {u"5", 0, 6, 0, u"0"},
  };
  struct Step {
    DWORD direction;
    INT value;
    BOOL result;
    const char16_t* shown;
  };
  const Step steps[] = {{0, 29, TRUE, u"30"}, {0, 30, TRUE, u"30"}, {1, 0, TRUE, u"0"},
                        {1, 5, TRUE, u"4"},   {2, 5, FALSE, u"before"}};
  DialogHooks hooks;
  hooks.init = [&](HWND d) {
    WCHAR text[32];
    for (const Clamp& c : clamps) {
      SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
      SetDlgItemTextW(d, kField, c.typed);
      EXPECT_EQ(clamp(d, kField, c.combination, c.position), c.value);
      GetDlgItemTextW(d, kField, text, 32);
      EXPECT_EQ(std::u16string(text), c.shown);
    }
    for (const Step& s : steps) {
      SCOPED_TRACE(::testing::Message() << s.direction << " from " << s.value);
      SetDlgItemTextW(d, kField, u"before");
      EXPECT_EQ(step(d, s.direction, kField, s.value), s.result);
      GetDlgItemTextW(d, kField, text, 32);
      EXPECT_EQ(std::u16string(text), s.shown);
    }
  };
  dlg::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  script.on(255, {dlg::Action::press(IDCANCEL)});
  EXPECT_EQ(runDialog(lib, 255, hooks), IDCANCEL);
}

// Every status dialog of every model opens from its library, with its
// caption and buttons, and is composed with its header and picture.
TEST(StatusDialogs, EveryDialogOfEveryModelOpensAndRenders) {
  qv::platform::ScopedMachine machine;
  struct Button {
    INT id;
    std::u16string text;
  };
  struct Dialog {
    uint16_t qv::UiResourceIds::*id;
    std::u16string caption;
    std::vector<Button> buttons;
    INT header;
    INT picture;  // 0: none
    uint16_t qv::UiResourceIds::*bitmap;
  };
  const std::vector<Button> continueOrCancel = {{IDOK, u"Continue >"}, {IDCANCEL, u"Cancel Printing"}};
  using R = qv::UiResourceIds;
  const Dialog dialogs[] = {
      {&R::cancelDialog, u"Cancel Printing", {{IDCANCEL, u"Close"}}, 1089, 1098, &R::printerPicture},
      {&R::paperJamDialog, u"Paper Jam", {{IDCANCEL, u"Cancel Printing"}}, 1095, 1098, &R::printerPicture},
      {&R::paperOutDialog, u"Out of Paper", continueOrCancel, 1094, 1099, &R::paperOutPicture},
      {&R::rearTrayPaperOutDialog, u"Out of Paper", continueOrCancel, 1094, 1101, &R::rearTrayPicture},
      {&R::failureDialog, u"Printing Failure", {{IDCANCEL, u"Close"}}, 1109, 1098, &R::printerPicture},
      {&R::coverOpenDialog, u"Cover Open", continueOrCancel, 1108, 1107, &R::coverPicture},
      {&R::notAttachedDialog, u"Printer Not Attached", {{IDCANCEL, u"Close"}}, 1110, 1111, &R::cablePicture},
      {&R::commDialog, u"Communication Not Available", continueOrCancel, 1112, 1113, &R::cablePicture},
      {&R::manualFeedDialog, u"Manual Paper Feed", continueOrCancel, 1078, 0, nullptr},
      {&R::bannerDialog, u"Banner Printing", continueOrCancel, 1079, 0, nullptr},
  };
  for (const qv::ModelDescriptor& m : qv::allModels()) {
    const qv::UiRules& rules = qv::uiRules(m.id);
    UiLibrary lib("qv" + std::string(m.prefix));
    for (const Dialog& d : dialogs) {
      const WORD id = rules.resources.*d.id;
      SCOPED_TRACE(::testing::Message() << m.prefix << " dialog " << id);
      if (id == 0) {
        EXPECT_FALSE(rules.hasFeatureSwitches) << "only models without feature switches lack a dialog";
        continue;
      }
      const UINT bitmap = d.bitmap ? rules.resources.*d.bitmap : 0;
      HBITMAP loaded = bitmap ? static_cast<HBITMAP>(LoadImageW(lib.module(), MAKEINTRESOURCEW(static_cast<WORD>(bitmap)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)) : nullptr;
      BITMAP size{};
      if (loaded) GetObjectW(loaded, sizeof size, &size);
      DeleteObject(loaded);
      dlg::DialogScript script([](const std::string& message) { ADD_FAILURE() << message; });
      dlg::DialogView seen;
      script.on(id, {dlg::Action::inspect([&](const dlg::DialogView& v) { seen = v; }), dlg::Action::press(IDCANCEL)});
      DialogHooks hooks;
      const DWORD titleOnly[] = {48, 0};
      hooks.draw = [&](HWND, DRAWITEMSTRUCT* item) {
        if (static_cast<INT>(item->CtlID) == d.header)
          qv::ui::paintDialogHeader(lib.module(), item, rules.resources.headerBitmap, HeaderIds(titleOnly));
        else if (d.picture && static_cast<INT>(item->CtlID) == d.picture) qv::ui::paintPictureItem(lib.module(), item, bitmap);
      };
      ASSERT_EQ(runDialog(lib, id, hooks), IDCANCEL);
      const auto shown = script.shown();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_FALSE(shown[0].failed);
      EXPECT_EQ(seen.caption, d.caption);
      for (const Button& b : d.buttons) {
        ASSERT_NE(seen.control(b.id), nullptr) << b.id;
        EXPECT_EQ(seen.control(b.id)->text, b.text);
      }
      bool titleDrawn = false;
      for (const dlg::DrawnText& t : seen.texts) titleDrawn |= t.controlId == d.header && t.text == u"Canceling Printing";
      EXPECT_TRUE(titleDrawn);
      if (d.picture) {
        ASSERT_NE(seen.control(d.picture), nullptr);
        const RECT r = seen.control(d.picture)->rect;
        if (loaded) {
          EXPECT_EQ(r.right - r.left, size.bmWidth);
          EXPECT_EQ(r.bottom - r.top, size.bmHeight);
        } else {
          EXPECT_EQ(bitmap, rules.resources.rearTrayPicture) << "only a rear-tray picture may be missing";
        }
      }
      std::ifstream png(shown[0].png, std::ios::binary);
      std::string magic(4, '\0');
      png.read(magic.data(), 4);
      EXPECT_EQ(magic.substr(1, 3), "PNG");
    }
  }
}

// The Parts' texts, double blanks kept.
TEST(StatusDialogs, StringsAreTheGivenTexts) {
  const std::pair<UINT, std::u16string> strings[] = {
      {47, u"The paper has jammed.  Please follow the instructions below to clear the paper jam."},
      {84, u"Printing  Failure"},
      {76, u"Front Tray Paper Out"},
      {37, u"Directions for banner printing."},
  };
  for (const char* prefix : {"qvkf", "qvrn"}) {
    UiLibrary lib(prefix);
    for (const auto& [id, text] : strings) {
      WCHAR buffer[128];
      EXPECT_GT(LoadStringW(lib.module(), id, buffer, 128), 0);
      EXPECT_EQ(std::u16string(buffer), text) << prefix << " " << id;
    }
  }
}

}  // namespace
