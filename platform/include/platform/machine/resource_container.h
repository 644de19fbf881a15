// The resource container: our own file format for a module's resources
// (colour tables, string tables, dialog templates, bitmaps). tools/rescomp
// writes it; LoadLibraryExA(..., LOAD_LIBRARY_AS_DATAFILE) reads it. The byte
// layout is drawn in resource_container.cpp beside the codec.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform::rc {

// Limits of the format; every one is checked when a container is read.
inline constexpr uint64_t kMaxContainerBytes = 256ull * 1024 * 1024;
inline constexpr size_t kMaxNameBytes = 255;
inline constexpr uint32_t kMaxEntries = 65535;

// A resource type or name: a numeric id 1..65535, or a string compared
// without regard to case.
struct ResourceKey {
  uint16_t id = 0;   // non-zero: a numeric id
  std::string name;  // used when id is 0

  static ResourceKey number(uint16_t id) { return {id, {}}; }
  static ResourceKey text(std::string_view name) { return {0, std::string(name)}; }
  bool isId() const { return id != 0; }
  bool matches(const ResourceKey& other) const;
  std::string display() const;  // "#101" or the name
};

// How callers name a resource: "#nnn" (decimal, leading zeros allowed, value
// 1..65535) is a numeric id; any other non-empty text is a name. A text
// starting with '#' that is not such a number names nothing (nullopt).
std::optional<ResourceKey> parseResourceKey(std::string_view text);

struct ContainerEntry {
  ResourceKey type;
  ResourceKey name;
  uint32_t offset = 0;  // of the data, from the start of the container
  uint32_t size = 0;
};

// A checked view of container bytes; the bytes must outlive the view.
class ContainerView {
 public:
  // Every field is checked against the byte count; on failure the result is
  // empty and *why (when given) names the bad field and value.
  [[nodiscard]] static std::optional<ContainerView> parse(std::span<const uint8_t> bytes, std::string* why);

  const std::vector<ContainerEntry>& entries() const { return entries_; }
  // The first entry of that type and name, or null.
  const ContainerEntry* find(const ResourceKey& type, const ResourceKey& name) const;
  bool hasType(const ResourceKey& type) const;
  std::span<const uint8_t> data(const ContainerEntry& e) const { return bytes_.subspan(e.offset, e.size); }

 private:
  std::span<const uint8_t> bytes_;
  std::vector<ContainerEntry> entries_;
};

// Collects resources and lays them out as a container.
class ContainerWriter {
 public:
  void add(ResourceKey type, ResourceKey name, std::vector<uint8_t> data);
  // The container bytes; empty with *why set when the resources break a
  // limit of the format (too many, a name too long, too large in total).
  [[nodiscard]] std::vector<uint8_t> bytes(std::string* why) const;
  // Writes the container to a host path, through a temporary file so that a
  // failed write never leaves a partial container behind.
  [[nodiscard]] bool writeFile(const std::string& hostPath, std::string* why) const;

 private:
  struct Item {
    ResourceKey type;
    ResourceKey name;
    std::vector<uint8_t> data;
  };
  std::vector<Item> items_;
};

// String tables, as the module's string resources: the strings with ids
// 16k .. 16k + 15 form one block, a resource of type 6 named k + 1; a block
// holds sixteen entries, each a 16-bit count and that many UTF-16LE units
// (count 0: no string of that id).
inline constexpr uint16_t kStringTableType = 6;
inline constexpr unsigned kStringsPerBlock = 16;
void addStringTable(ContainerWriter& writer, const std::map<uint16_t, std::u16string>& strings);
// The UTF-16LE bytes of string `id`; nothing when there is no such string
// or its block is cut short.
std::optional<std::span<const uint8_t>> findString(const ContainerView& view, uint16_t id);

// A shared object carries its container as this exported object, which
// qv_embed_resources (tools/rescomp) generates; the module loader views it.
struct EmbeddedContainer {
  const uint8_t* bytes;
  uint64_t size;
};
inline constexpr const char* kEmbeddedContainerSymbol = "qvResourceContainer";
// A program exports its container under a name of its own, so that it never
// stands in for the container of a library the program loads.
inline constexpr const char* kProgramContainerSymbol = "qvProgramResourceContainer";

}  // namespace qv::platform::rc
