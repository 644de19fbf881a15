#include "resident_program.h"

#include <algorithm>
#include <cstdio>

#include "protocol_a_units.h"

namespace qv::decode {

using namespace unit_a;

namespace {

// The body is summed a piece at a time, however long it says it is.
constexpr size_t kSumPieceBytes = size_t{64} << 10;

}  // namespace

// 1B 5F | model letters (2) | body length n (u32 BE) | body (n) | body sum (u32 BE)
ProgramCheck checkResidentProgram(StreamWindow& s, size_t at, std::string_view own) {
  ProgramCheck c;
  const auto fault = [&](size_t where, std::string message) {
    c.faultAt = where;
    c.fault = std::move(message);
    return c;
  };
  const size_t left = at <= s.size() ? s.size() - at : 0;
  if (left < kProgramHeadBytes)
    return fault(at, "stream ends inside the download block's head (" + std::to_string(left) + " of " +
                         std::to_string(kProgramHeadBytes) + " bytes)");
  const uint8_t* b = s.bytes(at, kProgramHeadBytes);
  if (b[0] != kProgramEscape[0] || b[1] != kProgramEscape[1])
    return fault(at, "download block does not begin with its escape 1B 5F");
  const std::string_view letters(reinterpret_cast<const char*>(b + 2), 2);
  if (letters != own)
    return fault(at + 2, "download block is model '" + std::string(letters) + "''s, not " + std::string(own) + "'s");
  const uint64_t body = be32(b + 4);
  if (left - kProgramHeadBytes < body + kProgramTailBytes)
    return fault(at + 4, "download block announces a body of " + std::to_string(body) + " bytes, " +
                             std::to_string(left - kProgramHeadBytes) + " remain with its sum");
  uint32_t sum = 0;
  for (size_t done = 0; done < body;) {
    const size_t n = std::min<size_t>(kSumPieceBytes, body - done);
    const uint8_t* piece = s.bytes(at + kProgramHeadBytes + done, n);
    for (size_t i = 0; i < n; ++i) sum += piece[i];
    done += n;
  }
  const uint32_t sent = be32(s.bytes(at + kProgramHeadBytes + body, kProgramTailBytes));
  if (sum != sent) {
    char text[96];
    std::snprintf(text, sizeof text, "download block body sums to 0x%08X, its trailer says 0x%08X", sum, sent);
    return fault(at + kProgramHeadBytes + body, text);
  }
  c.bytes = kProgramHeadBytes + body + kProgramTailBytes;
  return c;
}

}  // namespace qv::decode
