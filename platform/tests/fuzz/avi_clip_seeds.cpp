// Seeds of the clip reader's fuzz target: clips of 24 and 8 bits as the
// writer makes them, one cut inside its frames, one with a frame short.
#include <vector>

#include "avi_writer.h"
#include "seed_writer.h"

int main(int argc, char** argv) {
  namespace avi = qv::tools::avi;
  qv::fuzz::SeedWriter seeds(argc, argv);
  std::vector<avi::Frame> frames;
  for (uint32_t k = 0; k < 3; ++k) frames.push_back(avi::Frame(5 * 3, 0x102030u * (k + 1)));
  const auto clip24 = avi::writeClip({5, 3, 100000, 24}, frames);
  seeds.write("clip_24_bits", clip24);
  seeds.write("clip_8_bits", avi::writeClip({5, 3, 50000, 8}, frames));
  seeds.write("cut_in_frames", std::vector<uint8_t>(clip24.begin(), clip24.end() - 20));
  return seeds.finish();
}
