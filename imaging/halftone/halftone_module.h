// The halftone module: one page's halftoning configuration, its error state
// (error lines with guard cells, carries, noise position) and the kernel that
// Setup chooses for it once per page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "job/core_enums.h"
#include "models/kernel_path.h"

namespace qv {
struct ModelDescriptor;
}

namespace qv::imaging {

class Halftone_Module;

// The module's ink values; anything above CMYKcm allocates and halftones nothing.
enum class Halftone_Ink : uint32_t { Black, CMY, CMYK, CMYKcm };

// Plane slots of the error lines and carries, in the module's order.
enum class Plane_Slot : uint8_t { C, M, Y, K, c, m };
constexpr int kPlaneSlots = 6;

// Halftone types: every page uses kTypeStandard, CMYK at Best on plain paper kTypeFine.
constexpr uint32_t kTypeStandard = 1;
constexpr uint32_t kTypeFine = 3;

// Kinds (the Raster's print modes) 0..11; 2 is unused.
constexpr uint32_t kKindCount = 12;
// Widest line a module serves: the width is a signed 16-bit value.
constexpr int32_t kMaxHalftoneWidth = 32767;

// A dot is worth this many carry units (255 at shift 4); the two-bit kernels use 4064.
constexpr int kDotUnit = 4080;
constexpr int kTwoBitDotUnit = 4064;

// Where the families differ, taken once from the model.
struct Halftone_Rules {
  bool fine_kinds = true;          // kinds 8..11 exist
  bool substitute_matrix = true;   // Setup replaces a matrix the kind cannot use (else it fails)
  bool zero_input_decay = true;    // an ink amount of 0 decays the carry (else leaves it)
  bool light_ink_rule = true;      // six inks: a light ink is decided only where its dark ink did not fire
  bool pair_columns = true;        // six inks: the general kernel works on whole pairs of pixels

  static Halftone_Rules For(const ModelDescriptor& model);
  static Halftone_Rules Family_A() { return {}; }
  static Halftone_Rules Family_B() { return {false, false, false, false, false}; }
};

// A kernel halftones pixels [first, first + count) of one line. The dispatcher
// has already clamped the range to the module's width and set the line's
// noise start. It clears every output row it writes, whatever the range.
using Halftone_Kernel = void (*)(Halftone_Module& module, const uint8_t* input, uint8_t* output, uint32_t line,
                                 int32_t first, int32_t count);

class Halftone_Module {
 public:
  // Stores the five values and derives sub-dots, two-pass, table set and
  // shifts; no allocation. Call Setup before use.
  Halftone_Module(const Halftone_Rules& rules, uint32_t ink, Halftone_Algorithm algorithm, int32_t width,
                  uint32_t type, uint32_t kind);
  ~Halftone_Module();
  Halftone_Module(const Halftone_Module&) = delete;
  Halftone_Module& operator=(const Halftone_Module&) = delete;

  // Checks the combination, substitutes algorithms the kind cannot use,
  // allocates the error lines and picks the kernel. False: unusable module.
  [[nodiscard]] bool Setup();

  // Halftones one line: `input` holds plane p at p * Width(), `output` row p
  // at p * Row_Bytes(). Always true; a combination without a kernel leaves
  // the output as it was.
  bool Halftone_Line(const uint8_t* input, uint8_t* output, uint32_t line, int32_t first, int32_t count);

