#include "modes/print_mode_config_rj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/test_machine.h"

namespace qv::formatter::print_mode_rj_test {
namespace {

using modes_rj::kBlackMain;
using modes_rj::kColour0;
using modes_rj::kPhoto;
using modes_rj::kSecondPlane;

struct ConfigDeleter {
  void operator()(PrintModeConfig* c) const { DeletePrintModeConfig(c); }
};
using ConfigPtr = std::unique_ptr<PrintModeConfigRj, ConfigDeleter>;

ConfigPtr newConfig(uint8_t vertical = 8) {
  auto* c = static_cast<PrintModeConfigRj*>(NewPrintModeConfig(model(ModelId::rj)));
  if (c) c->SetVerticalAdjustment(vertical);
  return ConfigPtr(c);
}

struct Page {
  int32_t media = 0, resolution = kRes600, document = 0, mode = kModeCmyk;
  uint32_t lines = 0;
  uint16_t lineBytes = 600;
};

bool setup(PrintModeConfigRj& c, const Page& p) {
  return c.SetupPage(p.media, p.resolution, p.document, p.mode, p.lines, p.lineBytes, 0, 0, 0);
}

PenDescriptor* pen(const PrintModeConfig& c, int i) {
  PenDescriptor* pens[2] = {};
  c.GetPens(pens);
  return pens[i];
}

std::string passes(PrintModeConfigRj& c) {
  std::string s;
  for (int i = 0; i < c.PassCycleLength(); ++i) {
    const int32_t p = c.GetPassPen();
    s += p == kPenColour ? 'C' : p == kPenPhotoB ? 'P' : 'K';
    c.NextPass();
  }
  return s;
}

std::vector<int> steps(PrintModeConfigRj& c, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(c.TakeStep(0));
  return out;
}

class PrintModeConfigRjTest : public ::testing::Test {
 protected:
  platform::ScopedMachine machine;
  void setOverride(const std::string& value) {
    machine.writeFile("C:\\Windows\\win.ini", "[Daltrop_Test]\nPrintDirection=" + value + "\n");
  }
};

TEST_F(PrintModeConfigRjTest, ModeTables) {
  struct Case {
    const char* name;
    Page page;
    std::vector<int> steps;  // the first steps of the page
    int swathHeight;
    std::string passes;
    uint8_t singlePass;
    int colourMask, secondPlaneMask, photoMask, blackMask;  // mask codes; -1: slot left empty
    int colourDir, blackDir, photoDir;
  };
  const Case cases[] = {
      {"300 colour", {0, kRes300, 0, kModeCmyk}, {64, 64}, 64, "CK", 1, 0, -1, 0, 0, 0, 0, 0},
      {"300 black", {0, kRes300, 0, kModeBlack}, {208}, 208, "K", 1, 0, -1, 0, 0, 0, 0, 0},
      {"600 photo black", {0, kRes600, kDocumentPhoto, kModeBlack}, {68}, 68, "K", 0, 0, 0, 0, 2, 2, 0, 1},
      {"600 photo six colours", {0, kRes600, kDocumentPhoto, kModeSixColour}, {32}, 32, "CP", 0, 1, 0, 1, 0, 2, 0, 1},
      {"600 coated black", {2, kRes600, 0, kModeBlack}, {52, 52}, 52, "K", 0, 0, 0, 0, 3, 2, 0, 1},
      {"600 media black", {1, kRes600, 0, kModeBlack}, {68}, 68, "K", 0, 0, 0, 0, 2, 2, 0, 1},
      {"600 media colour", {3, kRes600, 0, kModeCmyk}, {32}, 64, "CK", 0, 1, 0, 0, 2, 0, 1, 1},
      {"600 media two-bit", {1, kRes600, 0, kModeCmyk2Bit}, {16}, 64, "CCCCK", 0, 3, 1, 0, 2, 0, 1, 1},
      {"600 coated six two-bit", {2, kRes600, 0, kModeSixColour2Bit}, {16}, 16, "CP", 0, 3, 1, 3, 0, 2, 0, 1},
      {"600 media six two-bit", {1, kRes600, 0, kModeSixColour2Bit}, {20}, 20, "CP", 0, 2, 9, 2, 0, 2, 0, 1},
      {"1200 colour", {0, kRes1200, 0, kModeCmy}, {35, 29, 35}, 64, "C", 0, 0, -1, 0, 0, 0, 0, 1},
      {"1200 coated colour", {2, kRes1200, 0, kModeCmyk}, {13, 19}, 32, "CCCK", 0, 1, -1, 0, 1, 0, 0, 1},
      {"1200 black and unlisted codes", {0, kRes1200, 0, kModeCmy2Bit}, {99, 93}, 192, "K", 0, 0, -1, 0, 0, 0, 0, 1},
      {"2400 coated colour", {2, kRes2400, 0, kModeCmyk}, {13, 19}, 32, "CCCK", 0, 0, -1, 0, 0, 1, 1, 1},
      {"2400 colour", {0, kRes2400, 0, kModeCmyk}, {13, 19}, 32, "CCCK", 0, 0, -1, 0, 0, 0, 1, 1},
      {"2400 black", {0, kRes2400, 0, kModeBlack}, {45, 51}, 96, "K", 0, 0, -1, 0, 0, 0, 1, 1},
      {"unknown resolution as 300", {0, 7, 0, kModeSixColour}, {64}, 64, "CP", 1, 0, -1, 0, 0, 0, 0, 0},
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
    const auto code = [&](modes_rj::Slot s) { return config->MaskIn(s) ? config->MaskCodeOf(s) : -1; };
    EXPECT_EQ(code(kColour0), c.colourMask);
    EXPECT_EQ(code(kSecondPlane), c.secondPlaneMask);
    EXPECT_EQ(code(kPhoto), c.photoMask);
    EXPECT_EQ(code(kBlackMain), c.blackMask);
    EXPECT_EQ(config->ColourDirectionMode(), c.colourDir);
    EXPECT_EQ(config->BlackDirectionMode(), c.blackDir);
    EXPECT_EQ(config->PhotoDirectionMode(), c.photoDir);
  }
}

TEST_F(PrintModeConfigRjTest, CoatedBlackUsesTheDiagonalOfFour) {
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {2, kRes600, 0, kModeBlack}));
  const PassMask* mask = config->GetMask(kPenBlack, 0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Period(), 4);
}

