// Swath compression and reconstruction (see the wire table in the header).
#include "formatter/compression.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

namespace qv::formatter {
namespace {

constexpr uint32_t kZeroModeFlag = 0x80000000u;
constexpr uint32_t kRepeatModeFlag = 0x40000000u;  // byte variants only
constexpr unsigned kFlagWordBytes = 4;
constexpr uint8_t kFiller = 0x00;

struct LiteralList {
  std::array<uint8_t, kMaxByteGroupSize + 1> bytes;  // + 1: room for the filler
  unsigned count = 0;
  void push(uint8_t b) { bytes[count++] = b; }
};

// The plain form, one byte at a time: the definition the fast form is held to.
// EvenLiterals pads odd literal lists with a filler.
template <bool EvenLiterals>
uint32_t compressBytesPlain(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                            uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  // A group wider than the literal arrays cannot be coded: send it raw.
  if (groupCount == 0 || groupBytes == 0 || groupBytes > kMaxByteGroupSize) return 0;
  const uint64_t dataBytes = uint64_t{groupBytes} * groupCount;
  if (in.size() < dataBytes) return 0;

  uint64_t running = 0;
  for (unsigned k = 0; k < groupCount; ++k) {
    const unsigned g = direction == kDirectionRightToLeft ? groupCount - 1 - k : k;
    const uint8_t* grp = in.data() + size_t{g} * groupBytes;

    LiteralList zeroLits, repeatLits;
    uint32_t zeroFlags = kZeroModeFlag;
    uint32_t repeatFlags = kRepeatModeFlag;
    repeatLits.push(grp[0]);
    for (unsigned i = 0; i < groupBytes; ++i) {
      const uint32_t bit = 1u << (groupBytes - 1 - i);
      if (grp[i] == 0)
        zeroFlags |= bit;
      else
        zeroLits.push(grp[i]);
      if (i == 0) continue;
      if (grp[i] == grp[i - 1])
        repeatFlags |= bit;
      else
        repeatLits.push(grp[i]);
    }
    if constexpr (EvenLiterals) {
      if (zeroLits.count % 2) zeroLits.push(kFiller);
      if (repeatLits.count % 2) repeatLits.push(kFiller);
    }
    const bool zeroMode = zeroLits.count < repeatLits.count;
    const LiteralList& lits = zeroMode ? zeroLits : repeatLits;
    const uint32_t flags = zeroMode ? zeroFlags : repeatFlags;

    const uint64_t next = running + kFlagWordBytes + lits.count;
    if (next >= inLength || next > out.size()) return 0;
    uint8_t* dst = out.data() + running;
    dst[0] = static_cast<uint8_t>(flags >> 24);
    dst[1] = static_cast<uint8_t>(flags >> 16);
    dst[2] = static_cast<uint8_t>(flags >> 8);
    dst[3] = static_cast<uint8_t>(flags);
    std::memcpy(dst + kFlagWordBytes, lits.bytes.data(), lits.count);
    running = next;
  }
  return static_cast<uint32_t>(running);
}

// The fast form works on bit masks of a whole group: bit i (memory order) of
// `zero` marks byte i as 0, of `repeat` marks byte i as equal to byte i - 1.
// The counts of both literal lists follow from the masks, the flag word is
// the chosen mask bit-reversed, and only the literals are copied.
constexpr unsigned kMaskWindow = 32;  // bytes the mask kernel reads per group

struct GroupMasks {
  uint32_t zero;
  uint32_t repeat;
};

// Masks of the first kMaskWindow bytes at p (all readable); callers drop the
// bits past the group.
inline GroupMasks groupMasks(const uint8_t* p) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i zeros = _mm_setzero_si128();
  // Each byte beside the one before it; byte 0 meets a 0 whose bit is dropped.
  const __m128i prevLo = _mm_slli_si128(lo, 1);
  const __m128i prevHi = _mm_or_si128(_mm_slli_si128(hi, 1), _mm_srli_si128(lo, 15));
  const uint32_t zero = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, zeros))) |
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, zeros))) << 16;
  const uint32_t repeat = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, prevLo))) |
                          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, prevHi))) << 16;
  return {zero, repeat & ~1u};
}

constexpr std::array<uint8_t, 256> makeBitReverseTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i)
      if (b & (1u << i)) t[b] |= static_cast<uint8_t>(0x80u >> i);
  return t;
}
constexpr auto kBitReverse = makeBitReverseTable();

