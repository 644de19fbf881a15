// The skin as the configure file gives it: object records with their BASE_ON
// chains, the dialog keys with their fallbacks, the ITEM_TYPE mask and the
// choice page's parameters; read on the test medium in D:.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "framework/wnd.h"
#include "pages/select_type_dlg.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "skin/object_data.h"
#include "skin/obj_list.h"
#include "skin/skin_dlg.h"
#include "skin/skin_info.h"
#include "support/setup_machine.h"

namespace skin_config_test {
namespace {

namespace fs = std::filesystem;
using qv::platform::ScopedMachine;
using qv::setup::testing::readHost;

// Sections only these tests read, added to the medium's configure file.
constexpr char kTestSections[] = R"(
[STATIC.PARENT]
NAME = Parent text
COLOR = 1,2,3
POSITION = 5,6

[STATIC.CHILD]
BASE_ON = STATIC.PARENT
COLOR = 9,8,7

[LINK.MISSING_PROGRAM]
NAME = Run
CMD_TYPE = CT_EXE_FILE_WAIT
CMD_PARAM1 = .\data\nothere.exe

[LINK.PRESENT_PROGRAM]
NAME = Run
CMD_TYPE = ct_exe_file_wait
CMD_PARAM1 = .\data\qxprinst.exe

[BUTTON.WIDE]
CMD_TYPE = CT_OPEN_DLG
CMD_PARAM1 = plain
CMD_PARAM1.64 = wide
CMD_PARAM2.64 = wide two
CMD_PARAM2 = plain two

[STATIC.TWICE]
NAME = first
NAME = second

[STATIC.FONTED]
FONT = FONT.LONG

[FONT.LONG]
LF_FACENAME = ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij
LF_HEIGHT = 12
LF_ITALIC = 1

[STATIC.EMPTY]

[STATIC.VARIANT]
NAME = base

[STATIC.VARIANT.GR]
NAME = German

[ONLY_BASE]
BASE_ON = NORMAL.END

[LINK.BUTTON.BOTH]
NAME = a link

[FREE_PAGE]
DLG_POS_TYPE = free
DLG_RECT = 0,0,200,100
NUM_OF_OBJ = 3
OBJ_0 = LINK.BUTTON.BOTH
OBJ_1 = GROUP_BOX.PLAIN
OBJ_2 = NOTHING_KNOWN

[GROUP_BOX.PLAIN]
NAME = Plain
POSITION = 1,2
SIZE = 30,40

[HUGE_PAGE]
DLG_RECT = 0,0,20000,20000
NUM_OF_OBJ = 3
OBJ_0 = STATIC.HUGE
OBJ_1 = LINE.HUGE
OBJ_2 = STATIC.PARENT

[STATIC.HUGE]
NAME = big
POSITION = -90000,4
SIZE = 20000,20000
FONT = FONT.HUGE

[FONT.HUGE]
LF_HEIGHT = 30000

[LINE.HUGE]
SIZE = 30000,5
LINE_WIDTH = 50000

[MANY_PAGE]
NUM_OF_OBJ = 10000
OBJ_0 = STATIC.PARENT

[ODD_PAGE]
DLG_POS_TYPE = somewhere
ITEM_TYPE = inst chk type_unin
)";

class SkinConfig : public ::testing::Test {
 protected:
  ScopedMachine machine;
  std::unique_ptr<CSetupApp> app;

  void SetUp() override {
    qv::setup::testing::prepareBaseMachine({u"LPT1:"});
    qv::setup::testing::copyMedium(machine, QV_SETUP_MEDIUM);
    const std::string configure = readHost(machine.hostPath("D:\\data\\qxinst.ssi"));
    machine.writeFile("D:\\data\\qxinst.ssi", configure + kTestSections);
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
  }

  void start() {
    app = std::make_unique<CSetupApp>();
    ASSERT_TRUE(GetSetupEnv().Init());
  }

  void TearDown() override {
    app.reset();
    qv::platform::drives::setProgramPath(nullptr);
    qv::platform::system::resetOsProfile();
  }

  std::string log() const { return readHost(machine.hostPath("C:\\WINDOWS\\Temp\\Setup.exe.log")); }
};

TEST_F(SkinConfig, ObjectRecordsInheritAlongTheirBaseChain) {
  start();
  struct Case {
    const char* section;
    bool valid;
    const char* text;
    COLORREF colour;
    LONG x;
  };
  const Case cases[] = {
      {"STATIC.CHILD", true, "Parent text", RGB(9, 8, 7), 5},
      {"STATIC.PARENT", true, "Parent text", RGB(1, 2, 3), 5},
      {"STATIC.TWICE", true, "first", 0, 0},
      {"LINK.MISSING_PROGRAM", false, "", 0, 0},
      {"LINK.PRESENT_PROGRAM", true, "Run", 0, 0},
      {"STATIC.EMPTY", false, "", 0, 0},
      {"STATIC.NO_SUCH_SECTION", false, "", 0, 0},
      {"STATIC.CYCLE_A", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CStaticObjList group;
    EXPECT_EQ(group.Load(c.section), c.valid);
    ASSERT_EQ(group.size(), c.valid ? 1u : 0u);
    if (!c.valid) continue;
    const OBJECT_DATA& r = group.record(0);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.textColor, c.colour);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.transColor, RGB(198, 195, 198));
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.window, nullptr);
  }
  EXPECT_NE(log().find("[STATIC.CYCLE_A] BASE_ON chain is longer than 16 sections; the object is invalid"),
            std::string::npos);
}