TEST_F(PrintModeConfigRjTest, PensAndGeometry) {
  struct Case {
    Page page;
    int secondKind, blackNozzles, blackOffset;
    uint8_t colourPlanes, secondPlanes, colourEnabled;
    uint16_t unitsPerDot;
    uint32_t pageLines;  // for 100 lines in
    uint16_t maxColumnBytes;
  };
  const Case cases[] = {
      {{0, kRes300, 0, kModeBlack}, kPenBlack, 208, 0, 0, 1, 0, 8, 200, 26},
      {{0, kRes600, 0, kModeCmyk}, kPenBlack, 192, 34, 3, 1, 1, 8, 200, 26},
      {{0, kRes300, 0, kModeCmyk}, kPenBlack, 208, 20, 3, 1, 1, 8, 200, 26},
      {{0, kRes1200, 0, kModeCmy}, kPenBlack, 192, 34, 3, 0, 1, 2, 400, 26},
      {{0, kRes600, 0, kModeCmy}, kPenBlack, 208, 20, 3, 0, 1, 8, 200, 26},
      {{0, kRes2400, 0, kModeSixColour}, kPenPhotoB, 0, 0, 3, 3, 1, 1, 400, 24},
      {{0, kRes600, 0, kModeSixColour2Bit}, kPenPhotoB, 0, 0, 6, 3, 1, 8, 200, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "resolution " << c.page.resolution << " mode " << c.page.mode);
    ConfigPtr config = newConfig();
    Page page = c.page;
    page.lines = 100;
    ASSERT_TRUE(setup(*config, page));
    PenDescriptor* colour = pen(*config, 0);
    PenDescriptor* second = pen(*config, 1);
    ASSERT_TRUE(colour && second);
    EXPECT_EQ(second->Kind(), c.secondKind);
    int32_t offsets[3] = {};
    config->GetPenLayout(offsets, kPenColour);
    EXPECT_EQ(offsets[0], 184);
    EXPECT_EQ(offsets[1], 92);
    if (c.secondKind == kPenBlack) {
      EXPECT_EQ(config->GetNozzleCount(page.resolution, kPenBlack), c.blackNozzles);
      EXPECT_EQ(second->ActiveNozzles(), c.blackNozzles);
      config->GetPenLayout(offsets, kPenBlack);
      EXPECT_EQ(offsets[0], c.blackOffset);
    }
    EXPECT_EQ(config->GetNozzleCount(page.resolution, kPenPhotoB), 64);
    EXPECT_EQ(colour->PlaneCount(), c.colourPlanes);
    EXPECT_EQ(second->PlaneCount(), c.secondPlanes);
    EXPECT_EQ(colour->Enabled(), c.colourEnabled);
    ResolutionInfo info{};
    config->GetResolutionInfo(info);
    EXPECT_EQ(info.carriageUnitsPerDot, c.unitsPerDot);
    EXPECT_EQ(config->GetPageLines(), c.pageLines);
    CarriageInfo carriage{};
    config->GetCarriageInfo(carriage);
    EXPECT_EQ(carriage.paperUnitsPerInch, 1200);
    EXPECT_EQ(carriage.carriageUnitsPerInch, 2400);
    EXPECT_EQ(carriage.maxColumnBytes, c.maxColumnBytes);
  }
}

