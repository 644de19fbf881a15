#include "modes/print_mode_config_a.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "masks/mask_factory.h"
#include "models/nozzle_tables_a.h"
#include "platform/heap.h"
#include "platform/testing/switches.h"

namespace qv::formatter::print_mode_a_test {
namespace {

struct ConfigDeleter {
  void operator()(PrintModeConfig* c) const { DeletePrintModeConfig(c); }
};
using ConfigPtr = std::unique_ptr<PrintModeConfigA, ConfigDeleter>;

ConfigPtr newConfig(uint8_t printerId = 0, uint8_t vertical = 7) {
  auto* c = static_cast<PrintModeConfigA*>(NewPrintModeConfig(model(ModelId::kd)));
  if (c) {
    c->SetPrinterId(printerId);
    c->SetVerticalAdjustment(vertical);
  }
  return ConfigPtr(c);
}

struct Page {
  int32_t media = 0, resolution = 1, document = 0, mode = kModeCmyk;
  uint32_t lines = 6600;
  uint16_t lineBytes = 600;
  uint8_t borderless = 0;
};

bool setup(PrintModeConfigA& c, const Page& p) {
  return c.SetupPage(p.media, p.resolution, p.document, p.mode, p.lines, p.lineBytes, p.borderless, 0, 0);
}

PenDescriptor* pen(const PrintModeConfig& c, int i) {
  PenDescriptor* pens[2] = {};
  c.GetPens(pens);
  return pens[i];
}

std::vector<int> takeSteps(PrintModeConfig& c, int n, uint32_t line = 1000) {
  std::vector<int> steps;
  for (int i = 0; i < n; ++i) steps.push_back(c.TakeStep(line));
  return steps;
}

std::vector<int> passPens(PrintModeConfig& c, int n) {
  std::vector<int> pens;
  for (int i = 0; i < n; ++i) {
    pens.push_back(c.GetPassPen());
    c.NextPass();
  }
  return pens;
}

TEST(PrintModeConfigA, EveryModelGetsAConfiguration) {
  for (ModelId m : {ModelId::kd, ModelId::rh, ModelId::rj, ModelId::rn, ModelId::rt}) {
    PrintModeConfig* c = NewPrintModeConfig(model(m));
    EXPECT_NE(c, nullptr);
    DeletePrintModeConfig(c);
  }
  ConfigPtr kf(static_cast<PrintModeConfigA*>(NewPrintModeConfig(model(ModelId::kf))));
  EXPECT_TRUE(kf);
}

TEST(PrintModeConfigA, StepsAndPassCycles) {
  struct Case {
    const char* name;
    uint8_t printerId;
    Page page;
    std::vector<int> steps;
    std::vector<int> passes;
    int swathHeight;
    uint8_t singlePass;
    int lookahead = 0;  // PrepareNextSwath before the first line; 0: steps[0]
  };
  const int C = kPenColour, K = kPenBlack, P = kPenPhoto;
  const Case cases[] = {
      {"1200 CMYK", 0, {0, kRes1200, 0, kModeCmyk}, {29, 35, 29, 35, 29}, {C, C, C, K, C, C, C, K}, 64, 0},
      {"1200 CMYK printer 1", 1, {0, kRes1200, 0, kModeCmyk}, {31, 33, 31}, {C, C, C, K, C}, 64, 0},
      {"1200 CMYK printer 2", 2, {0, kRes1200, 0, kModeCmyk}, {29, 35}, {C, C, C, K}, 64, 0},
      {"1200 black", 0, {0, kRes1200, 0, kModeBlack}, {93, 99, 93}, {K, K}, 192, 0},
      {"2400 six colour printer 1", 1, {0, kRes2400, 0, kModeSixColour}, {15, 17}, {C, P, C, P}, 32, 0},
      {"4800 CMY printer 1", 1, {0, kRes4800, 0, kModeCmy}, {7, 9, 7}, {C, C}, 16, 0},
      {"300 CMYK", 0, {0, kRes300, 0, kModeCmyk}, {64, 64}, {C, K, C, K}, 64, 1},
      {"300 unknown code", 0, {0, kRes300, 0, 17}, {208}, {K, K}, 208, 1},
      {"unknown resolution as 300", 0, {0, 7, 0, kModeCmy}, {64, 64}, {C}, 64, 1},
      {"600 black photo", 0, {0, kRes600, kDocumentPhoto, kModeBlack}, {68, 68, 68}, {K}, 68, 0},
      {"600 black photo printer 1", 1, {0, kRes600, kDocumentPhoto, kModeBlack}, {68, 68}, {K}, 68, 0},
      {"600 black photo printer 2", 2, {0, kRes600, kDocumentPhoto, kModeBlack}, {208, 208}, {K}, 208, 1},
      {"600 black photo borderless", 0, {0, kRes600, kDocumentPhoto, kModeBlack, 6600, 600, 1}, {64}, {K}, 64, 0, 10},
      {"600 black photo printer 2 borderless",
       2,
       {0, kRes600, kDocumentPhoto, kModeBlack, 6600, 600, 1},
       {64},
       {K},
       64,
       1,
       10},
      {"600 black text borderless", 0, {0, kRes600, 0, kModeBlack, 6600, 600, 1}, {192}, {K}, 192, 1, 32},
      {"600 six colour two-bit", 0, {0, kRes600, 0, kModeSixColour2Bit}, {32, 32}, {C, P, C}, 32, 0},
      {"600 media six colour two-bit", 0, {2, kRes600, 0, kModeSixColour2Bit}, {20, 20}, {C, P}, 20, 0},
      {"600 media black", 0, {3, kRes600, 0, kModeBlack}, {68}, {K}, 68, 0},
      {"600 CMYK text", 0, {0, kRes600, 0, kModeCmyk}, {64}, {C, K}, 64, 1},
      {"special 1200 six colour", 1, {2, kResSpecial1200, 0, kModeSixColour}, {31, 33, 31}, {C, C, C}, 64, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig(c.printerId);
    ASSERT_TRUE(setup(*config, c.page));
    EXPECT_EQ(config->PrepareNextSwath(kBeforeFirstLine), c.lookahead ? c.lookahead : c.steps[0])
        << "the step after the first swath";
    EXPECT_EQ(takeSteps(*config, int(c.steps.size())), c.steps);
    EXPECT_EQ(passPens(*config, int(c.passes.size())), c.passes);
    EXPECT_EQ(config->GetSwathStep(), c.swathHeight);
    EXPECT_EQ(config->IsSinglePass(), c.singlePass);
  }
}

TEST(PrintModeConfigA, PrepareNextSwathLooksAheadWithoutAdvancing) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes1200, 0, kModeCmyk}));
  EXPECT_EQ(c->PrepareNextSwath(1000), 29);
  EXPECT_EQ(c->PrepareNextSwath(1000), 29);
  EXPECT_EQ(c->TakeStep(1000), 29);
  EXPECT_EQ(c->PrepareNextSwath(1000), 35);
  EXPECT_EQ(c->TakeStep(1000), 35);
}

