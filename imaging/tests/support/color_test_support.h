// Shared by the colour tests: colour-table blocks built in memory, the
// generated colour-data files, and a raster stand-in that records what the
// converter stores.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "raster/raster.h"

namespace qv::imaging::testing {

// A CTABLEBLOCK with the given dims; table i holds `tableBytes(i)` bytes,
// every byte equal to i & 0xFF, stored one after another.
std::vector<BYTE> Make_Color_Block(const std::vector<DWORD>& dims, DWORD (*tableBytes)(DWORD index));
void Put_U32(std::vector<BYTE>& block, size_t at, DWORD value);

inline Color_Table_Resource View(const std::vector<BYTE>& block) {
  return {block.data(), DWORD(block.size())};
}

// Paths of the generated files (from QV_DRIVER_DIR / QV_BUILD_DIR).
std::string Color_Data_Path(const std::string& prefix, int region);
std::string Tagged_Color_Data_Path(bool sevenInk);

// The "#101" CTABLEBLOCK resource of a colour-data file, loaded through the
// platform's module calls as the core loads it. Empty when it cannot be.
class Loaded_Color_Data {
 public:
  explicit Loaded_Color_Data(const std::string& path);
  ~Loaded_Color_Data();
  Loaded_Color_Data(const Loaded_Color_Data&) = delete;
  Loaded_Color_Data& operator=(const Loaded_Color_Data&) = delete;
  bool ok() const { return resource_.data != nullptr; }
  const Color_Table_Resource& resource() const { return resource_; }

 private:
  HMODULE module_ = nullptr;
  Color_Table_Resource resource_;
};

// Records each Store_Planes call and answers with `answer`.
class Recording_Raster final : public Page_Raster {
 public:
  Recording_Raster(Inkset inkset, uint32_t width) : inkset_(inkset), width_(width) {}

  Inkset Ink_Set() const override { return inkset_; }
  uint16_t Plane_Count() const override { return 0; }
  uint16_t Row_Bytes() const override { return 0; }
  int Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) override;
  int Halftone_Row(const uint8_t**, uint32_t) override { return kHalftoneRowNoBuffer; }
  uint16_t First_Byte() const override { return 0; }
  uint16_t End_Byte() const override { return 0; }
  void Clear_Lines() override {}

  int answer = kStorePlanesStored;
  int calls = 0;
  uint32_t last_start = 0;
  uint32_t last_count = 0;
  size_t last_plane_count = 0;
  // Copies of the planes of the last call (count bytes each).
  std::vector<std::vector<uint8_t>> planes;

 private:
  Inkset inkset_;
  uint32_t width_;
};

}  // namespace qv::imaging::testing
