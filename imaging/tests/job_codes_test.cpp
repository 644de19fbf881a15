// The caller's codes as the core maps them, seen in the printer model, the
// page and the formatter record after the exports that use them.
#include <gtest/gtest.h>

#include "job/inkjet_printer.h"
#include "job/page.h"
#include "job/print_job.h"
#include "colour/rgb_image_32.h"
#include "support/core_harness.h"

namespace qv::testing::job_codes_test {
namespace {

using imaging::Inkjet_Printer;
using imaging::Print_Job;

enum class Field { Quality, DocumentType, PaperSize, MediaType, Source, Inkset, Halftone, ColorMode };
const char* fieldName(Field f) {
  static const char* const kNames[] = {"quality", "document type", "paper", "media", "source", "inkset",
                                       "halftone", "colour mode"};
  return kNames[static_cast<int>(f)];
}

struct CodeCase {
  Field field;
  DWORD code;
  DWORD wantA;
  DWORD wantB;
};

constexpr DWORD kSame = 0xFFFFFFFF;  // wantB: as family A

const CodeCase kCodes[] = {
    // quality: 1 Draft, 3 Presentation, 4 Best, else Normal
    {Field::Quality, 0, 1, kSame}, {Field::Quality, 1, 0, kSame}, {Field::Quality, 2, 1, kSame},
    {Field::Quality, 3, 2, kSame}, {Field::Quality, 4, 3, kSame}, {Field::Quality, 5, 1, kSame},
    {Field::Quality, 0xFFFFFFFF, 1, kSame},
    // document type: 1 GRAPHIC, 2 BUSINESS, else PHOTO
    {Field::DocumentType, 0, 0, kSame}, {Field::DocumentType, 1, 1, kSame}, {Field::DocumentType, 2, 2, kSame},
    {Field::DocumentType, 3, 0, kSame},
    // paper: 1-3 and 5-33 kept; 4 and anything else Letter; family A 34 -> Size_L, 35 -> Size_2L
    {Field::PaperSize, 0, 0, kSame}, {Field::PaperSize, 1, 1, kSame}, {Field::PaperSize, 3, 3, kSame},
    {Field::PaperSize, 4, 0, kSame}, {Field::PaperSize, 5, 5, kSame}, {Field::PaperSize, 29, 29, kSame},
    {Field::PaperSize, 32, 32, kSame}, {Field::PaperSize, 33, 33, kSame}, {Field::PaperSize, 34, 38, 0},
    {Field::PaperSize, 35, 39, 0}, {Field::PaperSize, 36, 0, kSame}, {Field::PaperSize, 38, 0, kSame},
    // media: 2 Coated, 3 Glossy, 4 Transparency, 5 Iron-on, 6 Greeting card, else Plain
    {Field::MediaType, 0, 0, kSame}, {Field::MediaType, 1, 0, kSame}, {Field::MediaType, 2, 1, kSame},
    {Field::MediaType, 3, 2, kSame}, {Field::MediaType, 4, 3, kSame}, {Field::MediaType, 5, 4, kSame},
    {Field::MediaType, 6, 5, kSame}, {Field::MediaType, 7, 0, kSame},
    // source: 2 Manual_Feed, 4 tray2, else tray1
    {Field::Source, 0, 1, kSame}, {Field::Source, 1, 1, kSame}, {Field::Source, 2, 0, kSame},
    {Field::Source, 3, 1, kSame}, {Field::Source, 4, 2, kSame}, {Field::Source, 5, 1, kSame},
    // inkset: 0..3 kept, else Unknown
    {Field::Inkset, 0, 0, kSame}, {Field::Inkset, 1, 1, kSame}, {Field::Inkset, 2, 2, kSame},
    {Field::Inkset, 3, 3, kSame}, {Field::Inkset, 4, 4, kSame}, {Field::Inkset, 9, 4, kSame},
    // halftone: 1 quality diffusion .. 4 cluster, else automatic
    {Field::Halftone, 0, 4, kSame}, {Field::Halftone, 1, 0, kSame}, {Field::Halftone, 2, 1, kSame},
    {Field::Halftone, 3, 2, kSame}, {Field::Halftone, 4, 3, kSame}, {Field::Halftone, 5, 4, kSame},
    // colour mode: 1 -> 0; family A 2 -> 2; else 1
    {Field::ColorMode, 0, 1, kSame}, {Field::ColorMode, 1, 0, kSame}, {Field::ColorMode, 2, 2, 1},
    {Field::ColorMode, 3, 1, kSame},
};

template <class F>
class CallerCodes : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(CallerCodes, Families);

template <class F>
DWORD observe(CoreHarness<F>& h, Field field, DWORD code) {
  h.setPage();
  DWORD* slot = nullptr;
  switch (field) {
    case Field::Quality: slot = &h.b.dwQuality; break;
    case Field::DocumentType: slot = &h.b.dwDocumentType; break;
    case Field::PaperSize: slot = &h.b.dwPaperSize; break;
    case Field::MediaType: slot = &h.b.dwMediaType; break;
    case Field::Source: slot = &h.b.dwMediaSource; break;
    case Field::Inkset: slot = &h.b.dwInkset; break;
    case Field::Halftone: slot = &h.b.dwHalftone; break;
    case Field::ColorMode: slot = &h.b.dwColorMode; break;
  }
  *slot = code;
  if (h.createPrinter() != 1) return 0xDEAD;
  auto* printer = static_cast<Inkjet_Printer*>(h.b.pPrinter);
  auto* job = static_cast<Print_Job*>(h.b.pJob);
  // The inkset and quality mappings show at job creation.
  if (h.createJob() != 1) return 0xDEAD;
  if (field == Field::Inkset) return printer->Ink().Get_Inkset();
  if (field == Field::Quality) return printer->Quality();
  h.startPage();
  switch (field) {
    case Field::DocumentType: return printer->Document_Type();
    case Field::PaperSize: return printer->Media().Size();
    case Field::MediaType: return printer->Media().Type();
    case Field::Source: return printer->Media().Source();
    case Field::Halftone: return job->Current_Page()->Algorithm();
    case Field::ColorMode: {
      h.sendRows(0, 8, 1, 255, 255, 255);
      auto* image = static_cast<imaging::RGB_Image_32*>(h.b.pBandImage);
      return image ? image->Color_Mode() : 0xDEAD;
    }
    default: return 0xDEAD;
  }
}

TYPED_TEST(CallerCodes, MapToTheCoreEnumerations) {
  for (const auto& c : kCodes) {
    SCOPED_TRACE(std::string(fieldName(c.field)) + " code " + std::to_string(c.code));
    CoreHarness<TypeParam> h;
    const DWORD want = TypeParam::kIsA || c.wantB == kSame ? c.wantA : c.wantB;
    EXPECT_EQ(observe(h, c.field, c.code), want);
  }
}

// Family B has no printer id.
TEST(CallerCodesFamilyA, PrinterIdReachesTheFormatterRecordAsIdMinusOne) {
  const std::pair<DWORD, BYTE> kIds[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 0}, {5, 0}, {1000, 0}};
  for (const auto& [id, want] : kIds) {
    SCOPED_TRACE(id);
    CoreHarness<FamilyA> h;
    h.b.dwPrinterId = id;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartDoc).at(0)->record.bPrinterId, want);
  }
}

TYPED_TEST(CallerCodes, PaperCode32WithFourOrSixInksBecomesCMYInFamilyA) {
  struct Case {
    DWORD paper, inkset, wantA;
  };
  const Case kCases[] = {{32, 2, 1}, {32, 3, 1}, {32, 0, 0}, {32, 1, 1}, {33, 2, 2}, {29, 3, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.paper) + "/" + std::to_string(c.inkset));
    const DWORD want = TypeParam::kIsA ? c.wantA : c.inkset;
    CoreHarness<TypeParam> h;
    h.setPage();
    h.b.dwPaperSize = c.paper;
    h.b.dwInkset = c.inkset;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    EXPECT_EQ(h.b.dwInkset, want) << "after create_job";
    h.b.dwInkset = c.inkset;
    h.startPage();
    EXPECT_EQ(h.b.dwInkset, want) << "after start_page";
  }
}

}  // namespace
}  // namespace qv::testing::job_codes_test
