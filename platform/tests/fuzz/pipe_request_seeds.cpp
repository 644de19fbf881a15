// Seeds of the pipe request fuzz target: a connect and a probe as clients
// send them, one acting as a test's second user, and a request cut short.
#include <vector>

#include "kernel32/pipe_wire.h"
#include "seed_writer.h"

int main(int argc, char** argv) {
  namespace wire = qv::platform::pipewire;
  qv::fuzz::SeedWriter seeds(argc, argv);
  const auto connect =
      wire::encode({wire::Kind::connect, 0xC0000000u, false, std::nullopt, u"daltrop inkjet printer pipe usb001"});
  seeds.write("connect", connect);
  seeds.write("probe_plain", wire::encode({wire::Kind::probe, 0, true, std::nullopt, u"x"}));
  seeds.write("acting_as", wire::encode({wire::Kind::connect, 0x80000000u, false, 65534u, u"y"}));
  seeds.write("cut_short", std::vector<uint8_t>(connect.begin(), connect.begin() + 15));
  return seeds.finish();
}
