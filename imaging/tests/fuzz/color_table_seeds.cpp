// Seeds of the colour-table fuzz target: well-formed resources in the layout
// the colour-data generator writes, small enough to mutate quickly, each with
// key bytes that find a table, and one whose keys miss.
#include <cstdint>
#include <vector>

#include "seed_writer.h"

namespace {

constexpr uint32_t kKeyCount = 5;
constexpr uint32_t kGreyBytes = 256;
constexpr uint32_t kGridBytes = 17 * 17 * 17;

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A resource of dims {inksets, 1, 1, 1, 2}: inkset 0 holds grey curves,
// inkset k > 0 holds `planesOf(k)` grids, two tables each.
std::vector<uint8_t> resource(uint32_t inksets, uint32_t (*planesOf)(uint32_t)) {
  const uint32_t dims[kKeyCount] = {inksets, 1, 1, 1, 2};
  const uint32_t entries = inksets * 2;
  std::vector<uint32_t> offsets, lengths;
  std::vector<uint8_t> tables;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t inkset = e / 2;
    const uint32_t n = inkset == 0 ? kGreyBytes : planesOf(inkset) * kGridBytes;
    offsets.push_back(uint32_t(tables.size()));
    lengths.push_back(n);
    // Ramps along the grid with a different slope per table, as smooth as real tables.
    for (uint32_t i = 0; i < n; ++i) tables.push_back(uint8_t((i * (e + 1) / 17) ^ (i % kGridBytes > 2000 ? 0x10 : 0)));
  }
  std::vector<uint8_t> out;
  put32(out, 4 + 4 * kKeyCount + 8 * entries);  // H: from byte 4 to the first table
  put32(out, kKeyCount);
  for (uint32_t d : dims) put32(out, d);
  for (uint32_t o : offsets) put32(out, o);
  for (uint32_t l : lengths) put32(out, l);
  out.insert(out.end(), tables.begin(), tables.end());
  return out;
}

std::vector<uint8_t> seed(std::vector<uint8_t> prefix, const std::vector<uint8_t>& body) {
  prefix.insert(prefix.end(), body.begin(), body.end());
  return prefix;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);
  const auto cmy = resource(2, [](uint32_t) { return 3u; });
  const auto cmyk = resource(3, [](uint32_t k) { return k == 1 ? 3u : 4u; });
  // Key bytes k0..k4, then the byte that picks the model from the model list.
  seeds.write("grey_kd", seed({0, 0, 0, 0, 1, 0}, cmy));
  seeds.write("cmy_kd", seed({1, 0, 0, 0, 0, 0}, cmy));
  seeds.write("cmyk_kd", seed({2, 0, 0, 0, 1, 0}, cmyk));
  seeds.write("grey_rh", seed({0, 0, 0, 0, 0, 2}, cmy));
  seeds.write("key_out_of_range", seed({5, 0, 0, 0, 0, 0}, cmy));
  seeds.write("negative_key", seed({0xFF, 0, 0, 0, 0, 0}, cmy));
  seeds.write("header_only", seed({0, 0, 0, 0, 0, 0}, std::vector<uint8_t>(cmy.begin(), cmy.begin() + 28)));
  return seeds.finish();
}
