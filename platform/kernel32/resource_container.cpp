// Codec of the resource container.
//
// All numbers little-endian. Offsets count from the first byte of the
// container. Strings are ASCII, not NUL-terminated, 1..255 bytes.
//
// Header, 16 bytes:
//   off size field        value
//   0   4    magic        "QVRC"
//   4   2    version      1
//   6   2    reserved     0
//   8   4    entry count  1..65535
//   12  4    total size   bytes in the container, header included
//
// Entry table at offset 16, entry count × 20 bytes:
//   off size field        value
//   0   4    type         numeric id (1..65535) or offset of the type string
//   4   4    name         numeric id (1..65535) or offset of the name string
//   8   2    type length  0: `type` is an id; else the string's length
//   10  2    name length  0: `name` is an id; else the string's length
//   12  4    data offset
//   16  4    data size    may be 0
//
// Then the strings, then each resource's data at a 16-byte boundary so that
// callers may read tables in place. The reader does not depend on that
// alignment; it checks every range against the total size.
#include "platform/machine/resource_container.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/machine/ascii.h"

namespace qv::platform::rc {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'R', 'C'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderBytes = 16;
constexpr size_t kEntryBytes = 20;
constexpr size_t kDataAlignment = 16;
constexpr uint32_t kMaxId = 0xFFFF;

uint16_t get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t get32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool fail(std::string* why, std::string message) {
  if (why) *why = std::move(message);
  return false;
}

// One id-or-string field of an entry.
bool readKey(std::span<const uint8_t> bytes, uint32_t value, uint16_t length, const std::string& what,
             ResourceKey& key, std::string* why) {
  if (length == 0) {
    if (value == 0 || value > kMaxId)
      return fail(why, what + " id " + std::to_string(value) + " is outside 1..65535");
    key = ResourceKey::number(static_cast<uint16_t>(value));
    return true;
  }
  if (length > kMaxNameBytes)
    return fail(why, what + " length " + std::to_string(length) + " exceeds " + std::to_string(kMaxNameBytes));
  if (uint64_t{value} + length > bytes.size())
    return fail(why, what + " string at " + std::to_string(value) + " + " + std::to_string(length) +
                         " runs past the " + std::to_string(bytes.size()) + "-byte container");
  std::string text(reinterpret_cast<const char*>(bytes.data()) + value, length);
  if (text.find('\0') != std::string::npos) return fail(why, what + " string holds a NUL byte");
  key = ResourceKey::text(text);
  return true;
}

std::vector<uint8_t> refuse(std::string* why, std::string message) {
  fail(why, std::move(message));
  return {};
}

size_t alignUp(size_t n) { return (n + kDataAlignment - 1) / kDataAlignment * kDataAlignment; }

bool keyValid(const ResourceKey& k, const char* what, std::string* why) {
  if (k.isId()) return true;
  if (k.name.empty()) return fail(why, std::string(what) + " is empty");
  if (k.name.size() > kMaxNameBytes)
    return fail(why, std::string(what) + " \"" + k.name + "\" is longer than " + std::to_string(kMaxNameBytes) +
                         " bytes");
  if (k.name.find('\0') != std::string::npos) return fail(why, std::string(what) + " holds a NUL byte");
  return true;
}

}  // namespace

bool ResourceKey::matches(const ResourceKey& other) const {
  if (isId() || other.isId()) return id == other.id;
  return ascii::equalsIgnoreCase(name, other.name);
}

// Appended in place: GCC 12 at -O3 misreads `"#" + std::to_string(id)` as an
// overlapping copy (-Wrestrict) and fails a warnings-as-errors build.
std::string ResourceKey::display() const {
  if (!isId()) return name;
  std::string out(1, '#');
  out.append(std::to_string(id));
  return out;
}

std::optional<ResourceKey> parseResourceKey(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() != '#') return ResourceKey::text(text);
  std::string_view digits = text.substr(1);
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > kMaxId) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return ResourceKey::number(static_cast<uint16_t>(value));
}

