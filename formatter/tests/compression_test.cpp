#include "formatter/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qv::formatter {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes codeBytes(const Bytes& in, uint8_t groupBytes, bool even, uint8_t dir, size_t cap = 140000) {
  Bytes out(cap);
  const uint16_t groups = static_cast<uint16_t>(in.size() / groupBytes);
  const uint32_t n = even ? compressByteGroupsEven(out, in, groupBytes, groups, uint32_t(in.size()), dir)
                          : compressByteGroups(out, in, groupBytes, groups, uint32_t(in.size()), dir);
  out.resize(n);
  return out;
}

Bytes codeWords(const Bytes& in, uint8_t dir) {
  Bytes out(40000);
  out.resize(compressWordGroups(out, in, uint16_t(in.size()), dir));
  return out;
}

// Groups mirrored as a right-to-left byte-variant swath arrives.
Bytes reverseGroups(const Bytes& in, size_t groupBytes) {
  Bytes r;
  for (size_t g = in.size() / groupBytes; g-- > 0;)
    r.insert(r.end(), in.begin() + g * groupBytes, in.begin() + (g + 1) * groupBytes);
  return r;
}

TEST(ByteGroups, CodesTheGivenExamples) {
  const Bytes zeroThenOnes = {0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  // 80 00 00 FF: zero mode, all eight bytes zero, no literals.
  // 40 00 00 7F 11: repeat mode, bytes 1..7 repeat, literal 11.
  EXPECT_EQ(codeBytes(zeroThenOnes, 8, false, 1), (Bytes{0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11}));
  // The even variant pads the single literal with one 00.
  EXPECT_EQ(codeBytes(zeroThenOnes, 8, true, 1), (Bytes{0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x7F, 0x11, 0x00}));
  // Right to left walks the groups from the last.
  EXPECT_EQ(codeBytes(zeroThenOnes, 8, false, 2), (Bytes{0x40, 0, 0, 0x7F, 0x11, 0x80, 0, 0, 0xFF}));

  // Zero mode would need 5 literals, repeat mode 4 (40 00 00 59 | 00 05 00 07):
  // 8 coded bytes are not shorter than 8 raw bytes, so the swath goes raw.
  const Bytes notSmaller = {0, 0, 5, 5, 5, 0, 7, 7};
  EXPECT_EQ(codeBytes(notSmaller, 8, false, 1).size(), 0u);
  // As the second group of a larger swath it does code, in repeat mode.
  Bytes two = {0, 0, 0, 0, 0, 0, 0, 0};
  two.insert(two.end(), notSmaller.begin(), notSmaller.end());
  EXPECT_EQ(codeBytes(two, 8, false, 1), (Bytes{0x80, 0, 0, 0xFF, 0x40, 0, 0, 0x59, 0, 5, 0, 7}));
}

TEST(ByteGroups, TieGoesToRepeatMode) {
  // 01 01 00 00 00 00 00 00: zero mode needs 01 01, repeat mode 01 00.
  const Bytes tie = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(codeBytes(tie, 8, false, 1), (Bytes{0x40, 0, 0, 0x5F, 0x01, 0x00,  // repeat: bytes 1, 3..7 repeat
                                                0x80, 0, 0, 0xFF}));            // zero: all zero
}

TEST(ByteGroups, OversizedGroupsAndEmptySwathsGoRaw) {
  const Bytes zeros(29 * 10, 0);
  Bytes out(1000);
  EXPECT_EQ(compressByteGroups(out, zeros, 29, 10, uint32_t(zeros.size()), 1), 0u);
  EXPECT_EQ(compressByteGroupsEven(out, zeros, 29, 10, uint32_t(zeros.size()), 1), 0u);
  EXPECT_GT(compressByteGroups(out, zeros, 28, 10, uint32_t(zeros.size()), 1), 0u);
  EXPECT_EQ(compressByteGroups(out, zeros, 8, 0, 0, 1), 0u);
  // Input shorter than the groups it claims: refused rather than over-read.
  EXPECT_EQ(compressByteGroups(out, std::span<const uint8_t>(zeros.data(), 10), 8, 2, 16, 1), 0u);
}

TEST(ByteGroups, StopsWhenTheOutputBufferWouldOverflow) {
  const Bytes zeros(24 * 100, 0);  // codes to 100 × 4 bytes
  EXPECT_EQ(codeBytes(zeros, 24, false, 1, 399).size(), 0u);
  EXPECT_EQ(codeBytes(zeros, 24, false, 1, 400).size(), 400u);
}

TEST(WordGroups, ThirtyZeroWordsAreOneFlagWord) {
  const Bytes zeros(120, 0);
  EXPECT_EQ(codeWords(zeros, 1), (Bytes{0xFF, 0xFF, 0xFF, 0xBF}));
  EXPECT_EQ(codeWords(zeros, 2), (Bytes{0xFF, 0xFF, 0xFF, 0xBF}));
}

TEST(WordGroups, TieGoesToZeroModeAndRightToLeftWritesLiteralsFirst) {
  // Words 0, 1 = A, words 2..29 = 0: zero mode 2 literals, repeat mode 2 (A, 0): tie → zero mode.
  Bytes g(120, 0);
  const uint8_t a[4] = {1, 2, 3, 4};
  std::copy(a, a + 4, g.begin());
  std::copy(a, a + 4, g.begin() + 4);
  const Bytes l2r = codeWords(g, 1);
  // flags = bit 31 | bits 2..29 = 0xBFFFFFFC, little-endian, then A A.
  EXPECT_EQ(l2r, (Bytes{0xFC, 0xFF, 0xFF, 0xBF, 1, 2, 3, 4, 1, 2, 3, 4}));
  // Right to left scans word 29 first: A sits at scan positions 28, 29.
  // Zero flags = bit 31 | bits 0..27; literals reversed, then the flag word.
  EXPECT_EQ(codeWords(g, 2), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0x8F}));
}

