// The colour-table resource: lookups, refusal of damaged blocks without
// reading past them, and the choice of a page's two tables.
#include "colour/color_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/color_test_support.h"

namespace qv::imaging::color_table_test {
namespace {

using testing::Make_Color_Block;
using testing::Put_U32;
using testing::View;

DWORD smallTables(DWORD index) { return 1 + index % 3; }

const std::vector<DWORD> kDims = {4, 6, 2, 4, 2};

// Copies the block into a buffer of exactly its size, so a read past the
// end is caught by the address sanitizer.
struct Exact_Block {
  explicit Exact_Block(const std::vector<BYTE>& b) : bytes(new BYTE[b.size()]), size(DWORD(b.size())) {
    std::copy(b.begin(), b.end(), bytes.get());
  }
  Color_Table_Resource view() const { return {bytes.get(), size}; }
  std::unique_ptr<BYTE[]> bytes;
  DWORD size;
};

TEST(FindColorTable, KeysAddressTheirFlatEntry) {
  const auto block = Make_Color_Block(kDims, &smallTables);
  const LONG keys[5] = {2, 1, 0, 3, 1};
  DWORD offset = 0, length = 0;
  ASSERT_EQ(Find_Color_Table(View(block), &offset, &length, keys, 5), kColorTableFound);
  EXPECT_EQ(length, smallTables(215));
  // Tables are stored in order; entry 215's bytes all read 215.
  const BYTE* table = block.data() + 4 + 3096 + offset;
  EXPECT_EQ(table[0], 215);
  DWORD before = 0;
  for (DWORD i = 0; i < 215; ++i) before += smallTables(i);
  EXPECT_EQ(offset, before);

  DWORD result = 99;
  EXPECT_EQ(Locate_Color_Table(View(block), keys, length, &result), table);
  EXPECT_EQ(result, kColorTableFound);
  EXPECT_EQ(Locate_Color_Table(View(block), keys, length + 1, &result), nullptr) << "shorter than needed";
  EXPECT_EQ(result, kColorTableMalformed);
}

TEST(FindColorTable, RefusesWrongCountsAndKeysWithoutWriting) {
  struct Case {
    const char* name;
    std::vector<DWORD> dims;
    std::vector<LONG> keys;
    DWORD count;
    DWORD want;
  };
  const Case kCases[] = {
      {"four dimensions", {4, 6, 2, 4}, {0, 0, 0, 0, 0}, 5, kColorTableWrongDimensionCount},
      {"six dimensions", {4, 6, 2, 4, 2, 1}, {0, 0, 0, 0, 0}, 5, kColorTableWrongDimensionCount},
      {"negative key", kDims, {0, -1, 0, 0, 0}, 5, kColorTableKeyOutOfRange},
      {"inkset 4", kDims, {4, 0, 0, 0, 0}, 5, kColorTableKeyOutOfRange},
      {"media 6", kDims, {0, 6, 0, 0, 0}, 5, kColorTableKeyOutOfRange},
      {"colour class 2", kDims, {0, 0, 2, 0, 0}, 5, kColorTableKeyOutOfRange},
      {"quality class 4", kDims, {0, 0, 0, 4, 0}, 5, kColorTableKeyOutOfRange},
      {"table 2", kDims, {0, 0, 0, 0, 2}, 5, kColorTableKeyOutOfRange},
      {"zero-sized dimension", {4, 6, 0, 4, 2}, {0, 0, 0, 0, 0}, 5, kColorTableKeyOutOfRange},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Exact_Block block(Make_Color_Block(c.dims, &smallTables));
    DWORD offset = 0xAAAA, length = 0xBBBB;
    EXPECT_EQ(Find_Color_Table(block.view(), &offset, &length, c.keys.data(), c.count), c.want);
    EXPECT_EQ(offset, 0xAAAAu);
    EXPECT_EQ(length, 0xBBBBu);
  }
}

// Damaged blocks: every field that could send a read past the resource.
TEST(FindColorTable, RefusesBlocksThatDoNotFitTheResource) {
  const auto good = Make_Color_Block(kDims, &smallTables);
  const size_t offsets = 8 + 20, lengths = offsets + 4 * 384;
  const DWORD flat215 = 215;
  struct Case {
    const char* name;
    void (*damage)(std::vector<BYTE>&, size_t offsets, size_t lengths, DWORD entry);
  };
  const Case kCases[] = {
      {"index block longer than the resource",
       [](std::vector<BYTE>& b, size_t, size_t, DWORD) { Put_U32(b, 0, DWORD(b.size())); }},
      {"index block of 0xFFFFFFFF bytes", [](std::vector<BYTE>& b, size_t, size_t, DWORD) { Put_U32(b, 0, ~0u); }},
      {"index block too short for its arrays",
       [](std::vector<BYTE>& b, size_t, size_t, DWORD) { Put_U32(b, 0, 24 + 8 * 383); }},
      {"dimensions whose product overflows",
       [](std::vector<BYTE>& b, size_t, size_t, DWORD) {
         for (int d = 0; d < 5; ++d) Put_U32(b, 8 + 4 * d, 0x10000);
       }},
      {"table offset past the end",
       [](std::vector<BYTE>& b, size_t o, size_t, DWORD e) { Put_U32(b, o + 4 * e, DWORD(b.size())); }},
      {"table offset that wraps",
       [](std::vector<BYTE>& b, size_t o, size_t, DWORD e) { Put_U32(b, o + 4 * e, 0xFFFFFFF0u); }},
      {"table length past the end",
       [](std::vector<BYTE>& b, size_t, size_t l, DWORD e) { Put_U32(b, l + 4 * e, DWORD(b.size())); }},
      {"table length that wraps", [](std::vector<BYTE>& b, size_t, size_t l, DWORD e) { Put_U32(b, l + 4 * e, ~0u); }},
  };
  const LONG keys[5] = {2, 1, 0, 3, 1};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes, offsets, lengths, flat215);
    const Exact_Block block(bytes);
    DWORD offset = 0xAAAA, length = 0xBBBB;
    EXPECT_EQ(Find_Color_Table(block.view(), &offset, &length, keys, 5), kColorTableMalformed);
    EXPECT_EQ(offset, 0xAAAAu);
    EXPECT_EQ(length, 0xBBBBu);
  }
}

