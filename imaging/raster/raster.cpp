#include "raster/raster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "models/model.h"

namespace qv::imaging {
namespace {

// Large-dot rows added for C, M and Y in the two-bit print modes.
constexpr uint16_t kTwoBitExtraPlanes = 3;
// Widths are 16-bit fields of the raster.
constexpr uint32_t kMaxRasterWidth = 0xFFFF;
// Module ink value for an ink set it does not know: nothing is allocated or halftoned.
constexpr uint32_t kNoModuleInk = 4;

constexpr uint32_t Round_Up(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

bool Is_CMY_Or_CMYK(Inkset inkset) { return inkset == Inkset::CMY || inkset == Inkset::CMYK; }

struct Mode {
  uint32_t mode = 0;
  uint16_t extra_planes = 0;
};

// Later rules override earlier ones. With the fine modes: 4800 dpi, and one
// size of dot for CMY and CMYK on Normal plain non-photo pages.
Mode fineMode(Inkset inkset, uint32_t r, uint32_t p, Document_Type document_type, Media_Type media_type,
                   Print_Quality quality) {
  Mode m;
  if (r == p) {
    if (p == 300) m = {6, 0};
    if (p == 600) {
      const bool one_size = Is_CMY_Or_CMYK(inkset) && quality == Print_Quality::Normal &&
                            media_type == Media_Type::Plain_paper && document_type != Document_Type::PHOTO;
      m = {one_size ? 11u : 0u, kTwoBitExtraPlanes};
    }
    if (p == 1200) m = {1, 0};
    if (p == 2400) m = {7, 0};
  }
  if (r == 300 && p == 600) m = {10, kTwoBitExtraPlanes};
  if (r == 600 && p == 1200) m = {3, 0};
  if (r == 600 && p == 2400) m = {5, 0};
  if (r == 1200 && p == 2400) m = {4, 0};
  if (p == 4800 && (r == 600 || r == 1200)) {
    if (inkset == Inkset::Black) m = {4, 0};
    else m = {r == 600 ? 8u : 9u, 0};
  }
  return m;
}

Mode basicMode(uint32_t r, uint32_t p) {
  Mode m;
  if (r == p) {
    if (p == 300) m = {6, 0};
    if (p == 600) m = {0, kTwoBitExtraPlanes};
    if (p == 1200) m = {1, kTwoBitExtraPlanes};
    if (p == 2400) m = {7, 0};
  }
  if (r == 600 && p == 1200) m = {3, 0};
  if (r == 600 && p == 2400) m = {5, 0};
  if (r == 1200 && p == 2400) m = {4, 0};
  return m;
}

Halftone_Algorithm Module_Algorithm(Inkset inkset, uint32_t print_dpi, Halftone_Algorithm algorithm) {
  if (inkset == Inkset::CMYKcm) return Halftone_Algorithm::Quality_Diffusion_Algorithm;
  switch (algorithm) {
    case Halftone_Algorithm::Quality_Diffusion_Algorithm:
    case Halftone_Algorithm::Speed_Diffusion_Algorithm:
    case Halftone_Algorithm::Bayer_Matrix_Algorithm:
    case Halftone_Algorithm::Cluster_Matrix_Algorithm:
      return algorithm;
    case Halftone_Algorithm::Automatic_Algorithm:
      return print_dpi == 300 ? Halftone_Algorithm::Bayer_Matrix_Algorithm
                              : Halftone_Algorithm::Quality_Diffusion_Algorithm;
  }
  return Halftone_Algorithm::Quality_Diffusion_Algorithm;
}

}  // namespace

uint16_t Planes_For_Inkset(Inkset inkset) {
  switch (inkset) {
    case Inkset::Black: return 1;
    case Inkset::CMY: return 3;
    case Inkset::CMYK: return 4;
    case Inkset::CMYKcm: return 6;
    case Inkset::Unknown: break;
  }
  return 0;
}

Print_Mode_Choice Choose_Print_Mode(const ModelDescriptor& model, Inkset inkset, uint32_t render_dpi,
                                    uint32_t print_dpi, Halftone_Algorithm algorithm, Document_Type document_type,
                                    Media_Type media_type, Print_Quality quality) {
  const bool fineModes = model.core.fineHalftoneModes;
  const Mode m = fineModes ? fineMode(inkset, render_dpi, print_dpi, document_type, media_type, quality)
                            : basicMode(render_dpi, print_dpi);
  const bool fine = fineModes && inkset == Inkset::CMYK && quality == Print_Quality::Best &&
                    media_type == Media_Type::Plain_paper;
  return {m.mode, static_cast<uint16_t>(Planes_For_Inkset(inkset) + m.extra_planes), fine ? kTypeFine : kTypeStandard,
          Module_Algorithm(inkset, print_dpi, algorithm)};
}

Raster::Raster(const ModelDescriptor& model, Inkset inkset, uint32_t input_width, uint32_t output_width,
               uint32_t last_start_column, uint32_t render_dpi, uint32_t print_dpi, bool scaling,
               uint32_t scaled_width, Halftone_Algorithm algorithm, Document_Type document_type,
               Media_Type media_type, Print_Quality quality)
    : inkset_(Planes_For_Inkset(inkset) ? inkset : Inkset::Unknown),
      input_width_(input_width),
      output_width_(output_width),
      last_start_column_(last_start_column),
      print_dpi_(print_dpi),
      render_dpi_(render_dpi),
      scaled_width_(scaled_width) {
  output_width_ = Round_Up(output_width_, model.core.outputWidthAlign);
  if (!model.core.printsBorderless) {
    // No borderless printing: the module serves the input row.
    scaling = false;
    scaled_width_ = input_width_;
  }
  scaling_ = scaling;
  if (input_width_ > kMaxRasterWidth || output_width_ > kMaxRasterWidth || scaled_width_ > kMaxRasterWidth)
    throw Raster_Failure(kRasterAllocFailure);

  const Print_Mode_Choice choice =
      Choose_Print_Mode(model, inkset_, render_dpi, print_dpi, algorithm, document_type, media_type, quality);
  print_mode_ = choice.mode;
  plane_count_ = choice.plane_count;
  halftone_type_ = choice.halftone_type;
  module_algorithm_ = choice.algorithm;
  if (plane_count_ > kMaxRasterRows) throw Raster_Failure(kRasterAllocFailure);

  row_bytes_ = static_cast<uint16_t>((output_width_ + 7) / 8);
  for (size_t p = 0; p < plane_count_; ++p) {
    row_offset_[p] = p * row_bytes_;
    plane_offset_[p] = p * input_width_;
  }

  const uint32_t ink = inkset_ == Inkset::Unknown ? kNoModuleInk : static_cast<uint32_t>(inkset_);
  halftone_ = Create_Halftone_Module(Halftone_Rules::For(model), ink, module_algorithm_,
                                     static_cast<int32_t>(scaled_width_), halftone_type_, print_mode_);
  if (!halftone_) throw Raster_Failure(kRasterSetupFailure);

  // The kernels address planes by the module's width and rows by its row
  // size; size the buffers for both so that no argument mix can overrun them.
  try {
    const size_t module_width = static_cast<size_t>(scaled_width_);
    const size_t module_row_bytes = halftone_->Row_Bytes();
    output_.resize(std::max(static_cast<size_t>(plane_count_) * row_bytes_, kMaxRasterRows * module_row_bytes));
    input_.resize(static_cast<size_t>(plane_count_) * std::max<size_t>(input_width_, module_width));
    if (scaling_) scaled_input_.resize(static_cast<size_t>(plane_count_) * module_width);
  } catch (const std::bad_alloc&) {
    Delete_Halftone_Module(halftone_);
    halftone_ = nullptr;
    throw Raster_Failure(kRasterAllocFailure);
  }
  Clear_Lines();
}

Raster::~Raster() { Delete_Halftone_Module(halftone_); }

void Raster::Set_Scaling(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom, uint32_t image_width,
                         uint32_t image_height, uint32_t scaled_width) {
  if (!scaling_) return;
  // The scaled rows are this raster's own, laid out at its scaled width; a
  // different figure from the page cannot change their stride.
  (void)scaled_width;
  scaler_.Configure(top, left, right, bottom, image_width, image_height, scaled_width_, plane_count_);
}

void Raster::Clear_Lines() {
  std::memset(output_.data(), 0, static_cast<size_t>(plane_count_) * row_bytes_);
  if (scaling_) std::memset(scaled_input_.data(), 0, scaled_input_.size());
  std::memset(input_.data(), 0, input_.size());
  first_byte_ = 0;
  end_byte_ = 0;
}

int Raster::Store_Planes(uint32_t start_column, uint32_t count, std::span<const uint8_t* const> planes) {
  if (start_column > last_start_column_) return kStorePlanesRefused;
  if (planes.empty() || !planes[0]) return kStorePlanesMissingPlane;
  // A start at or past the end of the row would leave nothing (or, counted
  // unsigned, a huge wrapped length) to copy.
  if (start_column >= input_width_) return kStorePlanesRefused;
  const size_t length = std::min(count, input_width_ - start_column);
  const size_t rows = std::min(planes.size(), static_cast<size_t>(plane_count_));
  for (size_t k = 0; k < rows && planes[k]; ++k)
    std::memcpy(input_.data() + plane_offset_[k] + start_column, planes[k], length);
  return kStorePlanesStored;
}

bool Raster::Input_Column_Has_Ink(uint32_t column) const {
  for (size_t p = 0; p < plane_count_; ++p)
    if (input_[plane_offset_[p] + column] != 0) return true;
  return false;
}

bool Raster::Output_Column_Has_Dots(uint32_t byte_column) const {
  for (size_t p = 0; p < plane_count_; ++p)
    if (output_[row_offset_[p] + byte_column] != 0) return true;
  return false;
}

// Each line gets its own span; a line without dots reports 0 to 0 rather
// than the span of whatever line came before it.
void Raster::Find_Dot_Span() {
  first_byte_ = 0;
  end_byte_ = 0;
  uint32_t first = 0;
  while (first < row_bytes_ && !Output_Column_Has_Dots(first)) ++first;
  if (first == row_bytes_) return;
  uint32_t last = row_bytes_ - 1u;
  while (last > first && !Output_Column_Has_Dots(last)) --last;
  first_byte_ = static_cast<uint16_t>(first);
  end_byte_ = static_cast<uint16_t>(last + 1);
}

int Raster::Halftone_Row(const uint8_t** line_buffer, uint32_t line) {
  if (output_.empty() || input_.empty()) return kHalftoneRowNoBuffer;
  if (!halftone_) return kHalftoneRowNoModule;
  Run_Halftone_Module(halftone_, input_.data(), output_.data(), line, 0, static_cast<int32_t>(input_width_));
  if (line_buffer) *line_buffer = output_.data();
  Find_Dot_Span();
  return kHalftoneRowDone;
}

int Raster::Halftone_Scaled_Row(const uint8_t** line_buffer, uint16_t* first_byte, uint16_t* end_byte,
                                uint32_t source_line, uint32_t* output_line, bool* repeat, bool map_lines) {
  if (output_.empty() || input_.empty() || scaled_input_.empty()) return kHalftoneRowNoBuffer;
  if (!halftone_) return kHalftoneRowNoModule;

  uint32_t first = 0;
  while (first < input_width_ && !Input_Column_Has_Ink(first)) ++first;
  uint32_t end = 0;
  if (first < input_width_) {
    end = input_width_;
    while (end > first && !Input_Column_Has_Ink(end - 1)) --end;
  } else {
    first = 0;
  }
  scaler_.Expand_Columns(input_.data(), input_width_, first, end, scaled_input_.data());

  uint32_t line = source_line;
  if (map_lines) {
    const Line_Scaler::Mapped_Line mapped = scaler_.Map_Line(source_line);
    line = mapped.output_line;
    if (repeat) *repeat = mapped.repeat;
  }
  if (output_line) *output_line = line;

  Run_Halftone_Module(halftone_, scaled_input_.data(), output_.data(), line, 0, static_cast<int32_t>(scaled_width_));
  if (line_buffer) *line_buffer = output_.data();
  Find_Dot_Span();
  if (first_byte_ == end_byte_) {
    // Borderless pages hand on blank lines as a one-byte strip.
    first_byte_ = 0;
    end_byte_ = 1;
  }
  if (first_byte) *first_byte = first_byte_;
  if (end_byte) *end_byte = end_byte_;
  return kHalftoneRowDone;
}

}  // namespace qv::imaging
