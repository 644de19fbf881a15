// Swath compression and its reconstruction. Input: a mode byte, a group-size
// byte, a direction byte, then data. Modes 0 and 1 code the data and expand
// it again (byte groups, plain or evened literals, through the fast and the
// plain coder; word groups), which must give the data back; modes 2 and 3
// hand the data to the reconstructions as if it came off the wire, which
// must never read or write out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formatter/compression.h"
#include "fuzz_check.h"

namespace qv::formatter {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeaderBytes = 3;
constexpr size_t kMaxGroups = 0xFFFF;
// Room for the worst coding of anything a fuzzer hands over.
constexpr size_t kSlack = 64;

Bytes reverseGroups(const Bytes& in, size_t groupBytes) {
  Bytes out(in.size());
  const size_t groups = in.size() / groupBytes;
  for (size_t g = 0; g < groups; ++g)
    std::copy_n(in.begin() + g * groupBytes, groupBytes, out.begin() + (groups - 1 - g) * groupBytes);
  return out;
}

void roundTripByteGroups(std::span<const uint8_t> data, uint8_t groupBytes, bool even, uint8_t direction) {
  const size_t groups = std::min(data.size() / groupBytes, kMaxGroups);
  if (groups == 0) return;
  const Bytes in(data.begin(), data.begin() + groups * groupBytes);  // exactly sized
  const uint32_t inLength = uint32_t(in.size());

  // A roomy output and one that runs out part-way.
  for (size_t cap : {2 * in.size() + kSlack, in.size() / 3}) {
    Bytes fast(cap, 0xEE), plain(cap, 0xEE);
    const uint32_t n = even ? compressByteGroupsEven(fast, in, groupBytes, uint16_t(groups), inLength, direction)
                            : compressByteGroups(fast, in, groupBytes, uint16_t(groups), inLength, direction);
    const uint32_t m =
        compressByteGroupsReference(plain, in, groupBytes, uint16_t(groups), inLength, direction, even);
    QV_FUZZ_CHECK(n == m);
    QV_FUZZ_CHECK(std::equal(fast.begin(), fast.begin() + n, plain.begin()));
    if (n == 0) continue;
    QV_FUZZ_CHECK(n < in.size() && n <= cap);

    const Bytes coded(fast.begin(), fast.begin() + n);
    Bytes back(in.size());
    const ExpandResult r = expandByteGroups(coded, groupBytes, uint16_t(groups), even, back);
    QV_FUZZ_CHECK(r.ok && r.consumed == n);
    QV_FUZZ_CHECK((direction == kDirectionRightToLeft ? reverseGroups(back, groupBytes) : back) == in);
  }
}

void roundTripWordGroups(std::span<const uint8_t> data, uint8_t direction) {
  const size_t length = std::min<size_t>(data.size() / kWordGroupBytes * kWordGroupBytes,
                                         0xFFFF / kWordGroupBytes * kWordGroupBytes);
  if (length == 0) return;
  const Bytes in(data.begin(), data.begin() + length);
  Bytes out(2 * length + kSlack, 0xEE);
  const uint16_t n = compressWordGroups(out, in, uint16_t(length), direction);
  if (n == 0) return;
  QV_FUZZ_CHECK(n < length);
  const Bytes coded(out.begin(), out.begin() + n);
  Bytes back(length);
  const ExpandResult r = expandWordGroups(coded, direction, back);
  QV_FUZZ_CHECK(r.ok && r.consumed == n);
  QV_FUZZ_CHECK(back == in);
}

void expandArbitrary(std::span<const uint8_t> coded, uint8_t groupBytes, bool even, uint8_t direction, bool words) {
  const Bytes wire(coded.begin(), coded.end());  // exactly sized
  if (words) {
    // The swath length comes from the direction byte's high bits: 0..7 groups.
    Bytes out(size_t(direction >> 5) * kWordGroupBytes, 0xEE);
    const ExpandResult r = expandWordGroups(wire, uint8_t(1 + (direction & 1)), out);
    if (r.ok) QV_FUZZ_CHECK(r.consumed == wire.size());
    return;
  }
  // Group sizes outside 1..28 are tried too: the reader must refuse them.
  const uint16_t groups = uint16_t(1 + direction % 64);
  Bytes out(size_t(groupBytes) * groups, 0xEE);
  const ExpandResult r = expandByteGroups(wire, groupBytes, groups, even, out);
  if (r.ok) QV_FUZZ_CHECK(r.consumed <= wire.size());
  else QV_FUZZ_CHECK(!r.error.empty());
}

}  // namespace
}  // namespace qv::formatter

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::formatter;
  if (size < kHeaderBytes) return 0;
  const uint8_t mode = data[0] & 3;
  const bool even = data[0] & 4;
  const std::span<const uint8_t> rest(data + kHeaderBytes, size - kHeaderBytes);
  switch (mode) {
    case 0:
      roundTripByteGroups(rest, uint8_t(1 + data[1] % kMaxByteGroupSize), even,
                          data[2] & 1 ? kDirectionRightToLeft : kDirectionLeftToRight);
      break;
    case 1:
      roundTripWordGroups(rest, data[2] & 1 ? kDirectionRightToLeft : kDirectionLeftToRight);
      break;
    default:
      expandArbitrary(rest, data[1], even, data[2], mode == 3);
      break;
  }
  return 0;
}