std::optional<ContainerView> ContainerView::parse(std::span<const uint8_t> bytes, std::string* why) {
  if (bytes.size() < kHeaderBytes) {
    fail(why, "container of " + std::to_string(bytes.size()) + " bytes is shorter than its " +
                  std::to_string(kHeaderBytes) + "-byte header");
    return std::nullopt;
  }
  if (bytes.size() > kMaxContainerBytes) {
    fail(why, "container of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
                  std::to_string(kMaxContainerBytes));
    return std::nullopt;
  }
  if (!std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    fail(why, "not a resource container (bad magic)");
    return std::nullopt;
  }
  const uint16_t version = get16(bytes, 4);
  const uint16_t reserved = get16(bytes, 6);
  const uint32_t count = get32(bytes, 8);
  const uint32_t total = get32(bytes, 12);
  if (version != kVersion) {
    fail(why, "container version " + std::to_string(version) + " is not " + std::to_string(kVersion));
    return std::nullopt;
  }
  if (reserved != 0) {
    fail(why, "reserved header field is " + std::to_string(reserved) + ", not 0");
    return std::nullopt;
  }
  if (total != bytes.size()) {
    fail(why, "declared size " + std::to_string(total) + " differs from the " + std::to_string(bytes.size()) +
                  " bytes present");
    return std::nullopt;
  }
  if (count == 0 || count > kMaxEntries) {
    fail(why, "entry count " + std::to_string(count) + " is outside 1.." + std::to_string(kMaxEntries));
    return std::nullopt;
  }
  const uint64_t tableEnd = kHeaderBytes + uint64_t{count} * kEntryBytes;
  if (tableEnd > bytes.size()) {
    fail(why, "entry table of " + std::to_string(count) + " entries runs past the " + std::to_string(bytes.size()) +
                  "-byte container");
    return std::nullopt;
  }

  ContainerView view;
  view.bytes_ = bytes;
  view.entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kHeaderBytes + size_t{i} * kEntryBytes;
    const std::string label = "entry " + std::to_string(i);
    ContainerEntry e;
    if (!readKey(bytes, get32(bytes, at), get16(bytes, at + 8), label + " type", e.type, why) ||
        !readKey(bytes, get32(bytes, at + 4), get16(bytes, at + 10), label + " name", e.name, why))
      return std::nullopt;
    e.offset = get32(bytes, at + 12);
    e.size = get32(bytes, at + 16);
    if (uint64_t{e.offset} + e.size > bytes.size()) {
      fail(why, label + " data at " + std::to_string(e.offset) + " + " + std::to_string(e.size) +
                    " runs past the " + std::to_string(bytes.size()) + "-byte container");
      return std::nullopt;
    }
    view.entries_.push_back(std::move(e));
  }
  return view;
}

const ContainerEntry* ContainerView::find(const ResourceKey& type, const ResourceKey& name) const {
  for (const ContainerEntry& e : entries_)
    if (e.type.matches(type) && e.name.matches(name)) return &e;
  return nullptr;
}

bool ContainerView::hasType(const ResourceKey& type) const {
  for (const ContainerEntry& e : entries_)
    if (e.type.matches(type)) return true;
  return false;
}

void ContainerWriter::add(ResourceKey type, ResourceKey name, std::vector<uint8_t> data) {
  items_.push_back({std::move(type), std::move(name), std::move(data)});
}