TEST(PrintModeConfigA, NextPassReturnsTheIndexBeforeTheWrap) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes1200, 0, kModeCmyk}));
  EXPECT_EQ(c->NextPass(), 1);
  EXPECT_EQ(c->NextPass(), 2);
  EXPECT_EQ(c->NextPass(), 3);
  EXPECT_EQ(c->NextPass(), 4);
  EXPECT_EQ(c->GetPassPen(), kPenColour) << "wrapped to the start of C, C, C, K";
}

// Before the first page set-up there is no step or pass cycle: the calls
// answer 0 instead of dividing by the empty cycle's length.
TEST(PrintModeConfigA, CyclesBeforeTheFirstPage) {
  ConfigPtr c = newConfig();
  EXPECT_EQ(c->TakeStep(0), 0);
  EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 0);
  EXPECT_EQ(c->NextPass(), 0);
  EXPECT_EQ(c->GetPassPen(), kPenColour);
  EXPECT_EQ(c->GetShiftTableLength(kPenBlack), 0);
  PenDescriptor* pens[2] = {reinterpret_cast<PenDescriptor*>(1), reinterpret_cast<PenDescriptor*>(1)};
  c->GetPens(pens);
  EXPECT_EQ(pens[0], nullptr);
  EXPECT_EQ(pens[1], nullptr);
}

