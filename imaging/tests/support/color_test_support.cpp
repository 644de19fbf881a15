#include "support/color_test_support.h"

#include <cstdlib>

#include "platform/modules.h"

namespace qv::imaging::testing {

void Put_U32(std::vector<BYTE>& block, size_t at, DWORD value) {
  for (int i = 0; i < 4; ++i) block[at + i] = BYTE(value >> (8 * i));
}

std::vector<BYTE> Make_Color_Block(const std::vector<DWORD>& dims, DWORD (*tableBytes)(DWORD index)) {
  DWORD n = 1;
  for (DWORD d : dims) n *= d;
  const size_t h = 4 + 4 * dims.size() + 8 * size_t(n);
  std::vector<BYTE> block(4 + h);
  Put_U32(block, 0, DWORD(h));
  Put_U32(block, 4, DWORD(dims.size()));
  for (size_t i = 0; i < dims.size(); ++i) Put_U32(block, 8 + 4 * i, dims[i]);
  const size_t offsets = 8 + 4 * dims.size();
  const size_t lengths = offsets + 4 * size_t(n);
  DWORD at = 0;
  for (DWORD i = 0; i < n; ++i) {
    const DWORD bytes = tableBytes(i);
    Put_U32(block, offsets + 4 * i, at);
    Put_U32(block, lengths + 4 * i, bytes);
    block.insert(block.end(), bytes, BYTE(i & 0xFF));
    at += bytes;
  }
  return block;
}

namespace {
std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}
}  // namespace

std::string Color_Data_Path(const std::string& prefix, int region) {
  const std::string dir = envOr("QV_DRIVER_DIR", "");
  return (dir.empty() ? envOr("QV_BUILD_DIR", ".") + "/drivers" : dir) + "/qv" + prefix + "clr" +
         std::to_string(region) + ".dll";
}

std::string Tagged_Color_Data_Path(bool sevenInk) {
  return envOr("QV_BUILD_DIR", ".") + "/testdata/colordata/" +
         (sevenInk ? "tagged_seven.dll" : "tagged_standard.dll");
}

Loaded_Color_Data::Loaded_Color_Data(const std::string& path) {
  module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module_ == nullptr) return;
  HRSRC info = FindResourceA(module_, "#101", "CTABLEBLOCK");
  if (info == nullptr) return;
  HGLOBAL loaded = LoadResource(module_, info);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return;
  resource_ = {static_cast<const BYTE*>(data), SizeofResource(module_, info)};
}

Loaded_Color_Data::~Loaded_Color_Data() {
  if (module_ != nullptr) FreeLibrary(module_);
}

int Recording_Raster::Store_Planes(uint32_t start_column, uint32_t count,
                                   std::span<const uint8_t* const> given) {
  ++calls;
  last_start = start_column;
  last_count = count;
  planes.clear();
  last_plane_count = 0;
  for (const uint8_t* p : given) {
    if (p == nullptr) break;
    ++last_plane_count;
    planes.emplace_back(p, p + count);
  }
  (void)width_;
  return answer;
}

}  // namespace qv::imaging::testing
