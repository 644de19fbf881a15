// pipe_client_seeds FOLDER: replies of the monitor's pipe, each behind the
// byte that picks the client's reply room.
#include <cstdint>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes seed(uint8_t room, uint32_t result, const Bytes& data) {
  Bytes out(data);
  out.insert(out.begin(), {room, uint8_t(result), uint8_t(result >> 8), uint8_t(result >> 16), uint8_t(result >> 24)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  const Bytes status{0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x11, 0x01, 0x00};
  w.write("status_reply", seed(4, 1006, status));
  w.write("reply_past_room", seed(2, 1006, Bytes(200, 0x41)));
  w.write("no_data", seed(5, 1007, {}));
  w.write("no_reply", seed(5, 1011, {}));
  w.write("cut_result", Bytes{5, 0xEE, 0x03});
  w.write("send_file_count", seed(0, 1007, {0x10, 0x00, 0x00, 0x00}));
  w.write("silent", Bytes{3});
  w.write("zero_code_with_data", seed(5, 0, Bytes(40, 0)));
  return w.finish();
}
