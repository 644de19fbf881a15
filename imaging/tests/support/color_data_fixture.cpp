#include "support/color_data_fixture.h"

#include <array>
#include <stdexcept>

#include "platform/machine/resource_container.h"

namespace qv::testing {
namespace {

constexpr std::array<DWORD, 5> kDims{4, 6, 2, 4, 2};
constexpr DWORD kGrid = 17;
constexpr DWORD kGridBytes = kGrid * kGrid * kGrid;
constexpr DWORD kPlanesOfInkset[4] = {0, 3, 4, 6};  // 0: the 256-byte grey curve

void put32(std::vector<BYTE>& out, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

std::vector<BYTE> tableFor(DWORD inkset) {
  std::vector<BYTE> t;
  if (kPlanesOfInkset[inkset] == 0) {
    for (DWORD d = 0; d < 256; ++d) t.push_back(static_cast<BYTE>(d));
    return t;
  }
  for (DWORD p = 0; p < kPlanesOfInkset[inkset]; ++p)
    for (DWORD i = 0; i < kGridBytes; ++i) {
      const DWORD a = i / (kGrid * kGrid), b = (i / kGrid) % kGrid, c = i % kGrid;
      t.push_back(static_cast<BYTE>((a + b + c) * 255 / (3 * (kGrid - 1))));
    }
  return t;
}

}  // namespace

std::vector<BYTE> makeColorTableBlock() {
  const DWORD n = kDims[0] * kDims[1] * kDims[2] * kDims[3] * kDims[4];
  const DWORD perInkset = n / kDims[0];
  const DWORD h = 4 + 4 * static_cast<DWORD>(kDims.size()) + 8 * n;
  std::vector<BYTE> out(4 + h);
  put32(out, 0, h);
  put32(out, 4, static_cast<DWORD>(kDims.size()));
  for (size_t i = 0; i < kDims.size(); ++i) put32(out, 8 + 4 * i, kDims[i]);
  const size_t offsets = 8 + 4 * kDims.size(), lengths = offsets + 4 * n;
  for (DWORD inkset = 0; inkset < kDims[0]; ++inkset) {
    const std::vector<BYTE> table = tableFor(inkset);
    const DWORD offset = static_cast<DWORD>(out.size() - (4 + h));
    out.insert(out.end(), table.begin(), table.end());
    for (DWORD e = inkset * perInkset; e < (inkset + 1) * perInkset; ++e) {
      put32(out, offsets + 4 * e, offset);
      put32(out, lengths + 4 * e, static_cast<DWORD>(table.size()));
    }
  }
  return out;
}

void writeColorData(const platform::ScopedMachine& machine, ColorDataKind kind) {
  if (kind == ColorDataKind::NotAContainer) {
    machine.writeFile(kColorDataPath, std::string_view("not a resource container"));
    return;
  }
  platform::rc::ContainerWriter writer;
  if (kind == ColorDataKind::Good)
    writer.add(platform::rc::ResourceKey::text("CTABLEBLOCK"), platform::rc::ResourceKey::number(101),
               makeColorTableBlock());
  else
    writer.add(platform::rc::ResourceKey::text("OTHERBLOCK"), platform::rc::ResourceKey::number(101), {1, 2, 3});
  std::string why;
  const std::vector<uint8_t> bytes = writer.bytes(&why);
  if (bytes.empty()) throw std::runtime_error("colour-data fixture: " + why);
  machine.writeFile(kColorDataPath, bytes);
}

}  // namespace qv::testing