// Every truncation of a good block: found only when the entry's table is
// whole, never a read past the bytes that exist.
TEST(FindColorTable, TruncatedResourcesAreNeverReadPastTheirSize) {
  const auto good = Make_Color_Block(kDims, &smallTables);
  const LONG last[5] = {3, 5, 1, 3, 1};
  DWORD offset = 0, length = 0;
  ASSERT_EQ(Find_Color_Table(View(good), &offset, &length, last, 5), kColorTableFound);
  ASSERT_EQ(4 + 3096 + offset + length, good.size()) << "the last entry ends the block";
  for (size_t size = 0; size < good.size(); ++size) {
    const Exact_Block block(std::vector<BYTE>(good.begin(), good.begin() + size));
    ASSERT_NE(Find_Color_Table(block.view(), &offset, &length, last, 5), kColorTableFound) << size;
  }
  EXPECT_EQ(Find_Color_Table({nullptr, 100}, &offset, &length, last, 5), kColorTableMalformed);
}

TEST(SelectColorTables, KeysOfBothTablesFollowPageAndModel) {
  const auto& kd = model(ModelId::kd);
  const auto& rj = model(ModelId::rj);
  const auto& rn = model(ModelId::rn);
  const auto& rh = model(ModelId::rh);
  constexpr DWORD Draft = 0, Normal = 1, Presentation = 2, Best = 3, EvenBetter = 4;
  constexpr DWORD PHOTO = 0, GRAPHIC = 1, BUSINESS = 2;
  constexpr DWORD Plain = 0, Glossy = 2, Card = 5;
  constexpr DWORD Black = 0, CMY = 1, CMYK = 2, CMYKcm = 3, Unknown = 4;
  struct Case {
    const char* name;
    const ModelDescriptor* model;
    DWORD mode, inkset, media, quality, doc;
    bool valid;
    LONG t0[5], t1[5];
    int slot;
  };
  const Case kCases[] = {
      {"photo, mode 2: table 0, class 0", &kd, 2, CMYK, Glossy, Best, PHOTO, true,
       {2, 2, 0, 3, 0}, {2, 2, 1, 3, 1}, 0},
      {"graphic, mode 2: table 1, class 1", &kd, 2, CMYK, Glossy, Best, GRAPHIC, true,
       {2, 2, 0, 3, 0}, {2, 2, 1, 3, 1}, 1},
      {"mode 0: class 1 for both", &kd, 0, CMY, Glossy, Draft, BUSINESS, true,
       {1, 2, 1, 0, 0}, {1, 2, 1, 0, 1}, 1},
      {"mode 1: class 0 for both", &kd, 1, CMYKcm, Card, Presentation, PHOTO, true,
       {3, 5, 0, 2, 0}, {3, 5, 0, 2, 1}, 0},
      {"normal plain CMYK business: class 0", &kd, 1, CMYK, Plain, Normal, BUSINESS, true,
       {2, 0, 0, 0, 0}, {2, 0, 0, 0, 1}, 1},
      {"normal plain CMYKcm business: class 1", &kd, 1, CMYKcm, Plain, Normal, BUSINESS, true,
       {3, 0, 0, 1, 0}, {3, 0, 0, 1, 1}, 1},
      {"normal plain CMY graphic: class 0", &kd, 1, CMY, Plain, Normal, GRAPHIC, true,
       {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, 1},
      {"normal plain CMYK photo: class 1", &kd, 1, CMYK, Plain, Normal, PHOTO, true,
       {2, 0, 0, 1, 0}, {2, 0, 0, 1, 1}, 0},
      {"normal plain black business: class 1", &kd, 1, Black, Plain, Normal, BUSINESS, true,
       {0, 0, 0, 1, 0}, {0, 0, 0, 1, 1}, 1},
      {"normal glossy CMYK business: class 1", &kd, 1, CMYK, Glossy, Normal, BUSINESS, true,
       {2, 2, 0, 1, 0}, {2, 2, 0, 1, 1}, 1},
      {"even better: no quality class", &kd, 1, CMYK, Glossy, EvenBetter, PHOTO, true,
       {2, 2, 0, 4, 0}, {2, 2, 0, 4, 1}, 0},
      {"unknown inkset: nothing", &kd, 1, Unknown, Plain, Normal, PHOTO, false, {}, {}, 0},
      {"rj: normal plain CMYK business stays class 1", &rj, 1, CMYK, Plain, Normal, BUSINESS, true,
       {2, 0, 0, 1, 0}, {2, 0, 0, 1, 1}, 1},
      {"rn: draft is class 0", &rn, 1, CMY, Plain, Draft, GRAPHIC, true,
       {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, 1},
      {"rj: mode 2 gives table 1 table 0's class", &rj, 2, CMYK, Glossy, Best, GRAPHIC, true,
       {2, 2, 0, 3, 0}, {2, 2, 0, 3, 1}, 1},
      {"rj: mode 0 gives class 1 to both", &rj, 0, CMYK, Glossy, Best, GRAPHIC, true,
       {2, 2, 1, 3, 0}, {2, 2, 1, 3, 1}, 1},
      {"rh: seven inks are key 1", &rh, 1, 2, Glossy, Best, PHOTO, true,
       {1, 2, 0, 3, 0}, {1, 2, 0, 3, 1}, 0},
      {"rh: black is key 0", &rh, 1, 0, Glossy, Presentation, PHOTO, true,
       {0, 2, 0, 2, 0}, {0, 2, 0, 2, 1}, 0},
      {"rh: normal plain not photo is class 0 for any inkset", &rh, 1, 0, Plain, Normal, GRAPHIC, true,
       {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, 1},
      {"rh: normal plain photo stays class 1", &rh, 1, 2, Plain, Normal, PHOTO, true,
       {1, 0, 0, 1, 0}, {1, 0, 0, 1, 1}, 0},
      {"rh: six inks have no table", &rh, 1, 1, Plain, Normal, PHOTO, false, {}, {}, 0},
      {"rh: inkset 3 has no table", &rh, 1, 3, Plain, Normal, PHOTO, false, {}, {}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto s = Select_Color_Tables(*c.model, c.mode, c.inkset, c.media, c.quality, c.doc);
    ASSERT_EQ(s.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(std::vector<LONG>(s.keys[0], s.keys[0] + 5), std::vector<LONG>(c.t0, c.t0 + 5));
    EXPECT_EQ(std::vector<LONG>(s.keys[1], s.keys[1] + 5), std::vector<LONG>(c.t1, c.t1 + 5));
    EXPECT_EQ(s.slot, c.slot);
  }
}

}  // namespace
}  // namespace qv::imaging::color_table_test