TEST(PrintModeConfigA, MasksOfTheModes) {
  struct Case {
    const char* name;
    uint8_t printerId;
    Page page;
    int penKind;
    uint16_t group;
    std::vector<uint8_t> pattern;  // empty: no mask
  };
  const Case cases[] = {
      {"600 black photo: diagonal 3", 0, {0, kRes600, kDocumentPhoto, kModeBlack}, kPenBlack, 0, {0x92, 0x49, 0x24}},
      {"600 black photo printer 2: full", 2, {0, kRes600, kDocumentPhoto, kModeBlack}, kPenBlack, 0, {0xFF}},
      {"600 CMY photo: checker", 0, {0, kRes600, kDocumentPhoto, kModeCmy}, kPenColour, 2, {0x55, 0xAA}},
      {"600 CMYK photo black alternate", 0, {0, kRes600, kDocumentPhoto, kModeCmyk}, 99, 0, {0x55, 0xAA}},
      {"600 six colour photo: photo checker", 0, {0, kRes600, kDocumentPhoto, kModeSixColour}, kPenPhoto, 0,
       {0x55, 0xAA}},
      {"600 media 20: photo diagonal 3", 0, {1, kRes600, 0, kModeSixColour2Bit}, kPenPhoto, 0, {0x92, 0x49, 0x24}},
      {"1200: full", 0, {0, kRes1200, 0, kModeCmyk}, kPenColour, 1, {0xFF}},
      {"1200: no alternate black", 0, {0, kRes1200, 0, kModeCmyk}, 99, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig(c.printerId);
    ASSERT_TRUE(setup(*config, c.page));
    PassMask* m = config->GetMask(c.penKind, c.group);
    if (c.pattern.empty()) {
      EXPECT_EQ(m, nullptr);
      continue;
    }
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Period(), c.pattern.size());
    for (size_t i = 0; i < c.pattern.size(); ++i) EXPECT_EQ(m->Pattern()[i], c.pattern[i]);
  }
}

TEST(PrintModeConfigA, SecondPlaneMaskOfCode20OnMedia) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {2, kRes600, 0, kModeSixColour2Bit}));
  ASSERT_NE(c->GetSecondPlaneMask(), nullptr);
  EXPECT_EQ(c->GetSecondPlaneMask()->Pattern()[0], 0xB6) << "Dense3";
  EXPECT_EQ(c->GetMask(kPenColour, 0)->Period(), 3);
}

TEST(PrintModeConfigA, AltBlackMaskSwitch) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, kDocumentPhoto, kModeCmyk}));
  EXPECT_EQ(c->GetMask(kPenBlack, 0)->Period(), 3);
  c->UseAltBlackMask();
  EXPECT_EQ(c->GetMask(kPenBlack, 0)->Period(), 2);
  c->UseMainBlackMask();
  EXPECT_EQ(c->GetMask(kPenBlack, 0)->Period(), 3);
}

TEST(PrintModeConfigA, CreateMaskCodes) {
  ConfigPtr c = newConfig();
  const std::pair<uint16_t, uint8_t> codes[] = {{0, 0xFF},  {1, 0x55},  {2, 0x92}, {3, 0x88}, {6, 0x82},
                                                {7, 0xFF},  {8, 0xFF},  {9, 0xB6}, {10, 0x55}, {11, 0x92},
                                                {12, 0xFF}, {255, 0xFF}};
  for (auto [code, first] : codes) {
    PassMask* m = c->CreateMask(code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Pattern()[0], first) << code;
    DeletePassMask(m);
  }
}

TEST(PrintModeConfigA, GetNozzleCount) {
  struct Case {
    int32_t mode, resolution;
    uint8_t borderless;
    uint16_t black;
  };
  const Case cases[] = {
      {kModeBlack, kRes300, 0, 208},   {kModeBlack, kRes600, 0, 208},    {kModeBlack, kRes600, 1, 192},
      {kModeBlack, kRes1200, 0, 192},  {kModeCmy, kRes2400, 0, 192},     {kModeCmy2Bit, kRes4800, 0, 192},
      {kModeBlack, kResSpecial1200, 0, 208}, {kModeCmyk, kRes300, 0, 208}, {kModeCmyk, kRes600, 0, 192},
      {kModeCmyk2Bit, kRes1200, 1, 192}, {kModeSixColour, kRes300, 0, 208},
  };
  for (const Case& c : cases) {
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, {0, c.resolution, 0, c.mode, 6600, 600, c.borderless}));
    EXPECT_EQ(config->GetNozzleCount(c.resolution, kPenBlack), c.black) << c.mode << "/" << c.resolution;
    EXPECT_EQ(config->GetNozzleCount(c.resolution, kPenColour), 64);
    EXPECT_EQ(config->GetNozzleCount(c.resolution, kPenPhoto), 64);
  }
}

