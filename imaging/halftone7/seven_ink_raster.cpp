#include "halftone7/seven_ink_raster.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace qv::imaging {
namespace {

constexpr uint32_t kInkBlackOnly = 0;
constexpr uint32_t kInkSeven = 2;
constexpr uint32_t kOutputAlign = 16;
constexpr uint32_t kMaxLength = 0xFFFF - (kOutputAlign - 1);
constexpr uint32_t kMaxModuleWidth = 0x7FFF;  // the module's width is a signed 16-bit value
constexpr uint32_t kLineMask = 0x0FFF;  // the line number's bits 12..15 are not the module's

constexpr uint32_t kPhoto = 0;
constexpr uint32_t kBusiness = 2;
constexpr uint32_t kPlain = 0;
constexpr uint32_t kDraft = 0, kNormal = 1, kPresentation = 2, kBest = 3;
constexpr uint16_t kSevenPlanes = 7, kThirteenPlanes = 13;

[[noreturn]] void refuse(const std::string& why) { throw Raster_Failure(why); }

int32_t normalisedAlgorithm(uint32_t algorithm, uint32_t quality) {
  int32_t a = algorithm >= 1 && algorithm <= 3 ? static_cast<int32_t>(algorithm) : kQualityDiffusion;
  // The finer qualities diffuse: the matrices serve one dot per pixel only.
  if ((quality == kPresentation || quality == kBest) && a >= 2) a = kQualityDiffusion;
  return a;
}

std::unique_ptr<uint8_t[]> allocate(size_t bytes, const char* failure) {
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[std::max<size_t>(bytes, 1)]);
  if (!p) throw Raster_Failure(failure);
  std::memset(p.get(), 0, std::max<size_t>(bytes, 1));
  return p;
}

}  // namespace

Seven_Ink_Choice Choose_Seven_Ink_Mode(uint32_t ink, uint32_t algorithm, uint32_t document_type, uint32_t media_type,
                                       uint32_t quality) {
  if (ink != kInkBlackOnly && ink != kInkSeven)
    refuse("Raster: no halftone mode for ink configuration " + std::to_string(ink) + ".");
  if (quality > kBest) refuse("Raster: no halftone mode for quality " + std::to_string(quality) + ".");
  const bool seven = ink == kInkSeven;
  const bool plain = media_type == kPlain;
  const bool photo = document_type == kPhoto;
  if (seven && plain && (quality == kNormal || quality == kPresentation) && document_type > kBusiness)
    refuse("Raster: no halftone mode for document type " + std::to_string(document_type) + ".");

  struct Row {
    uint32_t seven_mode, black_mode;
    int32_t dot_kind;
  };
  Row r{};
  switch (quality) {
    case kDraft: r = {0, 11, 0}; break;
    case kNormal: r = !plain ? Row{3, 12, 1} : photo ? Row{2, 13, 1} : Row{1, 12, 1}; break;
    case kPresentation:
      r = !plain ? Row{6, 15, 3} : photo ? Row{5, 14, 2} : Row{4, 14, 2};
      break;
    default: r = plain ? Row{9, 18, 6} : Row{10, 19, 7}; break;
  }
  const uint16_t planes = !seven ? 1 : (quality == kNormal && !plain) ? kThirteenPlanes : kSevenPlanes;
  return {seven ? r.seven_mode : r.black_mode, r.dot_kind, planes, normalisedAlgorithm(algorithm, quality)};
}

