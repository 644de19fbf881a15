// The option items of every model end to end: each UI library loaded by
// name, its sheets built and played by the framework's sheet model, the
// printer's store and the monitor's pipe (a stand-in server) real.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drvcommon/pipe_client.h"
#include "item_positions.h"
#include "models/ui_profile.h"
#include "option_item_parts.h"
#include "sensed_values.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/private_devmode.h"
#include "platform/machine/dialog_requests.h"
#include "platform/dialogs.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "support/scripted_pipe_server.h"
#include "unidrv/device_sheet.h"
#include "unidrv/option_sheet.h"
#include "unidrv/ui_plugin_host.h"

namespace qv::ui::option_items_e2e_test {
namespace {

using drv::testing::Bytes;
using drv::testing::pipeReply;
using drv::testing::ScriptedPipeServer;
using unidrv::ItemView;
using unidrv::OptionSheet;
using unidrv::SheetKind;
using unidrv::SheetSetup;
using unidrv::UiPluginHost;

constexpr char16_t kPrinter[] = u"QV Printer";
constexpr char16_t kPort[] = u"USB001";

// The monitor's answer to a one-field status query: the field and its value.
Bytes statusReply(WORD field, WORD value) {
  const Bytes packet = {0xA5, 0x00, 0x0A, 0x40, 0xE0, 0x81, 0x00, 0x02, static_cast<BYTE>(field >> 8),
                        static_cast<BYTE>(field), 0x02, static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
  return pipeReply(drv::PIPE_OK_DATA, packet);
}

struct PrinterSetup {
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  DWORD left = 3;
  DWORD right = 1;
  std::optional<DWORD> jobBidi;
};

class OptionItems : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QV_DRIVER_DIR", QV_DRIVER_DIR, 1); }

  void addPrinter(const PrinterSetup& s) {
    platform::spooler::addPort(kPort);
    platform::spooler::PrinterSpec spec;
    spec.name = kPrinter;
    spec.port = kPort;
    spec.driver = u"QV Inkjet";
    spec.attributes = s.attributes;
    ASSERT_TRUE(platform::spooler::addPrinter(spec));
    const std::u16string friendly = u"QV Inkjet USB001";
    std::vector<uint8_t> bytes;
    for (char16_t c : friendly) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    ASSERT_TRUE(platform::spooler::setPrinterData(kPrinter, u"OriginalFriendlyName", 1, bytes));
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, s.left, s.right));
    if (s.jobBidi) {
      ASSERT_TRUE(drv::WritePrinterBinary(kPrinter, nullptr, u"JobBidi", *s.jobBidi));
    }
  }

  // Loads the model's library by name and opens its sheet on the printer.
  std::unique_ptr<OptionSheet> open(const std::string& model, SheetKind kind = SheetKind::Document) {
    std::string error;
    const std::string name = "qv" + model + "ui.dll";
    host_ = UiPluginHost::load(std::u16string(name.begin(), name.end()), &error);
    EXPECT_TRUE(host_) << error;
    if (!host_) return nullptr;
    publicDm_ = DEVMODEW{};
    publicDm_.dmSize = sizeof(DEVMODEW);
    privateDm_ = host_->defaultPrivateDevmode(&publicDm_, nullptr);
    EXPECT_EQ(privateDm_.size(), drv::kPrivateDevmodeSize);
    SheetSetup setup;
    setup.kind = kind;
    setup.printerName = kPrinter;
    setup.pluginModule = host_->module();
    setup.publicDevmode = &publicDm_;
    setup.privateDevmode = privateDm_.data();
    auto sheet = OptionSheet::open(setup, host_->commonUIProp(), &error);
    EXPECT_TRUE(sheet) << error;
    return sheet;
  }

  drv::PrivateDevmode privateDevmode() const { return drv::readPrivateDevmode(privateDm_); }

  static const ItemView& view(const std::vector<ItemView>& all, BYTE id) {
    for (const ItemView& v : all)
      if (v.dmPubId == id) return v;
    ADD_FAILURE() << "no item " << int(id);
    return all.front();
  }