TEST(PrintModeConfigA, PensOfTheModes) {
  struct Case {
    const char* name;
    Page page;
    int secondKind;
    uint8_t colourEnabled, colourAlt, colourPlanes, secondEnabled, secondPlanes;
    uint16_t secondActive, secondColumnBytes;
    int32_t secondOffset;
  };
  const Case cases[] = {
      {"CMY", {0, kRes600, 0, kModeCmy}, kPenBlack, 1, 1, 3, 0, 0, 208, 26, 20},
      {"CMYK 600", {0, kRes600, 0, kModeCmyk}, kPenBlack, 1, 1, 3, 1, 1, 192, 24, 34},
      {"CMYK 300", {0, kRes300, 0, kModeCmyk}, kPenBlack, 1, 1, 3, 1, 1, 208, 26, 20},
      {"CMY two-bit", {0, kRes600, 0, kModeCmy2Bit}, kPenBlack, 1, 2, 6, 0, 0, 208, 26, 20},
      {"black", {0, kRes600, 0, kModeBlack}, kPenBlack, 0, 1, 0, 1, 1, 208, 26, 0},
      {"six colour", {0, kRes600, 0, kModeSixColour}, kPenPhoto, 1, 1, 3, 1, 3, 64, 24, 184},
      {"six colour two-bit", {0, kRes600, 0, kModeSixColour2Bit}, kPenPhoto, 1, 2, 6, 1, 3, 64, 24, 184},
      {"six colour at code 10", {2, kResSpecial1200, 0, kModeSixColour}, kPenPhoto, 1, 1, 3, 1, 0, 64, 24, 184},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig(1);
    ASSERT_TRUE(setup(*config, c.page));
    PenDescriptor* colour = pen(*config, 0);
    PenDescriptor* second = pen(*config, 1);
    ASSERT_TRUE(colour && second);
    EXPECT_EQ(colour->Kind(), kPenColour);
    EXPECT_EQ(colour->Enabled(), c.colourEnabled);
    EXPECT_EQ(colour->AltOffset(), c.colourAlt);
    EXPECT_EQ(colour->PlaneCount(), c.colourPlanes);
    EXPECT_EQ(colour->ColumnBytes(), 24);
    EXPECT_EQ(colour->ColoursPerColumn(), 3);
    EXPECT_EQ(second->Kind(), c.secondKind);
    EXPECT_EQ(second->Enabled(), c.secondEnabled);
    EXPECT_EQ(second->PlaneCount(), c.secondPlanes);
    EXPECT_EQ(second->ActiveNozzles(), c.secondActive);
    EXPECT_EQ(second->ColumnBytes(), c.secondColumnBytes);
    int32_t offsets[3] = {};
    second->GetColourOffsets(offsets);
    EXPECT_EQ(offsets[0], c.secondOffset);
    EXPECT_EQ(colour->Transposer(), second->Transposer());
    EXPECT_NE(colour->Transposer(), nullptr);
    EXPECT_EQ(colour->State(), 1);
    CarriageInfo carriage{};
    config->GetCarriageInfo(carriage);
    EXPECT_EQ(carriage.maxColumnBytes, c.secondKind == kPenPhoto ? 24 : 26);
  }
}

TEST(PrintModeConfigA, Code15AtResolution10PrintsWithTheColourPenAlone) {
  ConfigPtr c = newConfig(1);
  ASSERT_TRUE(setup(*c, {2, kResSpecial1200, 0, kModeSixColour}));
  EXPECT_EQ(pen(*c, 1)->PlaneCount(), 0);
  EXPECT_EQ(passPens(*c, 4), (std::vector<int>{kPenColour, kPenColour, kPenColour, kPenColour}));
  EXPECT_EQ(c->GetShiftTableLength(kPenColour), 4);
}

// Black alone at resolution code 10 passes the black pen: with the colour pass
// cycle alone its rows would never print.
TEST(PrintModeConfigA, BlackAtResolution10PassesTheBlackPen) {
  ConfigPtr c = newConfig(1);
  ASSERT_TRUE(setup(*c, {2, kResSpecial1200, 0, kModeBlack}));
  EXPECT_EQ(pen(*c, 1)->Enabled(), 1);
  EXPECT_EQ(pen(*c, 0)->Enabled(), 0);
  EXPECT_EQ(passPens(*c, 2), (std::vector<int>{kPenBlack, kPenBlack}));
  EXPECT_EQ(c->GetShiftTableLength(kPenBlack), 4) << "every ring of this resolution has two sub-rows";
}

