#include "modes/print_mode_config_rh.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "models/nozzle_tables_rh.h"

namespace qv::formatter::print_mode_rh_test {
namespace {

struct ConfigDeleter {
  void operator()(PrintModeConfig* c) const { DeletePrintModeConfig(c); }
};
using ConfigPtr = std::unique_ptr<PrintModeConfigRh, ConfigDeleter>;

ConfigPtr newConfig(uint8_t vertical = 7, uint8_t skew = 2) {
  auto* c = static_cast<PrintModeConfigRh*>(NewPrintModeConfig(model(ModelId::rh)));
  if (c) {
    c->SetVerticalAdjustment(vertical);
    c->SetBlackSkewAdjust(skew);
  }
  return ConfigPtr(c);
}

struct Page {
  int32_t media = 0, resolution = kRes1200, document = 0, mode = kModeCmykHigh;
  uint32_t lines = 0;
  uint16_t lineBytes = 1200;
};

bool setup(PrintModeConfigRh& c, const Page& p) {
  return c.SetupPage(p.media, p.resolution, p.document, p.mode, p.lines, p.lineBytes, 0, 0, 0);
}

PenDescriptor* pen(const PrintModeConfig& c, int i) {
  PenDescriptor* pens[2] = {};
  c.GetPens(pens);
  return pens[i];
}

std::vector<int> passPens(PrintModeConfig& c) {
  std::vector<int> pens;
  const int n = static_cast<PrintModeConfigRh&>(c).PassCycleLength();
  for (int i = 0; i < n; ++i) {
    pens.push_back(c.GetPassPen());
    c.NextPass();
  }
  return pens;
}

constexpr int C = kPenColour, K = kPenBlack;

TEST(PrintModeConfigRh, ModeTables) {
  struct Case {
    const char* name;
    Page page;
    std::vector<int> steps;
    int swathHeight;
    std::vector<int> passes;
    uint8_t singlePass;
    int colourDirection, blackDirection;
    uint16_t minimumStep;
    int64_t endThreshold;  // with page lines 1000
  };
  const Case cases[] = {
      {"300 black", {0, kRes300, 0, kModeBlack}, {320}, 320, {K}, 1, 1, 0, 6, 2000},
      {"300 colour with black", {0, kRes300, 0, kModeCmyk}, {160}, 160, {C, K}, 1, 0, 0, 6, 2000},
      {"600 colour", {0, kRes600, 0, kModeCmyHigh}, {152}, 152, {C}, 1, 1, 1, 6, 1000},
      {"600 photo colour with black", {0, kRes600, 2, kModeCmykHigh}, {75, 77}, 76, {C, K}, 0, 1, 2, 5, 995},
      {"600 media colour", {1, kRes600, 0, kModeCmyMedia}, {37, 39}, 76, {C}, 0, 0, 1, 5, 985},
      {"600 media colour with black", {3, kRes600, 0, kModeCmykMedia}, {37, 39}, 152, {C, C, C, C, K}, 0, 0, 2, 5, 965},
      {"1200 black", {0, kRes1200, 0, kModeBlack}, {159, 161}, 320, {K}, 0, 1, 0, 9, 973},
      {"1200 colour with black", {0, kRes1200, 0, kModeCmykHigh}, {35, 39}, 140, {C, C, C, K, C, K}, 0, 0, 2, 9, 937},
      {"1200 paired photo", {0, kRes1200Paired, 2, kModeCmykHigh}, {37, 39}, 152, {C, C, C, C, K}, 0, 0, 2, 5, 985},
      {"1200 paired", {0, kRes1200Paired, 0, kModeCmykHigh}, {75, 77}, 152, {C, K}, 0, 1, 0, 6, 994},
      {"2400 paired", {0, kRes2400Paired, 0, kModeCmykHigh}, {19}, 152, {C, C, C, C, K, C, C, C, C, K}, 0, 0, 0, 5, 965},
      {"2400 thick paper", {2, kRes2400Media, 0, kModeCmyHigh}, {17, 21}, 152, {C}, 0, 1, 1, 9, 865},
      {"2400 plain media", {1, kRes2400Media, 0, kModeCmykHigh}, {17, 21}, 152,
       {C, C, C, C, C, C, C, K, C, K}, 0, 0, 0, 9, 865},
      // A code its table does not list takes the black-only row.
      {"1200 code 12", {0, kRes1200, 0, kModeCmyk}, {159, 161}, 320, {K}, 0, 1, 0, 9, 973},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = newConfig();
    Page page = c.page;
    page.lines = 1000;
    ASSERT_TRUE(setup(*config, page));
    ASSERT_EQ(config->StepCycleLength(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(config->Step(static_cast<int>(i)), c.steps[i]);
    EXPECT_EQ(config->GetSwathStep(), c.swathHeight);
    EXPECT_EQ(passPens(*config), c.passes);
    EXPECT_EQ(config->IsSinglePass(), c.singlePass);
    EXPECT_EQ(config->ColourDirectionMode(), c.colourDirection);
    EXPECT_EQ(config->BlackDirectionMode(), c.blackDirection);
    EXPECT_EQ(config->MinimumStep(), c.minimumStep);
    EXPECT_EQ(config->EndThreshold(), c.endThreshold);
  }
}

TEST(PrintModeConfigRh, EndOfPageSteps) {
  auto config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes1200, 0, kModeCmykHigh, 1000}));
  std::vector<int> steps;
  std::vector<int> prepared;
  for (uint32_t row = 700; row < 1010;) {
    prepared.push_back(config->PrepareNextSwath(row));
    const int s = config->TakeStep(row);
    steps.push_back(s);
    EXPECT_EQ(config->LastStep(), s);
    row += static_cast<uint32_t>(s);
  }
  std::vector<int> want = {35, 39, 35, 39, 35, 27, 27};
  for (uint32_t row = 937; row <= 993; row += 7) want.push_back(7);
  // Past the page a step of 1 after the 7s would bring the same nozzle
  // parity back to the rows under the head: the tail keeps 3 mod 4.
  for (uint32_t row = 1000; row < 1010; row += 3) want.push_back(3);
  EXPECT_EQ(steps, want);
  // The look-ahead answers what the step will be, without taking it.
  EXPECT_EQ(prepared, want);