  uint32_t Ink() const { return ink_; }
  Halftone_Algorithm Algorithm() const { return algorithm_; }
  int32_t Width() const { return width_; }
  uint32_t Type() const { return type_; }
  uint32_t Kind() const { return kind_; }
  const Halftone_Rules& Rules() const { return rules_; }
  int Table_Set() const { return table_set_; }
  bool Two_Pass() const { return two_pass_; }
  int Colour_Shift() const { return colour_shift_; }
  int Black_Shift() const { return black_shift_; }
  int Dots_Per_Pixel() const { return dots_per_pixel_; }
  // Bytes of one output row, (W div 8) x S; row p starts at p * Row_Bytes().
  size_t Row_Bytes() const { return static_cast<size_t>(width_ / 8) * static_cast<size_t>(dots_per_pixel_); }
  // Entries of one error line: S x W sub-dots plus a guard cell at each end.
  size_t Error_Line_Length() const {
    return static_cast<size_t>(dots_per_pixel_) * static_cast<size_t>(width_) + 2;
  }
  // Bayer for Bayer_Matrix_Algorithm, cluster for Cluster_Matrix_Algorithm.
  using Matrix = uint8_t[16][16];
  const Matrix& Threshold_Matrix() const;
  Halftone_Kernel Kernel() const { return kernel_; }

  // Error line of a slot, entry 0 being the left guard cell, entry j + 1
  // sub-dot j, entry S x W + 1 the right guard cell; null until Setup
  // allocates the slot.
  int16_t* Error_Line(Plane_Slot slot) { return error_line_[Slot_Index(slot)]; }
  const int16_t* Error_Line(Plane_Slot slot) const { return error_line_[Slot_Index(slot)]; }
  int16_t& Carry(Plane_Slot slot) { return carry_[Slot_Index(slot)]; }
  int16_t Carry(Plane_Slot slot) const { return carry_[Slot_Index(slot)]; }
  // Column of Noise_Table the next sub-dot reads, 0..1023.
  uint32_t& Noise_Position() { return noise_position_; }
  uint32_t Noise_Position() const { return noise_position_; }

 private:
  static size_t Slot_Index(Plane_Slot slot) { return static_cast<size_t>(slot); }
  // Zeroed error lines for the ink set's slots; false when memory runs out.
  [[nodiscard]] bool Allocate_Error_Lines();

  Halftone_Rules rules_;
  uint32_t ink_;
  Halftone_Algorithm algorithm_;
  int32_t width_;
  uint32_t type_;
  uint32_t kind_;
  uint32_t noise_position_ = 0;
  // The slots' error lines, in one block (see Setup for their placement).
  std::unique_ptr<int16_t[]> error_block_;
  std::array<int16_t*, kPlaneSlots> error_line_{};
  std::array<int16_t, kPlaneSlots> carry_{};
  int table_set_ = 0;
  bool two_pass_ = false;
  int colour_shift_ = 0;
  int black_shift_ = 0;
  int dots_per_pixel_ = 1;
  Halftone_Kernel kernel_ = nullptr;
};

// Allocates, constructs and sets up a module; null when Setup fails or memory runs out.
Halftone_Module* Create_Halftone_Module(const Halftone_Rules& rules, uint32_t ink, Halftone_Algorithm algorithm,
                                        int32_t width, uint32_t type, uint32_t kind) noexcept;
// The free form of Halftone_Module::Halftone_Line.
bool Run_Halftone_Module(Halftone_Module* module, const uint8_t* input, uint8_t* output, uint32_t line,
                         int32_t first, int32_t count);
// Null is allowed.
void Delete_Halftone_Module(Halftone_Module* module) noexcept;

// Which member of a kernel family serves the module's type and kind.
enum class Halftone_Kernel_Variant {
  Plain,    // one dot size: every kind but those below
  Two_Bit,  // type 1, kinds 0 and 10: small and large dot rows per colour
  Mode_11,  // type 1, kind 11: one dot size in the two-bit row layout
};
Halftone_Kernel_Variant Halftone_Variant(const Halftone_Module& module);

// The kernel for the module's ink set, type and kind: the one place where
// the kernel families are wired in. Null: nothing is halftoned. The first
// form takes the process's kernel path (models/kernel_path.h).
Halftone_Kernel Select_Halftone_Kernel(const Halftone_Module& module);
Halftone_Kernel Select_Halftone_Kernel(const Halftone_Module& module, KernelPath path);

}  // namespace qv::imaging