  platform::ScopedMachine machine_;
  std::unique_ptr<UiPluginHost> host_;
  DEVMODEW publicDm_{};
  std::vector<BYTE> privateDm_;
};

struct CountCase {
  const char* model;
  size_t items;
  size_t filled;
};

TEST_F(OptionItems, EachModelAsksForItsItemsAndHidesTheIcmItems) {
  const CountCase cases[] = {{"kf", 6, 2}, {"kd", 6, 0}, {"rh", 3, 3}, {"rj", 2, 1}, {"rn", 2, 1}, {"rt", 2, 1}};
  addPrinter({});
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.model);
    auto sheet = open(c.model);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->pluginItemCount(), c.items);
    size_t filled = 0;
    const auto items = sheet->items();
    for (const ItemView& v : items) filled += v.fromPlugin && v.filled;
    EXPECT_EQ(filled, c.filled);
    EXPECT_EQ(view(items, DMPUB_ICMMETHOD).flags, OPTIF_HIDE);
    EXPECT_EQ(view(items, DMPUB_ICMINTENT).flags, OPTIF_HIDE);
    auto printerSheet = open(c.model, SheetKind::Printer);
    ASSERT_TRUE(printerSheet);
    EXPECT_EQ(printerSheet->pluginItemCount(), 1u);
  }
}

TEST_F(OptionItems, FamilyAShowsTheSensedMediaTypeUnderItsHeading) {
  addPrinter({});
  auto sheet = open("kf");
  ASSERT_TRUE(sheet);
  const auto items = sheet->items();
  const size_t first = sheet->itemCount() - sheet->pluginItemCount();
  EXPECT_EQ(items[first].name, u"Type");
  EXPECT_EQ(items[first].dmPubId, DMPUB_NONE);
  EXPECT_EQ(items[first].flags, OPTIF_CALLBACK);
  const ItemView& media = items[first + 1];
  EXPECT_EQ(media.dmPubId, 101);
  EXPECT_EQ(media.type, TVOT_LISTBOX);
  EXPECT_EQ(media.values, std::vector<std::u16string>{u"Plain Paper"});
  EXPECT_EQ(media.pushButton, u"Calibrate &Now");
  EXPECT_EQ(media.flags, OPTIF_COLLAPSE | OPTIF_CALLBACK | OPTIF_EXT_IS_EXTPUSH);
}

TEST_F(OptionItems, BlackOnlyKfShowsSensedMediaAndKeepsQualityInStep) {
  addPrinter({.left = 0, .right = 1, .jobBidi = std::nullopt});
  ScriptedPipeServer server(kPort, std::vector<Bytes>(8, statusReply(0x0502, 2)));
  auto sheet = open("kf");
  ASSERT_TRUE(sheet);
  const auto& colour = sheet->item(*sheet->indexOf(DMPUB_COLOR));
  EXPECT_EQ(colour.Sel, 0);
  EXPECT_EQ(colour.Flags & (OPTIF_CHANGED | OPTIF_DISABLED), OPTIF_CHANGED | OPTIF_DISABLED);

  std::string error;
  const size_t media = *sheet->indexOf(DMPUB_MEDIATYPE);
  ASSERT_EQ(sheet->item(media).Sel, 0);
  ASSERT_TRUE(sheet->focus(media, &error)) << error;
  const auto items = sheet->items();
  EXPECT_EQ(view(items, 101).values, std::vector<std::u16string>{u"Photo/Glossy"});
  EXPECT_FALSE(view(items, 101).flags & OPTIF_HIDE);

  const size_t quality = *sheet->indexOf(DMPUB_QUALITY);
  ASSERT_TRUE(sheet->select(quality, 1, &error)) << error;
  ASSERT_TRUE(sheet->select(quality, 2, &error)) << error;
  EXPECT_EQ(privateDevmode().dwPrintQualityShown, 3u);
  // The check box hands the print quality to the person and takes it back.
  const size_t printQuality = *sheet->indexOf(DMPUB_PRINTQUALITY);
  ASSERT_TRUE(sheet->check(quality, true, &error)) << error;
  EXPECT_FALSE(sheet->item(printQuality).Flags & OPTIF_DISABLED);
  ASSERT_TRUE(sheet->check(quality, false, &error)) << error;
  EXPECT_TRUE(sheet->item(printQuality).Flags & OPTIF_DISABLED);
  EXPECT_EQ(sheet->item(printQuality).Sel, 3);
  EXPECT_EQ(sheet->apply(), CPSUICB_ACTION_ITEMS_APPLIED);
  const auto dm = privateDevmode();
  EXPECT_EQ(dm.dwQuality, 2u);
  EXPECT_EQ(dm.dwPrintQuality, 3u);
  EXPECT_EQ(dm.dwUseQualityItem, 1u);
}

