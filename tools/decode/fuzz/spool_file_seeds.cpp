// spool_file_seeds FOLDER: spool files of each framing for the frame reader
// (first byte: the model's index, 0 being kd).
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "seed_writer.h"

int main(int argc, char** argv) {
  using Bytes = std::vector<unsigned char>;
  const Bytes start{0xA5, 0x00, 0x05, 0x40, 0xE0, 0x83, 0x00, 0x01, 0xA5, 0x00, 0x06, 0x40, 0x05, 0x00, 0x00, 0x00, 0x00};
  const Bytes end{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};
  const Bytes stream{0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
  Bytes eject(65536, 0);
  const Bytes command{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
  std::copy(command.begin(), command.end(), eject.end() - 8);
  auto join = [](std::initializer_list<const Bytes*> parts) {
    std::string s(1, '\0');
    for (const Bytes* p : parts) s.append(p->begin(), p->end());
    return s;
  };
  qv::fuzz::SeedWriter w(argc, argv);
  w.write("end_then_eject", join({&start, &stream, &end, &eject}));
  w.write("eject_then_end", join({&start, &stream, &eject, &end}));
  w.write("bidi", join({&stream}));
  w.write("start_only", join({&start, &stream}));
  return w.finish();
}
