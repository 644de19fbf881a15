// The sheet model's own rules, over a small plug-in written here: what the
// sheet hands the plug-in, the order of its callbacks, a refused change put
// back, and the device page hook's recorder. The real plug-ins are run
// through the sheet by the option-item tests of uiplugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/heap.h"
#include "platform/lasterror.h"
#include "unidrv/device_sheet.h"
#include "unidrv/option_sheet.h"
#include "unidrv/sheet_choice.h"

namespace qv::unidrv {
namespace {

struct FakePlugin {
  DWORD count = 2;
  bool zeroedOnFill = true;  // every plug-in item was zero on the fill call
  std::vector<WORD> reasons;
  LONG refuseSelection = -1;  // a selection of the plug-in item answered 3
  OPTTYPE type{};
  OPTPARAM params[2]{};
  WCHAR off[4] = u"OFF";
  WCHAR on[3] = u"ON";
  WCHAR name[6] = u"Sense";
};

FakePlugin* gPlugin = nullptr;

LONG fakeCallback(PCPSUICBPARAM cb, POEMCUIPPARAM) {
  gPlugin->reasons.push_back(cb->Reason);
  if (cb->Reason == CPSUICB_REASON_SEL_CHANGED && cb->pCurItem->DMPubID == 101 &&
      cb->pCurItem->Sel == gPlugin->refuseSelection) {
    return CPSUICB_ACTION_NO_APPLY_EXIT;
  }
  if (cb->Reason == CPSUICB_REASON_SEL_CHANGED && cb->pCurItem->DMPubID == DMPUB_MEDIATYPE) {
    // Media 0 shows the plug-in item, anything else hides it.
    OPTITEM& mine = cb->pOptItem[cb->cOptItem - gPlugin->count];
    mine.Flags = cb->pCurItem->Sel == 0 ? (mine.Flags & ~OPTIF_HIDE) : (mine.Flags | OPTIF_HIDE);
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  return CPSUICB_ACTION_NONE;
}

HRESULT fakeCommonUIProp(DWORD, POEMCUIPPARAM p) {
  FakePlugin& f = *gPlugin;
  if (p->pOEMOptItems == nullptr) {
    p->cOEMOptItems = f.count;
    return S_OK;
  }
  for (DWORD i = 0; i < p->cOEMOptItems; ++i) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&p->pOEMOptItems[i]);
    for (size_t b = 0; b < sizeof(OPTITEM); ++b) f.zeroedOnFill = f.zeroedOnFill && bytes[b] == 0;
    p->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
  }
  f.params[0] = {sizeof(OPTPARAM), 0, 0, f.off, 0, 0, {}};
  f.params[1] = {sizeof(OPTPARAM), 0, 0, f.on, 0, 0, {}};
  f.type.cbSize = sizeof(OPTTYPE);
  f.type.Type = TVOT_2STATES;
  f.type.Count = 2;
  f.type.pOptParam = f.params;
  OPTITEM& item = p->pOEMOptItems[0];
  item.pName = f.name;
  item.pOptType = &f.type;
  item.Sel = 1;
  item.DMPubID = 101;
  item.Flags = OPTIF_CALLBACK;
  p->OEMCUIPCallback = fakeCallback;
  return S_OK;
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override { gPlugin = &plugin; }
  void TearDown() override { gPlugin = nullptr; }

  std::unique_ptr<OptionSheet> openDocument() {
    SheetSetup setup;
    setup.printerName = u"QV Printer";
    std::string error;
    auto sheet = OptionSheet::open(setup, fakeCommonUIProp, &error);
    EXPECT_TRUE(sheet) << error;
    return sheet;
  }

