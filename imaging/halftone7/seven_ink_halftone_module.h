// The seven-ink halftone module of model rh: one page's halftone mode and dot
// kind, the error state that runs from line to line (seven error lines with
// guard cells, seven running errors, the previous line) and the dispatch of
// each line to its kernel. Every mode is a row of one table (kSevenInkModes).
//
// The seven error lines are stored interleaved: one record per sub-dot
// position holds that position's cell of every slot. The fast kernels step
// all planes of a position together, so they move a position's cells with
// one vector load and store instead of gathering them from seven lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "job/core_enums.h"
#include "models/kernel_path.h"

namespace qv::imaging {

// Seven plane slots (error line and running error), one per ink plane.
constexpr int kSevenInkSlots = 7;
constexpr int kSevenInkPlanes = 7;
constexpr int kSingleInkSlot = 6;
constexpr uint32_t kSevenInkModeCount = 20;
constexpr int32_t kSevenInkDotKinds = 8;
constexpr int16_t kNoPreviousLine = -1;

// The module's halftone algorithms.
constexpr int32_t kQualityDiffusion = 0;
constexpr int32_t kSpeedDiffusion = 1;
constexpr int32_t kBayerMatrix = 2;
constexpr int32_t kClusterMatrix = 3;

// The cells of one sub-dot position, one per slot; the eighth pads the
// record to one 16-byte vector.
constexpr int kErrorCellLanes = 8;
struct alignas(16) Seven_Ink_Cells {
  int16_t slot[kErrorCellLanes];
};

enum class Seven_Ink_Kernel : uint8_t {
  Diffuse_Four_Merged,
  Diffuse_Seven_Planes,
  Diffuse_Thirteen_Planes,
  Diffuse_Single_Plane,
  Upscale_Seven_Planes_A,
  Upscale_Seven_Planes_B,
  Upscale_Single_Plane,
};

enum class Seven_Ink_Pass : uint8_t { Clear, Merge };
enum class Pass_Rule : uint8_t { Clear, Merge_If_Paired };

// The recipes (threshold table, noise row choice, rule set) of the engine.
enum class Recipe_Id : uint8_t { R1, R2, R3, R4, R5, R6, R7, R8 };
constexpr int kRecipeCount = 8;

// A value the mode's kernel does not read.
constexpr int8_t kUnused = -1;

struct Seven_Ink_Mode {
  Seven_Ink_Kernel kernel;
  Pass_Rule pass;
  int8_t table_selector;  // kUnused for the 3:2 modes
  int8_t colour_shift;    // planes 0..5
  int8_t plane6_shift;    // plane 6 and the single plane
};
extern const Seven_Ink_Mode kSevenInkModes[kSevenInkModeCount];

// One output row of a kernel: where its value comes from (a plane, or the
// 3:1 merge of two), which slot and recipe it uses, which row it fills.
struct Seven_Ink_Lane {
  uint8_t plane;
  int8_t merged_with;  // kUnused: the plane alone
  uint8_t slot;
  uint8_t row;
  bool plane6_shift;
  Recipe_Id recipe;
};

// The rows a mode writes, as the kernels read them.
struct Seven_Ink_Layout {
  uint8_t lanes = 0;  // 0: the selector gives this kernel no recipes
  std::array<Seven_Ink_Lane, kSevenInkPlanes> lane{};
  uint8_t rows_cleared = 0;
  bool honours_two_pass = false;
  bool upscales = false;
};
Seven_Ink_Layout Layout_For_Mode(uint32_t mode);

class Seven_Ink_Halftone_Module {
 public:
  // Sets the fields from the mode table; no allocation. Fields a mode does
  // not use are 0. Call Allocate_Error_Lines before use. `path` picks the
  // fast kernels or their plain references.
  Seven_Ink_Halftone_Module(int32_t algorithm, int16_t width, uint32_t halftone_mode, int32_t dot_kind,
                            KernelPath path = kernelPath());
  ~Seven_Ink_Halftone_Module();
  Seven_Ink_Halftone_Module(const Seven_Ink_Halftone_Module&) = delete;
  Seven_Ink_Halftone_Module& operator=(const Seven_Ink_Halftone_Module&) = delete;

