// The decoder's own swath expander, held to coded groups written out by hand
// from the coding's description, and to malformed codings.
#include "byte_group_expander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formatter/compression.h"

namespace qv::decode {
namespace {

using Bytes = std::vector<uint8_t>;

struct Good {
  const char* name;
  unsigned groupBytes;
  Bytes coded;
  Bytes raw;
  bool even = false;  // literal lists evened out by a filler byte
};

const Good kGood[] = {
    // Zero mode, every bit: eight 00s; repeat mode, 11 then seven repeats.
    {"zero group and repeat group", 8, {0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11},
     {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}},
    // Repeat mode: 00 | 00 repeat | 05 | 05 05 repeat | 00 | 07 | 07 repeat: bits 6, 4, 3, 0.
    {"repeat mode with literals", 8, {0x40, 0, 0, 0x59, 0, 0x05, 0, 0x07}, {0, 0, 5, 5, 5, 0, 7, 7}},
    // Zero mode with no bit set carries every byte; byte 0 is bit size-1.
    {"zero mode, all literal", 3, {0x80, 0, 0, 0, 1, 2, 3}, {1, 2, 3}},
    {"zero mode, first byte zero", 3, {0x80, 0, 0, 0x04, 2, 3}, {0, 2, 3}},
    {"zero mode, last byte zero", 3, {0x80, 0, 0, 0x01, 1, 2}, {1, 2, 0}},
    // The widest group the coding carries: one literal, bits 26..0 repeat it.
    {"28-byte group", 28, {0x47, 0xFF, 0xFF, 0xFF, 0xAA}, Bytes(28, 0xAA)},
    {"no groups", 24, {}, {}},
    // Even literals: the single literal 11 gets its filler; two need none.
    {"even: zero group and repeat group", 8, {0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11, 0x00},
     {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}, true},
    {"even: two literals", 3, {0x80, 0, 0, 0x04, 2, 3}, {0, 2, 3}, true},
    {"even: filler is skipped whatever it holds", 3, {0x80, 0, 0, 0x01, 1, 2, 0x80, 0, 0, 0x03, 9, 0xEE},
     {1, 2, 0, 9, 0, 0}, true},
};

TEST(ByteGroupExpander, ExpandsHandCodedGroups) {
  for (const Good& c : kGood) {
    SCOPED_TRACE(c.name);
    const size_t groups = c.raw.size() / c.groupBytes;
    Bytes out(c.raw.size(), 0xEE);
    const ExpandOutcome e = expandByteGroupCoding(c.coded, c.groupBytes, groups, out, c.even);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.consumed, c.coded.size());
    EXPECT_EQ(out, c.raw);
    const ExpandOutcome checked = checkByteGroupCoding(c.coded, c.groupBytes, groups, c.even);
    EXPECT_TRUE(checked.ok) << checked.error;
    EXPECT_EQ(checked.consumed, c.coded.size());
  }
}

struct Bad {
  const char* name;
  unsigned groupBytes;
  size_t groups;
  Bytes coded;
  size_t failedAt;
  const char* reason;
  bool even = false;
};

const Bad kBad[] = {
    {"no mode", 8, 1, {0x00, 0, 0, 0xFF}, 0, "marks no mode"},
    {"both modes", 8, 1, {0xC0, 0, 0, 0xFF}, 0, "marks both modes"},
    {"bit beyond the group", 8, 1, {0x80, 0, 0x01, 0xFF}, 0, "cannot take from zero mode"},
    {"repeat of byte 0", 8, 1, {0x40, 0, 0, 0x80, 1, 2, 3, 4, 5, 6, 7}, 0, "cannot take from repeat mode"},
    {"second group's flag word cut", 3, 2, {0x80, 0, 0, 0x07, 0x80, 0}, 4, "before the flag word of group 1"},
    {"literals cut", 8, 1, {0x80, 0, 0, 0xF0, 1, 2}, 6, "inside the literals of group 0"},
    {"empty data", 8, 1, {}, 0, "before the flag word of group 0"},
    {"group of 0 bytes", 0, 1, {0x80, 0, 0, 0}, 0, "outside 1..28"},
    {"group of 29 bytes", 29, 1, {0x80, 0, 0, 0}, 0, "outside 1..28"},
    {"even: filler missing", 8, 2, {0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11}, 9, "before the filler byte of group 1",
     true},
};

TEST(ByteGroupExpander, RejectsMalformedCodingWithWhereAndWhy) {
  for (const Bad& c : kBad) {
    SCOPED_TRACE(c.name);
    Bytes out(size_t{c.groupBytes} * c.groups);
    const ExpandOutcome e = expandByteGroupCoding(c.coded, c.groupBytes, c.groups, out, c.even);
    ASSERT_FALSE(e.ok);
    EXPECT_EQ(e.failedAt, c.failedAt);
    EXPECT_NE(e.error.find(c.reason), std::string::npos) << e.error;
    // Checked without expanding, the coding fails at the same byte for the same reason.
    const ExpandOutcome checked = checkByteGroupCoding(c.coded, c.groupBytes, c.groups, c.even);
    EXPECT_FALSE(checked.ok);
    EXPECT_EQ(checked.failedAt, e.failedAt);
    EXPECT_EQ(checked.error, e.error);
  }
  // Too little room for the groups is refused before anything is written.
  Bytes small(7, 0xEE);
  const Bytes coded = {0x80, 0, 0, 0xFF};
  EXPECT_FALSE(expandByteGroupCoding(coded, 8, 1, small).ok);
  EXPECT_EQ(small, Bytes(7, 0xEE));
}

// The formatter's coders read back by the decoder's own expander, over data
// that exercises both modes, odd and even literal counts and both directions.
TEST(ByteGroupExpander, ReadsBackTheFormattersCoding) {
  for (bool even : {false, true})
    for (uint8_t size : {uint8_t{8}, uint8_t{24}, uint8_t{26}})
      for (uint8_t dir : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE(::testing::Message() << "even " << even << " size " << int{size} << " dir " << int{dir});
        constexpr size_t kGroups = 300;
        Bytes raw(kGroups * size);
        uint32_t x = 7;
        for (size_t i = 0; i < raw.size(); ++i) {
          x = x * 1103515245u + 12345u;
          const uint32_t r = x >> 24;
          raw[i] = r < 180 ? 0 : r < 220 && i ? raw[i - 1] : static_cast<uint8_t>(r);
        }
        Bytes coded(140000);
        const uint32_t n =
            even ? formatter::compressByteGroupsEven(coded, raw, size, kGroups, uint32_t(raw.size()), dir)
                 : formatter::compressByteGroups(coded, raw, size, kGroups, uint32_t(raw.size()), dir);
        ASSERT_GT(n, 0u);
        coded.resize(n);
        Bytes back(raw.size());
        const ExpandOutcome e = expandByteGroupCoding(coded, size, kGroups, back, even);
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_EQ(e.consumed, n);
        // Groups arrive in walking order: last first from right to left.
        Bytes inOrder = back;
        if (dir == 2)
          for (size_t g = 0; g < kGroups; ++g)
            std::copy_n(back.begin() + (kGroups - 1 - g) * size, size, inOrder.begin() + g * size);
        EXPECT_EQ(inOrder, raw);
      }
}

}  // namespace
}  // namespace qv::decode
