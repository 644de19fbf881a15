// Fuzz target of the decoder: any bytes must give a clean error or decoded
// pages, never a crash, an overrun or a hang.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../byte_group_expander.h"
#include "../word_group_expander.h"
#include "decode/decoder.h"
#include "decode_fuzz_input.h"

namespace {

using namespace qv::decode;
using namespace qv::decode::fuzzing;

void fuzzStream(std::span<const uint8_t> in) {
  if (in.size() < kStreamHeadBytes) return;
  DecodeSettings s;
  static constexpr qv::ModelId kModels[kFuzzModels] = {qv::ModelId::kd, qv::ModelId::kf, qv::ModelId::rh,
                                                       qv::ModelId::rj, qv::ModelId::rn, qv::ModelId::rt};
  const uint8_t m = in[1] % kFuzzModels;
  s.model = &qv::model(kModels[m]);
  s.printerId = in[2] % 4;
  const bool threeGroup = m == kModelRj || m == kModelRn || m == kModelRt;
  s.resolutionCode = m == kModelRh  ? kFuzzResolutionsB[in[3] % kFuzzResolutionsB.size()]
                     : threeGroup ? kFuzzResolutionsThreeGroup[in[3] % kFuzzResolutionsThreeGroup.size()]
                                  : kFuzzResolutions[in[3] % kFuzzResolutions.size()];
  s.borderless = in[4] & 1;
  s.mediaSizeClass = (in[4] >> 1) & 3;
  s.mediaTypeClass = (in[4] >> 3) & 7;
  uint64_t dots = 0;
  const DecodeResult r = decodeStreamPages(in.subspan(kStreamHeadBytes), s, [&](DecodedPage& page) {
    for (const DotPlane& p : page.planes) {
      // Whatever was placed lies on the page's sheet.
      if (p.rows() > page.sheetRows || p.columns() > page.sheetColumns) __builtin_trap();
      dots += p.count();
    }
    return true;
  });
  if (!r.ok && r.error.message.empty()) __builtin_trap();  // every failure says why
  (void)dots;
}

void fuzzGroups(std::span<const uint8_t> in) {
  if (in.size() < kGroupsHeadBytes) return;
  const unsigned groupBytes = in[1] & ~kEvenLiteralsBit;
  const size_t groupCount = size_t{in[2]} << 8 | in[3];
  // Every group codes to at least its flag word, so a larger output could
  // never be filled; skipping it keeps each run small.
  if (groupCount > in.size()) return;
  std::vector<uint8_t> out(size_t{groupBytes} * groupCount);
  const std::span<const uint8_t> coded = in.subspan(kGroupsHeadBytes);
  const ExpandOutcome e = expandByteGroupCoding(coded, groupBytes, groupCount, out, in[1] & kEvenLiteralsBit);
  if (e.ok ? e.consumed > coded.size() : e.error.empty()) __builtin_trap();
}

void fuzzWords(std::span<const uint8_t> in) {
  if (in.size() < kGroupsHeadBytes) return;
  const size_t groups = size_t{in[2]} << 8 | in[3];
  if (groups * 4 > in.size()) return;  // each group codes to at least its flag word
  std::vector<uint8_t> out(groups * kWordGroupBytes);
  const WordExpandOutcome e = expandWordGroupCoding(in.subspan(kGroupsHeadBytes), in[1] & 1, out);
  if (!e.ok && e.error.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> in(data, size);
  switch (in[0] % kInputKinds) {
    case kStreamInput: fuzzStream(in); break;
    case kGroupsInput: fuzzGroups(in); break;
    default: fuzzWords(in); break;
  }
  return 0;
}