TEST(PrintModeConfigA, ShiftTables) {
  struct Case {
    int32_t resolution;
    std::vector<uint8_t> table;
  };
  const Case cases[] = {
      {kRes300, {0}},
      {kRes600, {0}},
      {kRes1200, {0, 0, 1, 1}},
      {kRes2400, {0, 0, 1, 1, 2, 2, 3, 3}},
      {kRes4800, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
  };
  for (const Case& c : cases) {
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, {0, c.resolution, 0, kModeCmyk}));
    for (int kind : {kPenColour, kPenBlack}) {
      ASSERT_EQ(config->GetShiftTableLength(kind), c.table.size());
      EXPECT_EQ(std::vector<uint8_t>(config->GetShiftTable(kind), config->GetShiftTable(kind) + c.table.size()),
                c.table);
    }
  }
}

TEST(PrintModeConfigA, ResolutionInfo) {
  struct Case {
    int32_t resolution;
    ResolutionInfo want;
  };
  const uint16_t b = 600;
  const Case cases[] = {
      {kRes300, {300, 300, 300, 600, 300, 600, b, 4, 300, b, 0, 8, 1}},
      {kRes600, {600, 600, 600, 600, 600, 600, b, 4, 600, b, 0, 8, 1}},
      {kRes1200, {1200, 1200, 1200, 1200, 600, 600, b, 4, 600, b / 2, 0, 4, 2}},
      {kRes2400, {2400, 1200, 2400, 1200, 600, 600, b, 4, 600, b / 4, 0, 2, 4}},
      {kRes4800, {4800, 1200, 4800, 1200, 600, 600, b, 4, 600, b / 8, 0, 1, 8}},
      {kResSpecial1200, {1200, 1200, 600, 1200, 600, 600, b + 538, 4, 869, (b + 538) / 2, 0, 4, 2}},
      {3, {300, 300, 300, 600, 300, 600, b, 4, 300, b, 0, 8, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    ConfigPtr config = newConfig(1);
    ASSERT_TRUE(setup(*config, {2, c.resolution, 0, kModeSixColour, 1000, b}));
    ResolutionInfo r;
    r.spare = 0x1234;
    config->GetResolutionInfo(r);
    EXPECT_EQ(r.dotResolutionX, c.want.dotResolutionX);
    EXPECT_EQ(r.lineResolutionY, c.want.lineResolutionY);
    EXPECT_EQ(r.rasterResolutionX, c.want.rasterResolutionX);
    EXPECT_EQ(r.rowResolutionY, c.want.rowResolutionY);
    EXPECT_EQ(r.nozzleResolution, c.want.nozzleResolution);
    EXPECT_EQ(r.headBaseResolution, c.want.headBaseResolution);
    EXPECT_EQ(r.lineBytes, c.want.lineBytes);
    EXPECT_EQ(r.marginBytes, c.want.marginBytes);
    EXPECT_EQ(r.swathBytes, c.want.swathBytes);
    EXPECT_EQ(r.subRowBytes, c.want.subRowBytes);
    EXPECT_EQ(r.carriageUnitsPerDot, c.want.carriageUnitsPerDot);
    EXPECT_EQ(r.spare, 0x1234) << "left untouched";
    EXPECT_EQ(r.subRows, c.want.subRows);
    // The limit arrives in output lines; the planner counts rows, two to a
    // line at 300 dpi (and the unknown code 3 that prints as it).
    const bool twoRowsPerLine = c.resolution == kRes300 || c.resolution == 3;
    EXPECT_EQ(config->GetPageLines(), twoRowsPerLine ? 2000u : 1000u);
  }
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes600, 0, kModeCmyk, 0}));
  EXPECT_EQ(config->GetPageLines(), 0u) << "no limit stays no limit";
  CarriageInfo carriage{};
  config->GetCarriageInfo(carriage);
  EXPECT_EQ(carriage.paperUnitsPerInch, 1200);
  EXPECT_EQ(carriage.carriageUnitsPerInch, 4800);
  EXPECT_EQ(carriage.penCount, 2);
  EXPECT_EQ(carriage.dotCountDivisor, 1);
}

