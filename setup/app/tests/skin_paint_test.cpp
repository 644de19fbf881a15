// Skin painting probed pixel by pixel in memory contexts: gradient
// rectangles with and without the gradient function, group boxes whose
// caption breaks the edge, and transparent skin pictures with and without
// MaskBlt, taken from the resource library before the program; and the
// static text over its dialog, read from the screen's picture.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/external_fnt.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "framework/dialog.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/gdi.h"
#include "platform/machine/dialog_host.h"
#include "rescomp/resource_encoders.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "platform/testing/switches.h"
#include "skin/skin_bitmap.h"
#include "skin/my_static.h"
#include "skin/skin_info.h"
#include "support/setup_machine.h"

namespace skin_paint_test {
namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

constexpr char kTestSections[] = R"(
[GRADIENT_PAGE]
NUM_OF_OBJ = 1
OBJ_0 = GRADIENTRECT.PLAIN

[GRADIENTRECT.PLAIN]
POSITION = 0,0
SIZE = 100,20

[GROUP_PAGE]
NUM_OF_OBJ = 1
OBJ_0 = GROUP_BOX.CAPTIONED

[GROUP_BOX.CAPTIONED]
NAME = Options
POSITION = 20,30
SIZE = 100,60
BACK_COLOR = 10,200,10
)";

constexpr COLORREF kCanvas = RGB(255, 255, 255);
constexpr COLORREF kBlueCanvas = RGB(0, 0, 200);
constexpr COLORREF kPictureRed = RGB(200, 30, 30);
constexpr COLORREF kKey = RGB(198, 195, 198);

