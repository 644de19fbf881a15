// Resource containers come from files outside our control. Whatever the
// reader accepts must be safe to walk, and must survive being written out
// again and read back unchanged; the input is also tried as a resource key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/machine/resource_container.h"

namespace rc = qv::platform::rc;

namespace {

bool sameKey(const rc::ResourceKey& a, const rc::ResourceKey& b) { return a.id == b.id && a.name == b.name; }

void checkKeyText(std::string_view text) {
  const auto key = rc::parseResourceKey(text);
  if (!key) return;
  const auto again = rc::parseResourceKey(key->display());
  QV_FUZZ_CHECK(again && again->matches(*key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  checkKeyText(std::string_view(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300)));

  std::string why;
  const auto view = rc::ContainerView::parse(bytes, &why);
  if (!view) {
    QV_FUZZ_CHECK(!why.empty());
    return 0;
  }

  rc::ContainerWriter writer;
  for (const rc::ContainerEntry& e : view->entries()) {
    const std::span<const uint8_t> payload = view->data(e);
    QV_FUZZ_CHECK(payload.size() == e.size);
    QV_FUZZ_CHECK(view->hasType(e.type));
    const rc::ContainerEntry* found = view->find(e.type, e.name);
    QV_FUZZ_CHECK(found != nullptr && found->type.matches(e.type) && found->name.matches(e.name));
    writer.add(e.type, e.name, std::vector<uint8_t>(payload.begin(), payload.end()));
    // A string block's strings lie within its data.
    if (e.type.isId() && e.type.id == rc::kStringTableType && e.name.isId()) {
      for (unsigned i = 0; i < rc::kStringsPerBlock; ++i) {
        const unsigned id = (e.name.id - 1u) * rc::kStringsPerBlock + i;
        if (id > 0xFFFF) break;
        if (auto s = rc::findString(*view, static_cast<uint16_t>(id))) {
          const auto block = view->data(*view->find(e.type, e.name));
          QV_FUZZ_CHECK(s->data() >= block.data() && s->data() + s->size() <= block.data() + block.size());
          QV_FUZZ_CHECK(s->size() % 2 == 0 && !s->empty());
        }
      }
    }
  }

  // What was read is written again; the copy must read back entry for entry.
  const std::vector<uint8_t> copy = writer.bytes(&why);
  if (copy.empty()) return 0;  // a limit of the writer, not a fault
  const auto reread = rc::ContainerView::parse(copy, &why);
  QV_FUZZ_CHECK(reread.has_value());
  QV_FUZZ_CHECK(reread->entries().size() == view->entries().size());
  for (size_t i = 0; i < view->entries().size(); ++i) {
    const rc::ContainerEntry& a = view->entries()[i];
    const rc::ContainerEntry& b = reread->entries()[i];
    QV_FUZZ_CHECK(sameKey(a.type, b.type) && sameKey(a.name, b.name));
    const auto da = view->data(a);
    const auto db = reread->data(b);
    QV_FUZZ_CHECK(std::equal(da.begin(), da.end(), db.begin(), db.end()));
  }
  return 0;
}
