#include "colour/rgb_image_32.h"

#include <new>

#include "trace/trace_monitor_base.h"

namespace qv::imaging {

RGB_Image_32::RGB_Image_32(const ModelDescriptor& model, DWORD length, DWORD height, DWORD paddedRowLength,
                           const BYTE* data)
    : model_(model), length_(length), height_(height), padded_row_length_(paddedRowLength), data_(data) {}

RGB_Image_32::~RGB_Image_32() = default;

void RGB_Image_32::Rebind(DWORD length, DWORD height, DWORD paddedRowLength, const BYTE* data) {
  length_ = length;
  height_ = height;
  padded_row_length_ = paddedRowLength;
  data_ = data;
  colour_mode_ = 1;
}

void RGB_Image_32::Dump(Trace_Monitor_Base* monitor) const {
  if (monitor == nullptr || !monitor->Is_Enabled()) return;
  monitor->Begin_Section("RGB_Image_32::Dump");
  monitor->Dword_Value("Length", length_);
  monitor->Dword_Value("Height", height_);
  monitor->Dword_Value("Padded_Row_Length", padded_row_length_);
  if (monitor->Has_Image_Data() && data_ != nullptr) {
    const uint64_t bytes = uint64_t(height_) * padded_row_length_;
    monitor->Data("Image_Data", bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(bytes), data_);
  }
  monitor->End_Section();
}

DWORD RGB_Image_32::Create_Converter(DWORD mediaType, Page_Raster* raster, const Color_Table_Resource& colorTable,
                                     DWORD quality, DWORD documentType) {
  if (converter_) return kConverterReady;
  auto converter = std::unique_ptr<Color_Converter>(new (std::nothrow) Color_Converter(model_, length_));
  if (!converter) return kConverterFailed;
  if (converter->Setup(colour_mode_, mediaType, raster, colorTable, quality, documentType) != kSetupReady)
    return kConverterFailed;  // dropped here; the next band tries again
  converter_ = std::move(converter);
  return kConverterReady;
}

const BYTE* RGB_Image_32::Row_Pixels(DWORD row) const {
  if (data_ == nullptr || row >= height_) return nullptr;
  return data_ + uint64_t(row) * padded_row_length_;
}

DWORD RGB_Image_32::Convert_Row(DWORD row, DWORD x) {
  const BYTE* bytes = Row_Pixels(row);
  if (!converter_ || bytes == nullptr) return 1;
  const DWORD r = converter_->Convert_Row(bytes, x, length_);
  if (r == kRowStored) return 0;
  return r == kRowColumnRefused ? 2 : 1;
}

BYTE RGB_Image_32::Pixel_Byte(DWORD row, DWORD x, DWORD n) const {
  if (data_ == nullptr || n > 2 || row >= height_ || x >= length_) return 0;
  return data_[uint64_t(row) * padded_row_length_ + 3ull * x + n];
}

}  // namespace qv::imaging