// A memory context of its own size, filled with one colour.
class Canvas {
 public:
  Canvas(INT w, INT h, COLORREF fill) : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(w, h, 1, 32, nullptr)) {
    old_ = SelectObject(dc_, bitmap_);
    const RECT all = {0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF at(INT x, INT y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

bool near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The screen's picture as a step of the dialog host recorded it.
struct Screen {
  png_uint_32 width = 0, height = 0;
  std::vector<uint8_t> rgba;
  COLORREF at(LONG x, LONG y) const {
    const size_t i = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4;
    return RGB(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
};

Screen decodeScreen(const std::vector<uint8_t>& png) {
  Screen s;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return s;
  image.format = PNG_FORMAT_RGBA;
  s.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, s.rgba.data(), 0, nullptr)) return {};
  s.width = image.width;
  s.height = image.height;
  return s;
}

constexpr UINT kBackdropTemplate = 102;  // a bare pop-up of the program's resources
constexpr COLORREF kDialogBlue = RGB(0, 0, 200);
constexpr COLORREF kTextRed = RGB(230, 0, 0);
constexpr COLORREF kBackGreen = RGB(0, 180, 0);

// A dialog painted blue, as a page paints its background picture, with one
// static text on it that the case sets up.
class StaticOnDialog : public CDialog {
 public:
  StaticOnDialog(RECT at, std::function<void(CMyStatic&)> setUp)
      : CDialog(kBackdropTemplate), at_(at), setUp_(std::move(setUp)) {}
  CMyStatic label;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    label.Create("STATIC", "Window text", WS_CHILD | WS_VISIBLE | SS_NOTIFY, at_, this, 0xFFFF);
    setUp_(label);
    return TRUE;
  }
  BOOL OnEraseBkgnd(HDC dc) {
    RECT all{};
    GetClientRect(&all);
    HBRUSH blue = CreateSolidBrush(kDialogBlue);
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()

 private:
  RECT at_;
  std::function<void(CMyStatic&)> setUp_;
};
BEGIN_MESSAGE_MAP(StaticOnDialog, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

class SkinPaint : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;
  std::unique_ptr<CWinApp> program;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    const std::string configure = readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
    machine.writeFile("D:\\data\\qxinst.ssi", configure + kTestSections);
    fs::copy_file(std::string(QV_SETUP_FAKES) + "/qxres.so", machine.writeFile("D:\\qxres.dll", ""),
                  fs::copy_options::overwrite_existing);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    program = std::make_unique<CWinApp>();
    program->m_hInstance = LoadLibraryExA(QV_SETUP_RESOURCES, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program->m_hInstance, nullptr);
  }

  void start() {
    app = std::make_unique<CSetupApp>();
    ASSERT_TRUE(GetSetupEnv().Init());
  }

  void TearDown() override {
    app.reset();
    if (program && program->m_hInstance) FreeLibrary(program->m_hInstance);
    program.reset();
    qv::platform::gdi::setMaskBltMissing(false);
    qv::platform::gdi::setMsimg32Missing(false);
    qv::platform::drives::setProgramPath(nullptr);
  }

  HMODULE library() { return GetExternalFnt().module(CExternalFnt::kResource); }

  // What a static set up so shows on its dialog: the screen as first
  // composed and where the static lies on it.
  struct Shown {
    Screen screen;
    RECT label{};
  };
  Shown showStatic(RECT at, std::function<void(CMyStatic&)> setUp) {
    namespace dlg = qv::platform::dialogs;
    StaticOnDialog dialog(at, std::move(setUp));
    Shown shown;
    dlg::setStepObserver([&](const dlg::ScreenStep& step) {
      if (shown.screen.width) return;
      shown.screen = decodeScreen(step.png);
      dialog.label.GetWindowRect(&shown.label);
    });
    {
      dlg::DialogScript script([](const std::string& fault) { ADD_FAILURE() << fault; });
      script.on(0, {dlg::Action::key(VK_ESCAPE, false)});
      EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    dlg::setStepObserver({});
    return shown;
  }
};

// How a static's pixels came out: those of the colour under the text, the
// text's, and the rows the text reaches.
struct Ink {
  int background = 0, other = 0, nearText = 0;
  LONG top = -1, bottom = -1;  // rows with text, from the static's top
};

Ink inkOf(const Screen& s, const RECT& r, COLORREF background) {
  Ink ink;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) {
      const COLORREF p = s.at(x, y);
      if (p == background) {
        ++ink.background;
        continue;
      }
      ++ink.other;
      ink.nearText += near(p, kTextRed, 40);
      if (ink.top < 0) ink.top = y - r.top;
      ink.bottom = y - r.top;
    }
  return ink;
}

// The static text draws its text in its colour over the dialog's own
// painting, fills its back colour only when asked to (a configured back
// colour alone does not), breaks words within its rectangle, centres a
// short text vertically when asked, falls back on the window text, and
// paints nothing beyond itself.
TEST_F(SkinPaint, StaticTextDrawsOverItsDialogByItsRules) {
  start();
  struct Case {
    const char* name;
    RECT at;
    std::function<void(CMyStatic&)> setUp;
    COLORREF under;    // what the static shows where there is no text
    bool wraps;        // the text takes more than one line
    bool centred;      // the text stands in the middle of its height
  };
  const auto text = [](const char* t, std::function<void(CMyStatic&)> more = {}) {
    return [t, more](CMyStatic& label) {
      label.Setup(nullptr, t, nullptr, -1, -1);
      label.SetColor(CMyStatic::kTextColor, kTextRed);
      label.SetColor(CMyStatic::kBackColor, kBackGreen);
      if (more) more(label);
    };
  };
  const Case cases[] = {
      {"transparent, back colour unused", {20, 30, 220, 90}, text("Plain words"), kDialogBlue, false, false},
      {"filled", {20, 30, 220, 90}, text("Plain words", [](CMyStatic& l) { l.SetFillBackground(true); }), kBackGreen,
       false, false},
      {"word break", {20, 30, 70, 120}, text("one two three four five"), kDialogBlue, true, false},
      {"centred", {20, 30, 220, 110}, text("Plain words", [](CMyStatic& l) { l.SetVCenter(); }), kDialogBlue, false,
       true},
      {"window text", {20, 30, 220, 90}, text(""), kDialogBlue, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = showStatic(c.at, c.setUp);
    ASSERT_GT(shown.screen.width, 0u) << "no step was recorded";
    const RECT& r = shown.label;
    ASSERT_EQ(r.right - r.left, c.at.right - c.at.left);
    ASSERT_LE(r.bottom, static_cast<LONG>(shown.screen.height));
    const Ink ink = inkOf(shown.screen, r, c.under);
    EXPECT_GT(ink.nearText, 0) << "the text in its colour";
    EXPECT_LT(ink.other, ink.background) << "the rest shows what lies under the text";
    // Nothing of the back colour where it is not asked for, nor of the
    // dialog's blue where it is.
    const COLORREF absent = c.under == kDialogBlue ? kBackGreen : kDialogBlue;
    EXPECT_EQ(inkOf(shown.screen, r, absent).background, 0);
    // Around the static the dialog is untouched.
    for (LONG x = r.left - 2; x < r.right + 2; ++x) {
      EXPECT_EQ(shown.screen.at(x, r.top - 2), kDialogBlue) << x;
      EXPECT_EQ(shown.screen.at(x, r.bottom + 1), kDialogBlue) << x;
    }
    for (LONG y = r.top; y < r.bottom; ++y) EXPECT_EQ(shown.screen.at(r.right + 1, y), kDialogBlue) << y;
    const LONG height = r.bottom - r.top, rows = ink.bottom - ink.top + 1;
    EXPECT_EQ(rows > 20, c.wraps) << rows << " rows of text";
    if (c.centred)
      EXPECT_NEAR((ink.top + ink.bottom) / 2, height / 2, 4) << ink.top << ".." << ink.bottom;
    else
      EXPECT_LT(ink.top, 5) << "the text starts at the top";
  }
}

TEST_F(SkinPaint, GradientRunsFromTheStartToTheEndColourOrIsTheEndColourAlone) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "without the gradient function" : "with the gradient function");
    qv::platform::gdi::setMsimg32Missing(missing);
    start();
    CWnd owner;
    CSkinInfo skin;
    ASSERT_TRUE(skin.Load(&owner, "GRADIENT_PAGE", true));
    Canvas canvas(120, 30, RGB(90, 90, 90));
    EXPECT_TRUE(skin.DrawShapes(canvas.dc()));
    if (missing) {
      for (INT x : {0, 50, 99}) EXPECT_EQ(canvas.at(x, 10), RGB(255, 255, 255)) << x;
    } else {
      EXPECT_EQ(canvas.at(0, 10), RGB(0, 0, 255));
      EXPECT_TRUE(near(canvas.at(99, 10), RGB(255, 255, 255), 4)) << std::hex << canvas.at(99, 10);
      EXPECT_TRUE(near(canvas.at(50, 10), RGB(128, 128, 255), 4)) << std::hex << canvas.at(50, 10);
    }
    EXPECT_EQ(canvas.at(100, 10), RGB(90, 90, 90));
    EXPECT_EQ(canvas.at(10, 20), RGB(90, 90, 90));
    app.reset();
  }
}

