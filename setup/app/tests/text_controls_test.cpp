// LANG., EDIT., AVI. and RESULTLIST. objects on a page in this process:
// the language list and its choice, text files up to their NUL, the clip
// playing, and the result list refilled with the checked items.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/item.h"
#include "engine/language_info.h"
#include "engine/setup_globals.h"
#include "page_fixture.h"
#include "pages/normal_dlg.h"
#include "pages/search_avi_dlg.h"
#include "skin/my_edit.h"
#include "skin/my_lang_combo.h"
#include "skin/my_result_list.h"
#include "skin/my_static.h"
#include "engine/wizard_messages.h"
#include "skin/skin_text.h"

namespace text_controls_test {

using page_fixture::PageTest;

constexpr const char* kControlsPage = R"(
[NORMAL.CONTROLS]
BASE_ON = PAGE.BASE
CAPTION = Controls
NUM_OF_OBJ = 13
OBJ_0 = LANG.TWELVE
OBJ_1 = LANG.THREE
OBJ_2 = LANG.NONE
OBJ_3 = LANG.MANY
OBJ_4 = EDIT.LICENCE
OBJ_5 = EDIT.NUL
OBJ_6 = EDIT.EMPTY
OBJ_7 = EDIT.MISSING
OBJ_8 = EDIT.UNSIZED
OBJ_9 = AVI.PRINTER
OBJ_10 = AVI.NONE
OBJ_11 = RESULTLIST.CHOSEN
OBJ_12 = AVI.RESOURCE

[LANG.TWELVE]
DATA_SECTION = LANG_LIST_12
POSITION = 20,60
TOOLTIP = Language

[LANG.THREE]
DATA_SECTION = LANG_LIST_3
POSITION = 200,60

[LANG.NONE]
DATA_SECTION = LANG_LIST_NONE
POSITION = 380,60

[LANG.MANY]
DATA_SECTION = LANG_LIST_MANY
POSITION = 20,20

[EDIT.LICENCE]
TEXT_FILE = data\licence.txt
POSITION = 20,100
SIZE = 300,80

[EDIT.NUL]
TEXT_FILE = data\licence_nul.txt
POSITION = 20,190
SIZE = 300,40

[EDIT.EMPTY]
TEXT_FILE = data\empty.txt
POSITION = 20,240
SIZE = 300,40

[EDIT.MISSING]
TEXT_FILE = data\missing.txt
POSITION = 20,240
SIZE = 300,40

[EDIT.UNSIZED]
TEXT_FILE = data\licence.txt
POSITION = 20,240

[AVI.PRINTER]
AVI_FILE = data\printer.avi
POSITION = 400,100

[AVI.RESOURCE]
AVI_FILE = PRINTER_CLIP
POSITION = 400,200

[AVI.NONE]
POSITION = 400,200

[SEARCH_AVI.CLIP]
CAPTION = Searching
SEARCH_AVI = AVI.SEARCHING

[AVI.SEARCHING]
NAME = D:\data\printer.avi
POSITION = 12,34

[SEARCH_AVI.CENTRED]
CAPTION = Searching
SEARCH_AVI = AVI.CENTRED

[AVI.CENTRED]
NAME = D:\data\printer.avi

[RESULTLIST.CHOSEN]
POSITION = 340,260
SIZE = 120,60
)";

constexpr const char* kLicence = "Licence agreement\r\n\r\nYou may install this software on one computer.\r\n";

// Language lines of the data file and their names in the configure file:
// English (0X0409), the current language, stands before German (0X0407),
// the requested one; the rest are names of other ids.
std::string languageSections() {
  std::string data = "\n[COUNTRY_LANG_CODE]\n0X0407 = 0X0409\n\n[LANG_LIST_3]\n0X0409 = NAME_EN\n0X040C = NAME_FR\n0X0407 = NAME_GR\n";
  data += "\n[LANG_LIST_12]\n0X0409 = NAME_EN\n";
  for (int k = 0; k < 10; ++k) data += std::to_string(2000 + k) + " = NAME_" + std::to_string(k) + "\n";
  data += "0X0407 = NAME_GR\n0X0411 = NAME_MISSING\n";
  data += "\n[LANG_LIST_NONE]\n0X0413 = NAME_NL\n";
  data += "\n[LANG_LIST_MANY]\n0X0409 = NAME_EN\n";
  for (int k = 0; k < 60; ++k) data += "123456789012345" + std::to_string(k) + " = NAME_0\n";
  return data;
}

