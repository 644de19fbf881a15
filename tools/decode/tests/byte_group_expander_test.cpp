// The decoder's own swath expander, held to coded groups written out by hand
// from the coding's description, and to malformed codings.
#include "byte_group_expander.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::decode {
namespace {

using Bytes = std::vector<uint8_t>;

struct Good {
  const char* name;
  unsigned groupBytes;
  Bytes coded;
  Bytes raw;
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
};

TEST(ByteGroupExpander, ExpandsHandCodedGroups) {
  for (const Good& c : kGood) {
    SCOPED_TRACE(c.name);
    const size_t groups = c.raw.size() / c.groupBytes;
    Bytes out(c.raw.size(), 0xEE);
    const ExpandOutcome e = expandByteGroupCoding(c.coded, c.groupBytes, groups, out);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.consumed, c.coded.size());
    EXPECT_EQ(out, c.raw);
  }
}

struct Bad {
  const char* name;
  unsigned groupBytes;
  size_t groups;
  Bytes coded;
  size_t failedAt;
  const char* reason;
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
};

TEST(ByteGroupExpander, RejectsMalformedCodingWithWhereAndWhy) {
  for (const Bad& c : kBad) {
    SCOPED_TRACE(c.name);
    Bytes out(size_t{c.groupBytes} * c.groups);
    const ExpandOutcome e = expandByteGroupCoding(c.coded, c.groupBytes, c.groups, out);
    ASSERT_FALSE(e.ok);
    EXPECT_EQ(e.failedAt, c.failedAt);
    EXPECT_NE(e.error.find(c.reason), std::string::npos) << e.error;
  }
  // Too little room for the groups is refused before anything is written.
  Bytes small(7, 0xEE);
  const Bytes coded = {0x80, 0, 0, 0xFF};
  EXPECT_FALSE(expandByteGroupCoding(coded, 8, 1, small).ok);
  EXPECT_EQ(small, Bytes(7, 0xEE));
}

}  // namespace
}  // namespace qv::decode
