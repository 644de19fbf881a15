// Seeds of the pipe request fuzz target: a connect and a probe as clients
// send them, and a request cut short.
#include <vector>

#include "kernel32/pipe_wire.h"
#include "seed_writer.h"

int main(int argc, char** argv) {
  namespace wire = qv::platform::pipewire;
  qv::fuzz::SeedWriter seeds(argc, argv);
  const auto connect = wire::encode({wire::Kind::connect, 0xC0000000u, false, u"daltrop inkjet printer pipe usb001"});
  seeds.write("connect", connect);
  seeds.write("probe_plain", wire::encode({wire::Kind::probe, 0, true, u"x"}));
  seeds.write("cut_short", std::vector<uint8_t>(connect.begin(), connect.begin() + 15));
  return seeds.finish();
}