TEST_F(SkinPaint, GroupBoxCaptionBreaksTheTopEdge) {
  start();
  CWnd owner;
  CSkinInfo skin;
  ASSERT_TRUE(skin.Load(&owner, "GROUP_PAGE", true));
  Canvas canvas(160, 120, kCanvas);
  ASSERT_TRUE(skin.DrawShapes(canvas.dc()));
  // The caption's rectangle is measured in the context's font, its text
  // drawn in the GUI font: its background covers the narrower of the two.
  RECT measured = {0, 0, 0, 0};
  DrawTextA(canvas.dc(), "Optionen", -1, &measured, DT_CALCRECT);
  RECT drawn = {0, 0, 0, 0};
  HGDIOBJ old = SelectObject(canvas.dc(), GetStockObject(DEFAULT_GUI_FONT));
  DrawTextA(canvas.dc(), "Optionen", -1, &drawn, DT_CALCRECT);
  SelectObject(canvas.dc(), old);
  const INT h = measured.bottom - measured.top;
  const INT w = std::min(measured.right - measured.left, drawn.right - drawn.left);
  ASSERT_GT(w, 0);
  const INT left = 20 + 8, top = 30 + 2 - h / 2;
  // The etched edge: shadow on the outer top and left lines, on the inner
  // bottom and right ones. It runs left and right of the caption, not under it.
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(canvas.at(24, 30), shadow);
  EXPECT_EQ(canvas.at(left + (measured.right - measured.left) + 4, 30), shadow);
  int captionBack = 0;
  for (INT x = left; x < left + w; ++x) captionBack += canvas.at(x, 30) == RGB(10, 200, 10);
  EXPECT_NE(canvas.at(left, 30), shadow);
  EXPECT_NE(canvas.at(left + 1, 30), shadow);
  EXPECT_GT(captionBack, 0);
  EXPECT_EQ(canvas.at(left, top - 1), kCanvas);
  EXPECT_EQ(canvas.at(20, 60), shadow);
  EXPECT_EQ(canvas.at(70, 88), shadow);
  EXPECT_EQ(canvas.at(118, 60), shadow);
  EXPECT_EQ(canvas.at(70, 60), kCanvas);
}

