// Security descriptors arrive as SDDL text from callers and as stored blocks
// from the machine's database. The input is read both ways: as UTF-16LE SDDL
// (what parses must encode, decode back unchanged and survive an access
// check) and as a stored block (what decodes must encode to the same bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/heap.h"
#include "platform/registry.h"
#include "advapi32/security_descriptor.h"

namespace sec = qv::platform::security;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  std::string why;
  if (auto d = sec::parseSddl(text, &why)) {
    const std::vector<uint8_t> block = sec::encode(*d);
    QV_FUZZ_CHECK(sec::decode(block) == d);
    QV_FUZZ_CHECK(sec::decodeCallerBlock(block.data()) == d);
    for (bool plain : {false, true}) {
      const sec::Caller caller = sec::callerFor(plain ? 1000 : 0, plain);
      const bool all = sec::accessAllowed(d, caller, KEY_ALL_ACCESS, sec::kKeyMapping);
      // Whoever may do everything may read.
      if (all) QV_FUZZ_CHECK(sec::accessAllowed(d, caller, KEY_READ, sec::kKeyMapping));
    }
    const auto child = sec::inheritedBy(d);
    if (child) QV_FUZZ_CHECK(child->dacl.size() <= sec::kMaxAces);
  } else {
    QV_FUZZ_CHECK(!why.empty());
  }

  // The public form, with a terminator as callers give it.
  std::u16string terminated = text;
  terminated.push_back(0);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(terminated.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
    QV_FUZZ_CHECK(sd != nullptr);
    QV_FUZZ_CHECK(LocalFree(sd) == nullptr);
  } else {
    QV_FUZZ_CHECK(sd == nullptr);
  }

  const std::span<const uint8_t> bytes(data, size);
  if (auto stored = sec::decode(bytes)) {
    const std::vector<uint8_t> again = sec::encode(*stored);
    QV_FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), bytes.begin()));
  }
  return 0;
}
