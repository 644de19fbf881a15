#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modes/print_mode_config_rj.h"
#include "platform/machine/test_machine.h"

namespace qv::formatter::print_mode_rt_test {
namespace {

using namespace modes_rj;

struct ConfigDeleter {
  void operator()(PrintModeConfig* c) const { DeletePrintModeConfig(c); }
};
using ConfigPtr = std::unique_ptr<PrintModeConfigRj, ConfigDeleter>;

ConfigPtr newConfig(ModelId m = ModelId::rt) {
  auto* c = static_cast<PrintModeConfigRj*>(NewPrintModeConfig(model(m)));
  if (c) c->SetVerticalAdjustment(8);
  return ConfigPtr(c);
}

struct Page {
  int32_t media = 0, resolution = kRes600, document = 0, mode = kModeCmyk;
};

bool setup(PrintModeConfigRj& c, const Page& p) {
  return c.SetupPage(p.media, p.resolution, p.document, p.mode, 100, 600, 0, 0, 0);
}

std::string passes(PrintModeConfigRj& c) {
  std::string s;
  for (int i = 0; i < c.PassCycleLength(); ++i) {
    s += c.GetPassPen() == kPenColour ? 'C' : 'K';
    c.NextPass();
  }
  return s;
}

std::vector<int> steps(PrintModeConfigRj& c, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(c.TakeStep(0));
  return out;
}

class PrintModeConfigRtTest : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
};

TEST_F(PrintModeConfigRtTest, BothModelsShareTheConfiguration) {
  for (ModelId m : {ModelId::rn, ModelId::rt}) {
    ConfigPtr c = newConfig(m);
    ASSERT_TRUE(c);
    ASSERT_TRUE(setup(*c, {0, kRes2400, 0, kModeCmyk}));
    EXPECT_EQ(steps(*c, 2), (std::vector<int>{15, 17}));
  }
}

TEST_F(PrintModeConfigRtTest, ModeTables) {
  struct Case {
    const char* name;
    Page page;
    std::vector<int> steps;
    int swathHeight;
    std::string passes;
    uint8_t singlePass;
    int colourMask, secondPlaneMask, blackMain, blackAlt;  // mask codes; -1: slot left empty
    int colourDir, blackDir;
    uint8_t colourPlanes;
  };
  const Case cases[] = {
      {"300 colour", {0, kRes300, 0, kModeCmyk}, {64, 64}, 64, "CK", 1, 0, -1, 0, 0, 0, 0, 3},
      {"300 two-bit takes the black row", {0, kRes300, 0, kModeCmyk2Bit}, {208}, 208, "K", 1, 0, -1, 0, 0, 0, 0, 6},
      {"600 black", {0, kRes600, 0, kModeBlack}, {208}, 208, "K", 1, 0, 0, 0, 0, 0, 0, 0},
      {"600 photo black", {0, kRes600, kDocumentPhoto, kModeBlack}, {68}, 68, "K", 0, 0, 0, 2, 0, 0, 1, 0},
      {"600 colour", {0, kRes600, 0, kModeCmyk}, {64}, 64, "CK", 1, 0, 0, 2, 0, 2, 0, 3},
      {"600 photo two-bit colour", {0, kRes600, kDocumentPhoto, kModeCmyk2Bit}, {32}, 32, "CK", 0, 1, 0, 2, 1, 2, 1, 6},
      {"600 coated black", {2, kRes600, 0, kModeBlack}, {52, 52}, 52, "K", 0, 0, 0, 3, 0, 0, 1, 0},
      {"600 media black", {1, kRes600, 0, kModeBlack}, {68}, 68, "K", 0, 0, 0, 2, 0, 0, 1, 0},
      {"600 media CMY", {3, kRes600, 0, kModeCmy}, {32}, 32, "C", 0, 1, 0, 0, 0, 2, 0, 3},
      {"600 coated CMY", {2, kRes600, 0, kModeCmy}, {16}, 16, "C", 0, 3, 0, 0, 0, 0, 0, 3},
      {"600 coated two-bit CMY", {2, kRes600, 0, kModeCmy2Bit}, {16, 16}, 16, "C", 0, 3, 1, 0, 0, 0, 0, 6},
      {"600 coated two-bit CMYK", {2, kRes600, 0, kModeCmyk2Bit}, {32}, 32, "CK", 0, 1, 0, 2, 1, 2, 1, 6},
      {"1200 colour", {0, kRes1200, 0, kModeCmy}, {35, 29, 35}, 64, "C", 0, 0, -1, 0, -1, 2, 0, 3},
      {"1200 colour and black", {2, kRes1200, 0, kModeCmyk}, {35, 29}, 64, "CCCK", 0, 0, -1, 0, -1, 2, 1, 3},
      {"1200 black", {0, kRes1200, 0, kModeBlack}, {99, 93}, 192, "K", 0, 0, -1, 0, -1, 0, 1, 0},
      {"2400 CMY", {0, kRes2400, 0, kModeCmy}, {13, 19, 13}, 32, "C", 0, 0, -1, 0, -1, 2, 0, 3},
      {"2400 CMYK", {0, kRes2400, 0, kModeCmyk}, {15, 17, 15}, 32, "CCCK", 0, 0, -1, 0, -1, 2, 1, 3},
      {"2400 black", {0, kRes2400, 0, kModeBlack}, {45, 51}, 96, "K", 0, 0, -1, 0, -1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPtr config = newConfig();
    ASSERT_TRUE(config);
    ASSERT_TRUE(setup(*config, c.page));
    EXPECT_EQ(steps(*config, static_cast<int>(c.steps.size())), c.steps);
    EXPECT_EQ(config->GetSwathStep(), c.swathHeight);
    EXPECT_EQ(passes(*config), c.passes);
    EXPECT_EQ(config->IsSinglePass(), c.singlePass);
    const auto code = [&](Slot s) { return config->MaskIn(s) ? config->MaskCodeOf(s) : -1; };
    EXPECT_EQ(code(kColour0), c.colourMask);
    EXPECT_EQ(code(kColour2), c.colourMask);
    EXPECT_EQ(code(kSecondPlane), c.secondPlaneMask);
    EXPECT_EQ(code(kBlackMain), c.blackMain);
    EXPECT_EQ(code(kBlackAlt), c.blackAlt);
    EXPECT_EQ(code(kPhoto), -1) << "no photo pen, no photo mask";
    EXPECT_EQ(config->ColourDirectionMode(), c.colourDir);
    EXPECT_EQ(config->BlackDirectionMode(), c.blackDir);
    PenDescriptor* pens[2] = {};
    config->GetPens(pens);
    ASSERT_TRUE(pens[0] && pens[1]);
    EXPECT_EQ(pens[0]->PlaneCount(), c.colourPlanes);
    EXPECT_EQ(pens[1]->Kind(), kPenBlack);
  }
}

TEST_F(PrintModeConfigRtTest, CoatedTwoBitColourMasks) {
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {2, kRes600, 0, kModeCmy2Bit}));
  for (uint16_t group = 0; group < 3; ++group) {
    const PassMask* mask = config->GetMask(kPenColour, group);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Period(), 4) << "diagonal of four";
  }
  ASSERT_NE(config->GetSecondPlaneMask(), nullptr);
  EXPECT_EQ(config->GetSecondPlaneMask()->Period(), 2) << "checkerboard";
}

