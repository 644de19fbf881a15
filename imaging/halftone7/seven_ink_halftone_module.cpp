#include "halftone7/seven_ink_halftone_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "halftone/halftone_tables.h"
#include "halftone7/seven_ink_kernels.h"

namespace qv::imaging {
namespace {

using K = Seven_Ink_Kernel;
using P = Pass_Rule;

constexpr int32_t kFirstTwoDotKind = 2;
constexpr int32_t kFirstTwoPassKind = 4;
constexpr int kSevenRows = 7;
constexpr int kThirteenRows = 13;

bool isDiffusion(int32_t a) { return a == kQualityDiffusion || a == kSpeedDiffusion; }
bool isMatrix(int32_t a) { return a == kBayerMatrix || a == kClusterMatrix; }

// Recipes of planes 0..5 and of plane 6 (or the single plane) per table selector.
struct Selector_Recipes {
  bool listed;
  Recipe_Id colour;
  Recipe_Id plane6;
};
Selector_Recipes sevenPlaneRecipes(uint32_t selector) {
  switch (selector) {
    case 0: return {true, Recipe_Id::R1, Recipe_Id::R1};
    case 1: return {true, Recipe_Id::R2, Recipe_Id::R1};
    case 3: return {true, Recipe_Id::R3, Recipe_Id::R3};
    case 4: return {true, Recipe_Id::R4, Recipe_Id::R5};
    case 5: return {true, Recipe_Id::R3, Recipe_Id::R4};
    default: return {false, Recipe_Id::R1, Recipe_Id::R1};
  }
}
Selector_Recipes singlePlaneRecipes(uint32_t selector) {
  switch (selector) {
    case 0: return {true, Recipe_Id::R1, Recipe_Id::R1};
    case 3: return {true, Recipe_Id::R3, Recipe_Id::R3};
    case 6: return {true, Recipe_Id::R4, Recipe_Id::R4};
    default: return {false, Recipe_Id::R1, Recipe_Id::R1};
  }
}

Seven_Ink_Lane plainLane(uint8_t plane, uint8_t row, Recipe_Id colour, Recipe_Id plane6) {
  const bool six = plane == kSingleInkSlot;
  return {plane, kUnused, plane, row, six, six ? plane6 : colour};
}

Seven_Ink_Layout sevenLanes(Selector_Recipes r, int rowStep, uint8_t rowsCleared) {
  Seven_Ink_Layout l;
  if (!r.listed) return l;
  l.lanes = kSevenInkPlanes;
  for (uint8_t i = 0; i < kSevenInkPlanes; ++i)
    l.lane[i] = plainLane(i, static_cast<uint8_t>(i * rowStep), r.colour, r.plane6);
  l.rows_cleared = rowsCleared;
  return l;
}

Seven_Ink_Layout singleLane(Selector_Recipes r) {
  Seven_Ink_Layout l;
  if (!r.listed) return l;
  l.lanes = 1;
  l.lane[0] = {0, kUnused, kSingleInkSlot, 0, true, r.plane6};
  l.rows_cleared = 1;
  return l;
}

}  // namespace

// mode: kernel, pass, table selector, colour shift, plane-6 shift.
const Seven_Ink_Mode kSevenInkModes[kSevenInkModeCount] = {
    {K::Diffuse_Four_Merged, P::Clear, 0, 4, 4},                          // 0
    {K::Diffuse_Seven_Planes, P::Clear, 1, 3, 4},                         // 1
    {K::Diffuse_Seven_Planes, P::Clear, 0, 4, 4},                         // 2
    {K::Diffuse_Thirteen_Planes, P::Clear, 0, 4, 4},                      // 3
    {K::Diffuse_Seven_Planes, P::Merge_If_Paired, 3, 2, 2},               // 4
    {K::Diffuse_Seven_Planes, P::Merge_If_Paired, 3, 2, 2},               // 5
    {K::Diffuse_Seven_Planes, P::Clear, 3, 2, 2},                         // 6
    {K::Upscale_Seven_Planes_A, P::Merge_If_Paired, kUnused, 3, 4},       // 7
    {K::Upscale_Seven_Planes_B, P::Clear, kUnused, 5, 3},                 // 8
    {K::Diffuse_Seven_Planes, P::Merge_If_Paired, 4, 0, 1},               // 9
    {K::Diffuse_Seven_Planes, P::Clear, 5, 2, 0},                         // 10
    {K::Diffuse_Single_Plane, P::Clear, 0, 4, 4},                         // 11
    {K::Diffuse_Single_Plane, P::Clear, 0, 4, 4},                         // 12
    {K::Diffuse_Single_Plane, P::Clear, 0, 4, 4},                         // 13
    {K::Diffuse_Single_Plane, P::Merge_If_Paired, 3, 2, 2},               // 14
    {K::Diffuse_Single_Plane, P::Clear, 3, 2, 2},                         // 15
    {K::Upscale_Single_Plane, P::Merge_If_Paired, kUnused, kUnused, 3},   // 16
    {K::Upscale_Single_Plane, P::Clear, kUnused, kUnused, 3},             // 17
    {K::Diffuse_Single_Plane, P::Merge_If_Paired, 6, 0, 0},               // 18
    {K::Diffuse_Single_Plane, P::Clear, 6, 0, 0},                         // 19
};

Seven_Ink_Layout Layout_For_Mode(uint32_t mode) {
  if (mode >= kSevenInkModeCount) return {};
  const Seven_Ink_Mode& m = kSevenInkModes[mode];
  const auto selector = static_cast<uint32_t>(m.table_selector);
  Seven_Ink_Layout l;
  switch (m.kernel) {
    case K::Diffuse_Seven_Planes:
      l = sevenLanes(sevenPlaneRecipes(selector), 1, kSevenRows);
      l.honours_two_pass = true;
      break;
    case K::Diffuse_Single_Plane:
      l = singleLane(singlePlaneRecipes(selector));
      l.honours_two_pass = true;
      break;
    case K::Diffuse_Thirteen_Planes:
      l = selector == 0 ? sevenLanes(sevenPlaneRecipes(0), 2, kThirteenRows) : Seven_Ink_Layout{};
      break;
    case K::Diffuse_Four_Merged:
      if (selector != 0) break;
      // Pairs (0, 1), (2, 3), (4, 5) merged into rows 0..2, plane 6 in row 3;
      // the rows of all seven planes are cleared.
      l.lanes = 4;
      for (uint8_t i = 0; i < 3; ++i)
        l.lane[i] = {static_cast<uint8_t>(2 * i), static_cast<int8_t>(2 * i + 1), static_cast<uint8_t>(2 * i), i,
                     false, Recipe_Id::R1};
      l.lane[3] = {6, kUnused, kSingleInkSlot, 3, true, Recipe_Id::R1};
      l.rows_cleared = kSevenRows;
      break;
    case K::Upscale_Seven_Planes_A:
      l = sevenLanes({true, Recipe_Id::R6, Recipe_Id::R7}, 1, kSevenRows);
      l.upscales = true;
      break;
    case K::Upscale_Seven_Planes_B:
      l = sevenLanes({true, Recipe_Id::R8, Recipe_Id::R6}, 1, kSevenRows);
      l.upscales = true;
      break;
    case K::Upscale_Single_Plane:
      l = singleLane({true, Recipe_Id::R6, Recipe_Id::R6});
      l.upscales = true;
      break;
  }
  return l;
}

Seven_Ink_Halftone_Module::Seven_Ink_Halftone_Module(int32_t algorithm, int16_t width, uint32_t halftone_mode,
                                                     int32_t dot_kind, KernelPath path)
    : algorithm_(algorithm),
      width_(width),
      mode_(halftone_mode),
      dot_kind_(dot_kind),
      path_(path),
      layout_(Layout_For_Mode(halftone_mode)) {
  if (dot_kind_ >= kFirstTwoDotKind) dots_per_pixel_ = 2;
  if (dot_kind_ >= kFirstTwoPassKind) two_pass_ = 1;
  if (mode_ < kSevenInkModeCount) {
    // A value the mode's kernel does not read stays 0 rather than undefined.
    const Seven_Ink_Mode& m = kSevenInkModes[mode_];
    table_selector_ = m.table_selector == kUnused ? 0 : static_cast<uint32_t>(m.table_selector);
    colour_shift_ = m.colour_shift == kUnused ? 0 : static_cast<uint16_t>(m.colour_shift);
    plane6_shift_ = m.plane6_shift == kUnused ? 0 : static_cast<uint16_t>(m.plane6_shift);
  }
}

Seven_Ink_Halftone_Module::~Seven_Ink_Halftone_Module() = default;

size_t Seven_Ink_Halftone_Module::Row_Stride() const {
  const size_t w = width_ > 0 ? static_cast<size_t>(width_) : 0;
  if (layout_.upscales) return (3 * w + 15) / 16;
  return (w * dots_per_pixel_ + 7) / 8;
}

bool Seven_Ink_Halftone_Module::Allocate_Error_Lines() {
  const size_t w = width_ > 0 ? static_cast<size_t>(width_) : 0;
  // The 3:2 dots of a line reach about 3w/2 whatever the dot kind.
  error_line_length_ = layout_.upscales ? std::max(w * dots_per_pixel_ + 2, 2 * w + 4) : w * dots_per_pixel_ + 2;
  cells_.reset(new (std::nothrow) Seven_Ink_Cells[error_line_length_]);
  if (!cells_) return false;
  std::fill_n(cells_.get(), error_line_length_, Seven_Ink_Cells{});
  if (mode_ < kSevenInkModeCount && kSevenInkModes[mode_].kernel == K::Diffuse_Four_Merged) {
    merge_scratch_.reset(new (std::nothrow) uint8_t[3 * w + 1]);
    if (!merge_scratch_) return false;
  }
  return true;
}

bool Seven_Ink_Halftone_Module::Halftone_Line(const uint8_t* input, uint8_t* output, uint32_t line, int32_t start,
                                              int32_t count) {
  ran_kernel_ = false;
  const auto line16 = static_cast<int16_t>(line);
  noise_position_ = static_cast<uint32_t>(Noise_Table[0][line16 & (kNoiseColumns - 1)]) & (kNoiseColumns - 1);
  const bool paired = (line16 & 1) != 0 && static_cast<int32_t>(line16) - previous_line_ == 1;
  previous_line_ = line16;
  if (mode_ >= kSevenInkModeCount || !cells_) return true;

  const Seven_Ink_Mode& m = kSevenInkModes[mode_];
  const bool merge = m.pass == Pass_Rule::Merge_If_Paired && paired;
  const bool dots = layout_.lanes != 0 && (isDiffusion(algorithm_) || (isMatrix(algorithm_) && !layout_.upscales));
  // Rows that can take no dots this line are cleared even on a merge pass,
  // so the previous line's dots are not sent again.
  if ((!merge || !dots) && output) std::memset(output, 0, Output_Bytes());
  if (!dots || !input || !output) return true;

  const int32_t first = std::max(start, 0);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(start) + count, width_);
  const int32_t n = end > first ? static_cast<int32_t>(end - first) : 0;
  const uint32_t l = static_cast<uint16_t>(line16);
  if (isMatrix(algorithm_)) seven::Matrix_Path(*this, input, output, l, first, n);
  else if (layout_.upscales) seven::Upscale(*this, input, output, l, first, n);
  else if (path_ == KernelPath::Fast) seven::Diffuse_Fast(*this, input, output, l, first, n, merge_scratch_.get());
  else seven::Diffuse_Reference(*this, input, output, l, first, n);
  ran_kernel_ = true;
  return true;
}

std::unique_ptr<Seven_Ink_Halftone_Module> Create_Seven_Ink_Module(int32_t algorithm, int16_t width,
                                                                   uint32_t halftone_mode, int32_t dot_kind,
                                                                   KernelPath path) {
  if (dot_kind < 0 || dot_kind >= kSevenInkDotKinds) return nullptr;
  std::unique_ptr<Seven_Ink_Halftone_Module> m(new (std::nothrow)
                                                   Seven_Ink_Halftone_Module(algorithm, width, halftone_mode, dot_kind, path));
  if (!m || !m->Allocate_Error_Lines()) return nullptr;
  return m;
}

}  // namespace qv::imaging
