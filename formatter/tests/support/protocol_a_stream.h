// Test helpers for protocol-A streams: an output sink that records every
// call, and a splitter of a stream into its units with their trailing data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formatter/dvdatarec.h"
#include "formatter/download_block.h"
#include "protocol_a/protocol_a.h"

namespace qv::formatter::testing {

using Bytes = std::vector<uint8_t>;

struct Sink {
  std::vector<Bytes> calls;
  static DWORD write(void* ctx, const BYTE* data, DWORD n) {
    static_cast<Sink*>(ctx)->calls.emplace_back(data, data + n);
    return n;
  }
  Bytes all() const {
    Bytes b;
    for (const Bytes& c : calls) b.insert(b.end(), c.begin(), c.end());
    return b;
  }
  void clear() { calls.clear(); }
};

struct Token {
  Bytes head;  // the unit (8 bytes) or the page header (32 bytes)
  Bytes data;  // download block, page-start values or raster data
  uint8_t cmd() const { return head[1]; }
  uint8_t p(int i) const { return head[1 + i]; }        // p1..p5
  uint16_t w23() const { return uint16_t(head[3] << 8 | head[4]); }
  uint16_t w45() const { return uint16_t(head[5] << 8 | head[6]); }
  uint32_t u32() const { return uint32_t(head[3]) << 24 | head[4] << 16 | head[5] << 8 | head[6]; }
};

// Splits a stream; a failure is recorded in `error` and ends the split.
inline std::vector<Token> splitStream(const Bytes& s, std::string* error = nullptr) {
  namespace pa = protocol_a;
  std::vector<Token> out;
  size_t at = 0;
  auto fail = [&](const std::string& m) {
    if (error) *error = m + " at offset " + std::to_string(at);
    return out;
  };
  while (at < s.size()) {
    if (s.size() - at >= pa::kPageHeaderBytes && s[at] == 0x1B && s[at + 1] == 0x2F) {
      out.push_back({Bytes(s.begin() + at, s.begin() + at + pa::kPageHeaderBytes), {}});
      at += pa::kPageHeaderBytes;
      continue;
    }
    if (s.size() - at < pa::kUnitBytes || s[at] != pa::kEscape) return fail("not a unit");
    Token t{Bytes(s.begin() + at, s.begin() + at + pa::kUnitBytes), {}};
    if (pa::unitChecksum(t.head.data()) != t.head[7]) return fail("bad checksum");
    at += pa::kUnitBytes;
    size_t extra = 0;
    if (t.cmd() == pa::kDocument && t.p(1) == pa::kStartOfDocument) extra = kDownloadBlockBytes;
    if (t.cmd() == pa::kPageStart) extra = t.p(2);
    if (t.cmd() == pa::kRasterBlock) extra = size_t(t.p(1) & 0x3F) << 16 | t.w23();
    if (s.size() - at < extra) return fail("data cut short");
    t.data.assign(s.begin() + at, s.begin() + at + extra);
    at += extra;
    out.push_back(std::move(t));
  }
  return out;
}

inline Bytes unitBytes(std::initializer_list<uint8_t> b) { return Bytes(b); }

}  // namespace qv::formatter::testing
