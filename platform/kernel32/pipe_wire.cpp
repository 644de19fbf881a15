#include "kernel32/pipe_wire.h"

#include <cstring>

namespace qv::platform::pipewire {

std::vector<uint8_t> encode(const Request& r) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(static_cast<uint8_t>(r.kind));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(r.access >> (8 * i)));
  out.push_back(static_cast<uint8_t>((r.plain ? kFlagPlain : 0) | (r.actsAs ? kFlagActsAs : 0)));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(r.actsAs.value_or(0) >> (8 * i)));
  const auto n = static_cast<uint16_t>(r.name.size());
  out.push_back(static_cast<uint8_t>(n));
  out.push_back(static_cast<uint8_t>(n >> 8));
  for (char16_t c : r.name) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

std::optional<size_t> requestSize(const uint8_t* head) {
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0) return std::nullopt;
  const size_t n = head[14] | (head[15] << 8);
  if (n > kMaxNameChars) return std::nullopt;
  return kRequestHead + 2 * n;
}

std::optional<Request> decodeRequest(const std::vector<uint8_t>& b) {
  if (b.size() < kRequestHead) return std::nullopt;
  auto size = requestSize(b.data());
  if (!size || *size != b.size()) return std::nullopt;
  Request r;
  if (b[4] != static_cast<uint8_t>(Kind::connect) && b[4] != static_cast<uint8_t>(Kind::probe)) return std::nullopt;
  r.kind = static_cast<Kind>(b[4]);
  r.access = b[5] | (b[6] << 8) | (b[7] << 16) | (static_cast<DWORD>(b[8]) << 24);
  if (b[9] & ~(kFlagPlain | kFlagActsAs)) return std::nullopt;
  r.plain = (b[9] & kFlagPlain) != 0;
  const uint32_t user = b[10] | (b[11] << 8) | (b[12] << 16) | (static_cast<uint32_t>(b[13]) << 24);
  if (b[9] & kFlagActsAs) {
    r.actsAs = user;
  } else if (user != 0) {
    return std::nullopt;
  }
  for (size_t i = kRequestHead; i < b.size(); i += 2) r.name.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
  return r;
}

}  // namespace qv::platform::pipewire