TEST_F(OptionItems, PrinterReportedValuesWithoutATextShowTheUnknownText) {
  addPrinter({});
  ScriptedPipeServer server(kPort, {statusReply(0x0502, 3), statusReply(0x0502, 4), statusReply(0x0502, 255)});
  auto sheet = open("kf");
  ASSERT_TRUE(sheet);
  std::string error;
  // Each focus while the media type is automatic asks the printer once.
  const std::u16string expected[] = {u"Transparency", u"Unknown Paper", u"Unknown Paper"};
  const size_t focusOn[] = {*sheet->indexOf(DMPUB_MEDIATYPE), *sheet->indexOf(DMPUB_QUALITY),
                            *sheet->indexOf(DMPUB_MEDIATYPE)};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(sheet->focus(focusOn[i], &error)) << error;
    EXPECT_EQ(view(sheet->items(), 101).values.at(0), expected[i]) << i;
  }
}

TEST_F(OptionItems, WithoutTheLinkAutomaticMediaIsRefused) {
  addPrinter({.attributes = PRINTER_ATTRIBUTE_LOCAL, .jobBidi = std::nullopt});
  std::vector<platform::dialogs::ShownBox> unexpected;
  platform::dialogs::ScriptedAnswers answers({IDOK}, [&](const auto& box) { unexpected.push_back(box); });
  auto sheet = open("kf");
  ASSERT_TRUE(sheet);
  const size_t media = *sheet->indexOf(DMPUB_MEDIATYPE);
  EXPECT_EQ(sheet->item(media).Sel, 1);  // the page made automatic a fixed type
  std::string error;
  EXPECT_EQ(sheet->select(media, 0, &error), CPSUICB_ACTION_NO_APPLY_EXIT);
  EXPECT_EQ(sheet->item(media).Sel, 1);
  const auto shown = answers.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Bidirectional communication is off.");
  EXPECT_EQ(shown[0].caption, u"Invalid Operation");
  EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(unexpected.empty());
}

TEST_F(OptionItems, RhBidirectionalSwitchGuardsTheSensorAndIsStored) {
  addPrinter({.left = 1, .right = 3, .jobBidi = 1});
  platform::dialogs::ScriptedAnswers answers({IDOK});
  auto sheet = open("rh");
  ASSERT_TRUE(sheet);
  std::string error;
  const size_t bidi = *sheet->indexOf(101);
  EXPECT_EQ(sheet->item(bidi).Sel, 1);
  EXPECT_EQ(sheet->select(bidi, 0, &error), CPSUICB_ACTION_NO_APPLY_EXIT);
  EXPECT_EQ(sheet->item(bidi).Sel, 1);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, u"Automatic Paper Type Sensor is selected.");
  EXPECT_EQ(answers.shown()[0].caption, u"Invalid Operation");

  ASSERT_TRUE(sheet->select(*sheet->indexOf(DMPUB_MEDIATYPE), 1, &error)) << error;
  EXPECT_EQ(sheet->select(bidi, 0, &error), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(sheet->apply(), CPSUICB_ACTION_ITEMS_APPLIED);
  DWORD jobBidi = 1;
  ASSERT_TRUE(drv::ReadJobBidi(kPrinter, nullptr, &jobBidi));
  EXPECT_EQ(jobBidi, 0u);

  auto printerSheet = open("rh", SheetKind::Printer);
  ASSERT_TRUE(printerSheet);
  printerSheet->apply();
  HANDLE h = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0;
  DWORD value = 7;
  DWORD needed = 0;
  std::u16string valueName = u"OEMUI_VALUE";
  EXPECT_EQ(GetPrinterDataW(h, valueName.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed),
            ERROR_SUCCESS);
  ClosePrinter(h);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 0u);
}

