// The formatter record as the formatter sees it at each call, and the bytes
// it writes on their way to the caller.
#include <gtest/gtest.h>

#include "job/formatter_bridge.h"
#include "job/inkjet_printer.h"
#include "job/page.h"
#include "job/print_job.h"
#include "support/core_harness.h"

namespace qv::testing::job_record_test {
namespace {

using imaging::Inkjet_Printer;
using imaging::Print_Job;

template <class F>
class FormatterRecord : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(FormatterRecord, Families);

template <class F>
DWORD renderDpi(DWORD qualityCode) {
  if (qualityCode == kQualityDraft) return 300;
  if (qualityCode == kQualityBest && !F::kIsA) return 1200;  // rj renders Best at 1200
  return 600;
}

struct Pair {
  BYTE quality, bits;
};
Pair docPair(DWORD qualityCode) {
  switch (qualityCode) {
    case kQualityDraft: return {0, 1};
    case kQualityPresentation: return {4, 1};
    case kQualityBest: return {5, 1};
    default: return {2, 2};
  }
}
Pair glossyPair(DWORD qualityCode) {
  switch (qualityCode) {
    case kQualityDraft: return {2, 2};
    case kQualityPresentation: return {5, 1};
    case kQualityBest: return {6, 1};
    default: return {4, 1};
  }
}

TYPED_TEST(FormatterRecord, StartOfDocumentAndPageByQualityMediaAndInkset) {
  const BYTE kPlanes[] = {1, 3, 4, 6};
  const WORD kRasterType[] = {10, 11, 12, 15};
  for (DWORD q : {kQualityDraft, kQualityNormal, kQualityPresentation, kQualityBest})
    for (DWORD media : {kMediaPlain, 2u, kMediaGlossy})
      for (DWORD ink : {kInkBlack, kInkCMY, kInkCMYK, kInkCMYKcm}) {
        SCOPED_TRACE("quality " + std::to_string(q) + " media " + std::to_string(media) + " ink " +
                     std::to_string(ink));
        CoreHarness<TypeParam> h;
        const DWORD dpi = renderDpi<TypeParam>(q);
        h.setPage(dpi);
        h.b.dwQuality = q;
        h.b.dwMediaType = media;
        h.b.dwInkset = ink;
        h.b.dwDocumentType = 1;
        ASSERT_EQ(h.createPrinter(), 1);
        ASSERT_EQ(h.createJob(), 1);
        h.startPage();
        ASSERT_EQ(h.fmt.callsOf(FcKind::StartDoc).size(), 1u);
        ASSERT_EQ(h.fmt.callsOf(FcKind::StartPage).size(), 1u);
        const DVDATAREC& d = h.fmt.callsOf(FcKind::StartDoc)[0]->record;
        EXPECT_EQ(d.pfnOutput, &imaging::Relay_Output);
        EXPECT_EQ(d.hFormatterJob, nullptr);
        EXPECT_EQ(d.pOutputContext, &h.callback);
        EXPECT_EQ(d.bCompress, 1);
        EXPECT_EQ(d.wRasterType, kRasterType[ink]);
        EXPECT_EQ(d.bColorPlanes, kPlanes[ink]);
        EXPECT_EQ(d.wSwathWidth, 2400);
        EXPECT_EQ(d.bMediaType, 1);
        EXPECT_EQ(d.bMediaSize, 0);
        EXPECT_EQ(d.bMediaSource, 0);
        EXPECT_EQ(d.wTopMargin, 0);
        EXPECT_EQ(d.wLeftMargin, 0);
        EXPECT_EQ(d.bBlackOnEnvelopes, ink == kInkBlack ? 1 : 0);
        EXPECT_EQ(d.bQuality, docPair(q).quality);
        EXPECT_EQ(d.bBitsPerPixel, docPair(q).bits);
        EXPECT_EQ(d.bDocumentType, 1);

        const DVDATAREC& p = h.fmt.callsOf(FcKind::StartPage)[0]->record;
        const bool glossyColour = TypeParam::kIsA && media == kMediaGlossy && ink != kInkBlack;
        const Pair want = glossyColour ? glossyPair(q) : docPair(q);
        EXPECT_EQ(p.bQuality, want.quality);
        EXPECT_EQ(p.bBitsPerPixel, want.bits);
        EXPECT_EQ(p.bColorPlanes, kPlanes[ink]);
        EXPECT_EQ(p.wRasterType, kRasterType[ink]);
        EXPECT_EQ(p.bMediaType, media == kMediaPlain ? 0 : media - 1);
        EXPECT_EQ(p.bMediaSize, 6) << "A4";
        EXPECT_EQ(p.bMediaSource, 1);
        EXPECT_EQ(p.wTopMargin, 0);
        EXPECT_EQ(p.wLeftMargin, 0);
        EXPECT_EQ(p.dwPaperWidth, 2400u);
        EXPECT_EQ(p.dwBottomRasterLineNumber, 3000u);
        EXPECT_EQ(p.wSwathWidth, 2400);
      }
}

TYPED_TEST(FormatterRecord, DocumentTypeCodes) {
  const std::pair<DWORD, BYTE> kCases[] = {{0, 2}, {1, 1}, {2, 0}, {7, 2}};
  for (const auto& [code, want] : kCases) {
    CoreHarness<TypeParam> h;
    h.setPage();
    h.b.dwDocumentType = code;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.startPage();
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartDoc).at(0)->record.bDocumentType, want);
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartPage).at(0)->record.bDocumentType, want);
  }
}