TEST(PrintModeConfigA, VerticalAdjustment) {
  struct Case {
    uint8_t v;
    int32_t resolution;
    uint16_t colour, second;
  };
  const Case cases[] = {
      {7, kRes600, 0, 0},   {14, kRes600, 0, 0},  {200, kRes600, 0, 0}, {0, kRes600, 7, 0},
      {0, kRes1200, 14, 0}, {0, kRes300, 6, 0},   {5, kRes300, 2, 0},   {8, kRes600, 0, 1},
      {13, kRes600, 0, 6},  {13, kRes1200, 0, 12}, {9, kRes300, 0, 2},  {10, kRes300, 0, 2},
  };
  for (const Case& c : cases) {
    ConfigPtr config = newConfig(0, c.v);
    ASSERT_TRUE(setup(*config, {0, c.resolution, 0, kModeCmyk}));
    EXPECT_EQ(pen(*config, 0)->VerticalOffset(), c.colour) << int(c.v) << " at " << c.resolution;
    EXPECT_EQ(pen(*config, 1)->VerticalOffset(), c.second) << int(c.v) << " at " << c.resolution;
  }
}

TEST(PrintModeConfigA, BorderlessTopEdgeWindows) {
  struct Case {
    const char* name;
    int32_t resolution, mode;
    std::vector<uint16_t> colourFirst, secondFirst;  // after each top-edge call, the first included
  };
  const Case cases[] = {
      {"600 black, edge step 10", kRes600, kModeBlack, {22, 12, 2, 0}, {150, 140, 130, 120}},
      {"1200 CMY, edge steps 15/17 halved", kRes1200, kModeCmy, {25, 17, 10, 2}, {153, 145, 138, 130}},
      {"600 six colour photo pen", kRes600, kModeSixColour, {16, 0}, {16, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, {0, c.resolution, kDocumentPhoto, c.mode, 6600, 600, 1}));
    PenDescriptor* colour = pen(*config, 0);
    PenDescriptor* second = pen(*config, 1);
    for (size_t i = 0; i < c.colourFirst.size(); ++i) {
      const uint32_t line = i == 0 ? kBeforeFirstLine : 100 * i;
      if (i > 0) config->TakeStep(line);
      config->PrepareNextSwath(line);
      EXPECT_EQ(colour->FirstNozzle(), c.colourFirst[i]) << i;
      EXPECT_EQ(colour->LastNozzle(), 63);
      EXPECT_EQ(second->FirstNozzle(), c.secondFirst[i]) << i;
      EXPECT_TRUE(config->IsEdgeStepping());
    }
    config->TakeStep(1000);
    config->PrepareNextSwath(1000);
    EXPECT_EQ(colour->FirstNozzle(), 0);
    EXPECT_EQ(colour->LastNozzle(), 63);
    EXPECT_EQ(second->FirstNozzle(), 0);
    EXPECT_EQ(second->LastNozzle(), config->GetNozzleCount(c.resolution, second->Kind()) - 1);
    EXPECT_FALSE(config->IsEdgeStepping());
  }
}

TEST(PrintModeConfigA, BorderlessTopEdgeUsesEdgeSteps) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes1200, 0, kModeCmy, 6600, 600, 1}));
  EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 15);
  EXPECT_EQ(takeSteps(*c, 3, 100), (std::vector<int>{15, 17, 15}));
  EXPECT_EQ(takeSteps(*c, 2, 1000), (std::vector<int>{35, 29}));
}

TEST(PrintModeConfigA, BorderlessBottomEdge) {
  ConfigPtr c = newConfig();
  // Page of 1000 lines: the bottom edge starts past (1000 − 192) rounded down to 32, row 800.
  ASSERT_TRUE(setup(*c, {0, kRes1200, 0, kModeCmy, 1000, 600, 1}));
  EXPECT_EQ(c->BottomEdgeThreshold(), 800);
  takeSteps(*c, 2, 700);  // middle of the page
  EXPECT_FALSE(c->IsEdgeStepping());
  EXPECT_EQ(c->TakeStep(801), 29) << "entering the edge keeps the table step";
  EXPECT_EQ(c->EdgeStateNow(), PrintModeConfigA::kEdgeBottomEntered);
  EXPECT_TRUE(c->IsEdgeStepping());
  EXPECT_EQ(c->PrepareNextSwath(830), 17) << "the next step is an edge step";
  EXPECT_EQ(c->EdgeStateNow(), PrintModeConfigA::kEdgeInsideBottom);
  EXPECT_EQ(c->TakeStep(830), 17);
  // Inside the edge the windows close towards their last 32 nozzles.
  PenDescriptor* colour = pen(*c, 0);
  EXPECT_EQ(c->PrepareNextSwath(850), 15);
  EXPECT_EQ(colour->FirstNozzle(), 7) << "by the edge step, halved at 1200 dpi";
  for (int i = 0; i < 5; ++i) c->PrepareNextSwath(850);
  EXPECT_EQ(colour->FirstNozzle(), 31);
}

