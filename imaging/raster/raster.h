// The page raster: the line store between the colour converter and the
// formatter. It decides the page's print mode and plane count, owns the
// page's halftone module, holds the converted input row, halftones it into
// the output line (the Raster_Line) and finds the byte span holding dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "job/core_enums.h"
#include "halftone/halftone_module.h"
#include "raster/line_scaler.h"

namespace qv {
struct ModelDescriptor;
}

namespace qv::imaging {

// Results of Store_Planes.
constexpr int kStorePlanesStored = 0;
constexpr int kStorePlanesMissingPlane = 1;  // the first plane row is absent
constexpr int kStorePlanesRefused = 2;       // start column past the last accepted one or the row
// Results of Halftone_Row and Halftone_Scaled_Row.
constexpr int kHalftoneRowDone = 0;
constexpr int kHalftoneRowNoBuffer = 2;
constexpr int kHalftoneRowNoModule = 3;

// Most plane rows a converter hands over (seven inks on the seven-ink raster).
constexpr size_t kMaxStoredPlanes = 7;
// Most rows of a Raster_Line here: six inks plus three large-dot rows.
constexpr size_t kMaxRasterRows = 9;

// Thrown by the raster constructors; what() is the message the page reports.
class Raster_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
inline constexpr const char* kRasterAllocFailure = "Raster: memory alloc failure.";
inline constexpr const char* kRasterSetupFailure = "Raster: Halftone_Module setup failure.";

// What the page and the colour converter use of a raster; the seven-ink
// raster of model rh answers the same operations.
class Page_Raster {
 public:
  virtual ~Page_Raster() = default;

  virtual Inkset Ink_Set() const = 0;
  // Rows of one Raster_Line and bytes per row.
  virtual uint16_t Plane_Count() const = 0;
  virtual uint16_t Row_Bytes() const = 0;

  // Copies min(count, input width - start) bytes of each given plane row to
  // the start column of its input plane, stopping at the first null row.
  // kStorePlanesRefused (nothing copied) when the start column is past the
  // last accepted column or at/after the end of the row;
  // kStorePlanesMissingPlane when the first row is null.
  virtual int Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) = 0;
  int Store_Planes(uint32_t start_column, uint32_t count, const uint8_t* p0, const uint8_t* p1 = nullptr,
                   const uint8_t* p2 = nullptr, const uint8_t* p3 = nullptr, const uint8_t* p4 = nullptr,
                   const uint8_t* p5 = nullptr, const uint8_t* p6 = nullptr) {
    const uint8_t* const planes[kMaxStoredPlanes] = {p0, p1, p2, p3, p4, p5, p6};
    return Store_Planes(start_column, count, std::span<const uint8_t* const>(planes));
  }

  // Halftones the input row as output line `line` and sets *line_buffer to
  // the Raster_Line; First_Byte()/End_Byte() then give its dot span (0 and 0
  // when the line has no dots). The page emits the line only when first < end.
  virtual int Halftone_Row(const uint8_t** line_buffer, uint32_t line) = 0;
  virtual uint16_t First_Byte() const = 0;
  virtual uint16_t End_Byte() const = 0;

  // Zeroes the input and output rows and the span; called after every source row.
  virtual void Clear_Lines() = 0;
};

class Raster final : public Page_Raster {
 public:
  // Builds the raster and its halftone module for one page. Throws
  // Raster_Failure with kRasterAllocFailure or kRasterSetupFailure.
  // Family B ignores `scaling` and `scaled_width` (the module's width is the
  // input width) and rounds the output width up to 16 dots.
  Raster(const ModelDescriptor& model, Inkset inkset, uint32_t input_width, uint32_t output_width,
         uint32_t last_start_column, uint32_t render_dpi, uint32_t print_dpi, bool scaling, uint32_t scaled_width,
         Halftone_Algorithm algorithm, Document_Type document_type, Media_Type media_type, Print_Quality quality);
  ~Raster() override;