TEST_F(SkinConfig, WideParametersAreIgnoredOnThirtyTwoBitWindows) {
  start();
  OBJECT_DATA r;
  ASSERT_TRUE(ReadObjectData(r, "BUTTON.WIDE"));
  EXPECT_STREQ(r.command->szParam1, "plain");
  EXPECT_STREQ(r.command->szParam2, "plain two");
}

TEST_F(SkinConfig, FontsAndVariantsOfObjectSections) {
  start();
  OBJECT_DATA r;
  ASSERT_TRUE(ReadObjectData(r, "STATIC.FONTED"));
  EXPECT_EQ(r.fontGiven, 1);
  EXPECT_STREQ(r.font.lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");
  EXPECT_EQ(r.font.lfHeight, 12);
  EXPECT_EQ(r.font.lfItalic, 1);
  EXPECT_EQ(r.font.lfWeight, 0);
  // The machine speaks German: the German variant is the one read and named.
  CStaticObjList group;
  ASSERT_TRUE(group.Load("STATIC.VARIANT"));
  EXPECT_EQ(group.record(0).section, "STATIC.VARIANT.GR");
  EXPECT_EQ(group.record(0).text, "German");
}

TEST_F(SkinConfig, DialogKeysFallBackOnTheBaseAndTheCommonSection) {
  start();
  struct Case {
    const char* section;
    const char* caption;
    const char* backBitmap;
    RECT rect;
    bool rectGiven;
    INT posType;
    bool cancelBlocked;
    size_t statics, buttons, bitmaps, links, shapes;
  };
  const Case cases[] = {
      {"NORMAL.WELCOME", "Willkommen", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, false, 2, 3, 2, 0, 4},
      {"SELECT_TYPE.MAIN", "Installationsart w\xe4hlen", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, false, 1, 0,
       1, 0, 2},
      // The object on a BASE_ON cycle is dropped; the rest show.
      {"NORMAL.END", "Installation abgeschlossen", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, true, 2, 1, 0, 0,
       0},
      {"ONLY_BASE", "Installation abgeschlossen", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, false, 2, 1, 0, 0,
       0},
      {"CHANGE_LANG_WIN", "Die Sprache wird gewechselt", "BACK_INIT", {0, 0, 320, 120}, true, kPosCentred, false, 1, 0,
       0, 0, 0},
      {"BACKDROP", "Quorvin Druckerinstallation", "", {0, 0, 480, 320}, false, kPosFullScreen, false, 1, 0, 0, 0, 1},
      {"FREE_PAGE", "Quorvin Druckerinstallation", "BACK_MAIN", {0, 0, 200, 100}, true, kPosFree, false, 0, 0, 0, 1, 1},
      {"ODD_PAGE", "Quorvin Druckerinstallation", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, false, 0, 0, 0, 0,
       0},
      {"NO.SUCH.DIALOG", "Quorvin Druckerinstallation", "BACK_MAIN", {0, 0, 480, 320}, false, kPosCentred, false, 0, 0,
       0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CWnd owner;
    CSkinInfo skin;
    ASSERT_TRUE(skin.Load(&owner, c.section, true));
    EXPECT_EQ(skin.GetCaption(), c.caption);
    EXPECT_EQ(skin.GetBackBitmap(), c.backBitmap);
    RECT r{};
    skin.GetDialogRect(&r);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    EXPECT_EQ(skin.IsRectGiven(), c.rectGiven);
    EXPECT_EQ(skin.GetPosType(), c.posType);
    EXPECT_EQ(skin.IsCancelBlocked(), c.cancelBlocked);
    EXPECT_EQ(skin.statics().size(), c.statics);
    EXPECT_EQ(skin.buttons().size(), c.buttons);
    EXPECT_EQ(skin.bitmaps().size(), c.bitmaps);
    EXPECT_EQ(skin.links().size(), c.links);
    EXPECT_EQ(skin.GetShapes().size(), c.shapes);
  }
  CSkinInfo orphan;
  EXPECT_FALSE(orphan.Load(nullptr, "NORMAL.END", true));
}

TEST_F(SkinConfig, ShapesTakeTheirKeysAndDefaults) {
  start();
  CWnd owner;
  CSkinInfo skin;
  ASSERT_TRUE(skin.Load(&owner, "NORMAL.WELCOME", true));
  ASSERT_EQ(skin.GetShapes().size(), 4u);
  const SHAPE_DATA& line = *skin.GetShapes()[0];
  EXPECT_EQ(line.kind, kShapeLine);
  EXPECT_EQ(line.color, RGB(230, 160, 40));
  const SHAPE_DATA& frame = *skin.GetShapes()[1];
  EXPECT_EQ(frame.kind, kShapeRectangle);
  EXPECT_EQ(frame.lineWidth, 2);
  const SHAPE_DATA& box = *skin.GetShapes()[2];
  EXPECT_EQ(box.kind, kShapeGroupBox);
  EXPECT_STREQ(box.caption, "Optionen");
  EXPECT_EQ(box.backColorGiven, 1);
  EXPECT_EQ(box.backColor, RGB(236, 236, 228));
  const SHAPE_DATA& band = *skin.GetShapes()[3];
  EXPECT_EQ(band.kind, kShapeGradient);
  EXPECT_EQ(band.startColor, RGB(40, 70, 140));

  CSkinInfo free;
  ASSERT_TRUE(free.Load(&owner, "FREE_PAGE", true));
  ASSERT_EQ(free.GetShapes().size(), 1u);
  const SHAPE_DATA& plain = *free.GetShapes()[0];
  EXPECT_EQ(plain.lineWidth, 1);
  EXPECT_EQ(plain.backColorGiven, 0);
  EXPECT_EQ(plain.startColor, RGB(0, 0, 255));
  EXPECT_EQ(plain.endColor, RGB(255, 255, 255));
  EXPECT_EQ(plain.x, 1);
  EXPECT_EQ(plain.cy, 40);
}

// Sizes, positions and rectangles past the screen (1024 x 768 here) and
// counts past what a page holds are refused, each naming its key; what is
// left of the page loads.
TEST_F(SkinConfig, ValuesPastTheScreenAreRefusedByName) {
  start();
  CWnd owner;
  CSkinInfo huge;
  ASSERT_TRUE(huge.Load(&owner, "HUGE_PAGE", true));
  RECT r{1, 1, 1, 1};
  huge.GetDialogRect(&r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_FALSE(huge.IsRectGiven());
  ASSERT_EQ(huge.statics().size(), 2u);
  const OBJECT_DATA& big = huge.statics().record(0);
  EXPECT_EQ(big.cx, 0);
  EXPECT_EQ(big.cy, 0);
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.font.lfHeight, 0);
  ASSERT_EQ(huge.GetShapes().size(), 1u);
  EXPECT_EQ(huge.GetShapes()[0]->cx, 0);
  EXPECT_EQ(huge.GetShapes()[0]->lineWidth, 1);

  CSkinInfo many;
  ASSERT_TRUE(many.Load(&owner, "MANY_PAGE", true));
  EXPECT_EQ(many.statics().size(), 0u);

  const std::string refused[] = {
      "]  [HUGE_PAGE] DLG_RECT = 0,0,20000,20000 is past the screen's size (screen 1024x768); ignored\r\n",
      "]  [STATIC.HUGE] SIZE = 20000,20000 is past the screen's size",
      "]  [STATIC.HUGE] POSITION = -90000,4 is past the screen's size",
      "]  [FONT.HUGE] LF_HEIGHT = 30000 is past the screen's height",
      "]  [LINE.HUGE] SIZE = 30000,5 is past the screen's size",
      "]  [LINE.HUGE] LINE_WIDTH = 50000 is past the screen's height",
      "]  [MANY_PAGE] NUM_OF_OBJ = 10000 is past the 256 a page can hold",
  };
  const std::string text = log();
  for (const std::string& line : refused) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ItemTypeMask, SubstringsBuildTheMask) {
  const std::pair<const char*, DWORD> cases[] = {
      {"NOT_INST UNCHK", 0x12},   {"INST CHK TYPE_UNIN", 0x121}, {"inst chk type_unin", 0x121},
      {"", 0},                    {"NORMAL CHK", 0x20},          {"ALL TYPE_REIN", 0x203},
      {"INST UNCHK TYPE_INST", 0x11}, {"SOMETHING", 0},
  };
  for (const auto& [text, mask] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ItemTypeMask(text), mask);
  }
}

TEST(ChoiceParameter, EachRadioHasItsParameter) {
  auto command = std::make_unique<COMMAND_STRUCT>();
  std::strcpy(command->szParam1, "one");
  std::strcpy(command->szParam2, "two");
  std::strcpy(command->szParam3, "three");
  std::strcpy(command->szParam4, "four");
  std::strcpy(command->szParam5, "five");
  const std::pair<int, const char*> cases[] = {{-1, "one"}, {0, "one"}, {1, "two"}, {2, "three"},
                                               {3, "four"}, {4, "five"}, {5, "one"}};
  for (const auto& [selection, parameter] : cases) {
    SCOPED_TRACE(selection);
    EXPECT_STREQ(ChoiceParameter(*command, selection), parameter);
  }
}

}  // namespace
}  // namespace skin_config_test
