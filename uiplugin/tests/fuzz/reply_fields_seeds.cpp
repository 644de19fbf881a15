// reply_fields_seeds FOLDER: the printer's answers to the full status query,
// each behind the byte that picks the model and the stored cartridges.
#include <cstdint>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Field {
  uint16_t id;
  uint8_t size;
  uint32_t value;
};

// A5, length, class 40, command E0, 81 00 FF, the field count, the fields
// (numbers big-endian).
Bytes reply(uint8_t selector, const std::vector<Field>& fields) {
  Bytes body{0x40, 0xE0, 0x81, 0x00, 0xFF, uint8_t(fields.size() >> 8), uint8_t(fields.size())};
  for (const Field& f : fields) {
    body.insert(body.end(), {uint8_t(f.id >> 8), uint8_t(f.id), f.size});
    for (int i = f.size - 1; i >= 0; --i) body.push_back(uint8_t(f.value >> (8 * i)));
  }
  Bytes out{selector, 0xA5, uint8_t(body.size() >> 8), uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  // Selector: model in the low bits, left cartridge in bits 4-6, right in 1-3.
  const std::vector<Field> full{{17, 1, 0},      {257, 1, 0x50},   {513, 1, 0x30},  {1024, 4, 1000},
                                {1025, 4, 2000}, {1026, 4, 3000},  {1027, 4, 4000}, {1044, 1, 90},
                                {1045, 1, 80},   {1282, 1, 2},     {1283, 1, 3},    {1284, 1, 1}};
  w.write("kd_full", reply(0x32, full));
  w.write("kf_full", reply(0x33, full));
  w.write("rh_full", reply(0x16, full));
  w.write("rj_photo", reply(0x27, {{1028, 4, 7}, {1029, 4, 8}, {1030, 4, 9}, {1282, 1, 0xFF}, {1284, 1, 9}}));
  w.write("totals_negative", reply(0x32, {{1024, 4, 0xFFFFFFFF}, {1025, 4, 0x80000000}}));
  w.write("field_past_end", Bytes{0x32, 0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x05, 0x04, 0x00, 0x04});
  w.write("no_fields", reply(0x32, {}));
  return w.finish();
}