// Round trips: random data (mostly raw), sparse data, runs and edges, each
// variant, both directions, decoded back through the printer's half.
struct Pattern {
  const char* name;
  int kind;
};

Bytes makeData(int kind, size_t n, std::mt19937& rng) {
  Bytes d(n);
  std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: d[i] = uint8_t(byte(rng)); break;                                  // noise
      case 1: d[i] = pct(rng) < 85 ? 0 : uint8_t(byte(rng)); break;               // sparse
      case 2: d[i] = uint8_t((i / 37) % 3 == 0 ? 0xFF : (i / 11) % 2 ? 0x55 : 0); break;  // runs
      default: d[i] = pct(rng) < 50 ? (i ? d[i - 1] : 0x81) : uint8_t(byte(rng) & 0x0F); break;
    }
  }
  return d;
}

TEST(RoundTrip, ByteVariantsExpandBackToTheSwath) {
  std::mt19937 rng(1234);
  for (int kind = 0; kind < 4; ++kind)
    for (uint8_t size : {1, 3, 8, 24, 26, 28})
      for (bool even : {false, true})
        for (uint8_t dir : {1, 2}) {
          SCOPED_TRACE(::testing::Message() << "kind " << kind << " size " << int(size) << " even " << even << " dir "
                                          << int(dir));
          const Bytes in = makeData(kind, size_t(size) * 500, rng);
          const Bytes coded = codeBytes(in, size, even, dir);
          if (coded.empty()) {
            EXPECT_TRUE(kind == 0 || kind == 3 || size <= 8) << "structured data should shrink";
            continue;
          }
          EXPECT_LT(coded.size(), in.size());
          Bytes back(in.size());
          const ExpandResult r = expandByteGroups(coded, size, 500, even, back);
          ASSERT_TRUE(r) << r.error;
          EXPECT_EQ(r.consumed, coded.size());
          EXPECT_EQ(dir == 2 ? reverseGroups(back, size) : back, in);
        }
}

