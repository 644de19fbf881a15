// The job flow against a recording imaging core and a UI stand-in: what the
// core sees and when, the record at each page start, the command callbacks,
// FilterGraphics on blank, mirrored and late lines, banners and resets,
// margins by orientation, monochrome ink sets of both families, rh's tray
// and paper sensing, an open document disabled, the ink totals and the
// alignment bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drvcommon/cartridge.h"
#include "drvcommon/printer_store.h"
#include "drvcommon/spooler_info.h"
#include "drvcommon/private_devmode.h"
#include "imaging/ipc_block.h"
#include "platform/dialogs.h"
#include "platform/lasterror.h"
#include "platform/machine/spool_files.h"
#include "platform/spooler.h"
#include "platform/machine/test_machine.h"
#include "platform/testing/switches.h"
#include "render_device.h"
#include "support/scripted_pipe_server.h"
#include "unidrv/render_host.h"

namespace qv::render {
namespace {

namespace sp = platform::spooler;
using unidrv::DeviceSetup;
using unidrv::PageImage;
using unidrv::RenderHost;

constexpr char16_t kPrinter[] = u"QV kd";

// What the recording core saw.
struct CoreLog {
  std::vector<std::string> calls;
  std::vector<IPC_Block> pageStarts;  // the record at each start_page
  std::vector<std::vector<uint8_t>> lines;
  std::vector<DWORD> lineY;
  std::vector<uint8_t> alignment;
  bool pageOpen = false;
};
CoreLog gLog;
int gPrinterObject = 0;

// The page settings of either family's record, as the core reads them.
template <class Block>
IPC_Block settingsOf(const Block& b) {
  if constexpr (std::is_same_v<Block, IPC_Block>) {
    return b;
  } else {
    IPC_Block s{};
    s.dwQuality = b.dwQuality;
    s.dwPaperSize = b.dwPaperSize;
    s.dwMediaType = b.dwMediaType;
    s.dwMediaSource = b.dwMediaSource;
    s.dwInkset = b.dwInkset;
    s.dwTopMargin = b.dwTopMargin;
    s.dwLeftMargin = b.dwLeftMargin;
    s.dwRightMargin = b.dwRightMargin;
    s.dwBottomMargin = b.dwBottomMargin;
    return s;
  }
}

template <class Block>
BYTE coreCreatePrinter(Block* r) {
  gLog.calls.push_back("create_printer");
  r->pPrinter = &gPrinterObject;
  return 1;
}
template <class Block>
void coreDestroyPrinter(Block* r) {
  gLog.calls.push_back("destroy_printer");
  r->pPrinter = nullptr;
}
template <class Block>
BYTE coreSend(Block* r) {
  gLog.calls.push_back("send");
  gLog.lines.emplace_back(r->pBandData, r->pBandData + r->dwBandRowBytes);
  gLog.lineY.push_back(r->dwBandY);
  return 1;
}
template <class Block>
BYTE coreEndJob(Block*) {
  gLog.calls.push_back("end_job");
  return 1;
}
template <class Block>
BYTE coreEndPage(Block* r) {
  const bool open = gLog.pageOpen;
  gLog.calls.push_back(open ? "end_page" : "end_page (0)");
  gLog.pageOpen = false;
  if (!open) return 0;
  r->dwInkCyan = 10;
  r->dwInkMagenta = 20;
  r->dwInkYellow = 30;
  r->dwInkBlack = 40;
  return 1;
}
template <class Block>
BYTE coreCreateJob(Block* r) {
  gLog.calls.push_back("create_job");
  r->dwJobId = 1;
  return 1;
}
template <class Block>
BYTE coreStartPage(Block* r) {
  gLog.calls.push_back("start_page");
  gLog.pageStarts.push_back(settingsOf(*r));
  gLog.alignment.assign(r->pAlignmentValues, r->pAlignmentValues + kAlignmentValueCount);
  gLog.pageOpen = true;
  return 1;
}

template <class Block>
CoreCalls recordingCore() {
  return coreCalls(&coreCreatePrinter<Block>, &coreDestroyPrinter<Block>, &coreSend<Block>, &coreEndJob<Block>,
                   &coreEndPage<Block>, &coreCreateJob<Block>, &coreStartPage<Block>);
}

BOOL featureSupported(DWORD feature) { return feature == 9 || feature == 5 || feature == 6 || feature == 7; }
BOOL colourPath(char* out) {
  std::strcpy(out, "C:\\colour.dll");
  return TRUE;
}
DWORD ejectCommand(BYTE* out) {
  const BYTE cmd[] = {0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  std::memcpy(out, cmd, sizeof cmd);
  return sizeof cmd;
}
void alignCounts(DWORD* counts) {
  const DWORD table[] = {1, 1, 4, 4, 1};
  std::memcpy(counts, table, sizeof table);
}
LPWSTR prefix(LPWSTR out) {
  std::memcpy(out, u"qvkd", 10);
  return out;
}

class JobFlow : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  RenderModule module;
  std::unique_ptr<RenderHost> host;
  std::string error;

  void SetUp() override {
    gLog = {};
    ASSERT_TRUE(sp::addPort(u"USB001"));
    sp::PrinterSpec p;
    p.name = kPrinter;
    p.port = u"USB001";
    p.driver = u"QV kd Series";
    ASSERT_TRUE(sp::addPrinter(p));
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, drv::kCartBlack, drv::kCartColour));
    const DWORD align[] = {9, 8, 7, 6};
    for (int i = 0; i < 4; ++i) {
      const std::u16string name = u"AlignCMYK_" + std::u16string(1, char16_t(u'0' + i));
      ASSERT_TRUE(drv::WritePrinterBinary(kPrinter, nullptr, name.c_str(), align[i]));
    }
    attachModel(ModelId::kd);
  }