TEST(PrintModeConfigA, BottomEdgeNeedsAPageLimit) {
  {
    ConfigPtr c = newConfig();
    ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmy, 0, 600, 1}));
    EXPECT_FALSE(c->HasBottomEdge());
    c->PrepareNextSwath(kBeforeFirstLine);
    for (uint32_t line : {600u, 100000u, 0xFFFFFFF0u}) {
      EXPECT_EQ(c->TakeStep(line), 64) << line;
      EXPECT_EQ(c->EdgeStateNow(), PrintModeConfigA::kEdgeNone);
    }
  }
  {
    // A page shorter than the edge is bottom edge from its first row on.
    ConfigPtr c = newConfig();
    ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmy, 100, 600, 1}));
    EXPECT_EQ(c->BottomEdgeThreshold(), -96);
    EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 32) << "before the first line is the top edge";
    EXPECT_EQ(c->TakeStep(0), 64);
    EXPECT_EQ(c->EdgeStateNow(), PrintModeConfigA::kEdgeBottomEntered);
  }
}

TEST(PrintModeConfigA, EdgesOnlyOnBorderlessPages) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmy, 1000, 600, 0}));
  EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 64);
  EXPECT_EQ(pen(*c, 0)->FirstNozzle(), 0);
  EXPECT_EQ(takeSteps(*c, 2, 990), (std::vector<int>{64, 64}));
  EXPECT_FALSE(c->IsEdgeStepping());
}

TEST(PrintModeConfigA, BorderlessCmykKeepsWholeWindows) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmyk, 6600, 600, 1}));
  EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 64);
  EXPECT_EQ(pen(*c, 0)->FirstNozzle(), 0);
  EXPECT_EQ(pen(*c, 1)->LastNozzle(), 191);
}

// Codes 12 and 14 keep whole windows at the top edge and announce the table
// steps there, yet take the edge steps: at 1200 dpi for printer id 0 the steps
// announced (29, 35) and taken (31, 33) differ, and the planner must not
// assemble a swath over rows that have not arrived.
TEST(PrintModeConfigA, BorderlessCmykTopEdgeTakesEdgeStepsItDidNotAnnounce) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes1200, 0, kModeCmyk, 6600, 600, 1}));
  EXPECT_EQ(c->PrepareNextSwath(kBeforeFirstLine), 29);
  EXPECT_FALSE(c->IsEdgeStepping());
  EXPECT_EQ(c->TakeStep(kBeforeFirstLine), 31);
  EXPECT_TRUE(c->IsEdgeStepping());
  EXPECT_EQ(c->PrepareNextSwath(30), 35);
  EXPECT_EQ(c->TakeStep(30), 33);
  EXPECT_EQ(pen(*c, 0)->FirstNozzle(), 0);
  EXPECT_EQ(pen(*c, 1)->FirstNozzle(), 0);
  // In the middle of the page the two agree again.
  EXPECT_EQ(c->PrepareNextSwath(1000), 29);
  EXPECT_EQ(c->TakeStep(1000), 29);
  EXPECT_FALSE(c->IsEdgeStepping());
}

TEST(PrintModeConfigA, Directions) {
  struct Case {
    const char* name;
    Page page;
    int kind;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"1200 colour alternates", {0, kRes1200, 0, kModeCmyk}, kPenColour, {1, 2, 1, 2}},
      {"1200 black fixed", {0, kRes1200, 0, kModeCmyk}, kPenBlack, {1, 1, 1}},
      {"600 colour fixed 2", {0, kRes600, 0, kModeCmyk}, kPenColour, {2, 2}},
      {"600 photo fixed 1", {0, kRes600, 0, kModeSixColour}, kPenPhoto, {1, 1}},
      {"300 photo alternates", {0, kRes300, 0, kModeSixColour}, kPenPhoto, {1, 2, 1}},
      {"borderless black fixed", {0, kRes300, 0, kModeCmyk, 6600, 600, 1}, kPenBlack, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, c.page));
    std::vector<int> got;
    for (size_t i = 0; i < c.want.size(); ++i) got.push_back(config->ChooseDirection(c.kind));
    EXPECT_EQ(got, c.want);
  }
}

