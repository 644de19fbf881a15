// The resource container codec: round trip and refusal of corrupt input.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/resource_container.h"

namespace qv::platform::rc {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ResourceContainer, RoundTripsIdsNamesAndData) {
  ContainerWriter w;
  w.add(ResourceKey::text("CTABLEBLOCK"), ResourceKey::number(101), bytesOf("colour table"));
  w.add(ResourceKey::number(6), ResourceKey::text("Strings"), {});
  w.add(ResourceKey::text("BITMAP"), ResourceKey::text("logo"), std::vector<uint8_t>(1000, 0x5A));
  std::string why;
  std::vector<uint8_t> bytes = w.bytes(&why);
  ASSERT_FALSE(bytes.empty()) << why;

  std::optional<ContainerView> v = ContainerView::parse(bytes, &why);
  ASSERT_TRUE(v) << why;
  ASSERT_EQ(v->entries().size(), 3u);
  const ContainerEntry* table = v->find(ResourceKey::text("ctableblock"), ResourceKey::number(101));
  ASSERT_NE(table, nullptr);
  std::span<const uint8_t> d = v->data(*table);
  EXPECT_EQ(std::string(d.begin(), d.end()), "colour table");
  EXPECT_EQ(table->offset % 16, 0u);  // tables can be read in place
  ASSERT_NE(v->find(ResourceKey::number(6), ResourceKey::text("STRINGS")), nullptr);
  EXPECT_EQ(v->find(ResourceKey::number(6), ResourceKey::text("STRINGS"))->size, 0u);
  EXPECT_EQ(v->data(*v->find(ResourceKey::text("Bitmap"), ResourceKey::text("LOGO"))).size(), 1000u);
  // An id never matches a name that spells it.
  EXPECT_EQ(v->find(ResourceKey::text("CTABLEBLOCK"), ResourceKey::text("101")), nullptr);
}

TEST(ResourceContainer, ParsesResourceKeys) {
  EXPECT_EQ(parseResourceKey("#101")->id, 101);
  EXPECT_EQ(parseResourceKey("#0101")->id, 101);  // the number counts, not its spelling
  EXPECT_EQ(parseResourceKey("#65535")->id, 65535);
  EXPECT_EQ(parseResourceKey("CTABLEBLOCK")->name, "CTABLEBLOCK");
  EXPECT_EQ(parseResourceKey("101")->name, "101");  // without '#', a name
  for (const char* bad : {"", "#", "#0", "#65536", "#12a", "#-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseResourceKey(bad));
  }
}

// A valid one-entry container to corrupt: header, one entry, type string
// "T", data "abcd" at 48.
std::vector<uint8_t> sample() {
  ContainerWriter w;
  w.add(ResourceKey::text("T"), ResourceKey::number(1), bytesOf("abcd"));
  std::vector<uint8_t> b = w.bytes(nullptr);
  EXPECT_EQ(b.size(), 52u);
  return b;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ResourceContainer, RefusesCorruptInput) {
  struct Bad {
    const char* name;
    void (*corrupt)(std::vector<uint8_t>&);
    const char* reason;
  };
  const Bad cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "shorter than"},
      {"truncated header", [](std::vector<uint8_t>& b) { b.resize(10); }, "shorter than"},
      {"bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "magic"},
      {"future version", [](std::vector<uint8_t>& b) { b[4] = 2; }, "version 2"},
      {"zero entries", [](std::vector<uint8_t>& b) { put32(b, 8, 0); }, "entry count 0"},
      {"table past end", [](std::vector<uint8_t>& b) { put32(b, 8, 3); }, "entry table of 3"},
      {"huge entry count", [](std::vector<uint8_t>& b) { put32(b, 8, 0xFFFFFFFF); }, "entry count 4294967295"},
      {"truncated data", [](std::vector<uint8_t>& b) { b.resize(50); }, "declared size 52"},
      {"declared size short", [](std::vector<uint8_t>& b) { put32(b, 12, 40); }, "declared size 40"},
      {"data offset past end", [](std::vector<uint8_t>& b) { put32(b, 16 + 12, 60); }, "data at 60 + 4"},
      {"data size overflows 32 bits",
       [](std::vector<uint8_t>& b) { put32(b, 16 + 16, 0xFFFFFFFF); }, "data at 48 + 4294967295"},
      {"type string past end", [](std::vector<uint8_t>& b) { put32(b, 16, 0xFFFFFFF0); }, "type string"},
      {"name id zero", [](std::vector<uint8_t>& b) { put32(b, 16 + 4, 0); }, "name id 0"},
      {"type id too large",
       [](std::vector<uint8_t>& b) {
         put32(b, 16, 70000);
         b[16 + 8] = 0;
       },
       "type id 70000"},
      {"type name too long", [](std::vector<uint8_t>& b) { b[16 + 9] = 1; }, "type length 257 exceeds 255"},
      {"NUL in type name", [](std::vector<uint8_t>& b) { b[36] = 0; }, "NUL"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = sample();
    c.corrupt(b);
    std::string why;
    EXPECT_FALSE(ContainerView::parse(b, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// Every single-byte change of a container either parses to entries whose
// bytes can all be read, or is refused; under the sanitizers this shows no
// field escapes its check.
TEST(ResourceContainer, SurvivesEverySingleByteCorruption) {
  ContainerWriter w;
  w.add(ResourceKey::text("CTABLEBLOCK"), ResourceKey::number(101), bytesOf("abcdefgh"));
  w.add(ResourceKey::number(6), ResourceKey::text("names"), bytesOf("xyz"));
  const std::vector<uint8_t> good = w.bytes(nullptr);
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(good[at] + 1)}) {
      std::vector<uint8_t> b = good;
      b[at] = value;
      std::optional<ContainerView> v = ContainerView::parse(b, nullptr);
      if (!v) continue;
      for (const ContainerEntry& e : v->entries()) {
        EXPECT_LE(uint64_t{e.offset} + e.size, b.size());
        std::span<const uint8_t> d = v->data(e);
        std::vector<uint8_t> copy(d.begin(), d.end());  // the sanitizers check this read
      }
    }
  }
}

TEST(ResourceContainer, WriterRefusesWhatTheFormatCannotHold) {
  std::string why;
  EXPECT_TRUE(ContainerWriter().bytes(&why).empty());
  EXPECT_NE(why.find("at least one"), std::string::npos);

  ContainerWriter w;
  w.add(ResourceKey::text(std::string(256, 'N')), ResourceKey::number(1), {});
  EXPECT_TRUE(w.bytes(&why).empty());
  EXPECT_NE(why.find("longer than 255"), std::string::npos);
}

}  // namespace
}  // namespace qv::platform::rc