// The byte coders against the plain reference: every group size, group
// counts small enough that every group sits near the end of the input, the
// raw-length limit and an output buffer that runs out part-way.
TEST(ByteGroups, MatchTheReferenceByteForByte) {
  std::mt19937 rng(77);
  for (int kind = 0; kind < 4; ++kind)
    for (uint8_t size = 1; size <= kMaxByteGroupSize; ++size)
      for (uint16_t groups : {1, 2, 3, 37, 300})
        for (bool even : {false, true})
          for (uint8_t dir : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " size " << int(size) << " groups " << groups
                                            << " even " << even << " dir " << int(dir));
            // Exactly sized, so a read past the last group shows under the sanitizers.
            const Bytes in = makeData(kind, size_t(size) * groups, rng);
            const uint32_t limits[] = {uint32_t(in.size()), uint32_t(in.size() * 2 + 64), uint32_t(in.size() / 2)};
            for (uint32_t limit : limits)
              for (size_t cap : {in.size() * 2 + 64, in.size() / 3}) {
                Bytes want(cap, 0xEE), got(cap, 0xEE);
                const uint32_t w = compressByteGroupsReference(want, in, size, groups, limit, dir, even);
                const uint32_t g = byteGroupCoder(even, KernelPath::Fast)(got, in, size, groups, limit, dir);
                ASSERT_EQ(g, w) << "limit " << limit << " cap " << cap;
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + g, want.begin()));
              }
          }
}

// The kernel path picks the coder: the mask coder, or on the reference path
// the plain one (what QV_REFERENCE_KERNELS=1 runs in every swath).
TEST(ByteGroups, ThePathChoosesTheCoder) {
  std::mt19937 rng(5);
  const Bytes in = makeData(1, 7 * 41, rng);  // sparse: codes shorter than raw
  for (bool even : {false, true}) {
    SCOPED_TRACE(even);
    const ByteGroupCoder fast = byteGroupCoder(even, KernelPath::Fast);
    const ByteGroupCoder plain = byteGroupCoder(even, KernelPath::Reference);
    EXPECT_NE(fast, plain);
    Bytes want(in.size() * 2, 0xEE), got(in.size() * 2, 0xEE), process(in.size() * 2, 0xEE);
    const uint32_t w = compressByteGroupsReference(want, in, 7, 41, uint32_t(in.size()), 1, even);
    ASSERT_GT(w, 0u);
    EXPECT_EQ(plain(got, in, 7, 41, uint32_t(in.size()), 1), w);
    EXPECT_EQ(got, want);
    const uint32_t p = even ? compressByteGroupsEven(process, in, 7, 41, uint32_t(in.size()), 1)
                            : compressByteGroups(process, in, 7, 41, uint32_t(in.size()), 1);
    EXPECT_EQ(p, w);
    EXPECT_TRUE(std::equal(process.begin(), process.begin() + p, want.begin()));
  }
}

// Word-structured data: runs of repeated words, zero words and noise.
Bytes makeWords(int kind, size_t words, std::mt19937& rng) {
  if (kind < 3) return makeData(kind, 4 * words, rng);
  Bytes d(4 * words);
  std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
  for (size_t w = 0; w < words; ++w) {
    const int p = pct(rng);
    for (size_t b = 0; b < 4; ++b)
      d[4 * w + b] = p < 50 && w ? d[4 * (w - 1) + b] : p < 75 ? 0 : uint8_t(byte(rng));
  }
  return d;
}

TEST(RoundTrip, WordVariantExpandsBackToTheSwath) {
  std::mt19937 rng(99);
  for (int kind = 0; kind < 4; ++kind)
    for (uint8_t dir : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " dir " << int(dir));
      const Bytes in = makeWords(kind, 30 * 300, rng);
      const Bytes coded = codeWords(in, dir);
      if (coded.empty()) {
        EXPECT_EQ(kind, 0);
        continue;
      }
      Bytes back(in.size());
      const ExpandResult r = expandWordGroups(coded, dir, back);
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(back, in);
    }
}

