#include "word_group_expander.h"

#include <array>
#include <cstring>

namespace qv::decode {
namespace {

constexpr uint32_t kZeroMode = 1u << 31;
constexpr uint32_t kNeverSet = 1u << 30;

WordExpandOutcome failure(size_t at, std::string message) {
  WordExpandOutcome o;
  o.failedAt = at;
  o.error = std::move(message);
  return o;
}

}  // namespace

WordExpandOutcome expandWordGroupCoding(std::span<const uint8_t> coded, bool rightToLeft, std::span<uint8_t> out) {
  if (out.size() % kWordGroupBytes != 0)
    return failure(0, "block of " + std::to_string(out.size()) + " bytes is not a whole number of " +
                          std::to_string(kWordGroupBytes) + "-byte word groups");
  if (coded.size() % 4 != 0)
    return failure(coded.size() - coded.size() % 4,
                   "coded block of " + std::to_string(coded.size()) + " bytes ends inside a word");
  const size_t words = coded.size() / 4;
  const size_t groups = out.size() / kWordGroupBytes;
  // Word k of the reading order, and its byte offset in the block.
  auto offsetOf = [&](size_t k) { return 4 * (rightToLeft ? words - 1 - k : k); };
  size_t k = 0;
  for (size_t n = 0; n < groups; ++n) {
    if (k == words) return failure(coded.size(), "coded block ends before group " + std::to_string(n));
    const uint8_t* f = coded.data() + offsetOf(k);
    const uint32_t flags = uint32_t{f[0]} | uint32_t{f[1]} << 8 | uint32_t{f[2]} << 16 | uint32_t{f[3]} << 24;
    const size_t flagAt = offsetOf(k++);
    const bool zeroMode = flags & kZeroMode;
    if (flags & kNeverSet) return failure(flagAt, "flag word of group " + std::to_string(n) + " sets bit 30");
    if (!zeroMode && (flags & 1u))
      return failure(flagAt, "repeat-mode group " + std::to_string(n) + " marks its first word as a repeat");
    std::array<std::array<uint8_t, 4>, kWordsPerGroup> scan{};
    for (size_t i = 0; i < kWordsPerGroup; ++i) {
      if (flags & (1u << i)) {
        scan[i] = zeroMode ? std::array<uint8_t, 4>{} : scan[i - 1];
        continue;
      }
      if (k == words)
        return failure(coded.size(), "coded block ends inside the literals of group " + std::to_string(n));
      std::memcpy(scan[i].data(), coded.data() + offsetOf(k++), 4);
    }
    // The backward reading meets the groups last first and each group's
    // words last first.
    const size_t g = rightToLeft ? groups - 1 - n : n;
    for (size_t i = 0; i < kWordsPerGroup; ++i) {
      const size_t w = rightToLeft ? kWordsPerGroup - 1 - i : i;
      std::memcpy(out.data() + g * kWordGroupBytes + 4 * w, scan[i].data(), 4);
    }
  }
  if (k != words)
    return failure(offsetOf(k), std::to_string(words - k) + " coded words remain after the block's last group");
  WordExpandOutcome o;
  o.ok = true;
  return o;
}

}  // namespace qv::decode