  // Seven zeroed error lines; false when they cannot be allocated. The 3:2
  // modes get lines long enough for their 3:2 dots whatever the dot kind.
  [[nodiscard]] bool Allocate_Error_Lines();

  // Halftones pixels [start, start + count) of one line (clamped to the
  // width). input: plane i at i * Width(); output: the mode's rows at
  // Row_Stride(). Always true. Where no dots can come (a mode above 19, an
  // algorithm outside 0..3, a matrix in a 3:2 mode) the mode's rows are
  // cleared and Ran_Kernel() is false, so a caller can clear the rest.
  bool Halftone_Line(const uint8_t* input, uint8_t* output, uint32_t line, int32_t start, int32_t count);
  bool Ran_Kernel() const { return ran_kernel_; }

  int32_t Algorithm() const { return algorithm_; }
  int16_t Width() const { return width_; }
  uint32_t Halftone_Mode() const { return mode_; }
  int32_t Dot_Kind() const { return dot_kind_; }
  uint32_t Noise_Position() const { return noise_position_; }
  int16_t Previous_Line() const { return previous_line_; }
  uint32_t Table_Selector() const { return table_selector_; }
  uint16_t Two_Pass() const { return two_pass_; }
  uint16_t Colour_Shift() const { return colour_shift_; }
  uint16_t Plane6_Shift() const { return plane6_shift_; }
  uint16_t Dots_Per_Pixel() const { return dots_per_pixel_; }
  KernelPath Path() const { return path_; }
  const Seven_Ink_Layout& Layout() const { return layout_; }

  // Bytes between the output rows of this mode: width x dots per pixel / 8,
  // or for the 3:2 modes 3 x width / 16, both rounded up.
  size_t Row_Stride() const;
  // Output rows the mode touches (7, 13 or 1) and the bytes they span.
  size_t Output_Bytes() const { return static_cast<size_t>(layout_.rows_cleared) * Row_Stride(); }

  size_t Error_Line_Length() const { return error_line_length_; }
  // Cell i of a slot's error line (i < Error_Line_Length()).
  int16_t& Error_Cell(int slot, size_t i) { return cells_[i].slot[slot]; }
  int16_t Error_Cell(int slot, size_t i) const { return cells_[i].slot[slot]; }
  // Every slot's cells, position by position.
  Seven_Ink_Cells* Cells() { return cells_.get(); }
  int16_t& Running_Error(int slot) { return running_[static_cast<size_t>(slot)]; }
  int16_t Running_Error(int slot) const { return running_[static_cast<size_t>(slot)]; }
  void Set_Noise_Position(uint32_t p) { noise_position_ = p; }

 private:
  int32_t algorithm_;
  int16_t width_;
  uint32_t mode_;
  int32_t dot_kind_;
  uint32_t noise_position_ = 0;
  int16_t previous_line_ = kNoPreviousLine;
  std::unique_ptr<Seven_Ink_Cells[]> cells_;
  std::array<int16_t, kSevenInkSlots> running_{};
  uint32_t table_selector_ = 0;
  uint16_t two_pass_ = 0;
  uint16_t colour_shift_ = 0;
  uint16_t plane6_shift_ = 0;
  uint16_t dots_per_pixel_ = 1;
  size_t error_line_length_ = 0;
  KernelPath path_;
  Seven_Ink_Layout layout_;
  // The fast kernels' merged rows of mode 0 (3 x width bytes).
  std::unique_ptr<uint8_t[]> merge_scratch_;
  bool ran_kernel_ = false;
};

// The factory: construct and allocate the error lines; none (nullptr) when
// the dot kind is outside 0..7 or memory runs out.
std::unique_ptr<Seven_Ink_Halftone_Module> Create_Seven_Ink_Module(int32_t algorithm, int16_t width,
                                                                   uint32_t halftone_mode, int32_t dot_kind,
                                                                   KernelPath path = kernelPath());

}  // namespace qv::imaging