  // Without page lines the end rule is off.
  ASSERT_TRUE(setup(*config, {0, kRes1200, 0, kModeCmykHigh, 0}));
  for (uint32_t row : {700u, 990u, 1000u, 5000u}) {
    EXPECT_EQ(config->TakeStep(row), 35) << row;
    EXPECT_EQ(config->TakeStep(row), 39) << row;
  }
}

TEST(PrintModeConfigRh, EndStepsKeepTheParityAndTheMinimum) {
  // 600 dpi photo colour: steps 75, 77, minimum 5, bottom 5, no balancing.
  auto config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes600, 2, kModeCmyHigh, 1000}));
  const struct {
    uint32_t row;
    int step;
  } cases[] = {
      {800, 75},   // 800 + 2 × 75 < 995
      {870, 63},   // (995 − 870) / 2 = 62, made odd like 77
      {930, 65},   // 930 + 75 passes 995: all that is left, 65
      {990, 5},    // 5 left: the minimum, already odd
      {994, 5},    // 1 left is raised to the minimum
      {1001, 5},   // past the threshold: minimum step while 1006 is not passed
      {1002, 1},   // 1002 + 5 > 1006
  };
  for (const auto& c : cases) EXPECT_EQ(config->TakeStep(c.row), c.step) << c.row;
}