constexpr const char* kLanguageNames = R"(
[MESSAGES]
NAME_EN = English
NAME_GR = Deutsch
NAME_FR = Francais
NAME_NL = Nederlands
NAME_0 = Language 0
NAME_1 = Language 1
NAME_2 = Language 2
NAME_3 = Language 3
NAME_4 = Language 4
NAME_5 = Language 5
NAME_6 = Language 6
NAME_7 = Language 7
NAME_8 = Language 8
NAME_9 = Language with a rather long name 9
)";

class TextControls : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    addConfigure(std::string(kControlsPage) + kLanguageNames);
    const std::string data = qv::setup::testing::readHost(machine.hostPath("D:\\Setup.dat"));
    machine.writeFile("D:\\Setup.dat", data + languageSections());
    machine.writeFile("D:\\data\\licence.txt", kLicence);
    machine.writeFile("D:\\data\\licence_nul.txt", std::string("Shown part\r\nstill shown\0hidden part", 34));
    machine.writeFile("D:\\data\\empty.txt", "");
    std::filesystem::copy_file(QV_SETUP_AVI, machine.hostPath("D:\\data\\printer.avi"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  CNormalDlg* openControls() {
    start();
    return open<CNormalDlg>("NORMAL.CONTROLS");
  }
  static CMyLangCombo* combo(CSkinDlg& page, size_t n) {
    return dynamic_cast<CMyLangCombo*>(page.GetSkinInfo().languages().record(n).window);
  }
  static LONG heightOf(CWnd& w) {
    RECT r{};
    w.GetWindowRect(&r);
    return r.bottom - r.top;
  }
  static std::string itemText(CWnd& combo, int index) {
    char text[128] = {};
    combo.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_F(TextControls, TheLanguageListSelectsTheRequestedLanguageAndIsAtMostTenLinesHigh) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(GetLanguageInfo().GetOrgLanguageId(), 0x0407);
  ASSERT_EQ(GetLanguageInfo().GetLanguageId(), 0x0409);
  ASSERT_EQ(page->GetSkinInfo().languages().size(), 4u);

  struct Case {
    size_t object;
    int entries;
    int lines;
    int selected;
    std::string selectedText;
  };
  // Entries without a name are skipped; the requested language wins over
  // the current one listed before it.
  for (const Case& c : {Case{0, 12, 10, 11, "Deutsch"}, Case{1, 3, 3, 2, "Deutsch"}}) {
    SCOPED_TRACE(c.entries);
    CMyLangCombo* list = combo(*page, c.object);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetEntryCount(), c.entries);
    EXPECT_EQ(list->SendMessage(CB_GETCOUNT), c.entries);
    EXPECT_EQ(list->SendMessage(CB_GETCURSEL), c.selected);
    EXPECT_EQ(itemText(*list, c.selected), c.selectedText);
    const LONG field = static_cast<LONG>(list->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
    EXPECT_EQ(heightOf(*list), field * c.lines);
    RECT r{};
    list->GetWindowRect(&r);
    EXPECT_EQ(list->SendMessage(CB_GETDROPPEDWIDTH), r.right - r.left);
    EXPECT_GT(r.right - r.left, field);
  }
  EXPECT_EQ(combo(*page, 0)->GetEntryKey(11), "0X0407");

  // No entry matches: nothing is selected and the log says so.
  EXPECT_EQ(combo(*page, 2)->SendMessage(CB_GETCURSEL), CB_ERR);
  EXPECT_EQ(count(log(), "Initialize Language Combo Box Error!! --> Error SetCurSel function"), 1u);
  // Past 50 entries the lines are ignored, and keys are cut at 15 characters.
  CMyLangCombo* many = combo(*page, 3);
  EXPECT_EQ(many->GetEntryCount(), static_cast<int>(kMaxLanguageEntries));
  EXPECT_EQ(many->SendMessage(CB_GETCOUNT), static_cast<LRESULT>(kMaxLanguageEntries));
  EXPECT_EQ(many->GetEntryKey(49), "123456789012345");
}

TEST_F(TextControls, AChoicePostsTheLanguageChangeOnceAlsoWhenSpaceConfirmsIt) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  CMyLangCombo* list = combo(*page, 1);
  list->SetFocus();
  // The focus switches the extended keyboard on: the down arrow opens the list.
  EXPECT_TRUE(list->SendMessage(CB_GETEXTENDEDUI));
  PostMessageA(list->m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
  pump();
  ASSERT_TRUE(list->SendMessage(CB_GETDROPPEDSTATE));
  for (INT key : {VK_UP, VK_DOWN, VK_SPACE, VK_RETURN}) PostMessageA(list->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
  pump();
  EXPECT_EQ(count(log(), "Type = CT_CHANGE_LANG"), 1u);
  EXPECT_EQ(count(log(), "Type = CT_CHANGE_LANG, Param1=0X0407,"), 1u);

  // The pages are rebuilt; a click in the new list's open rows posts once.
  page = dynamic_cast<CNormalDlg*>(frame().GetCurrentDialog());
  ASSERT_NE(page, nullptr);
  list = combo(*page, 1);
  ASSERT_NE(list, nullptr);
  list->SendMessage(CB_SHOWDROPDOWN, TRUE);
  const LONG field = static_cast<LONG>(list->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
  const LONG row = static_cast<LONG>(list->SendMessage(CB_GETITEMHEIGHT, 0));
  list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(field + 1 + row / 2)));
  pump();
  EXPECT_EQ(count(log(), "Type = CT_CHANGE_LANG"), 2u);
  EXPECT_EQ(count(log(), "Type = CT_CHANGE_LANG, Param1=0X0409,"), 1u);
}

TEST_F(TextControls, TextFilesShowUpToTheirNulAndEmptyOrMissingOnesMakeNoWindow) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  CEditObjList& edits = page->GetSkinInfo().edits();
  // The object without SIZE is dropped.
  ASSERT_EQ(edits.size(), 4u);
  struct Case {
    const char* section;
    bool window;
    std::string text;
  };
  const Case cases[] = {{"EDIT.LICENCE", true, kLicence},
                        {"EDIT.NUL", true, "Shown part\r\nstill shown"},
                        {"EDIT.EMPTY", false, ""},
                        {"EDIT.MISSING", false, ""}};
  for (size_t n = 0; n < edits.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.section);
    EXPECT_EQ(edits.record(n).section, c.section);
    CWnd* edit = edits.record(n).window;
    ASSERT_EQ(edit != nullptr, c.window);
    if (!edit) continue;
    EXPECT_EQ(edit->GetWindowText(), c.text);
    EXPECT_EQ(edit->GetStyle() & 0xFFFF0FFF, 0x54200844u & 0xFFFF0FFF);
    EXPECT_TRUE(edit->GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_NE(edit->GetFont(), nullptr);
  }
  EXPECT_GE(edits.record(0).window->SendMessage(EM_GETLINECOUNT), 3);
}

// One clip is a file on the medium, the other one of the program's
// resources (no file of that name exists).
TEST_F(TextControls, ClipsPlayFromFilesAndResourcesAndAnObjectWithoutOneMakesNoWindow) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  CAviObjList& clips = page->GetSkinInfo().animations();
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips.record(1).window, nullptr);
  for (size_t k : {size_t{0}, size_t{2}}) {
    SCOPED_TRACE(k);
    CWnd* clip = clips.record(k).window;
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->SendMessage(ACM_ISPLAYING));
    char name[32] = {};
    GetClassNameA(clip->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "SysAnimate32");
    // The control takes the clip's size.
    RECT r{};
    clip->GetClientRect(&r);
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.bottom, 48);
  }
}