std::vector<uint8_t> ContainerWriter::bytes(std::string* why) const {
  if (items_.empty()) return refuse(why, "a container needs at least one resource");
  if (items_.size() > kMaxEntries)
    return refuse(why, std::to_string(items_.size()) + " resources exceed the limit of " + std::to_string(kMaxEntries));
  for (const Item& it : items_)
    if (!keyValid(it.type, "resource type", why) || !keyValid(it.name, "resource name", why)) return {};

  // Lay out first, in 64 bits, and refuse before writing anything.
  uint64_t at = kHeaderBytes + uint64_t{items_.size()} * kEntryBytes;
  std::vector<uint64_t> typeAt, nameAt, dataAt;
  for (const Item& it : items_) {
    typeAt.push_back(at);
    at += it.type.isId() ? 0 : it.type.name.size();
    nameAt.push_back(at);
    at += it.name.isId() ? 0 : it.name.name.size();
  }
  for (const Item& it : items_) {
    at = alignUp(at);
    dataAt.push_back(at);
    at += it.data.size();
  }
  if (at > kMaxContainerBytes)
    return refuse(why, "resources of " + std::to_string(at) + " bytes exceed the container limit of " +
                           std::to_string(kMaxContainerBytes));

  std::vector<uint8_t> out(static_cast<size_t>(at), 0);
  std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
  put16(out, 4, kVersion);
  put32(out, 8, static_cast<uint32_t>(items_.size()));
  put32(out, 12, static_cast<uint32_t>(at));
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& it = items_[i];
    const size_t e = kHeaderBytes + i * kEntryBytes;
    put32(out, e, it.type.isId() ? it.type.id : static_cast<uint32_t>(typeAt[i]));
    put32(out, e + 4, it.name.isId() ? it.name.id : static_cast<uint32_t>(nameAt[i]));
    put16(out, e + 8, it.type.isId() ? 0 : static_cast<uint16_t>(it.type.name.size()));
    put16(out, e + 10, it.name.isId() ? 0 : static_cast<uint16_t>(it.name.name.size()));
    put32(out, e + 12, static_cast<uint32_t>(dataAt[i]));
    put32(out, e + 16, static_cast<uint32_t>(it.data.size()));
    if (!it.type.isId()) std::copy(it.type.name.begin(), it.type.name.end(), out.begin() + typeAt[i]);
    if (!it.name.isId()) std::copy(it.name.name.begin(), it.name.name.end(), out.begin() + nameAt[i]);
    std::copy(it.data.begin(), it.data.end(), out.begin() + dataAt[i]);
  }
  return out;
}

bool ContainerWriter::writeFile(const std::string& hostPath, std::string* why) const {
  std::vector<uint8_t> b = bytes(why);
  if (b.empty()) return false;
  const std::string temp = hostPath + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return fail(why, "cannot create " + temp);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    f.close();
    if (!f) {
      std::remove(temp.c_str());
      return fail(why, "cannot write " + temp);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, hostPath, ec);
  if (ec) {
    std::remove(temp.c_str());
    return fail(why, "cannot rename " + temp + " to " + hostPath + ": " + ec.message());
  }
  return true;
}

void addStringTable(ContainerWriter& writer, const std::map<uint16_t, std::u16string>& strings) {
  std::map<uint16_t, std::vector<uint8_t>> blocks;
  for (unsigned block = 0; block <= 0xFFFFu / kStringsPerBlock; ++block) {
    auto first = strings.lower_bound(static_cast<uint16_t>(block * kStringsPerBlock));
    if (first == strings.end() || first->first >= (block + 1) * kStringsPerBlock) continue;
    std::vector<uint8_t> data;
    for (unsigned i = 0; i < kStringsPerBlock; ++i) {
      auto it = strings.find(static_cast<uint16_t>(block * kStringsPerBlock + i));
      const std::u16string empty;
      const std::u16string& text = it == strings.end() ? empty : it->second;
      const size_t n = std::min<size_t>(text.size(), 0xFFFF);
      data.push_back(static_cast<uint8_t>(n));
      data.push_back(static_cast<uint8_t>(n >> 8));
      for (size_t k = 0; k < n; ++k) {
        data.push_back(static_cast<uint8_t>(text[k]));
        data.push_back(static_cast<uint8_t>(text[k] >> 8));
      }
    }
    writer.add(ResourceKey::number(kStringTableType), ResourceKey::number(static_cast<uint16_t>(block + 1)),
               std::move(data));
  }
}

std::optional<std::span<const uint8_t>> findString(const ContainerView& view, uint16_t id) {
  const ContainerEntry* block = view.find(ResourceKey::number(kStringTableType),
                                          ResourceKey::number(static_cast<uint16_t>(id / kStringsPerBlock + 1)));
  if (!block) return std::nullopt;
  const std::span<const uint8_t> data = view.data(*block);
  size_t at = 0;
  for (unsigned i = 0; i <= id % kStringsPerBlock; ++i) {
    if (at + 2 > data.size()) return std::nullopt;
    const size_t bytes = 2 * get16(data, at);
    if (at + 2 + bytes > data.size()) return std::nullopt;
    if (i == id % kStringsPerBlock) return bytes ? std::optional(data.subspan(at + 2, bytes)) : std::nullopt;
    at += 2 + bytes;
  }
  return std::nullopt;
}

}  // namespace qv::platform::rc
