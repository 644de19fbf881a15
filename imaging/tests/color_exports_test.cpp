// Colour tables through the real exports: a colour-data library whose
// table block is damaged refuses every band of the page without harm, and
// the generated libraries print colour pages.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/resource_container.h"
#include "support/color_test_support.h"
#include "support/core_harness.h"

namespace qv::testing::color_exports_test {
namespace {

template <class F>
class ColorExports : public ::testing::Test {};
using Families = ::testing::Types<FamilyA, FamilyB>;
TYPED_TEST_SUITE(ColorExports, Families);

std::vector<BYTE> damaged(const char* how) {
  std::vector<BYTE> block = makeColorTableBlock();
  const std::string h(how);
  if (h == "four key dimensions") {
    block = imaging::testing::Make_Color_Block({4, 6, 2, 4}, [](DWORD) -> DWORD { return 1; });
  } else if (h == "table offsets past the resource") {
    for (DWORD e = 0; e < 384; ++e) imaging::testing::Put_U32(block, 28 + 4 * e, DWORD(block.size()));
  } else if (h == "table lengths that wrap") {
    for (DWORD e = 0; e < 384; ++e) imaging::testing::Put_U32(block, 28 + 4 * 384 + 4 * e, 0xFFFFFFFFu);
  } else if (h == "block cut inside its index") {
    block.resize(1000);
  } else if (h == "block cut inside its tables") {
    block.resize(block.size() / 2);
  }
  return block;
}

void writeLibrary(const platform::ScopedMachine& machine, std::vector<BYTE> block) {
  platform::rc::ContainerWriter writer;
  writer.add(platform::rc::ResourceKey::text("CTABLEBLOCK"), platform::rc::ResourceKey::number(101),
             std::move(block));
  std::string why;
  const auto bytes = writer.bytes(&why);
  ASSERT_FALSE(bytes.empty()) << why;
  machine.writeFile(kColorDataPath, bytes);
}

TYPED_TEST(ColorExports, DamagedTablesRefuseEveryBandWithoutHarm) {
  const char* kCases[] = {"four key dimensions", "table offsets past the resource", "table lengths that wrap",
                          "block cut inside its index", "block cut inside its tables"};
  for (const char* c : kCases) {
    SCOPED_TRACE(c);
    CoreHarness<TypeParam> h;
    writeLibrary(h.machine, damaged(c));
    h.b.dwInkset = kInkCMYK;
    ASSERT_EQ(h.createPrinter(), 1);
    ASSERT_EQ(h.createJob(), 1);
    h.setPage();
    ASSERT_EQ(h.startPage(), 1);
    for (DWORD y = 0; y < 3; ++y) EXPECT_EQ(h.sendRows(y, 4800, 1, 0, 0, 0), 0) << "band " << y;
    EXPECT_TRUE(h.fmt.callsOf(FcKind::OutputStrip).empty());
    EXPECT_EQ(h.endPage(), 1);
    EXPECT_EQ(h.endJob(), 1);
  }
}

// The generated library of the model, as the UI would name it, prints a
// colour page: dots reach the formatter.
TYPED_TEST(ColorExports, GeneratedColourDataPrintsColour) {
  CoreHarness<TypeParam> h;
  const std::string path = imaging::testing::Color_Data_Path(std::string(model(TypeParam::kModel).prefix), 1);
  ASSERT_LT(path.size(), h.path.size());
  h.path.fill(0);
  std::memcpy(h.path.data(), path.data(), path.size());
  h.b.dwInkset = kInkCMYK;
  ASSERT_EQ(h.createPrinter(), 1);
  ASSERT_EQ(h.createJob(), 1);
  h.setPage();
  ASSERT_EQ(h.startPage(), 1);
  for (DWORD y = 0; y < 8; ++y) ASSERT_EQ(h.sendRows(y, 4800, 1, 20, 60, 180), 1);
  EXPECT_FALSE(h.fmt.callsOf(FcKind::OutputStrip).empty());
  EXPECT_EQ(h.endPage(), 1);
  EXPECT_EQ(h.endJob(), 1);
}

}  // namespace
}  // namespace qv::testing::color_exports_test