// Past the threshold the step is the minimum; a colour pen that merges row
// pairs keeps it at the parity of its odd table steps, other rows keep it as it is.
TEST(PrintModeConfigRh, EndStepsPastTheThresholdKeepTheParityOfMergedPairs) {
  struct Case {
    const char* name;
    Page page;
    uint32_t row;
    int step;
  };
  const Case cases[] = {
      // steps 75, 77, minimum 6, threshold 994, merged pairs
      {"paired colour at the threshold", {0, kRes1200Paired, 0, kModeCmyHigh, 1000}, 994, 7},
      {"paired colour and black", {0, kRes1200Paired, 0, kModeCmykHigh, 1000}, 999, 7},
      {"paired colour at page lines", {0, kRes1200Paired, 0, kModeCmyHigh, 1000}, 1000, 1},
      // steps 37, 39, minimum 5: already odd
      {"paired photo", {0, kRes1200Paired, 2, kModeCmyHigh, 1000}, 990, 5},
      // black only, steps 80, minimum 5: nothing merges
      {"paired black", {0, kRes1200Paired, 0, kModeBlack, 1000}, 990, 5},
      // single pass, steps 152, minimum 6: the parity already agrees
      {"600 colour", {0, kRes600, 0, kModeCmyHigh, 1000}, 1000, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = newConfig();
    ASSERT_TRUE(setup(*config, c.page));
    EXPECT_EQ(config->PrepareNextSwath(c.row), c.step);
    EXPECT_EQ(config->TakeStep(c.row), c.step);
  }
}

TEST(PrintModeConfigRh, NozzleCounts) {
  struct Case {
    int32_t resolution, mode;
    uint16_t colour, black;
  };
  const Case cases[] = {
      {kRes300, kModeBlack, 160, 320},       {kRes1200, kModeBlack, 160, 320},  {kRes2400Media, kModeCmy, 160, 320},
      {kRes600, kModeCmyMedia, 152, 304},    {kRes600, kModeCmykMedia, 152, 304}, {kRes300, kModeCmyk, 160, 320},
      {kRes1200, kModeCmykHigh, 148, 296},   {kRes1200, kModeCmyHigh, 148, 296}, {kRes600, kModeCmykHigh, 152, 304},
      {kRes1200Paired, kModeCmyHigh, 152, 304}, {kRes2400Paired, kModeCmykHigh, 152, 304},
      {kRes2400Media, kModeCmykHigh, 152, 304},
  };
  for (const Case& c : cases) {
    auto config = newConfig();
    ASSERT_TRUE(setup(*config, {c.mode == kModeCmyMedia || c.mode == kModeCmykMedia ? 1 : 0, c.resolution, 0, c.mode}));
    EXPECT_EQ(config->GetNozzleCount(c.resolution, kPenColour), c.colour) << c.resolution << "/" << c.mode;
    EXPECT_EQ(config->GetNozzleCount(c.resolution, kPenBlack), c.black) << c.resolution << "/" << c.mode;
    EXPECT_EQ(pen(*config, 0)->ActiveNozzles(), c.colour);
    EXPECT_EQ(pen(*config, 1)->ActiveNozzles(), c.black);
  }
}

TEST(PrintModeConfigRh, PlaneIndexOfTheTwoBitModes) {
  struct Case {
    int32_t media, resolution, mode;
    // plane of colours 0, 1, 2 for an odd and an even nozzle
    uint16_t odd[3], even[3];
  };
  const Case cases[] = {
      {0, kRes300, kModeCmyk, {0, 1, 2}, {0, 1, 2}},
      {0, kRes1200, kModeCmykHigh, {0, 2, 4}, {1, 3, 5}},
      {1, kRes600, kModeCmykMedia, {0, 4, 8}, {2, 6, 10}},
  };
  for (const Case& c : cases) {
    auto config = newConfig();
    ASSERT_TRUE(setup(*config, {c.media, c.resolution, 0, c.mode}));
    const PenDescriptor& colour = *pen(*config, 0);
    for (uint8_t k = 0; k < 3; ++k) {
      EXPECT_EQ(config->GetPlaneIndex(colour, 17, k), c.odd[k]) << c.mode << " colour " << int{k};
      EXPECT_EQ(config->GetPlaneIndex(colour, 16, k), c.even[k]) << c.mode << " colour " << int{k};
    }
  }
}

TEST(PrintModeConfigRh, VerticalAdjustment) {
  struct Case {
    const char* name;
    uint8_t vertical;
    Page page;
    uint16_t colourOffset, blackOffset;
    uint16_t colourWindow[2], blackWindow[2];
  };
  const Case cases[] = {
      // At 300 dpi the pens wait whole lines (two rows): 7 rows become 6.
      {"300, 14", 14, {0, kRes300, 0, kModeCmyk}, 0, 6, {0, 159}, {0, 319}},
      {"300, 0", 0, {0, kRes300, 0, kModeCmyk}, 6, 0, {0, 159}, {0, 319}},
      {"300, 5", 5, {0, kRes300, 0, kModeCmyk}, 2, 0, {0, 159}, {0, 319}},
      {"300, above 14 is 14", 200, {0, kRes300, 0, kModeCmyk}, 0, 6, {0, 159}, {0, 319}},
      // Elsewhere the windows slide: centred, then black +4 / colour −3 at 14.
      {"600, 7", 7, {0, kRes600, 0, kModeCmykHigh}, 0, 0, {4, 155}, {12, 315}},
      {"600, 14", 14, {0, kRes600, 0, kModeCmykHigh}, 0, 0, {1, 152}, {16, 319}},
      {"600, 0", 0, {0, kRes600, 0, kModeCmykHigh}, 0, 0, {8, 159}, {9, 312}},
      {"1200, 10", 10, {0, kRes1200, 0, kModeCmykHigh}, 0, 0, {5, 152}, {20, 315}},
      // One pen prints: nothing to align.
      {"600 colour alone", 14, {0, kRes600, 0, kModeCmyHigh}, 0, 0, {8, 159}, {16, 319}},
      {"300 black alone", 14, {0, kRes300, 0, kModeBlack}, 0, 0, {0, 159}, {0, 319}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = newConfig(c.vertical);
    ASSERT_TRUE(setup(*config, c.page));
    const PenDescriptor& colour = *pen(*config, 0);
    const PenDescriptor& black = *pen(*config, 1);
    EXPECT_EQ(colour.VerticalOffset(), c.colourOffset);
    EXPECT_EQ(black.VerticalOffset(), c.blackOffset);
    EXPECT_EQ(colour.FirstNozzle(), c.colourWindow[0]);
    EXPECT_EQ(colour.LastNozzle(), c.colourWindow[1]);
    EXPECT_EQ(black.FirstNozzle(), c.blackWindow[0]);
    EXPECT_EQ(black.LastNozzle(), c.blackWindow[1]);
  }
}

TEST(PrintModeConfigRh, MasksOfTheMediaModes) {
  using S = PrintModeConfigRh;
  auto config = newConfig();
  ASSERT_TRUE(setup(*config, {1, kRes600, 0, kModeCmyMedia}));
  EXPECT_EQ(config->MaskCodeOf(S::kSlotColour0), kMaskInvertedSwathPairChecker);
  EXPECT_EQ(config->MaskCodeOf(S::kSlotColour1), kMaskSwathPairChecker);
  EXPECT_EQ(config->MaskCodeOf(S::kSlotColour2), kMaskInvertedSwathPairChecker);
  ASSERT_NE(config->GetSecondPlaneMask(), nullptr);
  // Neighbouring colour groups print opposite halves of every row.
  for (uint16_t swath = 0; swath < 4; ++swath) {
    for (uint32_t row = 0; row < 4; ++row) {
      const PassMask* first = config->GetMask(kPenColour, 0);
      const PassMask* second = config->GetMask(kPenColour, 1);
      const PassMask* third = config->GetMask(kPenColour, 2);
      const uint8_t a = first->Pattern()[first->Phase(swath, 0, row)];
      const uint8_t b = second->Pattern()[second->Phase(swath, 0, row)];
      EXPECT_EQ(a ^ b, 0xFF) << swath << "/" << row;
      EXPECT_EQ(a, third->Pattern()[third->Phase(swath, 0, row)]);
    }
  }

  // Without a second plane the slot stays empty; black main and alternate follow the table.
  ASSERT_TRUE(setup(*config, {0, kRes600, 2, kModeCmykHigh}));
  EXPECT_EQ(config->GetSecondPlaneMask(), nullptr);
  EXPECT_EQ(config->MaskCodeOf(S::kSlotBlackMain), kMaskDiagonal4);
  EXPECT_EQ(config->MaskCodeOf(S::kSlotBlackAlt), kMaskChecker);
  EXPECT_EQ(config->GetMask(kPenBlack, 0), config->MaskIn(S::kSlotBlackMain));
  config->UseAltBlackMask();
  EXPECT_EQ(config->GetMask(kPenBlack, 0), config->MaskIn(S::kSlotBlackAlt));
  config->UseMainBlackMask();
  EXPECT_EQ(config->GetMask(kPenBlack, 0), config->MaskIn(S::kSlotBlackMain));
}

TEST(PrintModeConfigRh, PensAndRecords) {
  auto config = newConfig(7, 0);
  ASSERT_TRUE(setup(*config, {0, kRes2400Paired, 0, kModeCmykHigh, 500, 2400}));
  const PenDescriptor& colour = *pen(*config, 0);
  const PenDescriptor& black = *pen(*config, 1);
  EXPECT_EQ(colour.ColumnBytes(), 20);
  EXPECT_EQ(colour.PlanesPerColour(), 2);
  EXPECT_EQ(colour.RepeatCount(), 1);
  EXPECT_EQ(black.ColumnBytes(), 80);
  EXPECT_EQ(black.RepeatCount(), 2);
  EXPECT_EQ(black.DotUnit(), 2);
  EXPECT_EQ(black.WindowCount(), 2);
  // Skew adjustment 0 takes the second black order.
  EXPECT_EQ(black.NozzleOrder(), head_rh::kBlackNozzleOrder2.data());
  EXPECT_EQ(config->GetShiftTableLength(kPenColour), 8);
  EXPECT_EQ(config->GetShiftTableLength(kPenBlack), 4);

  ResolutionInfo res{};
  res.spare = 77;
  config->GetResolutionInfo(res);
  EXPECT_EQ(res.dotResolutionX, 2400);
  EXPECT_EQ(res.rowResolutionY, 600);
  EXPECT_EQ(res.lineBytes, 2400);
  EXPECT_EQ(res.carriageUnitsPerDot, 2);
  EXPECT_EQ(res.spare, 77);
  CarriageInfo carriage{};
  config->GetCarriageInfo(carriage);
  EXPECT_EQ(carriage.paperUnitsPerInch, 2400);
  EXPECT_EQ(carriage.carriageUnitsPerInch, 4800);
  EXPECT_EQ(carriage.dotCountDivisor, 3);

  // 300 dpi always takes the first black tables, and counts its page in rows.
  ASSERT_TRUE(setup(*config, {0, kRes300, 0, kModeCmyk, 500, 300}));
  EXPECT_EQ(pen(*config, 1)->NozzleOrder(), head_rh::kBlackNozzleOrder1.data());
  EXPECT_EQ(config->GetPageLines(), 1000u);
  EXPECT_EQ(config->GetRepeatCount(0, kPenColour), 1);
  EXPECT_FALSE(config->SetStepOverride(kPenBlack, 160));
  EXPECT_TRUE(config->SetStepOverride(kPenBlack, 159));
}

}  // namespace
}  // namespace qv::formatter::print_mode_rh_test
