// Loading the colour-data library at printer creation, and its release.
#include <gtest/gtest.h>

#include "platform/modules.h"
#include "platform/testing/switches.h"
#include "support/core_harness.h"

namespace qv::testing {
namespace {

template <class F>
class ColorData : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(ColorData, Families);

template <class Block>
void expectNoObjects(const Block& b) {
  EXPECT_EQ(b.pPrinter, nullptr);
  EXPECT_EQ(b.pJob, nullptr);
  EXPECT_EQ(b.pColorTable, nullptr);
  EXPECT_EQ(b.hColorData, nullptr) << "a library whose table failed is freed at once";
}

TYPED_TEST(ColorData, MissingFileOrTableCreatesNothing) {
  struct Case {
    const char* name;
    ColorDataKind kind;
    const char* path;
  };
  const Case kCases[] = {
      {"no such file", ColorDataKind::Good, "C:\\WINDOWS\\system32\\nothing_here.dll"},
      {"no CTABLEBLOCK resource", ColorDataKind::WithoutColorTable, nullptr},
      {"not a resource container", ColorDataKind::NotAContainer, nullptr},
      {"empty path", ColorDataKind::Good, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CoreHarness<TypeParam> h(c.kind);
    if (c.path) {
      h.path.fill(0);
      std::strcpy(h.path.data(), c.path);
    }
    h.b.dwReserved = 5;
    EXPECT_EQ(h.createPrinter(), 0);
    expectNoObjects(h.b);
    EXPECT_EQ(h.createJob(), 0);
  }
}

TYPED_TEST(ColorData, ResourceThatCannotBeLoadedOrLockedCreatesNothing) {
  for (auto fail : {&platform::modules::failNextLoadResource, &platform::modules::failNextLockResource}) {
    CoreHarness<TypeParam> h;
    fail();
    EXPECT_EQ(h.createPrinter(), 0);
    expectNoObjects(h.b);
  }
}

TYPED_TEST(ColorData, PathIsReadWithinItsBuffer) {
  {
    CoreHarness<TypeParam> h;
    h.b.pColorDataPath = nullptr;
    EXPECT_EQ(h.createPrinter(), 0);
    expectNoObjects(h.b);
  }
  {
    // 260 bytes without a terminator: refused without reading past the buffer
    // (the sanitizer build checks the bound).
    CoreHarness<TypeParam> h;
    auto unterminated = std::make_unique<char[]>(kColorDataPathBytes);
    std::memset(unterminated.get(), 'a', kColorDataPathBytes);
    h.b.pColorDataPath = unterminated.get();
    EXPECT_EQ(h.createPrinter(), 0);
    expectNoObjects(h.b);
  }
}

TYPED_TEST(ColorData, LoadedTableStaysUntilDestroy) {
  CoreHarness<TypeParam> h;
  h.b.dwReserved = 5;
  ASSERT_EQ(h.createPrinter(), 1);
  EXPECT_NE(h.b.pPrinter, nullptr);
  EXPECT_NE(h.b.pJob, nullptr);
  ASSERT_NE(h.b.pColorTable, nullptr);
  EXPECT_NE(h.b.hColorData, nullptr);
  EXPECT_EQ(h.b.dwReserved, 0u);
  const std::vector<BYTE> block = makeColorTableBlock();
  EXPECT_EQ(std::memcmp(h.b.pColorTable, block.data(), block.size()), 0);
  h.destroyPrinter();
  expectNoObjects(h.b);
  EXPECT_EQ(h.b.dwReserved, 0u);
}

TYPED_TEST(ColorData, ATableTheCallerPlacedIsUsedWithoutLoading) {
  CoreHarness<TypeParam> h;
  const std::vector<BYTE> block = makeColorTableBlock();
  h.b.pColorTable = block.data();
  h.b.pColorDataPath = nullptr;  // would fail if it were read
  ASSERT_EQ(h.createPrinter(), 1);
  EXPECT_EQ(h.b.hColorData, nullptr);
  EXPECT_EQ(h.b.pColorTable, block.data());
  h.destroyPrinter();
  EXPECT_EQ(h.b.pColorTable, nullptr);
}

TYPED_TEST(ColorData, ALibraryHandleWithoutATableIsFreedAtDestroy) {
  CoreHarness<TypeParam> h;
  h.b.hColorData = LoadLibraryExA(kColorDataPath.data(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(h.b.hColorData, nullptr);
  h.destroyPrinter();
  EXPECT_EQ(h.b.hColorData, nullptr);
}

TYPED_TEST(ColorData, ASecondCreateOnALiveRecordIsRefused) {
  CoreHarness<TypeParam> h;
  ASSERT_EQ(h.createPrinter(), 1);
  void* printer = h.b.pPrinter;
  EXPECT_EQ(h.createPrinter(), 0);
  EXPECT_EQ(h.b.pPrinter, printer);
}

}  // namespace
}  // namespace qv::testing