  Inkset Ink_Set() const override { return inkset_; }
  uint16_t Plane_Count() const override { return plane_count_; }
  uint16_t Row_Bytes() const override { return row_bytes_; }
  using Page_Raster::Store_Planes;
  int Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) override;
  int Halftone_Row(const uint8_t** line_buffer, uint32_t line) override;
  uint16_t First_Byte() const override { return first_byte_; }
  uint16_t End_Byte() const override { return end_byte_; }
  void Clear_Lines() override;

  // Borderless pages (family A): configures the line scaler with the
  // raster's plane count; the page calls it right after construction.
  void Set_Scaling(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom, uint32_t image_width,
                   uint32_t image_height, uint32_t scaled_width);

  // Borderless form of Halftone_Row: stretches the inked span of the input
  // row, maps source line `source_line` (when map_lines is set; otherwise the
  // output line is source_line and *repeat is left alone) and halftones the
  // scaled row. A line without dots reports the span 0 to 1, so the page
  // still emits it as a one-byte strip.
  int Halftone_Scaled_Row(const uint8_t** line_buffer, uint16_t* first_byte, uint16_t* end_byte,
                          uint32_t source_line, uint32_t* output_line, bool* repeat, bool map_lines);

  bool Input_Column_Has_Ink(uint32_t column) const;
  bool Output_Column_Has_Dots(uint32_t byte_column) const;

  // The page's decisions, for the trace and for tests.
  uint32_t Print_Mode() const { return print_mode_; }
  uint32_t Halftone_Type() const { return halftone_type_; }
  Halftone_Algorithm Module_Algorithm() const { return module_algorithm_; }
  uint32_t Input_Width() const { return input_width_; }
  uint32_t Output_Width() const { return output_width_; }
  uint32_t Scaled_Width() const { return scaled_width_; }
  bool Scaling() const { return scaling_; }
  const Line_Scaler& Scaler() const { return scaler_; }
  const Halftone_Module* Module() const { return halftone_; }
  // Input plane p (input_width bytes), for the converter's tests and the trace.
  const uint8_t* Input_Plane(size_t p) const { return input_.data() + plane_offset_[p]; }

 private:
  void Find_Dot_Span();

  uint16_t first_byte_ = 0;
  uint16_t end_byte_ = 0;
  std::vector<uint8_t> output_;
  std::vector<uint8_t> scaled_input_;
  std::vector<uint8_t> input_;
  Inkset inkset_;
  uint32_t input_width_;
  uint32_t output_width_;
  uint16_t row_bytes_ = 0;
  uint16_t plane_count_ = 0;
  Line_Scaler scaler_;
  uint32_t last_start_column_;
  // Kept with the documented fields; nothing reads them after construction.
  [[maybe_unused]] uint32_t print_dpi_;
  [[maybe_unused]] uint32_t render_dpi_;
  size_t row_offset_[kMaxRasterRows] = {};
  size_t plane_offset_[kMaxRasterRows] = {};
  Halftone_Module* halftone_ = nullptr;
  uint32_t scaled_width_;
  bool scaling_ = false;
  uint32_t print_mode_ = 0;
  uint32_t halftone_type_ = kTypeStandard;
  Halftone_Algorithm module_algorithm_ = Halftone_Algorithm::Quality_Diffusion_Algorithm;
};

// The page's print-mode decision, one table of rules, exposed for tests.
struct Print_Mode_Choice {
  uint32_t mode;          // the module's kind
  uint16_t plane_count;   // output rows
  uint32_t halftone_type;
  Halftone_Algorithm algorithm;
};
Print_Mode_Choice Choose_Print_Mode(const ModelDescriptor& model, Inkset inkset, uint32_t render_dpi,
                                    uint32_t print_dpi, Halftone_Algorithm algorithm, Document_Type document_type,
                                    Media_Type media_type, Print_Quality quality);

// Planes of an ink set: 1, 3, 4, 6; 0 for Unknown.
uint16_t Planes_For_Inkset(Inkset inkset);

}  // namespace qv::imaging