TEST_F(PrintModeConfigRjTest, ProfileOverridesTheDirections) {
  struct Case {
    const char* value;  // nullptr: no profile
    Page page;
    int colourDir, blackDir, photoDir;
  };
  // The table gives colour 2, black alternating, photo 1 at 600 dpi; black 1
  // for colour with black on media.
  const Case cases[] = {
      {nullptr, {0, kRes600, 0, kModeCmyk}, 2, 0, 1},
      {"1", {0, kRes600, 0, kModeCmyk}, 1, 1, 1},
      {"2", {0, kRes600, 0, kModeCmyk}, 2, 2, 1},
      {"3", {0, kRes600, 0, kModeCmyk}, 0, 0, 1},
      {"3", {1, kRes600, 0, kModeCmyk}, 0, 0, 1},
      {"4", {0, kRes600, 0, kModeCmyk}, 1, 2, 1},
      {"5", {0, kRes600, 0, kModeCmyk}, 2, 1, 1},
      {"6", {1, kRes600, 0, kModeCmyk}, 2, 1, 1},
      {"6", {0, kRes300, 0, kModeSixColour}, 2, 0, 1},
      {"259", {0, kRes600, 0, kModeCmyk}, 0, 0, 1},  // low byte 3
      {"7", {0, kRes600, 0, kModeCmyk}, 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "none");
    if (c.value) setOverride(c.value);
    ConfigPtr config = newConfig();
    ASSERT_TRUE(setup(*config, c.page));
    EXPECT_EQ(config->ColourDirectionMode(), c.colourDir);
    EXPECT_EQ(config->BlackDirectionMode(), c.blackDir);
    EXPECT_EQ(config->PhotoDirectionMode(), c.photoDir);
  }
}

TEST_F(PrintModeConfigRjTest, ProfileIsReadAgainAtEveryPage) {
  ConfigPtr config = newConfig();
  const Page page{0, kRes600, 0, kModeCmyk};
  ASSERT_TRUE(setup(*config, page));
  EXPECT_EQ(config->ChooseDirection(kPenColour), 2);
  EXPECT_EQ(config->ChooseDirection(kPenColour), 2);
  setOverride("3");
  ASSERT_TRUE(setup(*config, page));
  const int first = config->ChooseDirection(kPenColour);
  EXPECT_EQ(config->ChooseDirection(kPenColour), 3 - first);
}

TEST_F(PrintModeConfigRjTest, VerticalAdjustmentIsCentredOnEight) {
  struct Case {
    uint8_t value;
    int32_t resolution, mode;
    uint16_t colourOffset, secondOffset;
  };
  const Case cases[] = {
      {7, kRes600, kModeCmyk, 1, 0},    {8, kRes600, kModeCmyk, 0, 0},   {0, kRes600, kModeCmyk, 8, 0},
      {7, kRes1200, kModeCmyk, 2, 0},   {14, kRes600, kModeCmyk, 0, 6},  {9, kRes2400, kModeCmyk, 0, 2},
      {5, kRes300, kModeCmyk, 2, 0},    {7, kRes300, kModeCmyk, 0, 0},   {11, kRes300, kModeSixColour, 0, 2},
      {15, kRes600, kModeCmyk, 0, 0},   {200, kRes600, kModeCmyk, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << int{c.value} << " resolution " << c.resolution);
    ConfigPtr config = newConfig(c.value);
    ASSERT_TRUE(setup(*config, {0, c.resolution, 0, c.mode}));
    EXPECT_EQ(pen(*config, 0)->VerticalOffset(), c.colourOffset);
    EXPECT_EQ(pen(*config, 1)->VerticalOffset(), c.secondOffset);
  }
}

TEST_F(PrintModeConfigRjTest, StepOverrideHoldsAt300Only) {
  ConfigPtr config = newConfig();
  ASSERT_TRUE(setup(*config, {0, kRes300, 0, kModeCmyk}));
  EXPECT_FALSE(config->SetStepOverride(kPenColour, 40));
  EXPECT_EQ(config->TakeStep(0), 40);
  EXPECT_EQ(config->PrepareNextSwath(0), 40);
  EXPECT_EQ(config->GetSwathStep(), 40);
  ASSERT_TRUE(setup(*config, {0, kRes600, 0, kModeCmyk}));
  EXPECT_TRUE(config->SetStepOverride(kPenColour, 40));
  EXPECT_EQ(config->TakeStep(0), 64);
}

TEST_F(PrintModeConfigRjTest, BeforeTheFirstPageNothingDividesByZero) {
  ConfigPtr config = newConfig();
  EXPECT_EQ(config->TakeStep(0), 0);
  EXPECT_EQ(config->PrepareNextSwath(kBeforeFirstLine), 0);
  EXPECT_EQ(config->NextPass(), 0);
  PenDescriptor* pens[2] = {};
  config->GetPens(pens);
  EXPECT_EQ(pens[0], nullptr);
}

}  // namespace
}  // namespace qv::formatter::print_mode_rj_test