inline uint32_t reverseBits(uint32_t x) {
  return uint32_t{kBitReverse[x & 0xFF]} << 24 | uint32_t{kBitReverse[(x >> 8) & 0xFF]} << 16 |
         uint32_t{kBitReverse[(x >> 16) & 0xFF]} << 8 | kBitReverse[x >> 24];
}

// Set bits of a group mask, without relying on a popcount instruction.
inline unsigned countBits(uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// Entry m lists the positions of the set bits of m, lowest first: a chunk of
// eight bytes packs its literals through it without a branch per byte.
struct PackTable {
  std::array<std::array<uint8_t, 8>, 256> index{};
  std::array<uint8_t, 256> count{};
};
constexpr PackTable makePackTable() {
  PackTable t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned n = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (m & (1u << i)) t.index[m][n++] = static_cast<uint8_t>(i);
    t.count[m] = static_cast<uint8_t>(n);
  }
  return t;
}
constexpr PackTable kPack = makePackTable();

// Copies the bytes of window marked in lits (bits below kMaskWindow) to dst;
// writes up to eight bytes past the last literal.
inline uint8_t* packLiterals(uint8_t* dst, const uint8_t* window, uint32_t lits) {
  for (unsigned c = 0; lits; c += 8, lits >>= 8) {
    const unsigned m = lits & 0xFF;
    const uint8_t* src = window + c;
    const auto& at = kPack.index[m];
    uint8_t chunk[8];
    for (unsigned j = 0; j < 8; ++j) chunk[j] = src[at[j]];
    std::memcpy(dst, chunk, sizeof chunk);
    dst += kPack.count[m];
  }
  return dst;
}

// Output room a group may need beyond its own coded bytes for packLiterals.
constexpr size_t kPackSlack = 8;

template <bool EvenLiterals>
uint32_t compressBytesFast(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                           uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  if (groupCount == 0 || groupBytes == 0 || groupBytes > kMaxByteGroupSize) return 0;
  const size_t dataBytes = size_t{groupBytes} * groupCount;
  if (in.size() < dataBytes) return 0;
  static_assert(kMaxByteGroupSize <= kMaskWindow);

  const unsigned n = groupBytes;
  const uint32_t groupMask = (1u << n) - 1u;
  const unsigned reverseShift = kMaskWindow - n;
  // Groups whose mask window ends inside `in` are read in place; the last few
  // are read from a zero-padded copy.
  const size_t directGroups =
      in.size() >= kMaskWindow ? std::min<size_t>(groupCount, (in.size() - kMaskWindow) / n + 1) : 0;
  alignas(16) uint8_t padded[kMaskWindow];

  uint64_t running = 0;
  for (unsigned k = 0; k < groupCount; ++k) {
    const unsigned g = direction == kDirectionRightToLeft ? groupCount - 1 - k : k;
    const uint8_t* grp = in.data() + size_t{g} * n;
    const uint8_t* window = grp;
    if (g >= directGroups) {
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, grp, n);
      window = padded;
    }
    const GroupMasks m = groupMasks(window);
    const uint32_t zeroBits = m.zero & groupMask;
    const uint32_t repeatBits = m.repeat & groupMask;
    unsigned zeroCount = n - countBits(zeroBits);
    unsigned repeatCount = n - countBits(repeatBits);
    if constexpr (EvenLiterals) {
      zeroCount += zeroCount & 1u;
      repeatCount += repeatCount & 1u;
    }
    const bool zeroMode = zeroCount < repeatCount;
    const uint32_t covered = zeroMode ? zeroBits : repeatBits;
    const unsigned count = zeroMode ? zeroCount : repeatCount;
    const uint32_t flags = (zeroMode ? kZeroModeFlag : kRepeatModeFlag) | reverseBits(covered) >> reverseShift;

    const uint64_t next = running + kFlagWordBytes + count;
    if (next >= inLength || next > out.size()) return 0;
    uint8_t* dst = out.data() + running;
    dst[0] = static_cast<uint8_t>(flags >> 24);
    dst[1] = static_cast<uint8_t>(flags >> 16);
    dst[2] = static_cast<uint8_t>(flags >> 8);
    dst[3] = static_cast<uint8_t>(flags);
    dst += kFlagWordBytes;
    const uint32_t lits = ~covered & groupMask;
    if (next + kPackSlack <= out.size())
      dst = packLiterals(dst, window, lits);
    else
      for (uint32_t left = lits; left; left &= left - 1) *dst++ = grp[std::countr_zero(left)];
    if constexpr (EvenLiterals) {
      if ((n - countBits(covered)) & 1u) *dst = kFiller;
    }
    running = next;
  }
  return static_cast<uint32_t>(running);
}