TYPED_TEST(FormatterRecord, MediaSizeAndSourceCodesAtPageStart) {
  struct Case {
    DWORD paperCode;
    BYTE wantA, wantB;
  };
  const Case kSizes[] = {{0, 0, 0},   {1, 6, 6},     {2, 16, 16},   {4, 0, 0},    {7, 9, 9},     {13, 24, 0},
                         {15, 11, 11}, {21, 23, 0},  {22, 40, 0},   {28, 46, 0},  {29, 255, 255}, {30, 36, 0},
                         {31, 38, 0},  {32, 253, 253}, {33, 254, 254}, {34, 51, 0}, {35, 52, 0}};
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.paperCode);
    CoreHarness<TypeParam> h;
    h.setPage();
    h.b.dwPaperSize = c.paperCode;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.startPage();
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartPage).at(0)->record.bMediaSize, TypeParam::kIsA ? c.wantA : c.wantB);
  }
  const std::pair<DWORD, BYTE> kSources[] = {{1, 1}, {2, 0}, {3, 1}, {4, 3}};
  for (const auto& [code, want] : kSources) {
    CoreHarness<TypeParam> h;
    h.setPage();
    h.b.dwMediaSource = code;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.startPage();
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartPage).at(0)->record.bMediaSource, want);
  }
}

TYPED_TEST(FormatterRecord, EnvelopesAndSmallSizesPrintWithColourInkOnlyInFamilyA) {
  struct Case {
    DWORD paperCode;
    bool reduced;
  };
  const Case kCases[] = {{2, true},  {7, true},   {13, true},  {15, true},  {20, true},  {28, true},
                         {32, true}, {1, false},  {3, false},  {12, false}, {29, false}, {33, false},
                         {34, false}, {35, false}};
  for (DWORD ink : {kInkCMYK, kInkCMYKcm})
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::to_string(c.paperCode) + " ink " + std::to_string(ink));
      CoreHarness<TypeParam> h;
      h.setPage();
      h.b.dwPaperSize = c.paperCode;
      h.b.dwInkset = ink;
      ASSERT_EQ(h.createPrinter(), 1);
      ASSERT_EQ(h.createJob(), 1);
      h.startPage();
      const bool reduced = TypeParam::kIsA && c.reduced;
      const BYTE planes = reduced ? 3 : (ink == kInkCMYK ? 4 : 6);
      EXPECT_EQ(h.fmt.callsOf(FcKind::StartPage).at(0)->record.bColorPlanes, planes);
      EXPECT_EQ(static_cast<Inkjet_Printer*>(h.b.pPrinter)->Ink().Get_Inkset(), reduced ? 1u : ink);
    }
}

TYPED_TEST(FormatterRecord, AZeroMarginKeepsThePreviousPageMarginInFamilyB) {
  CoreHarness<TypeParam> h;
  h.setPage();
  h.b.dwTopMargin = 600;
  h.b.dwLeftMargin = 60;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  ASSERT_EQ(h.endPage(), 1);
  h.b.dwTopMargin = h.b.dwLeftMargin = h.b.dwRightMargin = h.b.dwBottomMargin = 0;
  ASSERT_EQ(h.startPage(), 1);
  const DVDATAREC& second = h.fmt.callsOf(FcKind::StartPage).at(1)->record;
  if (TypeParam::kIsA) {
    EXPECT_EQ(std::tie(second.wTopMargin, second.wLeftMargin), std::make_tuple(WORD{0}, WORD{0}));
    EXPECT_EQ(std::tie(second.dwPaperWidth, second.dwBottomRasterLineNumber), std::make_tuple(0u, 0u));
  } else {
    EXPECT_EQ(std::tie(second.wTopMargin, second.wLeftMargin), std::make_tuple(WORD{300}, WORD{30}));
    EXPECT_EQ(std::tie(second.dwPaperWidth, second.dwBottomRasterLineNumber), std::make_tuple(2400u, 3000u));
  }
}

