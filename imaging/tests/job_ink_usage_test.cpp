// IPCend_page copies the page's ink counters into the record by inkset.
#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace qv::testing::job_ink_usage_test {
namespace {

template <class F>
class InkUsage : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(InkUsage, Families);

// The formatter's counters: cyan, magenta, yellow, then plane order of the set.
constexpr std::array<DWORD, 6> kUsage{11, 22, 33, 44, 55, 66};
constexpr DWORD kOld = 0xEE;  // what the record held before

struct Fields {
  DWORD cyan, magenta, yellow, black, fifth, sixth;
  bool operator==(const Fields&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "C " << f.cyan << " M " << f.magenta << " Y " << f.yellow << " K " << f.black << " lc "
            << f.fifth << " lm " << f.sixth;
}

template <class Block>
Fields fieldsOf(const Block& b) {
  return {b.dwInkCyan, b.dwInkMagenta, b.dwInkYellow, b.dwInkBlack, b.dwInkFifth, b.dwInkSixth};
}

TYPED_TEST(InkUsage, CopiedByInksetAndOtherFieldsKeepTheirValues) {
  struct Case {
    DWORD inkset;
    Fields want;
  };
  const Case kCases[] = {
      {kInkBlack, {kOld, kOld, kOld, 11, kOld, kOld}},
      {kInkCMY, {11, 22, 33, kOld, kOld, kOld}},
      {kInkCMYK, {11, 22, 33, 44, kOld, kOld}},
      // six inks: C, M, Y, light cyan, light magenta, K
      {kInkCMYKcm, {11, 22, 33, 66, 44, 55}},
      {4, {kOld, kOld, kOld, kOld, kOld, kOld}},
      {77, {kOld, kOld, kOld, kOld, kOld, kOld}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.inkset);
    CoreHarness<TypeParam> h;
    h.setPage();
    h.fmt.fixedUsage = kUsage;
    h.b.dwInkset = c.inkset;
    h.b.dwInkCyan = h.b.dwInkMagenta = h.b.dwInkYellow = h.b.dwInkBlack = h.b.dwInkFifth = h.b.dwInkSixth = kOld;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    // The copy rule reads the record's inkset at page end: a page started as
    // Black and ended with an unknown set copies nothing.
    if (c.inkset > kInkCMYKcm) h.b.dwInkset = kInkBlack;
    ASSERT_EQ(h.startPage(), 1);
    h.b.dwInkset = c.inkset;
    ASSERT_EQ(h.endPage(), 1);
    EXPECT_EQ(fieldsOf(h.b), c.want);
  }
}

TYPED_TEST(InkUsage, EndPageWithoutAnOpenPageWritesNothing) {
  CoreHarness<TypeParam> h;
  h.setPage();
  h.fmt.fixedUsage = kUsage;
  h.b.dwInkset = kInkCMYKcm;
  h.b.dwInkCyan = h.b.dwInkMagenta = h.b.dwInkYellow = h.b.dwInkBlack = h.b.dwInkFifth = h.b.dwInkSixth = kOld;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  EXPECT_EQ(h.endPage(), 0);
  EXPECT_EQ(fieldsOf(h.b), (Fields{kOld, kOld, kOld, kOld, kOld, kOld}));
  EXPECT_TRUE(h.fmt.callsOf(FcKind::GetInkUsage).empty());
}

TYPED_TEST(InkUsage, AnEnvelopeReducedToCMYFillsOnlyColourCounters) {
  CoreHarness<TypeParam> h;
  h.setPage();
  h.fmt.fixedUsage = kUsage;
  h.b.dwInkset = kInkCMYKcm;
  h.b.dwPaperSize = 15;  // Size_Envelope_10
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  ASSERT_EQ(h.endPage(), 1);
  if (TypeParam::kIsA)
    EXPECT_EQ(fieldsOf(h.b), (Fields{11, 22, 33, 0, 0, 0}));
  else
    EXPECT_EQ(fieldsOf(h.b), (Fields{11, 22, 33, 66, 44, 55}));
}

// A family-A rule.
TEST(InkUsageFamilyA, PaperCode32PageIsCopiedAsCMY) {
  CoreHarness<FamilyA> h;
  h.setPage();
  h.fmt.fixedUsage = kUsage;
  h.b.dwInkset = kInkCMYK;
  h.b.dwPaperSize = 32;
  h.b.dwInkBlack = kOld;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  ASSERT_EQ(h.startPage(), 1);
  ASSERT_EQ(h.endPage(), 1);
  EXPECT_EQ(h.b.dwInkset, 1u);
  EXPECT_EQ(fieldsOf(h.b), (Fields{11, 22, 33, kOld, 0, 0}));
}

}  // namespace
}  // namespace qv::testing::job_ink_usage_test