  FakePlugin plugin;
};

TEST_F(SheetTest, PluginItemsFollowTheFrameworkItemsZeroFilled) {
  auto sheet = openDocument();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(plugin.zeroedOnFill);
  EXPECT_EQ(sheet->pluginItemCount(), 2u);
  std::vector<BYTE> ids;
  for (const ItemView& v : sheet->items()) ids.push_back(v.dmPubId);
  EXPECT_EQ(ids, (std::vector<BYTE>{4, 5, 6, 10, 11, 12, 15, 101, 0}));
  auto views = sheet->items();
  EXPECT_TRUE(views[7].filled);
  EXPECT_FALSE(views[8].filled);  // only its size set
  ASSERT_TRUE(views[6].checkBox.has_value());
  EXPECT_EQ(sheet->item(7).cbSize, sizeof(OPTITEM));
}

TEST_F(SheetTest, CallbacksComeInTheSheetsOrder) {
  auto sheet = openDocument();
  ASSERT_TRUE(sheet);
  std::string error;
  const size_t media = *sheet->indexOf(DMPUB_MEDIATYPE);
  const size_t quality = *sheet->indexOf(DMPUB_QUALITY);
  ASSERT_TRUE(sheet->select(media, 1, &error)) << error;
  ASSERT_TRUE(sheet->select(media, 2, &error)) << error;  // still focused: no second focus
  ASSERT_TRUE(sheet->check(quality, true, &error)) << error;
  sheet->apply();
  sheet->revert();
  EXPECT_EQ(plugin.reasons, (std::vector<WORD>{10, 7, 0, 0, 7, 2, 6, 8}));
  EXPECT_TRUE(sheet->item(quality).Flags & OPTIF_ECB_CHECKED);
  // The plug-in's item was hidden by the first media change, and that was recorded.
  bool hidden = false;
  for (const ItemChange& c : sheet->changes()) {
    hidden = hidden || (c.dmPubId == 101 && c.what == ItemChange::What::Flags && c.reason == 0);
  }
  EXPECT_TRUE(hidden);
}

TEST_F(SheetTest, RefusedChangeIsPutBackAndHiddenOrDisabledItemsRefuseThePerson) {
  plugin.refuseSelection = 0;
  auto sheet = openDocument();
  ASSERT_TRUE(sheet);
  std::string error;
  const size_t mine = *sheet->indexOf(101);
  EXPECT_EQ(sheet->select(mine, 0, &error), CPSUICB_ACTION_NO_APPLY_EXIT);
  EXPECT_EQ(sheet->item(mine).Sel, 1);
  const ItemChange& last = sheet->changes().back();
  EXPECT_EQ(last.what, ItemChange::What::Selection);
  EXPECT_EQ(last.before, u"0");
  EXPECT_EQ(last.after, u"1");

  EXPECT_FALSE(sheet->select(mine, 2, &error));
  EXPECT_EQ(error, "item 101 has no value 2");
  ASSERT_TRUE(sheet->select(*sheet->indexOf(DMPUB_MEDIATYPE), 3, &error));
  EXPECT_FALSE(sheet->select(mine, 1, &error));
  EXPECT_EQ(error, "item 101 is hidden");
  EXPECT_FALSE(sheet->check(mine, true, &error));
  EXPECT_FALSE(sheet->push(*sheet->indexOf(DMPUB_COLOR), &error));
  EXPECT_EQ(error, "item 6 has no push button");
}

TEST_F(SheetTest, TooManyItemsOrARefusalClosesTheSheetWithAMessage) {
  plugin.count = OptionSheet::kMaxPluginItems + 1;
  SheetSetup setup;
  std::string error;
  EXPECT_FALSE(OptionSheet::open(setup, fakeCommonUIProp, &error));
  EXPECT_EQ(error, "the plug-in asked for 65 option items; a sheet holds at most 64");
  auto refuse = [](DWORD, POEMCUIPPARAM) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  };
  EXPECT_FALSE(OptionSheet::open(setup, refuse, &error));
  EXPECT_EQ(error, "the plug-in refused to count its option items (last error 87: A parameter is not valid.)");
}

