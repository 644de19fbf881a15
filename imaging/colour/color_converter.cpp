#include "colour/color_converter.h"

#include <algorithm>
#include <new>

#include "raster/raster.h"

namespace qv::imaging {
namespace {

// The engine takes 16-bit signed spans; longer rows go through in pieces.
constexpr DWORD kMaxEngineSpan = 0x7FFF;

Lut_Converter_Set converterSet(const ModelDescriptor& model) {
  return model.colorTables.sevenInkLut ? Lut_Converter_Set::Seven_Ink : Lut_Converter_Set::Standard;
}

}  // namespace

Color_Converter::Color_Converter(const ModelDescriptor& model, DWORD length)
    : model_(model), capacity_(std::min(length, kMaxRowPixels)) {}

Color_Converter::~Color_Converter() { Delete_Color_LUT_Engine(engine_); }

DWORD Color_Converter::Setup(DWORD colourMode, DWORD mediaType, Page_Raster* raster,
                             const Color_Table_Resource& colorTable, DWORD quality, DWORD documentType) {
  if (raster == nullptr || colorTable.data == nullptr) return kSetupFailed;
  raster_ = raster;
  const DWORD inkset = index(raster->Ink_Set());
  plane_count_ = inkset < model_.inksetPlanes.size() ? model_.inksetPlanes[inkset] : 0;

  selection_ = Select_Color_Tables(model_, colourMode, inkset, mediaType, quality, documentType);
  if (!selection_.valid) return kSetupFailed;
  const LONG key = selection_.keys[0][0];
  const DWORD tableBytes = Color_Table_Bytes(model_, key);
  // The table's planes must be those the raster takes.
  if (tableBytes == 0 || plane_count_ != Lut_Planes_For_Key(converterSet(model_), DWORD(key))) return kSetupFailed;
  for (int t = 0; t < 2; ++t) {
    tables_[t] = Locate_Color_Table(colorTable, selection_.keys[t], tableBytes);
    if (tables_[t] == nullptr) return kSetupFailed;
  }
  table_slot_ = tables_[selection_.slot];

  row_buffer_.reset(new (std::nothrow) BYTE[std::max<DWORD>(capacity_, 1) * plane_count_]);
  if (!row_buffer_) return kSetupFailed;
  engine_ = Create_Color_LUT_Engine(DWORD(key), &table_slot_, WORD(capacity_), converterSet(model_));
  return engine_ != nullptr ? kSetupReady : kSetupFailed;
}

// A later band of the page may be longer than the first: widen the buffer
// rather than write past it.
bool Color_Converter::Ensure_Row_Capacity(DWORD n) {
  if (n <= capacity_) return true;
  if (n > kMaxRowPixels) return false;
  std::unique_ptr<BYTE[]> wider(new (std::nothrow) BYTE[size_t(n) * plane_count_]);
  if (!wider) return false;
  row_buffer_ = std::move(wider);
  capacity_ = n;
  engine_->Set_Plane_Stride(WORD(n));
  return true;
}

Color_LUT_Engine* Color_Converter::New_Engine(const BYTE* const* tableSlot) const {
  if (!engine_) return nullptr;
  return Create_Color_LUT_Engine(engine_->Inkset_Key(), tableSlot, WORD(capacity_), converterSet(model_));
}

void Color_Converter::Convert_Pixels(Color_LUT_Engine& engine, const BYTE* row, DWORD n, BYTE* planes) {
  engine.Set_Plane_Stride(WORD(n));
  for (DWORD start = 0; start < n; start += kMaxEngineSpan)
    engine.Convert(row + 3 * start, planes + start, 0, WORD(std::min(kMaxEngineSpan, n - start)));
}

DWORD Color_Converter::Convert_Row(const BYTE* row, DWORD x, DWORD n) {
  if (raster_ == nullptr || row == nullptr || engine_ == nullptr || !row_buffer_) return kRowMissingInput;
  if (!Ensure_Row_Capacity(n)) return kRowMissingInput;
  for (DWORD start = 0; start < n; start += kMaxEngineSpan) {
    const DWORD count = std::min(kMaxEngineSpan, n - start);
    engine_->Convert(row + 3 * start, row_buffer_.get() + start, 0, WORD(count));
  }
  const uint8_t* planes[kMaxStoredPlanes] = {};
  for (DWORD p = 0; p < plane_count_ && p < kMaxStoredPlanes; ++p) planes[p] = row_buffer_.get() + p * capacity_;
  const int r = raster_->Store_Planes(x, n, std::span<const uint8_t* const>(planes, plane_count_));
  if (r == kStorePlanesStored) return kRowStored;
  return r == kStorePlanesMissingPlane ? kRowMissingPlane : kRowColumnRefused;
}

}  // namespace qv::imaging
