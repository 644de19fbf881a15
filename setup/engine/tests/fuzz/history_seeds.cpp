// history_seeds FOLDER: install histories as the setup writes them and as
// other programs leave them (counters far past their entries, entries of
// the wrong type), for the install history's fuzz target.
#include <cstdint>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum Kind : uint8_t { kFile, kDir, kKey, kValue, kShortcut, kDestDir };
enum Type : uint8_t { kSz, kExpandSz, kBinary, kDword };
constexpr uint8_t kCounter = 0xFF;

void add(Bytes& seed, uint8_t kind, uint8_t what, uint8_t type, const Bytes& value) {
  seed.insert(seed.end(), {kind, what, type, static_cast<uint8_t>(value.size())});
  seed.insert(seed.end(), value.begin(), value.end());
}
Bytes text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
Bytes dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  Bytes written;
  add(written, kDestDir, 0, kSz, text("C:\\Program Files\\Daltrop"));
  add(written, kDir, 0, kSz, text("C:\\Program Files\\Daltrop\\Install"));
  add(written, kFile, 0, kSz, text("C:\\Program Files\\Daltrop\\Install\\setup.dat"));
  add(written, kFile, 1, kSz, text("C:\\WINDOWS\\inf\\oem3.inf"));
  add(written, kKey, 0, kSz, text("HKEY_LOCAL_MACHINE\\Software\\Daltrop\\Printer"));
  add(written, kValue, 0, kSz, text("HKEY_CURRENT_USER\\Software\\Daltrop,Language"));
  add(written, kShortcut, 0, kSz, text("C:\\Documents and Settings\\All Users\\Start Menu\\Daltrop\\Manual.lnk"));
  for (uint8_t kind : {kFile, kDir, kKey, kValue, kShortcut, kDestDir})
    add(written, kind, kCounter, kDword, dword(kind == kFile ? 2 : 1));
  w.write("as_written", written);

  Bytes huge;
  add(huge, kFile, 3, kSz, text("C:\\Program Files\\Daltrop\\late.dll"));
  add(huge, kFile, kCounter, kDword, dword(0xFFFFFFFF));
  add(huge, kKey, kCounter, kDword, dword(65535));
  w.write("counters_past_entries", huge);

  Bytes shapes;
  add(shapes, kFile, 0, kBinary, {1, 2, 3});
  add(shapes, kFile, kCounter, kSz, text("7"));
  add(shapes, kDir, 0, kSz, text("..\\..\\..\\.."));
  add(shapes, kDestDir, 0, kSz, text("C:\\"));
  add(shapes, kKey, 0, kSz, text("NO_SUCH_ROOT\\Software"));
  add(shapes, kValue, 0, kSz, text("no comma"));
  w.write("wrong_shapes", shapes);
  w.write("empty", Bytes{});
  return w.finish();
}