TEST_F(SkinPaint, TransparentPicturesLeaveTheBackgroundWhereTheyAreNot) {
  for (bool maskMissing : {false, true}) {
    SCOPED_TRACE(maskMissing ? "without MaskBlt" : "with MaskBlt");
    qv::platform::gdi::setMaskBltMissing(maskMissing);
    start();
    Canvas canvas(100, 100, kBlueCanvas);
    // A 20 x 20 picture in a 40 x 40 rectangle fills its top-left quarter.
    const RECT quarter = {10, 10, 50, 50};
    ASSERT_TRUE(DrawTransparentBitmap("PICTURE_20", canvas.dc(), quarter, RGB(255, 255, 255), library()));
    for (const POINT p : {POINT{10, 10}, POINT{29, 29}, POINT{20, 15}}) EXPECT_EQ(canvas.at(p.x, p.y), kPictureRed);
    for (const POINT p : {POINT{30, 30}, POINT{45, 15}, POINT{15, 45}, POINT{49, 49}, POINT{9, 9}})
      EXPECT_EQ(canvas.at(p.x, p.y), kBlueCanvas) << p.x << "," << p.y;
    // The key colour of a picture is see-through as well.
    const RECT logo = {0, 50, 64, 98};
    ASSERT_TRUE(DrawTransparentBitmap("LOGO", canvas.dc(), logo, kKey, library()));
    EXPECT_EQ(canvas.at(2, 52), kBlueCanvas);
    EXPECT_EQ(canvas.at(20, 70), RGB(0, 64, 160));
    EXPECT_FALSE(DrawTransparentBitmap("NO_SUCH_PICTURE", canvas.dc(), logo, kKey, library()));
    app.reset();
  }
}

TEST_F(SkinPaint, PicturesComeFromTheLibraryBeforeTheProgram) {
  start();
  ASSERT_NE(library(), nullptr);
  struct Case {
    const char* name;
    HMODULE module;
    bool found;
    COLORREF centre;
  };
  const Case cases[] = {
      {"IDB_PRINTER", library(), true, RGB(0, 64, 160)},
      {"IDB_PRINTER", nullptr, true, RGB(128, 128, 128)},
      {"CHECK_BMP", library(), true, RGB(255, 255, 255)},
      {"BACK_MAIN", nullptr, false, 0},
      {"", library(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinBitmap bitmap;
    ASSERT_EQ(LoadSkinBitmap(bitmap, c.name, c.module), c.found);
    if (!c.found) continue;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap.handle());
    EXPECT_EQ(GetPixel(dc, 16, 16) & 0xFFFFFF, c.centre);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
}

// A resource library's pictures are outside input: a broken one is simply
// not there.
TEST_F(SkinPaint, BrokenPicturesOfALibraryAreNotLoaded) {
  namespace rc = qv::platform::rc;
  rc::Image red;
  red.width = red.height = 4;
  red.pixels.assign(16, 0xFF1E1EC8u);
  const std::vector<uint8_t> good = rc::encodeDib(red);
  auto with = [&](size_t at, uint32_t value, int bytes) {
    std::vector<uint8_t> d = good;
    for (int i = 0; i < bytes; ++i) d[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return d;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"TRUNCATED", std::vector<uint8_t>(good.begin(), good.end() - 5)},
      {"HEADER_ONLY", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"EIGHT_BITS", with(14, 8, 2)},
      {"COMPRESSED", with(16, 1, 4)},
      {"TOO_WIDE", with(4, 100000, 4)},
      {"TOO_TALL", with(8, 0x80000000u, 4)},
      {"NO_WIDTH", with(4, 0, 4)},
      {"HEADER_PAST_END", with(0, 0xFFFFFFF0u, 4)},
  };
  rc::ContainerWriter writer;
  writer.add(rc::ResourceKey::number(rc::kBitmapType), rc::ResourceKey::text("GOOD"), good);
  for (const Case& c : cases) writer.add(rc::ResourceKey::number(rc::kBitmapType), rc::ResourceKey::text(c.name), c.bytes);
  std::string why;
  const std::string path = machine.root() + "/broken_pictures.qvr";
  ASSERT_TRUE(writer.writeFile(path, &why)) << why;
  HMODULE broken = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(broken, nullptr);
  CSkinBitmap bitmap;
  EXPECT_TRUE(LoadSkinBitmap(bitmap, "GOOD", broken));
  EXPECT_EQ(bitmap.width(), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinBitmap picture;
    EXPECT_FALSE(LoadSkinBitmap(picture, c.name, broken));
    EXPECT_EQ(picture.handle(), nullptr);
  }
  FreeLibrary(broken);
}

}  // namespace
}  // namespace skin_paint_test