// The searching window of the network pages plays the clip its SEARCH_AVI
// object names, at the object's position, or centred without one.
TEST_F(TextControls, TheSearchingWindowPlaysItsConfiguredClip) {
  start();
  struct Case {
    const char* section;
    bool positioned;
  };
  for (const Case& c : {Case{"SEARCH_AVI.CLIP", true}, Case{"SEARCH_AVI.CENTRED", false}}) {
    SCOPED_TRACE(c.section);
    CSearchAviDlg* window = open<CSearchAviDlg>(c.section);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsPlaying());
    HWND clip = ::GetDlgItem(window->m_hWnd, kSearchAnimationId);
    ASSERT_NE(clip, nullptr);
    RECT r{};
    ::GetWindowRect(clip, &r);
    POINT corner{r.left, r.top};
    ::ScreenToClient(window->m_hWnd, &corner);
    // The clip's own size, 64 x 48.
    EXPECT_EQ(r.right - r.left, 64);
    EXPECT_EQ(r.bottom - r.top, 48);
    if (c.positioned) {
      EXPECT_EQ(corner.x, 12);
      EXPECT_EQ(corner.y, 34);
    } else {
      RECT client{};
      window->GetClientRect(&client);
      EXPECT_EQ(corner.x, (client.right - 64) / 2);
      EXPECT_EQ(corner.y, (client.bottom - 48) / 2);
    }
  }
}