TEST_F(PrintModeConfigRtTest, KindsOtherThanColourAreTreatedAsBlack) {
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes600, kDocumentPhoto, kModeCmyk}));
  EXPECT_EQ(config->GetMask(kPenPhotoB, 0), config->MaskIn(kBlackAlt));
  config->UseAltBlackMask();
  EXPECT_EQ(config->GetMask(kPenBlack, 0), config->MaskIn(kBlackAlt));
  config->UseMainBlackMask();
  EXPECT_EQ(config->GetMask(kPenBlack, 0), config->MaskIn(kBlackMain));
  int32_t layout[3] = {};
  config->GetPenLayout(layout, kPenPhotoB);
  EXPECT_EQ(layout[0], 34) << "192 black nozzles at 600 with colour";
  config->GetPenLayout(layout, kPenColour);
  EXPECT_EQ((std::vector<int32_t>{layout[0], layout[1], layout[2]}), (std::vector<int32_t>{184, 92, 0}));
  // Colour 2 and black 1 from the table; kind 3 follows black.
  EXPECT_EQ(config->ChooseDirection(kPenColour), 2);
  EXPECT_EQ(config->ChooseDirection(kPenPhotoB), 1);
}

// A swath's sub-row shifts it by whole dots of the page grid: at the fine
// resolutions the sub-rows of one nozzle column divide its carriage units
// evenly, or the dots land beside their columns.
TEST_F(PrintModeConfigRtTest, SubRowsStepWholeDotsOfTheCarriage) {
  struct Case {
    int32_t resolution;
    uint16_t across, unitsPerDot;
    uint8_t subRows;
  };
  const Case cases[] = {{kRes300, 300, 8, 1}, {kRes600, 600, 8, 1}, {kRes1200, 1200, 2, 2}, {kRes2400, 2400, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "resolution code " << c.resolution);
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, {0, c.resolution, 0, kModeCmyk}));
    ResolutionInfo info{};
    CarriageInfo carriage{};
    config->GetResolutionInfo(info);
    config->GetCarriageInfo(carriage);
    EXPECT_EQ(info.dotResolutionX, c.across);
    EXPECT_EQ(info.carriageUnitsPerDot, c.unitsPerDot);
    EXPECT_EQ(info.subRows, c.subRows);
    if (c.subRows > 1) {
      EXPECT_EQ(info.carriageUnitsPerDot * c.across, carriage.carriageUnitsPerInch);
      EXPECT_EQ(info.carriageUnitsPerDot * c.subRows, carriage.carriageUnitsPerInch / info.nozzleResolution);
    }
  }
}

TEST_F(PrintModeConfigRtTest, NoPrintDirectionOverride) {
  machine.writeFile("C:\\Windows\\win.ini", "[Daltrop_Test]\nPrintDirection=3\n");
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes600, 0, kModeCmyk}));
  EXPECT_EQ(config->ColourDirectionMode(), 2);
  EXPECT_EQ(config->ChooseDirection(kPenColour), 2);
  EXPECT_EQ(config->ChooseDirection(kPenColour), 2);
}

TEST_F(PrintModeConfigRtTest, BeforeTheFirstPageNothingDividesByZero) {
  ConfigPtr config = newConfig();
  EXPECT_EQ(config->TakeStep(0), 0);
  EXPECT_EQ(config->PrepareNextSwath(kBeforeFirstLine), 0);
  EXPECT_EQ(config->NextPass(), 0);
  EXPECT_EQ(config->GetPassPen(), 0);
}

}  // namespace
}  // namespace qv::formatter::print_mode_rt_test
