// The colour-table resource comes from a colour-data file outside our
// control. Input: five key bytes (signed), a model byte, then the resource.
// Whatever the lookup returns must lie within the resource, and a table it
// hands to the colour engine must convert to the same bytes on every kernel
// as the plain reference does.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/color_table.h"
#include "fuzz_check.h"
#include "colour/lut_engine.h"
#include "models/model.h"

namespace qv::imaging {
namespace {

constexpr size_t kKeyBytes = kColorTableKeyCount;
constexpr size_t kPrefixBytes = kKeyBytes + 1;
constexpr WORD kPixels = 40;

// Greys, primaries, the cube's corners and a spread of colours between.
std::array<BYTE, 3 * kPixels> testPixels() {
  std::array<BYTE, 3 * kPixels> px{};
  for (WORD k = 0; k < kPixels; ++k) {
    px[3 * k] = BYTE(k * 53 + (k & 1) * 255);
    px[3 * k + 1] = BYTE(k * 97 + (k & 2) * 127);
    px[3 * k + 2] = BYTE(k * 31 + (k & 4) * 63);
  }
  return px;
}

// Reads every byte of a table said to be found, so a range that leaves the
// resource shows under the sanitizers.
BYTE touch(const BYTE* p, DWORD n) {
  BYTE sum = 0;
  for (DWORD i = 0; i < n; ++i) sum = BYTE(sum + p[i]);
  return sum;
}

void convertAndCompare(const ModelDescriptor& model, LONG key, const BYTE* table) {
  const Lut_Converter_Set set = model.colorTables.sevenInkLut ? Lut_Converter_Set::Seven_Ink : Lut_Converter_Set::Standard;
  const DWORD planes = Lut_Planes_For_Key(set, DWORD(key));
  if (planes == 0) return;
  static const std::array<BYTE, 3 * kPixels> pixels = testPixels();

  std::vector<BYTE> want(planes * kPixels, 0xEE);
  Convert_Reference(set, DWORD(key), table, pixels.data(), want.data(), kPixels, 0, kPixels);
  for (Lut_Kernel kernel : {Lut_Kernel::Portable, Lut_Kernel::Avx2}) {
    if (!Lut_Kernel_Supported(kernel)) continue;
    const BYTE* slot = table;
    Color_LUT_Engine* engine = Create_Color_LUT_Engine(DWORD(key), &slot, kPixels, set);
    QV_FUZZ_CHECK(engine != nullptr);
    QV_FUZZ_CHECK(engine->Use_Kernel(kernel));
    std::vector<BYTE> got(planes * kPixels, 0xEE);
    // Twice: the second pass comes from the engine's cache.
    for (int pass = 0; pass < 2; ++pass) {
      Run_Color_LUT_Engine(engine, pixels.data(), got.data(), 0, kPixels);
      QV_FUZZ_CHECK(got == want);
    }
    Delete_Color_LUT_Engine(engine);
  }
}

}  // namespace
}  // namespace qv::imaging

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::imaging;
  if (size < kPrefixBytes) return 0;
  LONG keys[kColorTableKeyCount];
  for (size_t i = 0; i < kKeyBytes; ++i) keys[i] = LONG(int8_t(data[i]));
  const auto models = qv::allModels();
  const qv::ModelDescriptor& model = models[data[kKeyBytes] % models.size()];

  // The resource in a buffer of exactly its size.
  std::vector<BYTE> bytes(data + kPrefixBytes, data + size);
  const Color_Table_Resource block{bytes.empty() ? nullptr : bytes.data(), DWORD(bytes.size())};

  DWORD offset = 0xDEAD;
  DWORD length = 0xBEEF;
  const DWORD found = Find_Color_Table(block, &offset, &length, keys, kColorTableKeyCount);
  if (found == kColorTableFound) {
    const DWORD h = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    const uint64_t start = 4ull + h + offset;
    QV_FUZZ_CHECK(start + length <= bytes.size());
    (void)touch(bytes.data() + start, length);
  } else {
    QV_FUZZ_CHECK(offset == 0xDEAD && length == 0xBEEF);
  }
  // Another key count never finds the five-key table.
  if (found != kColorTableMalformed)
    QV_FUZZ_CHECK(Find_Color_Table(block, &offset, &length, keys, kColorTableKeyCount - 1) != kColorTableFound ||
                  found == kColorTableWrongDimensionCount);

  const DWORD needed = Color_Table_Bytes(model, keys[0]);
  DWORD why = 0;
  const BYTE* table = Locate_Color_Table(block, keys, needed, &why);
  QV_FUZZ_CHECK((table != nullptr) == (why == kColorTableFound));
  if (table != nullptr) {
    QV_FUZZ_CHECK(needed > 0 && table >= bytes.data() && table + needed <= bytes.data() + bytes.size());
    convertAndCompare(model, keys[0], table);
  }
  return 0;
}