Seven_Ink_Raster::Seven_Ink_Raster(uint32_t ink_configuration, uint32_t input_length, uint32_t output_length,
                                   uint32_t right_edge, uint32_t algorithm, uint32_t document_type,
                                   uint32_t media_type, uint32_t quality, KernelPath path)
    : ink_configuration_(ink_configuration), right_edge_(static_cast<uint16_t>(std::min<uint32_t>(right_edge, 0xFFFF))) {
  if (input_length > kMaxModuleWidth || output_length > kMaxLength)
    refuse(kSevenRasterFailure);
  input_length_ = static_cast<uint16_t>(input_length);
  output_length_ = static_cast<uint16_t>((output_length + kOutputAlign - 1) / kOutputAlign * kOutputAlign);
  row_bytes_ = static_cast<uint16_t>((output_length_ + 7) / 8);

  const Seven_Ink_Choice choice = Choose_Seven_Ink_Mode(ink_configuration, algorithm, document_type, media_type, quality);
  plane_count_ = static_cast<uint8_t>(choice.plane_count);
  for (uint32_t i = 0; i < plane_count_; ++i) plane_offsets_[i] = i * row_bytes_;

  // The module writes its rows at its own stride; the buffer holds them
  // even where the lengths given do not match the quality's.
  const Seven_Ink_Layout layout = Layout_For_Mode(choice.halftone_mode);
  const size_t q = choice.dot_kind >= 2 ? 2 : 1;
  const size_t moduleRows = layout.rows_cleared * ((size_t{input_length_} * q + 7) / 8);
  const bool thirteen = plane_count_ == kThirteenPlanes;
  input_bytes_ = size_t{plane_count_} * input_length_;
  output_bytes_ = std::max(size_t{plane_count_} * row_bytes_, moduleRows);
  input_ = allocate(input_bytes_, thirteen ? kSevenRasterInputFailure : kSevenRasterFailure);
  output_ = allocate(output_bytes_, thirteen ? kSevenRasterOutputFailure : kSevenRasterFailure);

  module_ = Create_Seven_Ink_Module(choice.algorithm, static_cast<int16_t>(input_length_), choice.halftone_mode,
                                    choice.dot_kind, path);
  if (!module_) refuse(kRasterSetupFailure);
}

Seven_Ink_Raster::~Seven_Ink_Raster() = default;

Inkset Seven_Ink_Raster::Ink_Set() const {
  return ink_configuration_ <= kInkSeven ? static_cast<Inkset>(ink_configuration_) : Inkset::Unknown;
}

int Seven_Ink_Raster::Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) {
  if (start_column > right_edge_) return kStorePlanesRefused;
  if (!input_) return kStorePlanesNoBuffer;
  if (planes.empty() || !planes[0]) return kStorePlanesMissingPlane;
  if (start_column >= input_length_) return kStorePlanesRefused;
  const size_t length = std::min<size_t>(count, input_length_ - start_column);
  const size_t rows = std::min({planes.size(), size_t{plane_count_}, kMaxStoredPlanes});
  for (size_t k = 0; k < rows && planes[k]; ++k)
    std::memcpy(input_.get() + k * input_length_ + start_column, planes[k], length);
  return kStorePlanesStored;
}

void Seven_Ink_Raster::Find_Dot_Span() {
  first_byte_ = 0;
  end_byte_ = 0;
  auto hasDots = [&](size_t column) {
    for (size_t p = 0; p < plane_count_; ++p)
      if (output_[plane_offsets_[p] + column] != 0) return true;
    return false;
  };
  // Eight columns at a time over the blank stretches that open and close
  // most lines (a word is nonzero where one of its columns holds a dot).
  auto anyDots8 = [&](size_t column) {
    uint64_t any = 0;
    for (size_t p = 0; p < plane_count_; ++p) {
      uint64_t w;
      std::memcpy(&w, &output_[plane_offsets_[p] + column], sizeof w);
      any |= w;
    }
    return any != 0;
  };
  size_t first = 0;
  while (first + 8 <= row_bytes_ && !anyDots8(first)) first += 8;
  while (first < row_bytes_ && !hasDots(first)) ++first;
  if (first == row_bytes_) return;
  size_t end = row_bytes_;  // one past the last column with dots
  while (end >= first + 8 && !anyDots8(end - 8)) end -= 8;
  while (end - 1 > first && !hasDots(end - 1)) --end;
  first_byte_ = static_cast<uint16_t>(first);
  end_byte_ = static_cast<uint16_t>(end);
}

int Seven_Ink_Raster::Halftone_Row(const uint8_t** line_buffer, uint32_t line) {
  if (!output_ || !input_) return kHalftoneRowNoBuffer;
  if (!module_) return kHalftoneRowNoModule;
  module_->Halftone_Line(input_.get(), output_.get(), line & kLineMask, 0, input_length_);
  // No kernel ran: what the buffer holds is an earlier line's.
  if (!module_->Ran_Kernel()) std::memset(output_.get(), 0, output_bytes_);
  if (line_buffer) *line_buffer = output_.get();
  Find_Dot_Span();
  return kHalftoneRowDone;
}

void Seven_Ink_Raster::Clear_Lines() {
  if (input_) std::memset(input_.get(), 0, input_bytes_);
  first_byte_ = 0;
  end_byte_ = 0;
}

}  // namespace qv::imaging