TEST(DeviceSheet, RecordsTheAddedPageAndEachReasonsResult) {
  WCHAR title[] = u"OEM UI Page";
  auto plugin = [&](PPROPSHEETUI_INFO info, LPARAM param) -> HRESULT {
    auto* ps = reinterpret_cast<POEMUIPSPARAM>(info->lParamInit);
    info->UserData = reinterpret_cast<ULONG_PTR>(ps->pPrinterName);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT: {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.pszTemplate = reinterpret_cast<const WCHAR*>(ULONG_PTR{201});
        page.lParam = reinterpret_cast<LPARAM>(ps->pPrinterName);
        info->Result = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                             reinterpret_cast<LPARAM>(&page), 0);
        break;
      }
      case PROPSHEETUI_REASON_GET_INFO_HEADER:
        reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(param)->pTitle = title;
        info->Result = 1;
        break;
      case PROPSHEETUI_REASON_SET_RESULT:
        info->Result = reinterpret_cast<PSETRESULT_INFO>(param)->Result;
        break;
      default:
        info->Result = info->Reason == PROPSHEETUI_REASON_DESTROY ? 1 : 0;
    }
    return S_OK;
  };
  DeviceSheetRun run = runDeviceSheet(plugin, u"QV Printer", nullptr, nullptr, 7);
  ASSERT_EQ(run.pages.size(), 1u);
  EXPECT_EQ(run.pages[0].templateId, 201);
  EXPECT_EQ(run.pages[0].parameter, u"QV Printer");
  EXPECT_EQ(run.title, u"OEM UI Page");
  std::vector<std::pair<WORD, ULONG_PTR>> results;
  for (const auto& s : run.steps) results.emplace_back(s.reason, s.result);
  EXPECT_EQ(results, (std::vector<std::pair<WORD, ULONG_PTR>>{{0, 1}, {1, 1}, {3, 7}, {4, 0}, {2, 1}}));
  EXPECT_EQ(recordingComPropSheet(&run, 99, 1, 0), 0);
}

TEST(PrivateHeap, GivesZeroedBlocksRefusesForeignOnesAndFreesAllOnDestroy) {
  HANDLE heap = HeapCreate(0, 0, 0);
  HANDLE other = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<BYTE*>(HeapAlloc(heap, 0, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::count(block, block + 64, 0), 64);
  EXPECT_EQ(HeapSize(heap, 0, block), 64u);
  EXPECT_FALSE(HeapFree(other, 0, block));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HeapAlloc(heap, HEAP_ZERO_MEMORY, 8);
  EXPECT_EQ(platform::heaps::blockCount(heap), 2u);
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_TRUE(HeapDestroy(other));
}

TEST(SheetChoice, ReadsEachKindAndNamesTheBadWord) {
  struct Case {
    const char* line;
    std::optional<SheetChoice::Kind> kind;
    int item;
    LONG value;
    const char* error;
  };
  using K = SheetChoice::Kind;
  const Case cases[] = {
      {"select 12 3", K::Select, 12, 3, ""},
      {"  check\t15 off\r", K::Check, 15, 0, ""},
      {"check 15 on", K::Check, 15, 1, ""},
      {"push 101", K::Push, 101, 0, ""},
      {"apply", K::Apply, 0, 0, ""},
      {"", std::nullopt, 0, 0, "an empty choice"},
      {"select 0 1", std::nullopt, 0, 0, "\"0\" is not an item id (1 to 255)"},
      {"select 256 1", std::nullopt, 0, 0, "\"256\" is not an item id (1 to 255)"},
      {"select 12 99999999999", std::nullopt, 0, 0, "\"99999999999\" is not a value number"},
      {"select 12", std::nullopt, 0, 0, "\"select\" takes 2 word(s) after it"},
      {"apply now", std::nullopt, 0, 0, "\"apply\" takes 0 word(s) after it"},
      {"check 15 yes", std::nullopt, 0, 0, "a check box is \"on\" or \"off\", not \"yes\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto choice = parseSheetChoice(c.line, &error);
    ASSERT_EQ(choice.has_value(), c.kind.has_value()) << error;
    if (!choice) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(choice->kind, *c.kind);
    EXPECT_EQ(choice->item, c.item);
    EXPECT_EQ(choice->value, c.value);
  }
}

}  // namespace
}  // namespace qv::unidrv