TEST(RoundTrip, RightToLeftWordCodingIsTheMirroredLeftToRightCoding) {
  std::mt19937 rng(7);
  const Bytes in = makeWords(3, 30 * 20, rng);
  Bytes mirrored(in.size());
  const size_t words = in.size() / 4;
  for (size_t w = 0; w < words; ++w) std::copy_n(in.begin() + 4 * w, 4, mirrored.begin() + 4 * (words - 1 - w));
  const Bytes r2l = codeWords(in, 2);
  const Bytes l2r = codeWords(mirrored, 1);
  ASSERT_FALSE(r2l.empty());
  ASSERT_EQ(r2l.size(), l2r.size());
  Bytes r2lWordsBackwards(r2l.size());
  const size_t n = r2l.size() / 4;
  for (size_t w = 0; w < n; ++w) std::copy_n(r2l.begin() + 4 * w, 4, r2lWordsBackwards.begin() + 4 * (n - 1 - w));
  EXPECT_EQ(r2lWordsBackwards, l2r);
}

struct BadCoding {
  const char* name;
  Bytes coded;
  uint8_t groupBytes;
  uint16_t groups;
  bool even;
};

TEST(Expand, RejectsTruncatedAndGarbageInput) {
  const BadCoding cases[] = {
      {"empty", {}, 8, 1, false},
      {"flag word cut", {0x80, 0x00}, 8, 1, false},
      {"literals cut", {0x80, 0x00, 0x00, 0x0F, 0x11}, 8, 1, false},
      {"no mode mark", {0x00, 0x00, 0x00, 0xFF}, 8, 1, false},
      {"both mode marks", {0xC0, 0x00, 0x00, 0xFF}, 8, 1, false},
      {"bit beyond the group", {0x80, 0x00, 0x01, 0xFF}, 8, 1, false},
      {"repeat of byte 0", {0x40, 0x00, 0x00, 0xFF, 0x11}, 8, 1, false},
      {"missing filler", {0x40, 0x00, 0x00, 0x7F, 0x11}, 8, 1, true},
      {"second group missing", {0x80, 0x00, 0x00, 0xFF}, 8, 2, false},
      {"group size 29", {0x80, 0x00, 0x00, 0x00}, 29, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(size_t(c.groupBytes) * c.groups);
    const ExpandResult r = expandByteGroups(c.coded, c.groupBytes, c.groups, c.even, out);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
  }
  Bytes small(8);
  EXPECT_FALSE(expandByteGroups(Bytes{0x80, 0, 0, 0xFF, 0x80, 0, 0, 0xFF}, 8, 2, false, small));

  Bytes words(120);
  EXPECT_FALSE(expandWordGroups(Bytes{0xFF, 0xFF, 0xFF}, 1, words));                  // not whole words
  EXPECT_FALSE(expandWordGroups(Bytes{0xFC, 0xFF, 0xFF, 0xBF, 1, 2, 3, 4}, 1, words));  // literal missing
  EXPECT_FALSE(expandWordGroups(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 1, words));              // bit 30 set
  EXPECT_FALSE(expandWordGroups(Bytes{0xFF, 0xFF, 0xFF, 0xBF, 0, 0, 0, 0}, 1, words));  // trailing word
  Bytes odd(100);
  EXPECT_FALSE(expandWordGroups(Bytes{0xFF, 0xFF, 0xFF, 0xBF}, 1, odd));  // not whole groups

  // Random garbage never reads or writes out of bounds (checked under the sanitizers).
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    Bytes junk(rng() % 64);
    for (auto& b : junk) b = uint8_t(rng());
    Bytes out(24 * 4);
    (void)expandByteGroups(junk, 24, 4, i % 2, out);
    Bytes wout(240);
    (void)expandWordGroups(junk, uint8_t(1 + i % 2), wout);
  }
}

}  // namespace
}  // namespace qv::formatter
