// The printer model's tables: resolution rows per model, media and inkset,
// margins on the 300-dpi grid and plane counts.
#include <gtest/gtest.h>

#include "job/cartridge.h"
#include "job/inkjet_printer.h"
#include "job/margin.h"
#include "support/core_harness.h"

namespace qv::testing::job_printer_model_test {
namespace {

using imaging::Inkjet_Printer;
using imaging::Resolution_Row;

struct RowCase {
  ModelId model;
  DWORD quality;   // core index
  DWORD media;     // core index
  DWORD inkset;    // core index
  Resolution_Row want;
};

const RowCase kRows[] = {
    {ModelId::kd, 0, 0, 2, {300, 300, 300, 300}},     {ModelId::kd, 1, 0, 2, {600, 600, 600, 600}},
    {ModelId::kd, 2, 0, 2, {600, 600, 1200, 1200}},   {ModelId::kd, 3, 0, 2, {600, 600, 2400, 1200}},
    {ModelId::kd, 4, 0, 2, {0, 0, 0, 0}},             {ModelId::kd, 0, 2, 2, {300, 300, 600, 600}},
    {ModelId::kd, 1, 2, 1, {600, 600, 1200, 1200}},   {ModelId::kd, 2, 2, 3, {600, 600, 2400, 1200}},
    {ModelId::kd, 3, 2, 2, {600, 600, 4800, 1200}},   {ModelId::kd, 3, 2, 0, {600, 600, 2400, 1200}},
    {ModelId::kf, 3, 2, 2, {600, 600, 4800, 1200}},   {ModelId::kd, 3, 1, 2, {600, 600, 2400, 1200}},
    {ModelId::rj, 3, 0, 2, {1200, 1200, 2400, 1200}}, {ModelId::rh, 3, 0, 2, {1200, 1200, 2400, 1200}},
    {ModelId::rn, 3, 0, 2, {600, 600, 2400, 1200}},   {ModelId::rj, 3, 2, 2, {1200, 1200, 2400, 1200}},
    {ModelId::rn, 0, 2, 2, {300, 300, 300, 300}},     {ModelId::rj, 2, 0, 2, {600, 600, 1200, 1200}},
};

TEST(PrinterModel, ResolutionRowFollowsModelMediaAndInkset) {
  for (const auto& c : kRows) {
    SCOPED_TRACE(std::string(model(c.model).prefix) + " q" + std::to_string(c.quality) + " media " +
                 std::to_string(c.media) + " ink " + std::to_string(c.inkset));
    Inkjet_Printer printer(model(c.model), RecordingFormatter::api(), nullptr, 0);
    printer.Media().set_Type(c.media);
    printer.Ink().Set_Inkset(c.inkset);
    EXPECT_EQ(printer.Get_Render_X_Dpi(c.quality), c.want.renderX);
    EXPECT_EQ(printer.Get_Render_Y_Dpi(c.quality), c.want.renderY);
    EXPECT_EQ(printer.Get_Print_X_Dpi(c.quality), c.want.printX);
    EXPECT_EQ(printer.Get_Print_Y_Dpi(c.quality), c.want.printY);
  }
}

TEST(PrinterModel, MarginsDivideDownToThe300DpiGridWithTruncation) {
  imaging::Media_Info media;
  media.set_top_margin(101);
  media.set_bottom_margin(6601);
  media.set_left_margin(7);
  media.set_right_margin(4799);
  const auto at600 = imaging::Margin::Get_Margins(media, 600, 600);
  ASSERT_TRUE(at600.has_value());
  EXPECT_EQ(at600->top, 50u);
  EXPECT_EQ(at600->bottom, 3300u);
  EXPECT_EQ(at600->left, 3u);
  EXPECT_EQ(at600->right, 2399u);
  const auto mixed = imaging::Margin::Get_Margins(media, 1200, 300);
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->top, 101u);
  EXPECT_EQ(mixed->left, 1u);
  EXPECT_FALSE(imaging::Margin::Get_Margins(media, 299, 600).has_value());
  EXPECT_FALSE(imaging::Margin::Get_Margins(media, 600, 0).has_value());
}

TEST(PrinterModel, PlanesPerInkset) {
  const DWORD kInksets[] = {0, 1, 2, 3, 4, 99};
  const DWORD kFour[] = {1, 3, 4, 6, 0, 0};
  const DWORD kSeven[] = {1, 6, 7, 0, 0, 0};
  for (size_t i = 0; i < std::size(kInksets); ++i) {
    EXPECT_EQ(imaging::Get_Planes_For_Inkset(model(ModelId::kd), kInksets[i]), kFour[i]);
    EXPECT_EQ(imaging::Get_Planes_For_Inkset(model(ModelId::rj), kInksets[i]), kFour[i]);
    EXPECT_EQ(imaging::Get_Planes_For_Inkset(model(ModelId::rh), kInksets[i]), kSeven[i]);
  }
}

TEST(PrinterModel, SevenInkSetIsDescribedAsFourColourPlanes) {
  const std::tuple<DWORD, WORD, BYTE> kCases[] = {{kInkBlack, 10, 1}, {kInkCMY, 15, 6}, {kInkCMYK, 17, 4}};
  for (const auto& [ink, rasterType, planes] : kCases) {
    SCOPED_TRACE(ink);
    CoreHarness<FamilyB> h(ColorDataKind::Good, ModelId::rh);
    h.b.dwInkset = ink;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    const DVDATAREC& r = h.fmt.callsOf(FcKind::StartDoc).at(0)->record;
    EXPECT_EQ(r.wRasterType, rasterType);
    EXPECT_EQ(r.bColorPlanes, planes);
  }
}

TEST(PrinterModel, InkCountersFoldByInkset) {
  RecordingFormatter fmt;
  fmt.fixedUsage = {1, 2, 3, 4, 5, 6};
  Inkjet_Printer printer(model(ModelId::kd), RecordingFormatter::api(), nullptr, 0);
  struct Case {
    DWORD inkset;
    imaging::Ink_Counters want;
  };
  const Case kCases[] = {{0, {0, 0, 0, 1, 0, 0}},
                         {1, {1, 2, 3, 0, 0, 0}},
                         {2, {1, 2, 3, 4, 0, 0}},
                         {3, {1, 2, 3, 6, 4, 5}},
                         {4, {1, 2, 3, 6, 4, 5}}};  // Unknown keeps the last page's counters
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.inkset);
    printer.Ink().Set_Inkset(c.inkset);
    printer.End_Page();
    const auto& got = printer.Page_Ink();
    EXPECT_EQ(std::tie(got.cyan, got.magenta, got.yellow, got.black, got.fifth, got.sixth),
              std::tie(c.want.cyan, c.want.magenta, c.want.yellow, c.want.black, c.want.fifth, c.want.sixth));
  }
}

}  // namespace
}  // namespace qv::testing::job_printer_model_test
