// Seeds of the resource-container fuzz target: containers as the resource
// compiler lays them out, from one entry to several of each key kind, and a
// few resource-key texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/resource_container.h"
#include "seed_writer.h"

namespace rc = qv::platform::rc;

namespace {

std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

std::vector<uint8_t> pack(const rc::ContainerWriter& w) {
  std::string why;
  std::vector<uint8_t> bytes = w.bytes(&why);
  if (bytes.empty()) {
    std::fprintf(stderr, "seed container refused: %s\n", why.c_str());
    std::exit(1);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  qv::fuzz::SeedWriter seeds(argc, argv);

  rc::ContainerWriter one;
  one.add(rc::ResourceKey::text("CTABLEBLOCK"), rc::ResourceKey::number(101), ramp(64));
  seeds.write("one_table", pack(one));

  rc::ContainerWriter mixed;
  mixed.add(rc::ResourceKey::number(6), rc::ResourceKey::number(1), ramp(40));
  mixed.add(rc::ResourceKey::number(5), rc::ResourceKey::text("SETUP"), ramp(3));
  mixed.add(rc::ResourceKey::text("Bitmap"), rc::ResourceKey::text("Logo"), ramp(0));
  mixed.add(rc::ResourceKey::number(65535), rc::ResourceKey::text("x"), ramp(17));
  seeds.write("mixed_keys", pack(mixed));

  rc::ContainerWriter strings;
  rc::addStringTable(strings, {{52, u"This functionality is not available while printer is busy."},
                               {87, u"Communication Not Available"},
                               {95, u"x"}});
  seeds.write("string_table", pack(strings));

  rc::ContainerWriter same;
  same.add(rc::ResourceKey::text("abc"), rc::ResourceKey::text("Name"), ramp(5));
  same.add(rc::ResourceKey::text("ABC"), rc::ResourceKey::text("name"), ramp(9));
  seeds.write("same_key_twice", pack(same));

  rc::ContainerWriter longName;
  longName.add(rc::ResourceKey::text(std::string(rc::kMaxNameBytes, 'N')), rc::ResourceKey::number(2), ramp(33));
  seeds.write("longest_name", pack(longName));

  seeds.write("key_number", std::string("#101"));
  seeds.write("key_zeros", std::string("#00065535"));
  return seeds.finish();
}