// A static text without a font of its own is sized for its parent's font
// made bold (so the default GUI font it is drawn in never gets cut): as
// wide as its longest line and as high as all its lines, at its configured
// position; with a font of its own it is sized in that font.
TEST_F(TextControls, AStaticTextSizesItselfToItsLinesInTheBoldParentFont) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  const std::string first = "Short", second = "A much longer second line";
  const auto sizeIn = [&](HFONT font, const std::string& line) {
    HDC dc = ::GetDC(page->m_hWnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, line.c_str(), static_cast<INT>(line.size()), &size);
    SelectObject(dc, old);
    ::ReleaseDC(page->m_hWnd, dc);
    return size;
  };
  // The page's font: the GUI face at normal weight, a little larger.
  LOGFONTA parent{};
  ASSERT_NE(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof parent, &parent), 0);
  parent.lfWeight = FW_NORMAL;
  parent.lfHeight = parent.lfHeight < 0 ? parent.lfHeight - 3 : parent.lfHeight + 3;
  HFONT pageFont = CreateFontIndirectA(&parent);
  page->SetFont(pageFont, FALSE);
  LOGFONTA boldFont = parent;
  boldFont.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectA(&boldFont);
  const SIZE shortLine = sizeIn(bold, first), longLine = sizeIn(bold, second);
  const SIZE plainLong = sizeIn(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), second);
  DeleteObject(bold);
  ASSERT_GT(longLine.cx, shortLine.cx);
  EXPECT_GE(longLine.cx, plainLong.cx);

  CMyStatic label;
  ASSERT_TRUE(label.Create("STATIC", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, page, 0xFFFF));
  label.Setup(page, (first + "\n" + second).c_str(), nullptr, 30, 40);
  EXPECT_TRUE(label.SizeToContent());
  RECT r{};
  label.GetWindowRect(&r);
  POINT corner{r.left, r.top};
  ::ScreenToClient(page->m_hWnd, &corner);
  EXPECT_EQ(corner.x, 30);
  EXPECT_EQ(corner.y, 40);
  EXPECT_EQ(r.right - r.left, longLine.cx);
  EXPECT_EQ(r.bottom - r.top, shortLine.cy + longLine.cy);

  // A font of its own, twice the height: the text is sized in it.
  LOGFONTA own{};
  own.lfHeight = 2 * (parent.lfHeight < 0 ? -parent.lfHeight : parent.lfHeight);
  ASSERT_TRUE(label.SetFont(own));
  EXPECT_TRUE(label.SizeToContent());
  RECT bigger{};
  label.GetWindowRect(&bigger);
  EXPECT_GT(bigger.bottom - bigger.top, r.bottom - r.top);
  label.DestroyWindow();
  page->SetFont(nullptr, FALSE);
  DeleteObject(pageFont);
}

TEST_F(TextControls, TheResultListNamesTheCheckedItemsAndScrollsToTheWidest) {
  CNormalDlg* page = openControls();
  ASSERT_NE(page, nullptr);
  CWnd* list = page->GetSkinInfo().resultLists().record(0).window;
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->GetStyle() & LBS_NOSEL);
  CItem& items = GetItems();
  for (int i = 0; i < items.GetItemCount(); ++i) items.GetItemAt(i)->checked = 0;
  std::vector<std::string> names;
  for (const char* s : {"PRINTER_KD", "USER_MANUAL"}) {
    ITEM_RECORD* item = items.GetItemAt(items.FindItem(s));
    item->checked = 1;
    names.push_back(item->displayName);
  }
  EXPECT_EQ(list->SendMessage(WM_USER_SET_LIST_TEXT), 1);
  ASSERT_EQ(list->SendMessage(LB_GETCOUNT), 2);
  LONG widest = 0;
  HFONT font = CreatePlainGuiFont();
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  for (int k = 0; k < 2; ++k) {
    char text[260] = {};
    list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(text, names[static_cast<size_t>(k)]);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<INT>(std::strlen(text)), &size);
    widest = std::max(widest, size.cx);
  }
  DeleteDC(dc);
  DeleteObject(font);
  EXPECT_EQ(list->SendMessage(LB_GETHORIZONTALEXTENT), widest + kResultListExtentMargin);

  // Refilled, it follows the items checked now.
  items.GetItemAt(items.FindItem("PRINTER_KD"))->checked = 0;
  list->SendMessage(WM_USER_SET_LIST_TEXT);
  EXPECT_EQ(list->SendMessage(LB_GETCOUNT), 1);
}

}  // namespace text_controls_test