TEST_F(OptionItems, CalibrateButtonAsksForTheSensorDialog) {
  const std::pair<const char*, WORD> cases[] = {{"kf", 263}, {"rh", 169}};
  addPrinter({.jobBidi = 1});
  for (const auto& [model, dialog] : cases) {
    SCOPED_TRACE(model);
    platform::dialogs::DialogRequestWatch watch;
    auto sheet = open(model);
    ASSERT_TRUE(sheet);
    std::string error;
    const size_t item = *sheet->indexOf(sheet->indexOf(102) ? 102 : 101);
    ASSERT_TRUE(sheet->push(item, &error)) << error;
    const auto requests = watch.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].templateId, dialog);
    EXPECT_EQ(requests[0].stringIds, (std::vector<UINT>{79, 80}));
    EXPECT_EQ(requests[0].text, kPrinter);
    EXPECT_EQ(requests[0].module, host_->module());
  }
}

TEST(SensedValues, OnlyValuesWithATextGetIt) {
  struct Case {
    DWORD value;
    UINT media;
    UINT tray;
  };
  const Case cases[] = {{0, 56, 101},   {1, 57, 64},     {2, 58, 65},          {3, 59, 101},
                        {4, 101, 101},  {255, 101, 101}, {0xFFFF, 101, 101},   {0xFFFFFFFF, 101, 101}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(sensedMediaString(c.value), c.media);
    EXPECT_EQ(inputTrayString(c.value), c.tray);
  }
}

// A sheet's items are found in the array of the call at hand: a second
// sheet with fewer items, in another order, is read within its own count.
TEST_F(OptionItems, EachSheetsItemsAreFoundInItsOwnArray) {
  UiModule module(model(ModelId::kf), uiRules(ModelId::kf));
  drv::PrivateDevmode dm = drv::privateDevmodeDefaults();
  OEMCUIPPARAM param{};
  param.cbSize = sizeof param;
  param.pOEMDM = &dm;
  param.pOEMUserData = &module;
  auto change = [&](std::vector<OPTITEM>& items, size_t at, LONG selection) {
    items[at].Sel = selection;
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = CPSUICB_REASON_SEL_CHANGED;
    cb.pOptItem = items.data();
    cb.cOptItem = static_cast<WORD>(items.size());
    cb.pCurItem = &items[at];
    return documentItemCallback(&cb, &param);
  };
  std::vector<OPTITEM> first(7);
  const BYTE ids[] = {4, 5, 6, 10, 11, 12, 15};
  for (size_t i = 0; i < first.size(); ++i) first[i].DMPubID = ids[i];
  EXPECT_EQ(change(first, 6, 1), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(dm.dwQualityShown, 1u);
  EXPECT_EQ(dm.dwPrintQualityShown, 2u);

  std::vector<OPTITEM> second(2);
  second[0].DMPubID = DMPUB_QUALITY;
  second[1].DMPubID = DMPUB_MEDIATYPE;
  EXPECT_EQ(change(second, 0, 2), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(dm.dwQualityShown, 2u);
  EXPECT_EQ(dm.dwPrintQualityShown, 3u);

  // An item past the count the call gives is not the sheet's.
  ItemPositions within(second.data(), 1);
  EXPECT_EQ(within.find(DMPUB_QUALITY), &second[0]);
  EXPECT_EQ(within.find(DMPUB_MEDIATYPE), nullptr);
}

}  // namespace
}  // namespace qv::ui::option_items_e2e_test
