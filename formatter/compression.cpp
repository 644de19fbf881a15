// Swath compression and reconstruction (see the wire table in the header).
#include "formatter/compression.h"

#include <array>
#include <cstdio>
#include <cstring>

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

// One pass over the groups; EvenLiterals pads odd literal lists with a filler.
template <bool EvenLiterals>
uint32_t compressBytes(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes, uint16_t groupCount,
                       uint32_t inLength, uint8_t direction) noexcept {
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

uint32_t compressByteGroups(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                            uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  return compressBytes<false>(out, in, groupBytes, groupCount, inLength, direction);
}

uint32_t compressByteGroupsEven(std::span<uint8_t> out, std::span<const uint8_t> in, uint8_t groupBytes,
                                uint16_t groupCount, uint32_t inLength, uint8_t direction) noexcept {
  return compressBytes<true>(out, in, groupBytes, groupCount, inLength, direction);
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
