// The page raster of model rh: one, seven or thirteen rows of one-bit dots
// from one or seven converted ink planes, halftoned by the seven-ink module.
// It answers the page and the colour converter as Raster does, except that
// its clear leaves the output rows alone: at Best a merge pass adds an odd
// line's dots to those its even line left there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "halftone7/seven_ink_halftone_module.h"
#include "job/core_enums.h"
#include "raster/raster.h"

namespace qv::imaging {

inline constexpr const char* kSevenRasterFailure = "Raster failed.";
inline constexpr const char* kSevenRasterInputFailure = "Raster failed data_byte alloc 2.";
inline constexpr const char* kSevenRasterOutputFailure = "Raster failed data_bit alloc 2.";
// kRasterSetupFailure ("Raster: Halftone_Module setup failure.") when the module cannot be made.

constexpr uint16_t kMaxSevenInkRows = 13;
// Store_Planes without an input buffer.
constexpr int kStorePlanesNoBuffer = 3;

// The page's choice, for the raster and its tests.
struct Seven_Ink_Choice {
  uint32_t halftone_mode;
  int32_t dot_kind;
  uint16_t plane_count;
  int32_t algorithm;
};

// Mode and dot kind for an ink configuration (0 black, 2 seven inks),
// algorithm, document type, media type and quality. Throws Raster_Failure
// for a page no mode serves: ink configuration 1 or 3 and above (no
// kernel takes six planes, none takes no planes), a quality outside 0..3, or
// seven inks on plain paper at Normal or Presentation with a document type
// outside 0..2.
Seven_Ink_Choice Choose_Seven_Ink_Mode(uint32_t ink_configuration, uint32_t algorithm, uint32_t document_type,
                                       uint32_t media_type, uint32_t quality);

class Seven_Ink_Raster final : public Page_Raster {
 public:
  // Throws Raster_Failure with one of the texts above.
  Seven_Ink_Raster(uint32_t ink_configuration, uint32_t input_length, uint32_t output_length, uint32_t right_edge,
                   uint32_t algorithm, uint32_t document_type, uint32_t media_type, uint32_t quality,
                   KernelPath path = kernelPath());
  ~Seven_Ink_Raster() override;

  Inkset Ink_Set() const override;
  uint16_t Plane_Count() const override { return plane_count_; }
  uint16_t Row_Bytes() const override { return row_bytes_; }
  using Page_Raster::Store_Planes;
  // kStorePlanesRefused for a start past the right edge or the line.
  int Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) override;
  // Halftones output line `line` (bits 12..15 dropped) and finds its span.
  int Halftone_Row(const uint8_t** line_buffer, uint32_t line) override;
  uint16_t First_Byte() const override { return first_byte_; }
  uint16_t End_Byte() const override { return end_byte_; }
  // Zeroes the input planes and the span; the output rows stay.
  void Clear_Lines() override;

  uint32_t Ink_Configuration() const { return ink_configuration_; }
  uint16_t Input_Length() const { return input_length_; }
  uint16_t Output_Length() const { return output_length_; }
  uint16_t Right_Edge() const { return right_edge_; }
  uint32_t Plane_Offset(size_t i) const { return plane_offsets_[i]; }
  const Seven_Ink_Halftone_Module* Module() const { return module_.get(); }
  const uint8_t* Input() const { return input_.get(); }
  const uint8_t* Output() const { return output_.get(); }

 private:
  void Find_Dot_Span();

  uint16_t first_byte_ = 0;
  uint16_t end_byte_ = 0;
  std::unique_ptr<uint8_t[]> output_;
  std::unique_ptr<uint8_t[]> input_;
  uint32_t ink_configuration_;
  uint16_t input_length_ = 0;
  uint16_t output_length_ = 0;
  uint16_t row_bytes_ = 0;
  uint8_t plane_count_ = 0;
  uint16_t right_edge_ = 0;
  std::array<uint32_t, kMaxSevenInkRows> plane_offsets_{};
  std::unique_ptr<Seven_Ink_Halftone_Module> module_;
  size_t input_bytes_ = 0;
  size_t output_bytes_ = 0;
};

}  // namespace qv::imaging