TYPED_TEST(FormatterRecord, AlignmentBytesEdgeDetectAndAbortFlag) {
  CoreHarness<TypeParam> h;
  h.setPage();
  h.alignment = {1, 2, 3, 4, 5, 6, 7};
  h.b.bEdgeDetect = 9;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  h.alignment = {11, 12, 13, 14, 15, 16, 17};
  h.startPage();
  ASSERT_EQ(h.endPage(), 1);
  h.b.dwAbortJob = 1;
  ASSERT_EQ(h.endJob(), 1);
  const DVDATAREC& d = h.fmt.callsOf(FcKind::StartDoc).at(0)->record;
  const DVDATAREC& p = h.fmt.callsOf(FcKind::StartPage).at(0)->record;
  const std::pair<const DVDATAREC*, BYTE> kSeen[] = {{&d, 0}, {&p, 10}};
  for (const auto& [r, base] : kSeen) {
    EXPECT_EQ(r->bHorizontalAdj, base + 1);
    EXPECT_EQ(r->bVerticalAdj, base + 2);
    EXPECT_EQ(r->bColorBidiDraftAlign, base + 3);
    EXPECT_EQ(r->bMonoBidiDraftAlign, base + 4);
    EXPECT_EQ(r->bColorBidiAlign, base + 5);
    EXPECT_EQ(r->bMonoBidiAlign, base + 6);
    EXPECT_EQ(r->bBlackSkewAdjust, base + 7);
  }
  EXPECT_EQ(d.bEdgeDetect, 1);
  EXPECT_EQ(h.fmt.callsOf(FcKind::EndDoc).at(0)->record.bAbortJob, 1);
}

TYPED_TEST(FormatterRecord, AbortFlagIsSetOnlyByOne) {
  for (const auto& [code, want] : {std::pair<DWORD, BYTE>{0, 0}, {1, 1}, {2, 0}}) {
    CoreHarness<TypeParam> h;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.b.dwAbortJob = code;
    ASSERT_EQ(h.endJob(), 1);
    EXPECT_EQ(h.fmt.callsOf(FcKind::EndDoc).at(0)->record.bAbortJob, want);
  }
}

TYPED_TEST(FormatterRecord, NullAlignmentRecordCountsAsZeros) {
  CoreHarness<TypeParam> h;
  h.setPage();
  h.b.pAlignmentValues = nullptr;
  ASSERT_TRUE(h.runEmptyJob());
  for (FcKind k : {FcKind::StartDoc, FcKind::StartPage}) {
    const DVDATAREC& r = h.fmt.callsOf(k).at(0)->record;
    EXPECT_EQ(r.bHorizontalAdj | r.bVerticalAdj | r.bColorBidiDraftAlign | r.bMonoBidiDraftAlign |
                  r.bColorBidiAlign | r.bMonoBidiAlign | r.bBlackSkewAdjust,
              0);
  }
}

TYPED_TEST(FormatterRecord, FormatterBytesReachTheCallerInOrderUnchanged) {
  CoreHarness<TypeParam> h;
  h.setPage();
  ASSERT_TRUE(h.runEmptyJob());
  std::vector<BYTE> want;
  for (const auto& part : {RecordingFormatter::startDocBytes(), RecordingFormatter::startPageBytes(),
                           RecordingFormatter::endPageBytes(), RecordingFormatter::endDocBytes()})
    want.insert(want.end(), part.begin(), part.end());
  EXPECT_EQ(h.output.bytes, want);
  EXPECT_EQ(h.fmt.written, want);
  EXPECT_EQ(h.output.calls, 4u);
  // The write function's result goes back to the formatter as it was.
  EXPECT_EQ(h.fmt.writeResults, std::vector<DWORD>(4, h.output.result));
}

TYPED_TEST(FormatterRecord, WithoutAnOutputCallbackNothingIsWrittenAndWritesReturnZero) {
  for (bool nullRecord : {true, false}) {
    SCOPED_TRACE(nullRecord ? "null callback record" : "null write function");
    CoreHarness<TypeParam> h;
    h.setPage();
    h.callback.pfnWrite = nullptr;
    if (nullRecord) h.b.pOutputCallback = nullptr;
    ASSERT_TRUE(h.runEmptyJob());
    EXPECT_TRUE(h.output.bytes.empty());
    EXPECT_EQ(h.fmt.writeResults, std::vector<DWORD>(4, 0u));
    EXPECT_EQ(h.fmt.callsOf(FcKind::StartDoc).at(0)->record.pOutputContext, h.b.pOutputCallback);
  }
}

