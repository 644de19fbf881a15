#include "colour/color_table.h"

#include <cstdint>

#include "colour/lut_engine.h"

namespace qv::imaging {
namespace {

// Byte offsets of the index block's fixed fields.
constexpr uint64_t kHeaderLengthField = 0;
constexpr uint64_t kDimensionCountField = 4;
constexpr uint64_t kDimensionsField = 8;
// The table data starts this far past the header length H.
constexpr uint64_t kDataBase = 4;

DWORD readU32(const BYTE* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// Bounds-checked reader over the resource.
class Block_Reader {
 public:
  explicit Block_Reader(const Color_Table_Resource& r) : r_(r) {}
  bool has(uint64_t offset, uint64_t bytes) const { return offset <= r_.size && bytes <= r_.size - offset; }
  bool u32(uint64_t offset, DWORD* out) const {
    if (!has(offset, 4)) return false;
    *out = readU32(r_.data + offset);
    return true;
  }

 private:
  const Color_Table_Resource& r_;
};

}  // namespace

DWORD Find_Color_Table(const Color_Table_Resource& block, DWORD* offset, DWORD* length, const LONG* keys,
                       DWORD count) {
  if (block.data == nullptr || keys == nullptr) return kColorTableMalformed;
  const Block_Reader in(block);
  DWORD h = 0;
  DWORD d = 0;
  if (!in.u32(kHeaderLengthField, &h) || !in.u32(kDimensionCountField, &d)) return kColorTableMalformed;
  if (d != count) return kColorTableWrongDimensionCount;

  // The index block [4, 4 + H) must hold the dims and both arrays, and lie
  // within the resource; every size is computed in 64 bits.
  const uint64_t indexEnd = kDataBase + uint64_t(h);
  if (!in.has(0, indexEnd)) return kColorTableMalformed;
  const uint64_t dimsEnd = kDimensionsField + 4ull * d;
  if (dimsEnd > indexEnd) return kColorTableMalformed;

  uint64_t entries = 1;
  uint64_t flat = 0;
  for (DWORD i = 0; i < d; ++i) {
    DWORD dim = 0;
    if (!in.u32(kDimensionsField + 4ull * i, &dim)) return kColorTableMalformed;
    if (keys[i] < 0 || DWORD(keys[i]) >= dim) return kColorTableKeyOutOfRange;
    entries *= dim;
    if (entries > kMaxColorTableEntries) return kColorTableMalformed;
    flat = flat * dim + DWORD(keys[i]);
  }
  const uint64_t offsets = dimsEnd;
  const uint64_t lengths = offsets + 4 * entries;
  if (lengths + 4 * entries > indexEnd) return kColorTableMalformed;

  DWORD off = 0;
  DWORD len = 0;
  if (!in.u32(offsets + 4 * flat, &off) || !in.u32(lengths + 4 * flat, &len)) return kColorTableMalformed;
  if (!in.has(indexEnd + off, len)) return kColorTableMalformed;
  *offset = off;
  *length = len;
  return kColorTableFound;
}

const BYTE* Locate_Color_Table(const Color_Table_Resource& block, const LONG (&keys)[kColorTableKeyCount],
                               DWORD needed, DWORD* result) {
  DWORD offset = 0;
  DWORD length = 0;
  DWORD r = Find_Color_Table(block, &offset, &length, keys, kColorTableKeyCount);
  if (r == kColorTableFound && (needed == 0 || length < needed)) r = kColorTableMalformed;
  if (result != nullptr) *result = r;
  if (r != kColorTableFound) return nullptr;
  return block.data + kDataBase + readU32(block.data + kHeaderLengthField) + offset;
}

DWORD Color_Table_Bytes(const ModelDescriptor& model, LONG inksetKey) {
  if (inksetKey < 0) return 0;
  const auto set = model.colorTables.sevenInkLut ? Lut_Converter_Set::Seven_Ink : Lut_Converter_Set::Standard;
  const DWORD planes = Lut_Planes_For_Key(set, DWORD(inksetKey));
  if (planes == 0) return 0;
  return inksetKey == 0 ? kGreyTableBytes : planes * kLutPlaneBytes;
}

LONG Color_Quality_Class(const ModelDescriptor& model, DWORD inkset, DWORD mediaType, DWORD quality,
                         DWORD documentType) {
  const bool normalAsDraft = quality == index(Print_Quality::Normal) &&
                             mediaType == index(Media_Type::Plain_paper) &&
                             documentType != index(Document_Type::PHOTO);
  switch (model.colorTables.qualityRule) {
    case ColorQualityRule::PlainNormalDraftForCmyCmyk:
      if (normalAsDraft && (inkset == index(Inkset::CMY) || inkset == index(Inkset::CMYK))) return 0;
      break;
    case ColorQualityRule::PlainNormalDraftAnyInkset:
      if (normalAsDraft) return 0;
      break;
    case ColorQualityRule::ByQuality:
      break;
  }
  // Draft..Best are classes 0..3; Even_Better and beyond find no table.
  return quality <= index(Print_Quality::Best) ? LONG(quality) : LONG(index(Print_Quality::Even_Better));
}

Color_Table_Selection Select_Color_Tables(const ModelDescriptor& model, DWORD colourMode, DWORD inkset,
                                          DWORD mediaType, DWORD quality, DWORD documentType) {
  Color_Table_Selection s;
  const auto& keyOf = model.colorTables.inksetKey;
  if (inkset >= keyOf.size() || keyOf[inkset] < 0) return s;
  const LONG k0 = keyOf[inkset];
  // An out-of-range media index stays out of range and so finds nothing.
  const LONG k1 = mediaType > 0x7FFFFFFFu ? -1 : LONG(mediaType);
  const LONG k3 = Color_Quality_Class(model, inkset, mediaType, quality, documentType);
  const LONG class0 = colourMode == 0 ? 1 : 0;
  const LONG class1 = model.colorTables.colourMode2 ? (colourMode == 1 ? 0 : 1) : class0;
  const LONG t0[kColorTableKeyCount] = {k0, k1, class0, k3, 0};
  const LONG t1[kColorTableKeyCount] = {k0, k1, class1, k3, 1};
  for (DWORD i = 0; i < kColorTableKeyCount; ++i) {
    s.keys[0][i] = t0[i];
    s.keys[1][i] = t1[i];
  }
  s.slot = documentType == index(Document_Type::PHOTO) ? 0 : 1;
  s.valid = true;
  return s;
}

}  // namespace qv::imaging
