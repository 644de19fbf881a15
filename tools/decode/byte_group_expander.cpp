// Byte-group expansion of compressed protocol-A swaths.
#include "byte_group_expander.h"

#include <cstring>

#include "models/kernel_path.h"
#include "protocol_a_units.h"

#if defined(__x86_64__) || defined(__i386__)
#define QV_POPCNT __attribute__((target("popcnt")))
#else
#define QV_POPCNT
#endif

namespace qv::decode {
namespace {

constexpr uint32_t kZeroMode = 1u << 31;
constexpr uint32_t kRepeatMode = 1u << 30;

std::string hex32(uint32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
  return s;
}

// Bits set in a flag word's low 30. Each group's flag word lies where the
// last group's count put it, so the walk waits on every count: the
// processor's own instruction where it has one, else counted inline (the
// library call the compiler makes of a population count on the base
// instruction set costs more than the rest of a group's check). Both give
// the same count; the inline one is the reference.
struct InlineCount {
  static unsigned of(uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return (v * 0x01010101u) >> 24;
  }
};
struct ProcessorCount {
  static unsigned of(uint32_t v) { return static_cast<unsigned>(__builtin_popcount(v)); }
};

bool processorCounts() {
  static const bool has = [] {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
#else
    return true;
#endif
  }();
  return has;
}

// Walks the coded groups, writing them into `out` when kWrite; without it
// only the flag words are read and the literals counted past.
template <bool kWrite, class Count>
[[gnu::always_inline]] inline ExpandOutcome walkGroups(std::span<const uint8_t> coded, unsigned groupBytes, size_t groupCount,
                         std::span<uint8_t> out, bool evenLiterals) {
  ExpandOutcome r;
  auto fail = [&](size_t at, std::string message) {
    r.failedAt = at;
    r.error = std::move(message);
    return r;
  };
  if (groupBytes == 0 || groupBytes > kMaxCodedGroupBytes)
    return fail(0, "group of " + std::to_string(groupBytes) + " bytes is outside 1.." +
                       std::to_string(kMaxCodedGroupBytes));
  if (kWrite && out.size() < uint64_t{groupBytes} * groupCount)
    return fail(0, "room for " + std::to_string(out.size()) + " bytes, not " + std::to_string(groupCount) +
                       " groups of " + std::to_string(groupBytes));
  const uint32_t groupBits = (1u << groupBytes) - 1;
  const uint32_t firstByteBit = 1u << (groupBytes - 1);
  // The flag bits each mode may carry, by the word's top two bits: a word
  // is well formed when it has a mode and no bit outside its mode's.
  const uint32_t allowed[4] = {0, kRepeatMode | (groupBits & ~firstByteBit), kZeroMode | groupBits, 0};
  size_t at = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    if (coded.size() - at < kFlagWordBytes)
      return fail(at, "coded data ends before the flag word of group " + std::to_string(g));
    const size_t flagAt = at;
    const uint32_t flags = unit_a::be32(coded.data() + at);
    at += kFlagWordBytes;
    const uint32_t mode = flags & (kZeroMode | kRepeatMode);
    const uint32_t bits = flags & ~(kZeroMode | kRepeatMode);
    const uint32_t fits = allowed[flags >> 30];
    if (fits == 0 || (flags & ~fits) != 0) [[unlikely]] {
      if (mode != kZeroMode && mode != kRepeatMode)
        return fail(flagAt, "flag word " + hex32(flags) + " of group " + std::to_string(g) + " marks " +
                                (mode ? "both modes" : "no mode"));
      return fail(flagAt, "flag word " + hex32(flags) + " of group " + std::to_string(g) + " marks bytes a " +
                              std::to_string(groupBytes) + "-byte group cannot take from " +
                              (mode == kZeroMode ? "zero" : "repeat") + " mode");
    }
    const size_t literals = groupBytes - Count::of(bits);
    if (coded.size() - at < literals)
      return fail(coded.size(), "coded data ends inside the literals of group " + std::to_string(g));
    if constexpr (kWrite) {
      uint8_t* dst = out.data() + g * groupBytes;
      if (bits == 0) {
        std::memcpy(dst, coded.data() + at, groupBytes);
        at += groupBytes;
      } else {
        for (unsigned i = 0; i < groupBytes; ++i) {
          const bool marked = bits & (1u << (groupBytes - 1 - i));
          dst[i] = !marked ? coded[at++] : mode == kZeroMode ? 0 : dst[i - 1];
        }
      }
    } else {
      at += literals;
    }
    if (evenLiterals && literals % 2 != 0) {
      if (at >= coded.size()) return fail(at, "coded data ends before the filler byte of group " + std::to_string(g));
      ++at;
    }
  }
  r.ok = true;
  r.consumed = at;
  return r;
}

// Compiled for the processor's count whatever the build's flags; called
// only once the processor said it has it.
template <bool kWrite>
QV_POPCNT ExpandOutcome walkWithProcessorCount(std::span<const uint8_t> coded, unsigned groupBytes,
                                               size_t groupCount, std::span<uint8_t> out, bool evenLiterals) {
  return walkGroups<kWrite, ProcessorCount>(coded, groupBytes, groupCount, out, evenLiterals);
}

template <bool kWrite>
ExpandOutcome walk(std::span<const uint8_t> coded, unsigned groupBytes, size_t groupCount, std::span<uint8_t> out,
                   bool evenLiterals) {
  if (!referenceKernelsForced() && processorCounts())
    return walkWithProcessorCount<kWrite>(coded, groupBytes, groupCount, out, evenLiterals);
  return walkGroups<kWrite, InlineCount>(coded, groupBytes, groupCount, out, evenLiterals);
}

}  // namespace

ExpandOutcome expandByteGroupCoding(std::span<const uint8_t> coded, unsigned groupBytes, size_t groupCount,
                                    std::span<uint8_t> out, bool evenLiterals) {
  return walk<true>(coded, groupBytes, groupCount, out, evenLiterals);
}

ExpandOutcome checkByteGroupCoding(std::span<const uint8_t> coded, unsigned groupBytes, size_t groupCount,
                                   bool evenLiterals) {
  return walk<false>(coded, groupBytes, groupCount, {}, evenLiterals);
}

}  // namespace qv::decode