// Borderless pages exist in family A only.
class Borderless : public ::testing::Test {
 protected:
  struct Result {
    BYTE started = 0;
    DVDATAREC record{};
    imaging::Borderless_Values values;
    DWORD inkset = 0;
    DWORD inputWidth = 0, outputWidth = 0;
  };
  static Result run(DWORD qualityCode, DWORD ink, DWORD left, DWORD right, DWORD renderDpi) {
    CoreHarness<FamilyA> h;
    h.setPage(renderDpi);
    h.b.dwQuality = qualityCode;
    h.b.dwInkset = ink;
    h.b.bBorderless = 1;
    h.b.dwLeftMargin = left;
    h.b.dwRightMargin = right;
    h.b.dwBottomMargin = 11 * renderDpi;
    EXPECT_EQ(h.createPrinter(), 1);
    EXPECT_EQ(h.createJob(), 1);
    Result r;
    r.started = h.startPage();
    const auto starts = h.fmt.callsOf(FcKind::StartPage);
    if (!starts.empty()) r.record = starts[0]->record;
    auto* printer = static_cast<Inkjet_Printer*>(h.b.pPrinter);
    r.values = printer->Borderless();
    r.inkset = printer->Ink().Get_Inkset();
    auto* page = static_cast<Print_Job*>(h.b.pJob)->Current_Page();
    r.inputWidth = page->Input_Width();
    r.outputWidth = page->Output_Width();
    return r;
  }
};

TEST_F(Borderless, NormalLetterWidthGeometry) {
  const Result r = run(kQualityNormal, kInkCMYK, 0, 5100, 600);  // 2550 units wide
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.values.width, 5100u);
  EXPECT_EQ(r.values.height, 6600u);
  EXPECT_EQ(r.values.scaledWidth, 5200u);
  EXPECT_EQ(r.values.left, 47u);
  EXPECT_EQ(r.values.right, 47u);
  EXPECT_EQ(r.values.top, 47u);
  EXPECT_EQ(r.values.bottom, 47u);
  EXPECT_EQ(r.record.wSwathWidth, 2600);
  EXPECT_EQ(r.record.wTopOverspill, 24);
  EXPECT_EQ(r.record.wBottomOverspill, 23);
  EXPECT_EQ(r.record.wLeftOverspill, 23);
  EXPECT_EQ(r.record.wRightOverspill, 23);
  EXPECT_EQ(r.record.bBorderless, 1);
  EXPECT_EQ(r.inkset, 1u) << "borderless CMYK prints as CMY";
  EXPECT_EQ(r.record.bColorPlanes, 3);
  EXPECT_EQ(r.inputWidth, 5100u);
  EXPECT_EQ(r.outputWidth, 5200u);
}

TEST_F(Borderless, DraftLetterWidthGeometry) {
  const Result r = run(kQualityDraft, kInkCMYKcm, 0, 2550, 300);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(r.values.width, 2550u);
  EXPECT_EQ(r.values.scaledWidth, 2608u);
  EXPECT_EQ(r.values.left, 23u);
  EXPECT_EQ(r.record.wSwathWidth, 2608);
  EXPECT_EQ(r.record.wTopOverspill, 23);
  EXPECT_EQ(r.record.wBottomOverspill, 23);
  EXPECT_EQ(r.record.wLeftOverspill, 23);
  EXPECT_EQ(r.record.wRightOverspill, 23);
  EXPECT_EQ(r.inkset, 3u) << "borderless CMYKcm keeps its inkset";
  EXPECT_EQ(r.record.bColorPlanes, 6);
}

TEST_F(Borderless, InvertedOrOversizedAreasAreRefusedBeforeTheFormatterSeesThem) {
  struct Case {
    const char* name;
    DWORD left, right;
  };
  const Case kCases[] = {{"right left of left", 1000, 500},
                         {"width past 16 bits", 0, 2 * 40000},
                         {"scaled width past 16 bits", 0, 65500},
                         {"huge right edge", 0, 0xFFFFFFF0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CoreHarness<FamilyA> h;
    h.setPage();
    h.b.bBorderless = 1;
    h.b.dwLeftMargin = c.left;
    h.b.dwRightMargin = c.right;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    EXPECT_EQ(h.startPage(), 0);
    EXPECT_TRUE(h.fmt.callsOf(FcKind::StartPage).empty());
    EXPECT_EQ(static_cast<Print_Job*>(h.b.pJob)->Current_State(), Print_Job::Job_Created);
    EXPECT_EQ(h.endJob(), 1);
  }
}

TEST(BorderlessGeometry, WidestAcceptedLine) {
  // 600 dpi prints twice as wide on glossy paper at Normal: the print line
  // must fit 16 bits too.
  const auto g = imaging::Compute_Borderless(600, 600, 600, 0, 0, 100, 16500);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->width, 33000u);
  EXPECT_EQ(g->scaledWidth, 33104u);
  EXPECT_FALSE(imaging::Compute_Borderless(600, 600, 1200, 0, 0, 100, 16500).has_value());
}

}  // namespace
}  // namespace qv::testing::job_record_test