  // A fresh module of the model (its module-lifetime state cleared) and a
  // host on its plug-in object.
  void attachModel(ModelId id) {
    host.reset();
    module.trayValue = 0;
    module.ui = {};
    module.model = &qv::model(id);
    module.rules = renderRules(*module.model);
    module.core = module.rules.familyRecord ? recordingCore<IPC_Block_B>() : recordingCore<IPC_Block>();
    module.ui.isFeatureSupported = module.rules.featureSwitches ? &featureSupported : nullptr;
    module.ui.getOemPrefix = &prefix;
    module.ui.getColorDataDllPath = &colourPath;
    module.ui.ejectPageCmd = &ejectCommand;
    module.ui.getNumAlignValues = &alignCounts;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(module, drv::CLSID_RenderPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IPrintOemUni* plugin = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, drv::IID_IPrintOemUni, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    host = RenderHost::attach(plugin, &error);
    ASSERT_NE(host, nullptr) << error;
  }

  static DeviceSetup setup(DWORD media = 1, SHORT orientation = 1) {
    DeviceSetup s;
    s.printer = kPrinter;
    std::vector<uint8_t> dm(sizeof(DEVMODEW), 0);
    auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
    d->dmSize = sizeof(DEVMODEW);
    d->dmOrientation = orientation;
    d->dmPrintQuality = 600;
    d->dmColor = 2;
    d->dmMediaType = media;
    s.devmode = dm;
    s.physical = {100, 8};
    s.offset = {3, 2};
    s.printable = {2, 4};
    return s;
  }

  // 2 x 4 pixels: rows 0 and 3 coloured, rows 1 and 2 white.
  static PageImage page(std::vector<DWORD> callbacks = {}) {
    PageImage p;
    p.width = 2;
    p.height = 4;
    p.rgb.assign(2 * 4 * 3, 0xFF);
    const uint8_t row0[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p.rgb.data(), row0, 6);
    std::memset(p.rgb.data() + 18, 7, 6);
    p.callbacks = std::move(callbacks);
    return p;
  }

  void printDocument(const DeviceSetup& s, std::vector<PageImage> pages, int resetAfter = -1) {
    host->disable();
    ASSERT_TRUE(host->enable(s, &error)) << error;
    ASSERT_TRUE(host->startDoc(u"doc", &error)) << error;
    for (size_t i = 0; i < pages.size(); ++i) {
      ASSERT_TRUE(host->printPage(pages[i], &error)) << error;
      if (static_cast<int>(i) == resetAfter) {
        ASSERT_TRUE(host->reset(&error)) << error;
      }
    }
    ASSERT_TRUE(host->endDoc(&error)) << error;
  }

  std::vector<uint8_t> spool() { return sp::readSpoolFile(host->jobId()).value_or(std::vector<uint8_t>{}); }
};

TEST_F(JobFlow, CoreSeesTheJobInOrderWithThePageSettings) {
  printDocument(setup(), {page(), page()});
  const std::vector<std::string> want{"create_printer", "create_job", "end_page (0)", "start_page", "send",
                                      "send",           "end_page",   "start_page",   "send",       "send",
                                      "end_page",       "end_job",    "destroy_printer"};
  EXPECT_EQ(gLog.calls, want);
  ASSERT_EQ(gLog.pageStarts.size(), 2u);
  const IPC_Block& b = gLog.pageStarts[0];
  EXPECT_EQ(b.dwQuality, 2u);
  EXPECT_EQ(b.dwPaperSize, 29u);
  EXPECT_EQ(b.dwInkset, 2u);
  EXPECT_EQ(b.dwPrinterId, 1u);
  EXPECT_EQ(b.dwTopMargin, 2u);
  EXPECT_EQ(b.dwLeftMargin, 3u);
  EXPECT_EQ(b.dwBottomMargin, 4u);
  EXPECT_EQ(b.dwRightMargin, 100u);
  EXPECT_EQ(gLog.alignment, (std::vector<uint8_t>{9, 8, 0, 0, 7, 6, 0}));
  EXPECT_EQ(gLog.lines[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(gLog.lineY, (std::vector<DWORD>{0, 3, 0, 3})) << "white lines advance the band";

  // Both pages' counters went to LevelK, LevelC, LevelM, LevelY only.
  LONG levels[drv::kMaxInkLevels] = {};
  ASSERT_TRUE(drv::ReadInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels));
  const LONG want18[drv::kMaxInkLevels] = {80, 0, 0, 20, 0, 0, 40, 0, 0, 60};
  for (DWORD i = 0; i < drv::kMaxInkLevels; ++i) EXPECT_EQ(levels[i], want18[i]) << i;

  // Start packets, the end packet, then the eject buffer with the command at its end.
  const std::vector<uint8_t> bytes = spool();
  const std::vector<uint8_t> head{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01, 0xA5, 0x00, 0x06,
                                  0x40, 0x05, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x00, 0x06, 0x40, 0x05,
                                  0x01, 0x00, 0x00, 0x01};
  ASSERT_EQ(bytes.size(), head.size() + 65536);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_EQ(bytes.back(), 0x83);
}

TEST_F(JobFlow, MirroredMediaBannersAndResets) {
  // Iron-on media: every line reaches the core mirrored pixel by pixel.
  printDocument(setup(258), {page()});
  EXPECT_EQ(gLog.lines[0], (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(gLog.pageStarts[0].dwMediaType, 5u);

  // A banner: the second page continues the first core page, its lines
  // counting on.
  gLog = {};
  printDocument(setup(), {page({257}), page({257})});
  EXPECT_EQ(gLog.pageStarts.size(), 1u);
  EXPECT_EQ(gLog.pageStarts[0].dwPaperSize, 33u);
  EXPECT_EQ(gLog.lineY, (std::vector<DWORD>{0, 3, 4, 7}));

  // A reset between pages changes nothing the core sees.
  gLog = {};
  printDocument(setup(), {page(), page()}, 0);
  const std::vector<std::string> calls = gLog.calls;
  EXPECT_EQ(calls.front(), "create_printer");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("start_page")), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("send")), 4);
}

TEST_F(JobFlow, FilterGraphicsLinesAndCommandCallbacks) {
  ASSERT_TRUE(host->enable(setup(), &error)) << error;
  IPrintOemUni* plugin = host->plugin();
  RenderDevice probe{};
  probe.module = &module;
  DEVOBJ devobj{};
  devobj.dwSize = sizeof devobj;
  devobj.pdevOEM = &probe;
  INT result = 5;
  // Before a document the record's callbacks change nothing; 70/71 still set the band flag.
  EXPECT_EQ(plugin->CommandCallback(&devobj, 3002, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(plugin->CommandCallback(&devobj, 71, 0, nullptr, &result), S_OK);
  EXPECT_EQ(probe.bandFlag, 1);
  EXPECT_EQ(plugin->CommandCallback(&devobj, 258, 0, nullptr, &result), S_OK);
  EXPECT_EQ(probe.paperClass, 258u);
  EXPECT_EQ(plugin->CommandCallback(nullptr, 70, 0, nullptr, &result), S_OK) << "no device: nothing";

  // With a record: ids write its fields.
  IPC_Block record{};
  probe.record = &record;
  struct Case {
    DWORD id;
    DWORD IPC_Block::*field;
    DWORD want;
  };
  for (const Case& c : {Case{70, &IPC_Block::dwDocumentType, 0}, Case{71, &IPC_Block::dwDocumentType, 1},
                        Case{3000, &IPC_Block::dwMediaSource, 1}, Case{3003, &IPC_Block::dwMediaSource, 4}}) {
    record.*c.field = 99;
    plugin->CommandCallback(&devobj, c.id, 0, nullptr, &result);
    EXPECT_EQ(record.*c.field, c.want) << c.id;
  }
  plugin->CommandCallback(&devobj, 259, 0, nullptr, &result);
  EXPECT_EQ(record.bBorderless, 1);

  // FilterGraphics: blank bytes by format; lines past the limit are dropped.
  SURFOBJ surface{};
  surface.iBitmapFormat = BMF_1BPP;
  probe.surface = &surface;
  probe.lineLimit = 2;
  BYTE zeros[3] = {};
  BYTE whites[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(plugin->FilterGraphics(&devobj, zeros, 3), S_FALSE) << "0x00 is blank at 1 bit";
  EXPECT_EQ(plugin->FilterGraphics(&devobj, whites, 3), S_OK) << "a non-blank line of another format";
  EXPECT_EQ(record.dwBandY, 2u);
  EXPECT_EQ(plugin->FilterGraphics(&devobj, whites, 3), S_OK);
  EXPECT_EQ(record.dwBandY, 2u) << "past the limit: dropped without advancing";
  EXPECT_TRUE(gLog.lines.empty());
  probe.record = nullptr;
  EXPECT_EQ(plugin->FilterGraphics(&devobj, whites, 3), S_FALSE) << "no job record: nothing to pass on";
}

TEST_F(JobFlow, InkTotalsSaturateInsteadOfWrapping) {
  LONG levels[drv::kMaxInkLevels] = {};
  levels[0] = 0x7FFFFFF0;  // LevelK nearly full
  levels[3] = -5;          // a damaged total reads as empty
  ASSERT_TRUE(drv::WriteInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels));
  printDocument(setup(), {page()});
  ASSERT_TRUE(drv::ReadInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels));
  EXPECT_EQ(levels[0], 0x7FFFFFFF);
  EXPECT_EQ(levels[3], 5);
}

DWORD gManualAnswer = 0;
DWORD manualDialog(LPWSTR, HANDLE) { return gManualAnswer; }

TEST_F(JobFlow, RefusedStartsDeleteOrKeepTheJob) {
  // Manual feed answered 2: the job goes, DrvStartDoc fails.
  module.ui.popupManualDialog = &manualDialog;
  gManualAnswer = 2;
  DeviceSetup manual = setup();
  reinterpret_cast<DEVMODEW*>(manual.devmode.data())->dmDefaultSource = 4;
  ASSERT_TRUE(host->enable(manual, &error)) << error;
  EXPECT_FALSE(host->startDoc(u"manual", &error));
  EXPECT_TRUE(gLog.calls.empty());
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  DWORD needed = 0, returned = 0;
  EnumJobsW(printer, 0, 1, 2, nullptr, 0, &needed, &returned);
  EXPECT_EQ(needed, 0u) << "no job is left";
  gManualAnswer = 1;
  EXPECT_TRUE(host->startDoc(u"manual", &error)) << error;
  host->disable();
  gLog = {};

  // A bidirectional local printer whose communication the user cancelled:
  // the flag is reset and the job deleted; a reported printer state: the
  // flag is reset and the job kept.
  const std::u16string bidiName = u"QV kd bidi";
  sp::PrinterSpec p;
  p.name = bidiName;
  p.port = u"USB001";
  p.driver = u"QV kd Series";
  p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(p));
  DeviceSetup bidi = setup();
  bidi.printer = bidiName;
  ASSERT_TRUE(drv::WritePrinterValue(bidiName.c_str(), nullptr, u"CommNotAvailCanceled", 1));
  ASSERT_TRUE(host->enable(bidi, &error)) << error;
  EXPECT_FALSE(host->startDoc(u"cancelled", &error));
  DWORD value = 7;
  EXPECT_TRUE(drv::ReadPrinterValue(bidiName.c_str(), nullptr, u"CommNotAvailCanceled", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(drv::WritePrinterValue(bidiName.c_str(), nullptr, u"PrinterState", 1));
  const std::optional<DWORD> kept = sp::addJob(bidiName, {});
  EXPECT_FALSE(host->startDoc(u"busy", &error));
  EXPECT_TRUE(drv::ReadPrinterValue(bidiName.c_str(), nullptr, u"PrinterState", &value));
  EXPECT_EQ(value, 0u);
  HANDLE bidiPrinter = nullptr;
  std::u16string b = bidiName;
  ASSERT_TRUE(OpenPrinterW(b.data(), &bidiPrinter, nullptr));
  EnumJobsW(bidiPrinter, 0, 10, 2, nullptr, 0, &needed, &returned);
  EXPECT_GT(needed, 0u) << "jobs stay";
  EXPECT_TRUE(kept.has_value());
  ClosePrinter(bidiPrinter);
  ClosePrinter(printer);
  EXPECT_TRUE(gLog.calls.empty()) << "no core printer for a refused start";
}

TEST(QualityMap, BothFamiliesByDpiAndPrivateSettings) {
  struct Case {
    ModelId model;
    SHORT dpi;
    DWORD useItem, quality, printQuality;
    DWORD want;
  };
  const Case cases[] = {
      {ModelId::kd, -4, 0, 0, 0, 4},  {ModelId::kd, -3, 0, 0, 0, 2},  {ModelId::kd, -2, 0, 0, 0, 1},
      {ModelId::kd, -9, 0, 0, 0, 2},  {ModelId::kd, 300, 0, 0, 0, 1}, {ModelId::kd, 1200, 0, 0, 0, 4},
      {ModelId::kd, 600, 0, 0, 1, 3}, {ModelId::kd, 600, 0, 0, 0, 4}, {ModelId::kd, 600, 1, 0, 0, 4},
      {ModelId::kd, 600, 1, 1, 0, 2}, {ModelId::rh, 600, 1, 0, 0, 3}, {ModelId::rn, 600, 1, 0, 0, 4},
      {ModelId::rj, 600, 0, 0, 1, 3}, {ModelId::rn, 600, 0, 0, 1, 3}, {ModelId::rn, 600, 0, 0, 0, 4},
      {ModelId::rh, 600, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    RenderModule m;
    m.model = &qv::model(c.model);
    m.rules = renderRules(*m.model);
    m.ui.isFeatureSupported = m.rules.featureSwitches ? &featureSupported : nullptr;
    DEVMODEW pub{};
    pub.dmPrintQuality = c.dpi;
    drv::PrivateDevmode priv = drv::privateDevmodeDefaults();
    priv.dwUseQualityItem = c.useItem;
    priv.dwQuality = c.quality;
    priv.dwPrintQuality = c.printQuality;
    DEVOBJ devobj{};
    devobj.pPublicDM = &pub;
    devobj.pOEMDM = &priv;
    EXPECT_EQ(mapPrintQuality(m, &devobj), c.want)
        << qv::model(c.model).prefix << " " << c.dpi << " " << c.useItem << c.quality << c.printQuality;
  }
}

TEST_F(JobFlow, InkSlotsFollowTheCartridgeKinds) {
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  DEVOBJ devobj{};
  devobj.hPrinter = printer;
  const DWORD usage[6] = {1, 2, 3, 4, 5, 6};  // C, M, Y, K, photo M, photo C
  struct Case {
    ModelId model;
    DWORD left, right, inkset;
    std::vector<LONG> want;
  };
  const Case cases[] = {
      // High-yield black with a plain colour cartridge.
      {ModelId::kd, drv::kCartBlackHigh, drv::kCartColour, 2, {0, 4, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Photo with colour: the photo totals take K and the light inks.
      {ModelId::kf, drv::kCartPhoto, drv::kCartColour, 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 6, 5, 0, 0, 0}},
      {ModelId::kd, drv::kCartBlack0, drv::kCartColour0, 2, {0, 0, 4, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0}},
      {ModelId::kd, drv::kCartBlack, drv::kCartNone, 0, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Family B keeps eleven totals.
      {ModelId::rj, drv::kCartBlackHigh, drv::kCartColourHigh, 2, {0, 4, 0, 1, 0, 2, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RenderModule m;
    m.model = &qv::model(c.model);
    RenderDevice d{};
    d.module = &m;
    d.leftCartridge = c.left;
    d.rightCartridge = c.right;
    const drv::CartridgeRules& rules = drv::cartridgeRulesFor(*m.model);
    LONG zero[drv::kMaxInkLevels] = {};
    ASSERT_TRUE(drv::WriteInkLevels(rules, kPrinter, nullptr, zero));
    ASSERT_TRUE(addPageInkUsage(&devobj, d, c.inkset, usage));
    LONG levels[drv::kMaxInkLevels] = {};
    ASSERT_TRUE(drv::ReadInkLevels(rules, kPrinter, nullptr, levels));
    EXPECT_EQ(std::vector<LONG>(levels, levels + c.want.size()), c.want) << c.left << "/" << c.right;
  }
  RenderModule m;
  m.model = &qv::model(ModelId::kd);
  RenderDevice d{};
  d.module = &m;
  EXPECT_FALSE(addPageInkUsage(&devobj, d, 4, usage)) << "an unknown ink set writes nothing";
  ClosePrinter(printer);
}

// Two processes ending pages on one printer at once: every page's ink is
// counted, none lost between one's reading of the totals and its writing.
TEST_F(JobFlow, PagesEndedByTwoProcessesAtOnceAreAllCounted) {
  constexpr int kPages = 40;
  LONG zero[drv::kMaxInkLevels] = {};
  ASSERT_TRUE(drv::WriteInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, zero));
  auto endPages = [] {
    HANDLE printer = nullptr;
    std::u16string name = kPrinter;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return false;
    DEVOBJ devobj{};
    devobj.hPrinter = printer;
    RenderModule m;
    m.model = &qv::model(ModelId::kd);
    RenderDevice d{};
    d.module = &m;
    d.leftCartridge = drv::kCartBlack;
    d.rightCartridge = drv::kCartNone;
    const DWORD usage[6] = {0, 0, 0, 1, 0, 0};  // one drop of black a page
    bool ok = true;
    for (int i = 0; i < kPages; ++i) ok = addPageInkUsage(&devobj, d, 0, usage) && ok;
    ClosePrinter(printer);
    return ok;
  };
  const pid_t child = ::fork();
  if (child == 0) ::_exit(endPages() ? 0 : 1);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(endPages());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  LONG levels[drv::kMaxInkLevels] = {};
  ASSERT_TRUE(drv::ReadInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels));
  EXPECT_EQ(levels[0], 2 * kPages);
}

// An open cover whose dialog cannot be shown (-1) after a Retry asks nobody:
// the document goes on instead of looping without a user.
TEST_F(JobFlow, CoverDialogThatCannotBeShownLetsTheDocumentGoOn) {
  ASSERT_TRUE(sp::addPort(u"USB002"));
  sp::PrinterSpec p;
  p.name = u"QV kd bidi";
  p.port = u"USB002";
  p.driver = u"QV kd Series";
  p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(p));
  ASSERT_TRUE(drv::WriteCartridgeTypes(p.name.c_str(), nullptr, drv::kCartBlack, drv::kCartColour));
  static int shown = 0;
  shown = 0;
  module.ui.coverOpenDialog = [](HWND, LPCWSTR) -> INT {
    return ++shown == 1 ? IDOK : -1;
  };
  // A status reply (A5, length, class 40, command E0, 81 00 FF, two fields:
  // 17 = 4, the cover open; 20 = 0, no host values wanted), then the printer's status asked alone after
  // each dialog, still open, then the document's start request.
  using drv::testing::pipeReply;
  constexpr DWORD kOkData = 1006;
  drv::testing::ScriptedPipeServer server(
      u"USB002", {pipeReply(kOkData, {0xA5, 0x00, 0x0F, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04,
                                      0x00, 0x14, 0x01, 0x00}),
                  pipeReply(kOkData, {0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04}),
                  pipeReply(kOkData, {0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04}),
                  pipeReply(kOkData)});
  ASSERT_TRUE(server.listening());
  DeviceSetup s = setup();
  s.printer = p.name;
  host->disable();
  ASSERT_TRUE(host->enable(s, &error)) << error;
  EXPECT_TRUE(host->startDoc(u"doc", &error)) << error;
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(host->endDoc(&error)) << error;
}

TEST_F(JobFlow, PhotoAndColourAlignmentBytes) {
  ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, drv::kCartPhoto, drv::kCartColour));
  const DWORD align[] = {9, 8, 7, 6};
  for (int i = 0; i < 4; ++i) {
    const std::u16string name = u"AlignCMYKcm_" + std::u16string(1, char16_t(u'0' + i));
    ASSERT_TRUE(drv::WritePrinterBinary(kPrinter, nullptr, name.c_str(), align[i]));
  }
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  DEVOBJ devobj{};
  devobj.hPrinter = printer;
  RenderDevice d{};
  d.module = &module;
  std::vector<BYTE> alignment(kAlignmentValueCount, 0);
  ASSERT_TRUE(buildAlignmentValues(&devobj, d, alignment.data()));
  EXPECT_EQ(alignment, (std::vector<BYTE>{9, 8, 6, 7, 6, 7, 0}));
  EXPECT_EQ(mapInkset(module, d.leftCartridge, d.rightCartridge), 3u);
  ClosePrinter(printer);
}

BOOL noBidiFeature(DWORD feature) { return feature == 5; }

TEST_F(JobFlow, WithoutTheBidiFeatureTheEjectBufferComesFirst) {
  module.ui.isFeatureSupported = &noBidiFeature;
  printDocument(setup(), {page()});
  const std::vector<uint8_t> bytes = spool();
  const std::vector<uint8_t> endPacket{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
  ASSERT_EQ(bytes.size(), 17u + 65536u + endPacket.size());
  EXPECT_TRUE(std::equal(endPacket.begin(), endPacket.end(), bytes.end() - 9));
  EXPECT_EQ(bytes[bytes.size() - 10], 0x83) << "the eject command ends the buffer before the packet";
}

TEST_F(JobFlow, RemotePrinterHasNoAlignmentAndPrintsBlack) {
  sp::PrinterSpec p;
  p.name = u"QV kd remote";
  p.port = u"USB001";
  p.driver = u"QV kd Series";
  p.serverName = u"\\\\office";  // a connection to another computer's printer
  ASSERT_TRUE(sp::addPrinter(p));
  HANDLE printer = nullptr;
  std::u16string name = p.name;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr)) << GetLastError();
  ASSERT_TRUE(drv::IsRemotePrinter(nullptr, printer));
  DEVOBJ devobj{};
  devobj.hPrinter = printer;
  RenderDevice d{};
  d.module = &module;
  d.leftCartridge = drv::kCartBlack;
  d.rightCartridge = drv::kCartColour;
  std::vector<BYTE> alignment(kAlignmentValueCount, 0);
  ASSERT_TRUE(buildAlignmentValues(&devobj, d, alignment.data()));
  EXPECT_EQ(alignment, std::vector<BYTE>(kAlignmentValueCount, 0));
  EXPECT_EQ(d.leftCartridge, 0u);
  EXPECT_EQ(d.rightCartridge, 0u);
  EXPECT_EQ(mapInkset(module, d.leftCartridge, d.rightCartridge), 0u);
  ClosePrinter(printer);
}

TEST_F(JobFlow, MarginsAndPageLengthFollowTheOrientation) {
  // Geometry as the application sees the page; the page() fixture is 2 x 4
  // with rows 0 and 3 coloured.
  struct Case {
    const char* name;
    SHORT orientation;
    SIZEL physical;
    POINTL offset;
    DWORD top, left, bottom, right;
    std::vector<DWORD> lineY;
    std::vector<uint8_t> firstLine;
  };
  const std::vector<uint8_t> row0{1, 2, 3, 4, 5, 6};
  // Turned onto the sheet: column 0 read bottom up.
  const std::vector<uint8_t> column0{7, 7, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  const Case cases[] = {
      {"portrait", 1, {100, 8}, {3, 2}, 2, 3, 4, 100, {0, 3}, row0},
      // The sheet's top is the page's left, its left the page's bottom.
      {"landscape", 2, {100, 8}, {3, 2}, 3, 2, 2, 8, {0, 1}, column0},
      // The page length is the physical height upright and the width
      // turned: lines past it are dropped.
      {"portrait short page", 1, {100, 3}, {3, 0}, 0, 3, 4, 100, {0}, row0},
      {"landscape narrow page", 2, {1, 100}, {0, 90}, 0, 6, 2, 100, {0}, column0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLog = {};
    DeviceSetup s = setup(1, c.orientation);
    s.physical = c.physical;
    s.offset = c.offset;
    printDocument(s, {page()});
    ASSERT_EQ(gLog.pageStarts.size(), 1u);
    const IPC_Block& b = gLog.pageStarts[0];
    EXPECT_EQ(b.dwTopMargin, c.top);
    EXPECT_EQ(b.dwLeftMargin, c.left);
    EXPECT_EQ(b.dwBottomMargin, c.bottom);
    EXPECT_EQ(b.dwRightMargin, c.right);
    EXPECT_EQ(gLog.lineY, c.lineY);
    ASSERT_FALSE(gLog.lines.empty());
    EXPECT_EQ(gLog.lines[0], c.firstLine);
  }
}

TEST_F(JobFlow, MonochromeDevmodeByFamily) {
  struct Case {
    ModelId model;
    DWORD left, right;
    SHORT color;  // dmColor: 1 monochrome, 2 colour
    DWORD inkset;
  };
  const Case cases[] = {
      {ModelId::kd, drv::kCartBlack, drv::kCartColour, 2, 2},
      {ModelId::kd, drv::kCartBlack, drv::kCartColour, 1, 0},
      // Family A turns only the four-ink set black; photo stays photo.
      {ModelId::kf, drv::kCartPhoto, drv::kCartColour, 1, 3},
      {ModelId::kd, drv::kCartNone, drv::kCartColour, 1, 1},
      // Family B prints black for any monochrome document.
      {ModelId::rj, drv::kCartBlackHigh, drv::kCartColourHigh, 2, 2},
      {ModelId::rj, drv::kCartBlackHigh, drv::kCartColourHigh, 1, 0},
      {ModelId::rj, drv::kCartNone, drv::kCartColourHigh, 1, 0},
  };
  // The alignment values each pair's documents read.
  for (const std::u16string series : {u"AlignCMY_", u"AlignCMYKcm_"}) {
    for (int i = 0; i < 4; ++i) {
      const std::u16string name = series + std::u16string(1, char16_t(u'0' + i));
      ASSERT_TRUE(drv::WritePrinterBinary(kPrinter, nullptr, name.c_str(), 7));
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(qv::model(c.model).prefix) + " " + std::to_string(c.left) + "/" +
                 std::to_string(c.right) + " dmColor " + std::to_string(c.color));
    attachModel(c.model);
    gLog = {};
    ASSERT_TRUE(drv::WriteCartridgeTypes(kPrinter, nullptr, c.left, c.right));
    DeviceSetup s = setup();
    reinterpret_cast<DEVMODEW*>(s.devmode.data())->dmColor = c.color;
    printDocument(s, {page()});
    ASSERT_EQ(gLog.pageStarts.size(), 1u);
    EXPECT_EQ(gLog.pageStarts[0].dwInkset, c.inkset);
  }
}

// rh asks the printer for its tray once per module and for the paper type
// the printer sensed, on a printer that talks back.
TEST_F(JobFlow, RhSensesTrayAndPaperType) {
  const std::u16string name = u"QV rh";
  sp::PrinterSpec p;
  p.name = name;
  p.port = u"USB001";
  p.driver = u"QV rh Series";
  p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_TRUE(sp::addPrinter(p));
  ASSERT_TRUE(drv::WriteCartridgeTypes(name.c_str(), nullptr, drv::kCartBlack, drv::kCartColour));
  struct Case {
    const char* name;
    DWORD jobBidi;
    SHORT source;  // dmDefaultSource
    DWORD media;   // dmMediaType
    DWORD inputTray, mediaSensed;
    DWORD wantSource, wantMedia, wantQuality;
  };
  const Case cases[] = {
      // Tray 1 reported: the sensed paper type, glossy raising normal quality.
      {"sensed glossy in tray 1", 1, 0, 257, 1, 2, 3, 3, 3},
      {"sensed coated in tray 1", 1, 0, 257, 1, 1, 3, 2, 3},
      // Tray 2: the source follows, the paper type is not sensed there.
      {"tray 2", 1, 0, 257, 2, 2, 4, 1, 2},
      // The document names the tray: nothing is read.
      {"upper tray chosen", 1, 1, 3, 2, 2, 3, 3, 3},
      // Not usable both ways (JobBidi 0): the devmode's media as mapped.
      {"one way", 0, 0, 257, 1, 2, 3, 1, 2},
      {"one way glossy", 0, 0, 3, 1, 2, 3, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    attachModel(ModelId::rh);
    gLog = {};
    ASSERT_TRUE(drv::WritePrinterBinary(name.c_str(), nullptr, u"JobBidi", c.jobBidi));
    ASSERT_TRUE(drv::WritePrinterValue(name.c_str(), nullptr, u"InputTray", c.inputTray));
    ASSERT_TRUE(drv::WritePrinterValue(name.c_str(), nullptr, u"MediaSensed", c.mediaSensed));
    DeviceSetup s = setup(c.media);
    s.printer = name;
    reinterpret_cast<DEVMODEW*>(s.devmode.data())->dmDefaultSource = c.source;
    printDocument(s, {page(), page()});
    ASSERT_EQ(gLog.pageStarts.size(), 2u);
    for (const IPC_Block& b : gLog.pageStarts) {
      EXPECT_EQ(b.dwMediaSource, c.wantSource);
      EXPECT_EQ(b.dwMediaType, c.wantMedia);
      EXPECT_EQ(b.dwQuality, c.wantQuality);
    }
  }

  // The tray is asked once for the module's life: a later change is not seen.
  attachModel(ModelId::rh);
  ASSERT_TRUE(drv::WritePrinterBinary(name.c_str(), nullptr, u"JobBidi", 1));
  ASSERT_TRUE(drv::WritePrinterValue(name.c_str(), nullptr, u"InputTray", 1));
  DeviceSetup s = setup(257);
  s.printer = name;
  printDocument(s, {page()});
  ASSERT_TRUE(drv::WritePrinterValue(name.c_str(), nullptr, u"InputTray", 2));
  gLog = {};
  printDocument(s, {page()});
  ASSERT_EQ(gLog.pageStarts.size(), 1u);
  EXPECT_EQ(gLog.pageStarts[0].dwMediaSource, 3u);
  EXPECT_EQ(gLog.pageStarts[0].dwMediaType, 3u) << "tray 1 still: the sensed glossy paper";
}

TEST_F(JobFlow, DisablingAnOpenDocumentEndsTheCoreJobWithoutInkBookkeeping) {
  ASSERT_TRUE(host->enable(setup(), &error)) << error;
  ASSERT_TRUE(host->startDoc(u"left open", &error)) << error;
  ASSERT_TRUE(host->printPage(page(), &error)) << error;
  gLog.calls.clear();
  host->disable();
  EXPECT_EQ(gLog.calls, (std::vector<std::string>{"end_page", "end_job", "destroy_printer"}));
  LONG levels[drv::kMaxInkLevels] = {};
  ASSERT_TRUE(drv::ReadInkLevels(drv::cartridgeRulesFamilyA(), kPrinter, nullptr, levels));
  EXPECT_TRUE(std::all_of(std::begin(levels), std::end(levels), [](LONG v) { return v == 0; }))
      << "the open page's ink is not booked";

  // After a document that ended, disabling frees only the device.
  printDocument(setup(), {page()});
  gLog.calls.clear();
  host->disable();
  EXPECT_TRUE(gLog.calls.empty());
}

TEST(AlignmentMatch, WritesEachCombinationsBytes) {
  const LONG values[6] = {0x109, 8, 7, 6, 5, 4};
  struct Case {
    DWORD combination;
    std::vector<uint8_t> want;
  };
  for (const Case& c : {Case{1, {0xEE, 0xEE, 9, 0xEE, 9, 0xEE, 0xEE}}, Case{2, {9, 8, 4, 5, 7, 6, 0xEE}},
                        Case{3, {9, 8, 0xEE, 0xEE, 6, 7, 0xEE}}, Case{0, {0xEE, 0xEE, 0xEE, 9, 0xEE, 9, 0xEE}},
                        Case{7, {0xEE, 0xEE, 0xEE, 9, 0xEE, 9, 0xEE}}}) {
    std::vector<uint8_t> record(7, 0xEE);
    alignmentMatch(c.combination, record.data(), values);
    EXPECT_EQ(record, c.want) << c.combination;
  }
}

}  // namespace
}  // namespace qv::render
