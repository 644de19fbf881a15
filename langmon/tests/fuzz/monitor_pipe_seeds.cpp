// Seeds of the pipe request fuzz target: one request of each kind as the
// plug-ins send them, and the malformed shapes the server must survive.
#include <string_view>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putText(Bytes& b, std::u16string_view s, bool nul = true) {
  for (char16_t c : s) b.insert(b.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  if (nul) b.insert(b.end(), {0, 0});
}

Bytes request(uint32_t code) {
  Bytes b;
  put32(b, code);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  Bytes raw = request(1001);
  putText(raw, u"kd printer");
  raw.insert(raw.end(), {0x1B, 0x2A, 0x82, 0x00});
  seeds.write("write_raw", raw);
  Bytes file = request(1002);
  putText(file, u"kd printer");
  putText(file, u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\clean.cmd");
  seeds.write("send_file", file);
  Bytes transact = request(1003);
  put32(transact, 2048);
  putText(transact, u"kd printer");
  transact.insert(transact.end(), {0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10});
  seeds.write("transact", transact);
  Bytes fetch = request(1004);
  put32(fetch, 2048);
  seeds.write("fetch_reply", fetch);
  Bytes unterminated = request(1001);
  putText(unterminated, u"no end", false);
  seeds.write("name_without_nul", unterminated);
  Bytes wrap = request(1004);
  put32(wrap, 0xFFFFFFFE);
  seeds.write("room_wraps", wrap);
  seeds.write("short", Bytes{0xE9, 0x03});
  Bytes status{0xA5, 0x00, 0x15, 0x00, 0xF0, 0x73, 0x01};
  status.resize(24, 0);
  status[22] = 0x80;
  status[23] = 0x01;
  seeds.write("status_paper_out", status);
  return seeds.finish();
}