uint32_t loadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void storeLittleEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t readLittleEndian(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::string hex32(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

ExpandResult fail(std::string msg) {
  ExpandResult r;
  r.error = std::move(msg);
  return r;
}

}  // namespace

ByteGroupCoder byteGroupCoder(bool evenLiterals, KernelPath path) {
  if (path == KernelPath::Reference) return evenLiterals ? &compressBytesPlain<true> : &compressBytesPlain<false>;
  return evenLiterals ? &compressBytesFast<true> : &compressBytesFast<false>;
}

// Chosen once per swath.
uint32_t compressByteGroups(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                            uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  return byteGroupCoder(false, kernelPath())(out, in, groupBytes, groupCount, inLength, direction);
}

uint32_t compressByteGroupsEven(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  return byteGroupCoder(true, kernelPath())(out, in, groupBytes, groupCount, inLength, direction);
}

uint32_t compressByteGroupsReference(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                     uint16_t groupCount, uint32_t inLength, uint8_t direction,
                                     bool evenLiterals) noexcept {
  return evenLiterals ? compressBytesPlain<true>(out, in, groupBytes, groupCount, inLength, direction)
                      : compressBytesPlain<false>(out, in, groupBytes, groupCount, inLength, direction);
}

uint16_t compressWordGroups(std::span<uint8_t> out, std::span<const uint8_t> in, uint16_t inLength,
                            uint8_t direction) noexcept {
  const unsigned groups = inLength / kWordGroupBytes;
  if (groups == 0 || in.size() < size_t{groups} * kWordGroupBytes) return 0;

  size_t running = 0;
  for (unsigned g = 0; g < groups; ++g) {
    const uint8_t* grp = in.data() + size_t{g} * kWordGroupBytes;
    std::array<uint32_t, kWordGroupWords> scan;
    for (unsigned i = 0; i < kWordGroupWords; ++i) {
      const unsigned w = direction == kDirectionRightToLeft ? kWordGroupWords - 1 - i : i;
      scan[i] = loadWord(grp + 4 * w);
    }
    std::array<uint32_t, kWordGroupWords> zeroLits, repeatLits;
    unsigned zeroCount = 0, repeatCount = 0;
    uint32_t zeroFlags = kZeroModeFlag, repeatFlags = 0;
    repeatLits[repeatCount++] = scan[0];
    for (unsigned i = 0; i < kWordGroupWords; ++i) {
      if (scan[i] == 0)
        zeroFlags |= 1u << i;
      else
        zeroLits[zeroCount++] = scan[i];
      if (i == 0) continue;
      if (scan[i] == scan[i - 1])
        repeatFlags |= 1u << i;
      else
        repeatLits[repeatCount++] = scan[i];
    }
    const bool repeatMode = repeatCount < zeroCount;
    const uint32_t* lits = repeatMode ? repeatLits.data() : zeroLits.data();
    const unsigned count = repeatMode ? repeatCount : zeroCount;
    const uint32_t flags = repeatMode ? repeatFlags : zeroFlags;

    const size_t next = running + kFlagWordBytes + 4 * size_t{count};
    if (next >= inLength || next > out.size()) return 0;
    uint8_t* dst = out.data() + running;
    if (direction == kDirectionRightToLeft) {
      for (unsigned i = 0; i < count; ++i) std::memcpy(dst + 4 * i, &lits[count - 1 - i], 4);
      storeLittleEndian(dst + 4 * count, flags);
    } else {
      storeLittleEndian(dst, flags);
      for (unsigned i = 0; i < count; ++i) std::memcpy(dst + 4 + 4 * i, &lits[i], 4);
    }
    running = next;
  }
  return static_cast<uint16_t>(running);
}

ExpandResult expandByteGroups(std::span<const uint8_t> coded, uint8_t groupBytes, uint16_t groupCount,
                              bool evenLiterals, std::span<uint8_t> out) {
  if (groupBytes == 0 || groupBytes > kMaxByteGroupSize)
    return fail("group size " + std::to_string(groupBytes) + " is outside 1.." + std::to_string(kMaxByteGroupSize));
  if (out.size() < size_t{groupBytes} * groupCount)
    return fail("output of " + std::to_string(out.size()) + " bytes cannot hold " + std::to_string(groupCount) +
                " groups of " + std::to_string(groupBytes) + " bytes");
  const uint32_t groupMask = (1u << groupBytes) - 1u;
  size_t at = 0;
  for (unsigned g = 0; g < groupCount; ++g) {
    if (coded.size() - at < kFlagWordBytes)
      return fail("coded data ends inside the flag word of group " + std::to_string(g));
    const uint32_t flags = uint32_t{coded[at]} << 24 | uint32_t{coded[at + 1]} << 16 |
                           uint32_t{coded[at + 2]} << 8 | coded[at + 3];
    at += kFlagWordBytes;
    const bool zeroMode = flags & kZeroModeFlag;
    const uint32_t mark = zeroMode ? kZeroModeFlag : kRepeatModeFlag;
    if ((flags & ~groupMask) != mark)
      return fail("flag word 0x" + hex32(flags) + " of group " + std::to_string(g) + " is neither zero nor repeat mode for " + std::to_string(groupBytes) +
                  "-byte groups");
    if (!zeroMode && (flags & (1u << (groupBytes - 1))))
      return fail("repeat-mode group " + std::to_string(g) + " marks its first byte as a repeat");
    uint8_t* dst = out.data() + size_t{g} * groupBytes;
    unsigned literals = 0;
    for (unsigned i = 0; i < groupBytes; ++i) {
      const bool bit = flags & (1u << (groupBytes - 1 - i));
      if (bit) {
        dst[i] = zeroMode ? 0 : dst[i - 1];
        continue;
      }
      if (at >= coded.size())
        return fail("coded data ends inside the literals of group " + std::to_string(g));
      dst[i] = coded[at++];
      ++literals;
    }
    if (evenLiterals && literals % 2) {
      if (at >= coded.size()) return fail("coded data ends before the filler byte of group " + std::to_string(g));
      ++at;
    }
  }
  ExpandResult r;
  r.ok = true;
  r.consumed = at;
  return r;
}

ExpandResult expandWordGroups(std::span<const uint8_t> coded, uint8_t direction, std::span<uint8_t> out) {
  if (out.size() % kWordGroupBytes)
    return fail("swath of " + std::to_string(out.size()) + " bytes is not a whole number of 120-byte groups");
  if (coded.size() % 4) return fail("coded length " + std::to_string(coded.size()) + " is not a whole number of words");
  const size_t groups = out.size() / kWordGroupBytes;
  const size_t words = coded.size() / 4;
  const bool backwards = direction == kDirectionRightToLeft;
  // Read backwards from its end, a right-to-left coding is the left-to-right
  // coding of the swath mirrored word by word.
  auto word = [&](size_t k) { return coded.data() + 4 * (backwards ? words - 1 - k : k); };
  size_t k = 0;
  for (size_t n = 0; n < groups; ++n) {
    if (k >= words) return fail("coded data ends before group " + std::to_string(n));
    const uint32_t flags = readLittleEndian(word(k++));
    const bool zeroMode = flags & kZeroModeFlag;
    if (flags & 0x40000000u || (!zeroMode && (flags & 1u)))
      return fail("flag word of group " + std::to_string(n) + " sets a bit outside its mode");
    std::array<uint32_t, kWordGroupWords> scan;
    for (unsigned i = 0; i < kWordGroupWords; ++i) {
      if (flags & (1u << i)) {
        scan[i] = zeroMode ? 0 : scan[i - 1];
        continue;
      }
      if (k >= words) return fail("coded data ends inside the literals of group " + std::to_string(n));
      std::memcpy(&scan[i], word(k++), 4);
    }
    // Mirrored groups come last first, each with its words reversed, so the
    // scan order of the backward reading is already memory order.
    const size_t dstGroup = backwards ? groups - 1 - n : n;
    uint8_t* dst = out.data() + dstGroup * kWordGroupBytes;
    for (unsigned i = 0; i < kWordGroupWords; ++i) {
      const unsigned w = backwards ? kWordGroupWords - 1 - i : i;
      std::memcpy(dst + 4 * w, &scan[i], 4);
    }
  }
  if (k != words)
    return fail(std::to_string(words - k) + " coded words remain after the last group");
  ExpandResult r;
  r.ok = true;
  r.consumed = coded.size();
  return r;
}

}  // namespace qv::formatter