TEST(PrintModeConfigA, StepOverrideAt300) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes300, 0, kModeCmyk}));
  EXPECT_FALSE(c->SetStepOverride(kPenBlack, 40));
  EXPECT_EQ(c->GetSwathStep(), 40);
  EXPECT_EQ(c->TakeStep(1000), 40);
  EXPECT_TRUE(c->SetStepOverride(kPenBlack, 0)) << "0 keeps the table step";
  EXPECT_EQ(c->TakeStep(1000), 64);
  EXPECT_FALSE(c->SetStepOverride(kPenBlack, 64));
  EXPECT_FALSE(c->SetStepOverride(kPenBlack, 40));
  // A new page forgets the override of the last one.
  ASSERT_TRUE(setup(*c, {0, kRes300, 0, kModeCmyk}));
  EXPECT_EQ(c->TakeStep(1000), 64);

  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmyk}));
  EXPECT_TRUE(c->SetStepOverride(kPenBlack, 40)) << "only 300 dpi overrides";
  EXPECT_EQ(c->TakeStep(1000), 64);
}

TEST(PrintModeConfigA, PlaneIndex) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmy2Bit}));
  PenDescriptor* colour = pen(*c, 0);
  EXPECT_EQ(c->GetPlaneIndex(*colour, 0, 2), 4);
  EXPECT_EQ(c->GetPlaneIndex(*colour, 1, 2), 4) << "state 1: no alternate plane";
  EXPECT_EQ(c->GetBitPlaneIndex(*colour, 1, 1, 2), 3);
  EXPECT_EQ(c->GetBitPlaneIndex(*colour, 1, 1, 1), 2);
  colour->SetState(2);
  EXPECT_EQ(c->GetPlaneIndex(*colour, 1, 2), 6);
}

TEST(PrintModeConfigA, SwathFoldOnlyForColourSwathsOfCode20) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeSixColour2Bit}));
  EXPECT_TRUE(c->FoldsSwathCounters(kPenColour));
  EXPECT_FALSE(c->FoldsSwathCounters(kPenPhoto));
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmyk2Bit}));
  EXPECT_TRUE(c->FoldsSwathCounters(kPenBlack));
  EXPECT_TRUE(c->FoldsSwathCounters(kPenColour));
}

TEST(PrintModeConfigA, PensAreRebuiltOnLaterPages) {
  ConfigPtr c = newConfig();
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeCmyk}));
  PenDescriptor* colour = pen(*c, 0);
  EXPECT_EQ(colour->PlaneRowOffset(0), 184 + 64 + 4);
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeSixColour}));
  EXPECT_EQ(pen(*c, 0), colour) << "the same pen, re-initialised";
  EXPECT_EQ(colour->PlaneRowOffset(0), 184 + 64);
  EXPECT_EQ(pen(*c, 1)->Kind(), kPenPhoto);
  ASSERT_TRUE(setup(*c, {0, kRes600, 0, kModeBlack}));
  EXPECT_EQ(pen(*c, 1)->Kind(), kPenBlack);
  EXPECT_EQ(pen(*c, 1)->ActiveNozzles(), 208);
}

// Every allocation of a page set-up failing in turn: the set-up reports it,
// the next set-up recovers, and deleting the configuration frees everything.
TEST(PrintModeConfigA, AllocationFailures) {
  namespace heap = qv::platform::heap;
  const SIZE_T before = heap::blocksInUse();
  unsigned failures = 0;
  for (unsigned k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    {
      ConfigPtr c = newConfig();
      ASSERT_TRUE(c);
      heap::failAllocation(k);
      const bool ok = setup(*c, {0, kRes600, kDocumentPhoto, kModeCmyk});
      heap::failAllocation(0);
      if (ok) {
        EXPECT_NE(c->GetMask(kPenColour, 0), nullptr);
        continue;
      }
      ++failures;
      EXPECT_TRUE(setup(*c, {0, kRes600, kDocumentPhoto, kModeCmyk}));
      EXPECT_NE(pen(*c, 1), nullptr);
    }
    EXPECT_EQ(heap::blocksInUse(), before);
  }
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, 12u);
}

}  // namespace
}  // namespace qv::formatter::print_mode_a_test
