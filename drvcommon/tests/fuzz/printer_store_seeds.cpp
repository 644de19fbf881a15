// printer_store_seeds FOLDER: stores as the drivers write them, and a few
// shapes they must refuse, for the per-printer store's fuzz target.
#include <cstdint>
#include <string>
#include <vector>

#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum NameIndex : uint8_t { kCartLeft, kCartRight, kAlignNeed, kLevelK, kLevelC, kLevelK2, kLevelPhotoK, kLevelAltY,
                           kAlignCmyk0, kAlignCmyk4, kAlignCmy0, kAlignK0, kAlignCmykcm3, kAlignAltCmyk2, kPausedIds,
                           kPausedCount, kJobBidi, kUseDefaults };
enum Type : uint8_t { kSz, kExpandSz, kBinary, kDword };

Bytes friendlyName(const std::u16string& name, bool terminated) {
  Bytes out;
  for (char16_t c : name) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated) out.insert(out.end(), {0, 0});
  out.insert(out.begin(), static_cast<uint8_t>(out.size()));
  return out;
}

void add(Bytes& seed, uint8_t name, uint8_t type, const Bytes& value) {
  seed.insert(seed.end(), {name, type, static_cast<uint8_t>(value.size())});
  seed.insert(seed.end(), value.begin(), value.end());
}
Bytes dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter w(argc, argv);
  Bytes written = friendlyName(u"Daltrop QV Inkjet USB001", false);
  add(written, kCartLeft, kDword, dword(3));
  add(written, kCartRight, kDword, dword(1));
  add(written, kAlignNeed, kBinary, dword(1));
  add(written, kLevelK, kDword, dword(1200));
  add(written, kLevelC, kDword, dword(0x7FFFFFFF));
  for (uint8_t n : {kAlignCmyk0, kAlignCmyk4, kAlignCmy0, kAlignK0, kAlignCmykcm3, kAlignAltCmyk2})
    add(written, n, kBinary, dword(9));
  add(written, kPausedIds, kBinary, {1, 0, 0, 0, 2, 0, 0, 0});
  add(written, kPausedCount, kDword, dword(2));
  add(written, kJobBidi, kBinary, dword(1));
  w.write("as_written", written);

  Bytes odd = friendlyName(u"Net\\Share\\Port", true);
  add(odd, kCartLeft, kSz, {'3', 0});
  add(odd, kLevelK, kBinary, {1, 2, 3});
  add(odd, kAlignCmyk0, kDword, dword(0xFFFFFFFF));
  add(odd, kPausedIds, kBinary, {1, 0, 0, 0, 2});
  add(odd, kPausedCount, kDword, dword(0xFFFFFFFF));
  w.write("wrong_shapes", odd);

  Bytes unnamed{0};
  add(unnamed, kUseDefaults, kDword, dword(1));
  w.write("no_name", unnamed);
  w.write("odd_name_bytes", Bytes{3, 'Q', 0, 'V'});
  return w.finish();
}
